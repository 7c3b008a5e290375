#include "engine/page/page_writer.h"

#include "engine/core/output_target.h"
#include "engine/page/page_paths.h"
#include "engine/page/page_sections.h"
#include "engine/page/page_stream.h"

namespace {

std::string ImageBaseFor(EngineState& engine, std::string_view output_path) {
  Platform& platform = *engine.platform;
  const char separator = engine.Separator();
  const auto fold = [&platform, separator](std::string_view name) {
    // Windows treats names that differ only in case as one.
    return separator == '\\' ? platform.UpperCase(name) : std::string(name);
  };
  return ImageBase(platform.FolderOfFile(output_path),
                   platform.CanonicalFolder(engine.options.sourceDir),
                   separator, fold);
}

}  // namespace

int64_t PageCount(int64_t count, int64_t per_page) {
  if (per_page <= 0) return 1;
  return count / per_page + (count % per_page != 0 ? 1 : 0);
}

bool WriteGalleryPage(EngineState& engine, std::string_view output_path,
                      const std::vector<ImageEntry>& images) {
  const int64_t count = static_cast<int64_t>(images.size());
  const int64_t total_pages = PageCount(count, engine.options.perPage);

  std::unique_ptr<OutputFile> file =
      engine.platform->CreateOutputFile(output_path);
  if (file->Failed()) return ReportOutputFailure(engine, output_path, *file);

  PageStream out;
  StartPageStream(&out, file.get());
  out.imageBase = ImageBaseFor(engine, output_path);
  // With no images the last position is "before the first": the loops see
  // an empty range.
  const size_t first = 0;
  const size_t last = images.empty() ? 0 : images.size() - 1;
  WritePageHead(engine, out, 1, total_pages);
  WriteGallerySection(engine, out, images, first, last);
  if (total_pages > 1) WritePaginationBar(engine, out, total_pages);
  WriteInfoSection(engine, out, images, first, last);
  WriteBehaviourScript(engine, out);
  WriteSearchBlock(engine, out);

  // A page that was not written completely never replaces the target; the
  // uncommitted temporary file is removed when `file` goes.
  if (FlushPageStream(out) && file->Commit()) return true;
  return ReportOutputFailure(engine, output_path, *file);
}
