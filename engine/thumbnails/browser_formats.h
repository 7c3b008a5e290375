// Which picture formats the browsers show. Chromium, Firefox and Edge show
// JPEG, PNG, GIF, WebP, AVIF, BMP, ICO and SVG; none of them shows HEIC or
// HEIF (the iPhone's format), TIFF or JPEG XL, which stay broken images on
// the page unless a copy is made.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "engine/core/engine_state.h"

// `extension` lower case, without its dot.
bool BrowsersCanShow(std::string_view extension);

// How many of the images have a format browsers cannot show.
size_t CountUnshowable(const std::vector<ImageEntry>& images);
