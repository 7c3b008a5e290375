// The page's own script fragments, stored as engine/resources/page/*.js and
// built into the engine.
#pragma once

#include "engine/resources/embedded.h"

// Hands one fragment name per line to the macro from embedded.h, so that code including this
// header can refer to the scripts by name. No semicolon follows an entry, so the macro's expansion
// has to be complete at file scope by itself. The list holds no script text and makes no choice
// between the paged, unpaged, copies and video variants; that is left to the code that uses the
// names.
VISTRANE_EMBEDDED(page_paging)
VISTRANE_EMBEDDED(page_viewer_keys)
VISTRANE_EMBEDDED(page_copy_path)
VISTRANE_EMBEDDED(page_viewer)
VISTRANE_EMBEDDED(page_thumb_keys)
VISTRANE_EMBEDDED(page_viewer_swipe)
VISTRANE_EMBEDDED(page_viewer_place)
VISTRANE_EMBEDDED(page_viewer_paged)
VISTRANE_EMBEDDED(page_viewer_unpaged)
VISTRANE_EMBEDDED(page_gallery_click)
VISTRANE_EMBEDDED(page_table_click)
VISTRANE_EMBEDDED(page_page_numbers)
VISTRANE_EMBEDDED(page_start_paged)
VISTRANE_EMBEDDED(page_unpaged_manifest)
VISTRANE_EMBEDDED(page_dir_click_unpaged)
VISTRANE_EMBEDDED(page_slot_builder)
VISTRANE_EMBEDDED(page_thumb_fill)
VISTRANE_EMBEDDED(page_thumb_fill_copies)
VISTRANE_EMBEDDED(page_unpaged_manifest_copies)
VISTRANE_EMBEDDED(page_copy_fallback)
VISTRANE_EMBEDDED(page_viewer_place_copies)
VISTRANE_EMBEDDED(page_row_slot_builder)
VISTRANE_EMBEDDED(page_search)
VISTRANE_EMBEDDED(page_video_cells)
VISTRANE_EMBEDDED(page_video_slots)
VISTRANE_EMBEDDED(page_unpaged_manifest_videos)
VISTRANE_EMBEDDED(page_video_cells_unpaged)
VISTRANE_EMBEDDED(page_video_viewer)
