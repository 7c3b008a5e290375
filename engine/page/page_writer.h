// The gallery page: one self-contained HTML file, written in one forward
// pass through a buffered temporary file that replaces the target only when
// complete.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/page/page_input.h"

// True when the page was written completely and moved into place; else
// *error_code (when given) holds the system's code of the step that failed.
bool WriteGalleryPage(const PageInput& input, std::string_view output_path,
                      const std::vector<ImageEntry>& images,
                      int* error_code = nullptr);

int64_t PageCount(int64_t count, int64_t per_page);
