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
#include "engine/thumbnails/decode_budget.h"

namespace {

// Past this a thumbnail is no longer small; the viewer's copy is no larger.
constexpr int64_t kLargestGridCopy = 2560;
constexpr int kViewerLongEdge = 2560;
// A few KB for a 200 px thumbnail; the viewer's copy is looked at closely.
constexpr int kGridQuality = 80;
constexpr int kViewerQuality = 85;

// Which of a picture's copies an output is.
enum class CopySlot { kGrid, kGridDense, kViewer };

CopyKind KindOf(CopySlot slot) {
  return slot == CopySlot::kViewer ? CopyKind::kViewer : CopyKind::kGrid;
}

std::string& AddressOf(ImageCopies& copies, CopySlot slot) {
  return slot == CopySlot::kGrid        ? copies.grid
         : slot == CopySlot::kGridDense ? copies.gridDense
                                        : copies.viewer;
}

// One copy to make of a picture.
struct CopyOutput {
  CopySlot slot;
  std::string name;
};

// The copies one picture still needs, made from one decode.
struct CopyJob {
  size_t image;
  std::vector<CopyOutput> outputs;
};

// How a job ended; written only by the worker that took the job, read once
// the workers are joined.
struct CopyOutcome {
  std::vector<char> made;  // per output
  bool failed = false;     // the picture keeps its original, with a warning
  Msg warning = Msg::ThumbnailFailed;
  std::string reason;  // the codec's words, or what the budget says
};

// What the workers share. Each job's outcome goes into its own slot, so
// only the counters and the first write failure need the lock.
struct CopyWork {
  std::vector<CopyJob> jobs;
  ScaledImageRequest grid;
  std::vector<ScaledImageRequest> gridDense;  // none, or the phones' one
  ScaledImageRequest viewer;

