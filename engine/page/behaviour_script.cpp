#include "common/text.h"
#include "engine/page/page_fragments.h"
#include "engine/page/page_sections.h"

namespace {

// resolveFullPath joins the source folder with a table folder in the form
// of the machine the page was made on: backslashes for a page written on
// Windows, slashes for one written on POSIX. A page written outside the
// source folder finds that folder through the same base as its images.
void WriteCopyPath(const PageInput& input, PageStream& out) {
  PutLine(out, PathStyleOf(input.Separator()) == PathStyle::kWindows
                   ? "var folderSeparator='\\\\';"
                   : "var folderSeparator='/';");
  if (!input.imageBase.empty()) {
    PutText(out, "var imageBase='");
    PutScriptEscaped(out, input.imageBase);
    PutLine(out, "';");
  }
  PutFragmentLines(out, EMBEDDED_TEXT(page_copy_path));
}

// Keyboard opening of thumbnails, swipes and the place kept in the address
// belong to the viewer; they come right after it in both forms.
void WriteViewerAccess(const PageInput& input, PageStream& out) {
  PutFragmentLines(out, EMBEDDED_TEXT(page_viewer));
  PutFragmentLines(out, EMBEDDED_TEXT(page_thumb_keys));
  PutFragmentLines(out, EMBEDDED_TEXT(page_viewer_swipe));
  if (!input.copies.empty()) {
    PutFragmentLines(out, EMBEDDED_TEXT(page_viewer_place_copies));
  }
  PutFragmentLines(out, EMBEDDED_TEXT(page_viewer_place));
  if (input.hasVideos) PutFragmentLines(out, EMBEDDED_TEXT(page_video_viewer));
}

void WritePagedScript(const PageInput& input, PageStream& out) {
  PutLine(out, "<script>");
  PutFragmentLines(out, EMBEDDED_TEXT(page_paging));
  PutFragmentLines(out, EMBEDDED_TEXT(page_viewer_keys));
  WriteCopyPath(input, out);
  // The row slots are filled by script; the label comes from the one text
  // the static rows use too.
  PutText(out, "var ownFolderLabel='");
  PutText(out, OwnFolderLabel(input));
  PutLine(out, "';");
  WriteViewerAccess(input, out);
  PutFragmentLines(out, EMBEDDED_TEXT(page_viewer_paged));
  PutFragmentLines(out, EMBEDDED_TEXT(page_gallery_click));
  PutFragmentLines(out, EMBEDDED_TEXT(page_table_click));
  PutFragmentLines(out, EMBEDDED_TEXT(page_page_numbers));
  PutFragmentText(out, EMBEDDED_TEXT(page_start_paged));
  PutLine(out, "</script>");
}

void WriteUnpagedScript(const PageInput& input, PageStream& out) {
  PutText(out, "<script>");
  if (input.hasVideos) {
    // One form for pages with and without copies: a video's cell names
    // its poster itself, and pictures keep data-full as they do elsewhere.
    PutFragmentLines(out, EMBEDDED_TEXT(page_unpaged_manifest_videos));
  } else {
    PutFragmentLines(out, input.copies.empty()
                              ? EMBEDDED_TEXT(page_unpaged_manifest)
                              : EMBEDDED_TEXT(page_unpaged_manifest_copies));
  }
  PutFragmentLines(out, EMBEDDED_TEXT(page_viewer_keys));
  WriteCopyPath(input, out);
  WriteViewerAccess(input, out);
  PutFragmentLines(out, EMBEDDED_TEXT(page_viewer_unpaged));
  PutFragmentLines(out, EMBEDDED_TEXT(page_dir_click_unpaged));
  PutLine(out, "</script>");
}

}  // namespace

void WriteBehaviourScript(const PageInput& input, PageStream& out) {
  if (IsPagedLayout(input)) {
    WritePagedScript(input, out);
  } else {
    WriteUnpagedScript(input, out);
  }
}
