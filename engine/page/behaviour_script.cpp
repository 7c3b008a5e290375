#include "engine/page/page_fragments.h"
#include "engine/page/page_sections.h"

namespace {

// resolveFullPath joins the source folder with a table folder in the form
// of the machine the page was made on: backslashes for a page written on
// Windows, slashes for one written on POSIX. A page written outside the
// source folder finds that folder through the same base as its images.
void WriteCopyPath(const EngineState& engine, PageStream& out) {
  PutLine(out, engine.Separator() == '\\' ? "var folderSeparator='\\\\';"
                                          : "var folderSeparator='/';");
  if (!out.imageBase.empty()) {
    PutText(out, "var imageBase='");
    PutScriptEscaped(out, out.imageBase);
    PutLine(out, "';");
  }
  PutFragmentLines(out, EMBEDDED_TEXT(page_copy_path));
}

void WritePagedScript(const EngineState& engine, PageStream& out) {
  PutLine(out, "<script>");
  PutFragmentLines(out, EMBEDDED_TEXT(page_paging));
  PutFragmentLines(out, EMBEDDED_TEXT(page_viewer_keys));
  WriteCopyPath(engine, out);
  PutFragmentLines(out, EMBEDDED_TEXT(page_viewer));
  PutFragmentLines(out, EMBEDDED_TEXT(page_viewer_paged));
  PutFragmentLines(out, EMBEDDED_TEXT(page_gallery_click));
  PutFragmentLines(out, EMBEDDED_TEXT(page_table_click));
  PutFragmentLines(out, EMBEDDED_TEXT(page_page_numbers));
  PutFragmentText(out, EMBEDDED_TEXT(page_start_paged));
  PutLine(out, "</script>");
}

void WriteUnpagedScript(const EngineState& engine, PageStream& out) {
  PutText(out, "<script>");
  PutFragmentLines(out, EMBEDDED_TEXT(page_unpaged_manifest));
  PutFragmentLines(out, EMBEDDED_TEXT(page_viewer_keys));
  WriteCopyPath(engine, out);
  PutFragmentLines(out, EMBEDDED_TEXT(page_viewer));
  PutFragmentLines(out, EMBEDDED_TEXT(page_viewer_unpaged));
  PutFragmentLines(out, EMBEDDED_TEXT(page_dir_click_unpaged));
  PutLine(out, "</script>");
}

}  // namespace

void WriteBehaviourScript(const EngineState& engine, PageStream& out) {
  if (IsPagedLayout(engine)) {
    WritePagedScript(engine, out);
  } else {
    WriteUnpagedScript(engine, out);
  }
}
