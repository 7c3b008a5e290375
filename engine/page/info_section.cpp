#include "common/clock.h"
#include "engine/page/page_escape.h"
#include "engine/page/page_fragments.h"
#include "engine/page/page_paths.h"
#include "engine/page/page_sections.h"

namespace {

void WriteHeader(EngineState& engine, PageStream& out, const PageRoot& root,
                 size_t count) {
  PutText(out, "<div class='info-section'><div class='info-header'><span>");
  PutText(out, engine.Text(Msg::HTMLCreateDate));
  PutText(out, ": ");
  PutText(out, FormatTime("%yyyy-%mm-%dd", engine.platform->Now()));
  PutText(out, "</span><span>");
  PutText(out, engine.Text(Msg::HTMLFolder));
  PutText(out, ": ");
  PutHtmlEscaped(out, root.folderName);
  PutText(out, "</span><span>");
  PutText(out, engine.Text(Msg::HTMLTotalFiles));
  PutText(out, ": ");
  PutNumber(out, static_cast<int64_t>(count));
  PutLine(out, "</span></div>");

  PutText(out, "<table class='file-list'><thead><tr><th>#</th><th>");
  PutText(out, engine.Text(Msg::HTMLTableHeaderPath));
  PutText(out, "</th><th>");
  PutText(out, engine.Text(Msg::HTMLTableHeaderFilename));
  PutLine(out, "</th></tr></thead><tbody id='file-list-tbody'>");
}

// Fills out.scratch with the trimmed directory and out.fullPathScratch with
// the full directory path.
void BuildDirectoryValues(PageStream& out, const PageRoot& root,
                          std::string_view directory, char separator) {
  out.scratch.clear();
  AppendTrimmedDirectory(&out.scratch, directory, separator);
  out.fullPathScratch.clear();
  AppendFullDirectory(&out.fullPathScratch, root.path, out.scratch, separator);
}

void WriteRows(const EngineState& engine, PageStream& out, const PageRoot& root,
               const std::vector<ImageEntry>& images, size_t first,
               size_t last) {
  const char separator = engine.Separator();
  for (size_t k = first; k <= last && k < images.size(); ++k) {
    const std::string_view image = ReadablePath(images[k], &out.displayScratch);
    // The file name is what follows the directory part.
    const std::string_view directory = ImageDirectoryPart(image, separator);
    BuildDirectoryValues(out, root, directory, separator);
    PutText(out, "<tr><td>");
    PutNumber(out, static_cast<int64_t>(k) + 1);
    PutText(out,
            "</td><td><button type='button' class='dir-path' "
            "data-relpath='");
    PutHtmlEscaped(out, out.scratch);
    PutText(out, "' title='");
    PutHtmlEscaped(out, out.fullPathScratch);
    PutText(out, "'>");
    if (directory.empty()) {
      PutText(out, kOwnFolderLabel);
    } else {
      PutHtmlEscaped(out, directory);
    }
    PutText(out,
            "</button></td><td><button type='button' class='file-link' "
            "data-index='");
    PutNumber(out, static_cast<int64_t>(k));
    PutText(out, "'>");
    PutHtmlEscaped(out, image.substr(directory.size()));
    PutLine(out, "</button></td></tr>");
  }
  PutLine(out, "</tbody></table></div>");
}

// The images of one folder follow each other in scan order, so the folder
// values of a record are built and escaped once per folder, not per image.
struct EscapedFolderValues {
  std::string directory;
  bool valid = false;
  std::string trimmed;  // r
  std::string full;     // t
  std::string part;     // d
};

const EscapedFolderValues& FolderValuesFor(EscapedFolderValues* cache,
                                           PageStream& out,
                                           const PageRoot& root,
                                           std::string_view directory,
                                           char separator) {
  if (cache->valid && cache->directory == directory) return *cache;
  BuildDirectoryValues(out, root, directory, separator);
  cache->directory.assign(directory);
  cache->trimmed.clear();
  AppendScriptEscaped(&cache->trimmed, out.scratch);
  cache->full.clear();
  AppendScriptEscaped(&cache->full, out.fullPathScratch);
  cache->part.clear();
  AppendScriptEscaped(&cache->part, directory);
  cache->valid = true;
  return *cache;
}

void WriteTableManifest(const EngineState& engine, PageStream& out,
                        const PageRoot& root,
                        const std::vector<ImageEntry>& images, size_t first,
                        size_t last) {
  const char separator = engine.Separator();
  const int64_t per_page = engine.options.perPage;
  PutLine(out, "</tbody></table></div>");
  PutLine(out, "<script>const tableManifest=[];");
  EscapedFolderValues cache;
  for (size_t k = first; k <= last && k < images.size(); ++k) {
    const int64_t position = static_cast<int64_t>(k);
    const std::string_view image = ReadablePath(images[k], &out.displayScratch);
    const std::string_view directory = ImageDirectoryPart(image, separator);
    const EscapedFolderValues& folder =
        FolderValuesFor(&cache, out, root, directory, separator);
    PutText(out, "tableManifest.push({i:");
    PutNumber(out, position);
    PutText(out, ",n:'");
    PutScriptEscaped(out, image.substr(directory.size()));
    PutText(out, "',r:'");
    PutText(out, folder.trimmed);
    PutText(out, "',t:'");
    PutText(out, folder.full);
    PutText(out, "',d:'");
    PutText(out, folder.part);
    PutText(out, "',p:");
    PutNumber(out, position / per_page + 1);
    PutLine(out, "});");
  }
  PutFragmentLines(out, EMBEDDED_TEXT(page_row_slot_builder));
  PutLine(out, "</script>");
}

}  // namespace

void WriteInfoSection(EngineState& engine, PageStream& out,
                      const std::vector<ImageEntry>& images, size_t first,
                      size_t last) {
  PageRoot root =
      ResolvePageRoot(engine.options.sourceDir,
                      engine.platform->WorkingFolder(), engine.Separator());
  root.path = std::string(ReadablePath(root.path, &out.displayScratch));
  root.folderName =
      std::string(ReadablePath(root.folderName, &out.displayScratch));
  WriteHeader(engine, out, root, images.size());
  if (IsPagedLayout(engine)) {
    WriteTableManifest(engine, out, root, images, first, last);
  } else {
    WriteRows(engine, out, root, images, first, last);
  }
}
