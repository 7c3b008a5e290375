// The sections of the gallery page, written in this order by
// WriteGalleryPage. Each reads the settings and labels it needs from the
// engine and chooses the paged form when images per page is 1 or more.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "engine/page/page_input.h"
#include "engine/page/page_stream.h"

// Shown on the folder button of an image in the source folder itself, whose
// folder part is empty: an empty button can be neither seen nor clicked.
// The language texts hold no such label, so it lives here, in the page's
// two languages.
inline std::string_view OwnFolderLabel(const PageInput& input) {
  return input.catalogue.language == "ko"
             ? "(\xEC\x9D\xB4 \xED\x8F\xB4\xEB\x8D\x94)"
             : "(this folder)";
}

inline bool IsPagedLayout(const PageInput& input) {
  return input.options.perPage >= 1;
}

// Document type to the opening of the body: title and style sheets.
void WritePageHead(const PageInput& input, PageStream& out,
                   int64_t current_page, int64_t page_count);
// Static thumbnails, or the manifest, page constants and thumbnail slots
// (the records are described in page_records.h).
void WriteGallerySection(const PageInput& input, PageStream& out,
                         std::span<const ImageEntry> images);
// Previous and next buttons around the page-number holder, which the
// script fills.
void WritePaginationBar(const PageInput& input, PageStream& out);
// Header line and file table, or its table manifest and row slots.
void WriteInfoSection(const PageInput& input, PageStream& out,
                      std::span<const ImageEntry> images);
// jQuery and the lightbox script, right after the gallery: the first page's
// thumbnails are asked for before some hundred kilobytes of library are
// compiled and run, the libraries are done with before the file table's
// records swell the heap (compiled later, they raise the peak), and no
// handler of the behaviour script can call the viewer before it exists.
void WriteLibraryScripts(const PageInput& input, PageStream& out);
// The page's main script: paging, viewer, slideshow, keys, copy path.
void WriteBehaviourScript(const PageInput& input, PageStream& out);
// Search button, popup and script, the footer line and the closing tags.
void WriteSearchBlock(PageStream& out);
