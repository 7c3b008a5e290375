#include "engine/thumbnails/image_copies.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "common/text.h"
#include "engine/core/console.h"
#include "engine/core/scan.h"
#include "engine/thumbnails/browser_formats.h"
#include "engine/thumbnails/copy_names.h"
#include "engine/thumbnails/copy_progress.h"
#include "platform/folder_readers.h"

namespace {

// Past this a thumbnail is no longer small; the viewer's copy is no larger.
constexpr int64_t kLargestGridCopy = 2560;
constexpr int kViewerLongEdge = 2560;
// A few KB for a 200 px thumbnail; the viewer's copy is looked at closely.
constexpr int kGridQuality = 80;
constexpr int kViewerQuality = 85;

// One copy to make.
struct CopyJob {
  size_t image;
  CopyKind kind;
  std::string name;
};

// What the workers share. Each job's outcome goes into its own slot, so
// only the counters and the first write failure need the lock.
struct CopyWork {
  std::vector<CopyJob> jobs;
  ScaledImageRequest grid;
  ScaledImageRequest viewer;
  std::vector<std::string> errors;  // per job: the codec's words when failed
  std::unique_ptr<std::atomic<bool>[]> made;  // per job
  // Copies still to be made of each image; the image is done at zero.
  std::unique_ptr<std::atomic<int>[]> remaining;
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable changed;
  size_t imagesDone = 0;  // of the images that needed copies
  size_t jobsFinished = 0;
  CopyFailure failure;
};

struct WorkerInput {
  Platform& platform;
  ImageCodec* codec;          // null only when there is no job
  const std::string& source;  // with its final separator
  const std::string& folder;
  const std::vector<ImageEntry>& images;
};

// The first write failure stops every worker: with a full disk, the rest
// would fail the same way, each after a whole decode.
void NoteWriteFailure(CopyWork& work, const std::string& path, int code) {
  std::lock_guard<std::mutex> lock(work.mutex);
  if (work.failure.errorCode == 0) {
    work.failure.path = path;
    work.failure.errorCode = code != 0 ? code : -1;
  }
  work.stop.store(true);
}

void RunWorker(const WorkerInput& in, CopyWork& work) {
  const char separator = in.platform.Separator();
  std::string jpeg;
  std::string error;
  for (;;) {
    const size_t at = work.next.fetch_add(1);
    if (at >= work.jobs.size() || work.stop.load()) return;
    const CopyJob& job = work.jobs[at];
    error.clear();
    if (in.codec->EncodeScaledJpeg(
            in.source + in.images[job.image],
            job.kind == CopyKind::kGrid ? work.grid : work.viewer, &jpeg,
            &error)) {
      const std::string path = in.folder + separator + job.name;
      std::unique_ptr<OutputFile> file = in.platform.CreateOutputFile(path);
      if (file->Write(jpeg) && file->Commit()) {
        work.made[at].store(true);
      } else {
        NoteWriteFailure(work, path, file->ErrorCode());
      }
    } else {
      work.errors[at] =
          error.empty() ? std::string("cannot be decoded") : error;
    }
    const bool image_done = work.remaining[job.image].fetch_sub(1) == 1;
    {
      std::lock_guard<std::mutex> lock(work.mutex);
      ++work.jobsFinished;
      if (image_done) ++work.imagesDone;
    }
    work.changed.notify_one();
  }
}

// The engine's one thread limit, but never more workers than copies.
size_t WorkerCount(size_t jobs) {
  return std::min<size_t>(SharedWorkerLimit(), jobs);
}

void RunWorkers(EngineState& engine, const WorkerInput& in, CopyWork& work,
                size_t images_needing_work, size_t images_with_copies) {
  CopyProgress progress;
  const size_t total = images_with_copies;
  const size_t already = images_with_copies - images_needing_work;
  std::vector<std::thread> workers;
  const size_t count = WorkerCount(work.jobs.size());
  workers.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    workers.emplace_back([&in, &work] { RunWorker(in, work); });
  }
  {
    std::unique_lock<std::mutex> lock(work.mutex);
    for (;;) {
      const size_t done = already + work.imagesDone;
      const bool finished =
          work.jobsFinished == work.jobs.size() || work.stop.load();
      if (finished) break;
      lock.unlock();
      ShowCopyProgress(engine, &progress, done, total, false);
      lock.lock();
      work.changed.wait_for(lock, std::chrono::milliseconds(100));
    }
  }
  for (std::thread& worker : workers) worker.join();
  if (work.failure.errorCode == 0) {
    ShowCopyProgress(engine, &progress, already + work.imagesDone, total, true);
  } else if (progress.open) {
    PrintLine(engine, "");
  }
}

// Lower case, for comparing with the codec's and the browsers' lists.
std::string LoweredExtension(std::string_view image) {
  return AsciiLower(ExtensionOf(LastPathComponent(image)));
}