  const ScaledImageRequest& RequestOf(CopySlot slot) const {
    return slot == CopySlot::kGrid        ? grid
           : slot == CopySlot::kGridDense ? gridDense.front()
                                          : viewer;
  }
  std::vector<CopyOutcome> outcomes;  // per job
  DecodeBudget budget{kDecodeBudgetBytes};
  std::atomic<size_t> next{0};
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::condition_variable changed;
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

// Makes every copy of one picture; false when a write failed.
bool RunJob(const WorkerInput& in, CopyWork& work, const CopyJob& job,
            CopyOutcome* outcome, std::vector<ScaledImageRequest>* requests,
            std::vector<std::string>* jpegs) {
  const char separator = in.platform.Separator();
  requests->clear();
  for (const CopyOutput& output : job.outputs) {
    requests->push_back(work.RequestOf(output.slot));
  }
  outcome->made.assign(job.outputs.size(), 0);
  const std::string source = in.source + in.images[job.image];
  const auto fail = [outcome](Msg warning, std::string reason) {
    outcome->failed = true;
    outcome->warning = warning;
    outcome->reason = std::move(reason);
    return true;
  };
  DecodeCost cost;
  std::string error;
  if (!in.codec->MeasureDecode(source, &cost, &error)) {
    if (!cost.regularFile) return fail(Msg::ThumbnailNotAFile, "");
    return fail(Msg::ThumbnailFailed,
                error.empty() ? std::string("cannot be decoded") : error);
  }
  if (!work.budget.Fits(cost.bytes)) {
    constexpr uint64_t kMegabyte = 1 << 20;
    return fail(Msg::ThumbnailTooLarge,
                std::to_string((cost.bytes + kMegabyte - 1) / kMegabyte) +
                    " MB > " + std::to_string(work.budget.Limit() / kMegabyte) +
                    " MB");
  }
  work.budget.Acquire(cost.bytes);
  const bool encoded =
      in.codec->EncodeScaledJpegs(source, *requests, jpegs, &error) &&
      jpegs->size() == job.outputs.size();
  work.budget.Release(cost.bytes);
  if (!encoded) {
    return fail(Msg::ThumbnailFailed,
                error.empty() ? std::string("cannot be decoded") : error);
  }
  for (size_t i = 0; i < job.outputs.size(); ++i) {
    const std::string path = in.folder + separator + job.outputs[i].name;
    std::unique_ptr<OutputFile> file = in.platform.CreateOutputFile(path);
    if (!file->Write((*jpegs)[i]) || !file->Commit()) {
      NoteWriteFailure(work, path, file->ErrorCode());
      return false;
    }
    outcome->made[i] = 1;
  }
  return true;
}

void RunWorker(const WorkerInput& in, CopyWork& work) {
  std::vector<ScaledImageRequest> requests;
  std::vector<std::string> jpegs;
  for (;;) {
    const size_t at = work.next.fetch_add(1);
    if (at >= work.jobs.size() || work.stop.load()) return;
    if (!RunJob(in, work, work.jobs[at], &work.outcomes[at], &requests,
                &jpegs)) {
      return;
    }
    {
      std::lock_guard<std::mutex> lock(work.mutex);
      ++work.jobsFinished;
    }
    work.changed.notify_one();
  }
}

// Every core, but never more workers than copies to make.
size_t WorkerCount(size_t jobs) {
  const size_t cores = std::max<size_t>(1, std::thread::hardware_concurrency());
  return std::min(cores, jobs);
}

void RunWorkers(EngineState& engine, const WorkerInput& in, CopyWork& work,
                size_t images_with_copies) {
  CopyProgress progress;
  const size_t total = images_with_copies;
  const size_t already = images_with_copies - work.jobs.size();
  std::vector<std::thread> workers;
  const size_t count = WorkerCount(work.jobs.size());
  workers.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    workers.emplace_back([&in, &work] { RunWorker(in, work); });
  }
  {
    std::unique_lock<std::mutex> lock(work.mutex);
    for (;;) {
      const size_t done = already + work.jobsFinished;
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
    ShowCopyProgress(engine, &progress, already + work.jobsFinished, total,
                     true);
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
  return GridCopyRequests(thumb_size).front();
}

std::vector<ScaledImageRequest> GridCopyRequests(int64_t thumb_size) {
  std::vector<ScaledImageRequest> requests;
  for (const int64_t density : {2, 3}) {
    const int side = static_cast<int>(std::clamp<int64_t>(
        std::min<int64_t>(thumb_size, kLargestGridCopy) * density, 1,
        kLargestGridCopy));
    if (!requests.empty() && requests.back().width == side) break;
    requests.push_back(ScaledImageRequest{side, side, true, kGridQuality});
  }
  return requests;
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
  const std::vector<ScaledImageRequest> grid_requests =
      GridCopyRequests(engine.options.thumbSize);
  work.grid = grid_requests.front();
  work.gridDense.assign(grid_requests.begin() + 1, grid_requests.end());
  work.viewer = ViewerCopyRequest();
  for (ScaledImageRequest* request : {&work.grid, &work.viewer}) {
    request->allowPreview = engine.options.usePreviews;
  }
  for (ScaledImageRequest& request : work.gridDense) {
    request.allowPreview = engine.options.usePreviews;
  }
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
    CopyJob job{k, {}};
    const auto want = [&](CopySlot slot) {
      std::string name =
          CopyName(KindOf(slot), images[k], status, work.RequestOf(slot));
      AddressOf(copies, slot) = from_page + name;
      in_use.insert(name);
      if (present.count(name) == 0) {
        job.outputs.push_back(CopyOutput{slot, std::move(name)});
      }
    };
    want(CopySlot::kGrid);
    if (!work.gridDense.empty()) want(CopySlot::kGridDense);
    if (!BrowsersCanShow(LoweredExtension(images[k]))) {
      want(CopySlot::kViewer);
    }
    if (!job.outputs.empty()) wanted.push_back(std::move(job));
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
  size_t images_undecodable = 0;
  for (CopyJob& job : wanted) {
    const std::string extension = LoweredExtension(images[job.image]);
    if (codec == nullptr || !codec->CanDecode(extension)) {
      ImageCopies& copies = engine.copies[job.image];
      for (const CopyOutput& output : job.outputs) {
        AddressOf(copies, output.slot).clear();
      }
      if (missing_counts[extension]++ == 0) missing_order.push_back(extension);
      ++images_undecodable;
      continue;
    }
    work.jobs.push_back(std::move(job));
  }
  WarnMissingDecoders(engine, missing_order, missing_counts);

  work.outcomes.resize(work.jobs.size());
  // Pictures left on their originals for want of a decoder count as done.
  if (images_with_copies > images_undecodable) {
    const WorkerInput in{platform, codec.get(), source, folder, images};
    RunWorkers(engine, in, work, images_with_copies - images_undecodable);
  }
  if (work.failure.errorCode != 0) {
    *failure = work.failure;
    return false;
  }

  // A copy that could not be made leaves its image on the original; one
  // warning per image, with the codec's words.
  for (size_t j = 0; j < work.jobs.size(); ++j) {
    const CopyJob& job = work.jobs[j];
    const CopyOutcome& outcome = work.outcomes[j];
    ImageCopies& copies = engine.copies[job.image];
    for (size_t i = 0; i < job.outputs.size(); ++i) {
      if (i < outcome.made.size() && outcome.made[i] != 0) continue;
      AddressOf(copies, job.outputs[i].slot).clear();
    }
    if (!outcome.failed) continue;
    std::string line = engine.Text(outcome.warning) + images[job.image];
    if (!outcome.reason.empty()) line += " (" + outcome.reason + ")";
    LogLine(engine, line);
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
