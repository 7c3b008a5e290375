// Which listed files are videos rather than pictures. The scan collects
// both alike by extension; the page plays a video where it shows a
// picture, and the thumbnail stage takes a poster frame of it.
#pragma once

#include <string_view>

#include "engine/core/engine_state.h"

// `extension` lower case, without its dot.
bool IsVideoExtension(std::string_view extension);

// Whether the image list's entry names a video, by its extension in any
// letter case.
bool IsVideo(const ImageEntry& image);