// The one line for the formats this system has no decoder for, each with
// its count, in order of first appearance.
void WarnMissingDecoders(EngineState& engine,
                         const std::vector<std::string>& order,
                         const std::map<std::string, size_t>& counts) {
  if (order.empty()) return;
  std::string list;
  for (const std::string& extension : order) {
    if (!list.empty()) list.append(", ");
    list.append(extension).append(": ").append(
        std::to_string(counts.at(extension)));
  }
  LogLine(engine, engine.Text(Msg::ThumbnailNoDecoder) + list);
}

// Copies of this program's naming that no image uses any more. Nothing
// else in the folder is touched.
std::vector<std::string> StaleCopies(
    const std::string& folder, char separator, const FolderListing& listing,
    const std::unordered_set<std::string>& in_use) {
  std::vector<std::string> stale;
  for (size_t i = 0; i < listing.entries.size(); ++i) {
    const std::string_view name = listing.Name(i);
    if (listing.entries[i].is_folder || !IsCopyName(name)) continue;
    if (in_use.count(std::string(name)) > 0) continue;
    stale.push_back(folder + separator + std::string(name));
  }
  return stale;
}

// The page replaces what a link at its path points to, so its folder of
// copies goes beside that file, where the page's addresses lead.
std::string WhereThePageLands(const Platform& platform,
                              std::string_view output_path) {
  FileIdentity identity;
  if (!platform.IdentifyFile(output_path, &identity)) {
    return std::string(output_path);
  }
  const std::string folder = platform.FolderOfFile(output_path);
  if (folder.empty() || identity.name.empty()) return std::string(output_path);
  std::string path = folder;
  if (path.back() != platform.Separator()) path.push_back(platform.Separator());
  return path + identity.name;
}

}  // namespace

ScaledImageRequest GridCopyRequest(int64_t thumb_size) {
  const int side = static_cast<int>(
      std::clamp<int64_t>(thumb_size * 2, 1, kLargestGridCopy));
  return ScaledImageRequest{side, side, true, kGridQuality};
}

ScaledImageRequest ViewerCopyRequest() {
  return ScaledImageRequest{kViewerLongEdge, kViewerLongEdge, false,
                            kViewerQuality};
}

