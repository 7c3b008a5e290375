/*
 * Writes the page's information block: a header with date, folder and image count, then a table of
 * the images. WriteInfoSection resolves the source folder once and passes it down. The layout then
 * decides whether finished table rows are written here, or an empty table body followed by a
 * script array of records. Both routes number images by their place in the span, as the gallery
 * does, so both sections need the images in the same order.
 */
#include "common/clock.h"
#include "engine/page/page_escape.h"
#include "engine/page/page_fragments.h"
#include "engine/page/page_paths.h"
#include "engine/page/page_records.h"
#include "engine/page/page_sections.h"

namespace {

// Leaves the table and its body open: WriteRows closes them after its rows, WriteTableManifest
// before its script, so one of the two must follow.
void WriteHeader(const PageInput& input, PageStream& out, const PageRoot& root,
                 size_t count) {
  PutText(out, "<div class='info-section'><div class='info-header'><span>");
  PutText(out, input.Text(Msg::HTMLCreateDate));
  PutText(out, ": ");
  PutText(out, FormatTime("%yyyy-%mm-%dd", input.platform.Now()));
  PutText(out, "</span><span>");
  PutText(out, input.Text(Msg::HTMLFolder));
  PutText(out, ": ");
  PutHtmlEscaped(out, root.folderName);
  PutText(out, "</span><span>");
  PutText(out, input.Text(Msg::HTMLTotalFiles));
  PutText(out, ": ");
  PutNumber(out, static_cast<int64_t>(count));
  PutLine(out, "</span></div>");

  PutText(out, "<table class='file-list'><thead><tr><th>#</th><th>");
  PutText(out, input.Text(Msg::HTMLTableHeaderPath));
  PutText(out, "</th><th>");
  PutText(out, input.Text(Msg::HTMLTableHeaderFilename));
  PutLine(out, "</th></tr></thead><tbody id='file-list-tbody'>");
}

// The two folder values of a table row: the folder relative to the source
// folder (trimmed of its separators) and its full path.
struct DirectoryValues {
  std::string trimmed;
  std::string full;
};

// Both strings are cleared first because the helpers append and callers reuse the buffers from
// image to image. The trimmed folder comes first, since the full path is built from it.
void BuildDirectoryValues(DirectoryValues* values, const PageRoot& root,
                          std::string_view directory, char separator) {
  values->trimmed.clear();
  AppendTrimmedDirectory(&values->trimmed, directory, separator);
  values->full.clear();
  AppendFullDirectory(&values->full, root.path, values->trimmed, separator);
}

void WriteRows(const PageInput& input, PageStream& out, const PageRoot& root,
               std::span<const ImageEntry> images) {
  const char separator = input.Separator();
  DirectoryValues values;
  std::string readable_copy;
  for (size_t k = 0; k < images.size(); ++k) {
    // `image` may be a view into `readable_copy`, and `directory` is a view into `image`, so
    // neither may be kept past this turn of the loop.
    const std::string_view image = ReadablePath(images[k], &readable_copy);
    // The file name is what follows the directory part.
    const std::string_view directory = ImageDirectoryPart(image, separator);
    BuildDirectoryValues(&values, root, directory, separator);
    PutText(out, "<tr><td>");
    // Shown counting from 1, while data-index below stays zero-based like that of the thumbnails:
    // the first row shows 1 and carries 0.
    PutNumber(out, static_cast<int64_t>(k) + 1);
    PutText(out,
            "</td><td><button type='button' class='dir-path' "
            "data-relpath='");
    PutHtmlEscaped(out, values.trimmed);
    PutText(out, "' title='");
    PutHtmlEscaped(out, values.full);
    PutText(out, "'>");
    if (directory.empty()) {
      PutText(out, OwnFolderLabel(input));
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
  // Tells an unfilled cache from one holding the source folder itself, whose directory is also
  // empty; without it a first image there would get three values never built.
  bool valid = false;
  std::string trimmed;
  std::string full;
  std::string part;
};

const EscapedFolderValues& FolderValuesFor(EscapedFolderValues* cache,
                                           DirectoryValues* values,
                                           const PageRoot& root,
                                           std::string_view directory,
                                           char separator) {
  // Only the latest folder is kept: directories a, a, b, a cost three builds, as the last a
  // misses. Image order affects the speed, not the result.
  if (cache->valid && cache->directory == directory) return *cache;
  BuildDirectoryValues(values, root, directory, separator);
  // An owned copy, because the view passed in may point into a buffer that the next image
  // overwrites.
  cache->directory.assign(directory);
  cache->trimmed.clear();
  AppendScriptEscaped(&cache->trimmed, values->trimmed);
  cache->full.clear();
  AppendScriptEscaped(&cache->full, values->full);
  cache->part.clear();
  AppendScriptEscaped(&cache->part, directory);
  cache->valid = true;
  return *cache;
}

void WriteTableManifest(const PageInput& input, PageStream& out,
                        const PageRoot& root,
                        std::span<const ImageEntry> images) {
  const char separator = input.Separator();
  const int64_t per_page = input.options.perPage;
  PutLine(out, "</tbody></table></div>");
  PutLine(out, "<script>const tableManifest=[];");
  EscapedFolderValues cache;
  DirectoryValues values;
  std::string readable_copy;
  for (size_t k = 0; k < images.size(); ++k) {
    const int64_t position = static_cast<int64_t>(k);
    const std::string_view image = ReadablePath(images[k], &readable_copy);
    const std::string_view directory = ImageDirectoryPart(image, separator);
    const EscapedFolderValues& folder =
        FolderValuesFor(&cache, &values, root, directory, separator);
    PutText(out, page_records::kRowOpen);
    PutNumber(out, position);
    PutText(out, page_records::kRowFileName);
    PutScriptEscaped(out, image.substr(directory.size()));
    PutText(out, page_records::kRowTrimmedFolder);
    // The folder values were escaped when cached, so they go out as they are; a second escaping
    // could alter them.
    PutText(out, folder.trimmed);
    PutText(out, page_records::kRowFullFolder);
    PutText(out, folder.full);
    PutText(out, page_records::kRowShownFolder);
    PutText(out, folder.part);
    PutText(out, page_records::kRowPage);
    // Integer division, so per_page must not be zero. With 50 per page, position 49 gives page 1
    // and position 50 gives page 2.
    PutNumber(out, position / per_page + 1);
    PutLine(out, page_records::kRowClose);
  }
  PutFragmentLines(out, EMBEDDED_TEXT(page_row_slot_builder));
  PutLine(out, "</script>");
}

}  // namespace

void WriteInfoSection(const PageInput& input, PageStream& out,
                      std::span<const ImageEntry> images) {
  PageRoot root =
      ResolvePageRoot(input.options.sourceDir, input.platform.WorkingFolder(),
                      input.Separator());
  std::string readable_copy;
  // ReadablePath may return a view into readable_copy, so each result becomes a string of its own
  // before the buffer is used again.
  root.path = std::string(ReadablePath(root.path, &readable_copy));
  root.folderName = std::string(ReadablePath(root.folderName, &readable_copy));
  WriteHeader(input, out, root, images.size());
  if (IsPagedLayout(input)) {
    WriteTableManifest(input, out, root, images);
  } else {
    WriteRows(input, out, root, images);
  }
}
