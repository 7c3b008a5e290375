#include "engine/page/page_writer.h"

#include <algorithm>

#include "engine/core/media_kinds.h"

#include "engine/page/page_paths.h"
#include "engine/page/page_sections.h"
#include "engine/page/page_stream.h"

namespace {

// What the page puts before a path from `target` (a canonical folder) so
// that it reaches it from the page's folder.
std::string BaseFor(const PageInput& input, std::string_view output_path,
                    const std::string& target) {
  Platform& platform = input.platform;
  const char separator = input.Separator();
  const auto fold = [&platform](std::string_view name) {
    return platform.ComparableName(name);
  };
  const std::string lands_in = platform.Files().FolderOfFile(output_path);
  const std::string base = ImageBase(lands_in, target, separator, fold);
  // A link on the way to the page gives it a second address: the one the
  // user typed and the engine prints, beside the one the page lands at.
  // The pictures must be found from both.
  const std::string spelled = platform.Files().SpelledFolderOfFile(output_path);
  if (spelled.empty() || lands_in.empty() || spelled == lands_in) return base;
  const auto serves = [&](const std::string& made_for,
                          const std::string& opened_from) {
    const std::string reached =
        FollowRelativeSteps(opened_from, made_for, target, separator, fold);
    return !reached.empty() &&
           platform.Files().CanonicalFolder(reached) == target;
  };
  if (serves(lands_in, spelled)) return base;
  if (serves(spelled, lands_in)) {
    return ImageBase(spelled, target, separator, fold);
  }
  return SourceFolderUrl(target, separator);
}

std::string ImageBaseFor(const PageInput& input, std::string_view output_path) {
  return BaseFor(
      input, output_path,
      input.platform.Files().CanonicalFolder(input.options.sourceDir));
}

// The copies lie in a folder beside the file the page lands in; their
// paths start from there, so the page's second address needs the same
// rule as the pictures to reach them.
std::string CopiesBaseFor(const PageInput& input,
                          std::string_view output_path) {
  if (input.copies.empty()) return std::string();
  return BaseFor(input, output_path,
                 input.platform.Files().FolderOfFile(output_path));
}

}  // namespace

int64_t PageCount(int64_t count, int64_t per_page) {
  if (per_page <= 0) return 1;
  return count / per_page + (count % per_page != 0 ? 1 : 0);
}

bool WriteGalleryPage(const PageInput& run_input, std::string_view output_path,
                      const std::vector<ImageEntry>& images, int* error_code) {
  const int64_t count = static_cast<int64_t>(images.size());
  const int64_t total_pages = PageCount(count, run_input.options.perPage);
  const auto failed = [error_code](const OutputFile& file) {
    if (error_code != nullptr) *error_code = file.ErrorCode();
    return false;
  };

  std::unique_ptr<OutputFile> file =
      run_input.platform.Files().CreateOutputFile(output_path);
  if (file->Failed()) return failed(*file);

  PageInput input = run_input;
  input.imageBase = ImageBaseFor(input, output_path);
  input.hasVideos = std::any_of(images.begin(), images.end(), IsVideo);
  input.copiesBase = CopiesBaseFor(input, output_path);
  PageStream out;
  StartPageStream(&out, file.get());
  WritePageHead(input, out, 1, total_pages);
  WriteGallerySection(input, out, images);
  WriteLibraryScripts(input, out);
  if (total_pages > 1) WritePaginationBar(input, out);
  WriteInfoSection(input, out, images);
  WriteBehaviourScript(input, out);
  WriteSearchBlock(out);

  // A page that was not written completely never replaces the target; the
  // uncommitted temporary file is removed when `file` goes.
  if (FlushPageStream(out) && file->Commit()) return true;
  return failed(*file);
}