bool MakeImageCopies(EngineState& engine, const ImageCodecMaker& make_codec,
                     std::string_view output_path, CopyFailure* failure,
                     std::vector<std::string>* stale) {
  Platform& platform = *engine.platform;
  const char separator = engine.Separator();
  const std::vector<ImageEntry>& images = engine.images;
  const std::string folder =
      CopiesFolderOf(WhereThePageLands(platform, output_path));
  // The page reaches its folder by the folder's own name.
  const std::string from_page =
      std::string(LastPathComponent(folder)) + separator;

  int error_code = 0;
  if (!platform.CreateFolder(folder, &error_code)) {
    failure->path = folder;
    failure->errorCode = error_code;
    return false;
  }
  // What a killed run left goes before the listing, which then holds only
  // finished copies (and, on POSIX, spares every copy's writer a listing
  // of its own in search of leftovers).
  platform.RemoveLeftoverTemporaries(folder);
  FolderListing listing;
  platform.ListFolder(folder, &listing);
  std::unordered_set<std::string> present;
  for (size_t i = 0; i < listing.entries.size(); ++i) {
    if (!listing.entries[i].is_folder) present.emplace(listing.Name(i));
  }

  CopyWork work;
  work.grid = GridCopyRequest(engine.options.thumbSize);
  work.viewer = ViewerCopyRequest();
  engine.copies.assign(images.size(), ImageCopies());
  std::unordered_set<std::string> in_use;
  std::vector<CopyJob> wanted;
  size_t images_with_copies = 0;
  const std::string& source = engine.options.sourceDir;
  for (size_t k = 0; k < images.size(); ++k) {
    FileStatus status;
    // Gone since the scan: the page still names it, as it would anyway.
    if (!platform.ReadFileStatus(source + images[k], &status)) continue;
    ++images_with_copies;
    ImageCopies& copies = engine.copies[k];
    const auto want = [&](CopyKind kind, const ScaledImageRequest& request,
                          std::string* address) {
      std::string name = CopyName(kind, images[k], status, request);
      *address = from_page + name;
      in_use.insert(name);
      if (present.count(name) == 0) {
        wanted.push_back(CopyJob{k, kind, std::move(name)});
      }
    };
    want(CopyKind::kGrid, work.grid, &copies.grid);
    if (!BrowsersCanShow(LoweredExtension(images[k]))) {
      want(CopyKind::kViewer, work.viewer, &copies.viewer);
    }
  }

  // The codec library is loaded only when there is something to make: a
  // run over an unchanged folder costs its listing and one look at each
  // picture's size and time.
  std::unique_ptr<ImageCodec> codec =
      !wanted.empty() && make_codec ? make_codec() : nullptr;
  if (!wanted.empty() && codec == nullptr && !engine.options.quiet) {
    // The console line below names the formats; this says why.
    engine.platform->ErrorStreamWrite(
        "vistrane: no picture codec could be started; the originals are "
        "shown\n");
  }
  std::vector<std::string> missing_order;
  std::map<std::string, size_t> missing_counts;
  std::vector<int> jobs_of_image(images.size(), 0);
  size_t last_counted = images.size();
  for (CopyJob& job : wanted) {
    const std::string extension = LoweredExtension(images[job.image]);
    if (codec == nullptr || !codec->CanDecode(extension)) {
      ImageCopies& copies = engine.copies[job.image];
      (job.kind == CopyKind::kGrid ? copies.grid : copies.viewer).clear();
      if (job.image != last_counted && missing_counts[extension]++ == 0) {
        missing_order.push_back(extension);
      }
      last_counted = job.image;
      continue;
    }
    ++jobs_of_image[job.image];
    work.jobs.push_back(std::move(job));
  }
  WarnMissingDecoders(engine, missing_order, missing_counts);
  const size_t images_needing_work = static_cast<size_t>(std::count_if(
      jobs_of_image.begin(), jobs_of_image.end(), [](int n) { return n > 0; }));
  // Pictures left on their originals for want of a decoder count as done.
  const size_t images_undecodable = [&] {
    size_t n = 0;
    for (const auto& [extension, count] : missing_counts) n += count;
    return n;
  }();

  work.errors.resize(work.jobs.size());
  work.made.reset(new std::atomic<bool>[work.jobs.size()]);
  work.remaining.reset(new std::atomic<int>[images.size()]);
  for (size_t j = 0; j < work.jobs.size(); ++j) work.made[j].store(false);
  for (size_t k = 0; k < images.size(); ++k) {
    work.remaining[k].store(jobs_of_image[k]);
  }
  if (images_with_copies > images_undecodable) {
    const WorkerInput in{platform, codec.get(), source, folder, images};
    RunWorkers(engine, in, work, images_needing_work,
               images_with_copies - images_undecodable);
  }
  if (work.failure.errorCode != 0) {
    *failure = work.failure;
    return false;
  }

  // A copy that could not be made leaves its image on the original; one
  // warning per image, with the codec's words.
  size_t warned_image = images.size();
  for (size_t j = 0; j < work.jobs.size(); ++j) {
    if (work.made[j].load()) continue;
    const CopyJob& job = work.jobs[j];
    ImageCopies& copies = engine.copies[job.image];
    (job.kind == CopyKind::kGrid ? copies.grid : copies.viewer).clear();
    if (job.image == warned_image) continue;
    warned_image = job.image;
    LogLine(engine, engine.Text(Msg::ThumbnailFailed) + images[job.image] +
                        " (" + work.errors[j] + ")");
  }
  *stale = StaleCopies(folder, separator, listing, in_use);
  return true;
}

void RemoveStaleCopies(Platform& platform,
                       const std::vector<std::string>& stale) {
  for (const std::string& path : stale) platform.RemoveFile(path);
}

void DropOwnCopies(EngineState& engine, std::string_view output_path) {
  std::vector<ImageEntry>& images = engine.images;
  const auto is_copy = [](const ImageEntry& image) {
    return IsCopyName(LastPathComponent(image));
  };
  // Most trees hold no such name: they cost one look at each name.
  if (std::none_of(images.begin(), images.end(), is_copy)) return;
  Platform& platform = *engine.platform;
  const char separator = engine.Separator();
  const std::string page = WhereThePageLands(platform, output_path);
  std::string page_folder = platform.FolderOfFile(page);
  std::string source = platform.CanonicalFolder(engine.options.sourceDir);
  if (page_folder.empty() || source.empty()) return;
  if (source.back() != separator) source.push_back(separator);
  if (page_folder.back() != separator) page_folder.push_back(separator);
  const std::string folder =
      page_folder + std::string(LastPathComponent(CopiesFolderOf(page))) +
      separator;
  const std::string folder_key = platform.ComparableName(folder);
  const std::string source_key = platform.ComparableName(source);
  if (!StartsWith(folder_key, source_key)) return;
  const std::string inside = folder_key.substr(source_key.size());
  images.erase(std::remove_if(
                   images.begin(), images.end(),
                   [&](const ImageEntry& image) {
                     if (!is_copy(image)) return false;
                     const std::string_view directory =
                         std::string_view(image).substr(
                             0, image.size() - LastPathComponent(image).size());
                     return platform.ComparableName(directory) == inside;
                   }),
               images.end());
}
