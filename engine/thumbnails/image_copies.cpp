#include "engine/thumbnails/image_copies.h"

#include <algorithm>
#include <array>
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
#include "engine/core/media_kinds.h"
#include "engine/core/scan.h"
#include "engine/thumbnails/browser_formats.h"
#include "engine/thumbnails/codec_failure_words.h"
#include "engine/thumbnails/copies_folder.h"
#include "engine/thumbnails/copy_names.h"
#include "engine/thumbnails/copy_progress.h"
#include "engine/thumbnails/decode_budget.h"
#include "engine/thumbnails/picture_statuses.h"
#include "engine/thumbnails/video_posters.h"
#include "platform/folder_readers.h"

namespace {

// Past this a thumbnail is no longer small; the viewer's copy is no larger.
constexpr int64_t kLargestGridCopy = 2560;
constexpr int kViewerLongEdge = 2560;
// A few KB for a 200 px thumbnail; the viewer's copy is looked at closely.
constexpr int kGridQuality = 80;
constexpr int kViewerQuality = 85;

// Which of a picture's copies an output is.
enum class CopySlot { kGrid, kGridDense, kViewer, kPoster };

CopyKind KindOf(CopySlot slot) {
  return slot == CopySlot::kViewer   ? CopyKind::kViewer
         : slot == CopySlot::kPoster ? CopyKind::kPoster
                                     : CopyKind::kGrid;
}

std::string& AddressOf(ImageCopies& copies, CopySlot slot) {
  return slot == CopySlot::kGrid || slot == CopySlot::kPoster ? copies.grid
         : slot == CopySlot::kGridDense                       ? copies.gridDense
                                                              : copies.viewer;
}

// The copies a picture gets: a video its poster, a picture its grid
// copies and, in a format browsers cannot show, the viewer's.
struct PictureSlots {
  std::array<CopySlot, 3> slots;
  size_t count = 0;
};

PictureSlots SlotsOf(const ImageEntry& image, bool dense) {
  PictureSlots out;
  const auto add = [&out](CopySlot slot) { out.slots[out.count++] = slot; };
  if (IsVideo(image)) {
    // A video's cell shows a frame of it; the viewer plays the file.
    add(CopySlot::kPoster);
    return out;
  }
  add(CopySlot::kGrid);
  if (dense) add(CopySlot::kGridDense);
  if (!BrowsersCanShow(AsciiLower(ExtensionOf(LastPathComponent(image))))) {
    add(CopySlot::kViewer);
  }
  return out;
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
  CodecFailure reason;  // the codec's, or what the budget says
  int64_t length = -1;  // a poster's video, in seconds
};

// What the workers share. Each job's outcome goes into its own slot, so
// only the counters and the first write failure need the lock.
struct CopyWork {
  std::vector<CopyJob> jobs;
  ScaledImageRequest grid;
  std::vector<ScaledImageRequest> gridDense;  // none, or the phones' one
  ScaledImageRequest viewer;

  // A video's poster is its one grid copy, so it is made at the density
  // the sharpest screens want.
  const ScaledImageRequest& RequestOf(CopySlot slot) const {
    if (slot == CopySlot::kPoster) {
      return gridDense.empty() ? grid : gridDense.front();
    }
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

// What the workers share with the main thread: the file system, the one
// part of the platform safe from any thread, and texts read only.
struct WorkerInput {
  FileSystem& files;
  char separator;
  ImageCodec* codec;          // null only when there is no picture job
  VideoCodec* videos;         // null only when there is no poster job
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

// Writes a job's copies into the folder; false when a write failed.
bool WriteOutputs(const WorkerInput& in, CopyWork& work, const CopyJob& job,
                  const std::vector<std::string>& jpegs, CopyOutcome* outcome) {
  const char separator = in.separator;
  for (size_t i = 0; i < job.outputs.size(); ++i) {
    const std::string path = in.folder + separator + job.outputs[i].name;
    std::unique_ptr<OutputFile> file = in.files.CreateOwnOutputFile(path);
    if (!file->Write(jpegs[i]) || !file->Commit()) {
      NoteWriteFailure(work, path, file->ErrorCode());
      return false;
    }
    outcome->made[i] = 1;
  }
  return true;
}

// Makes every copy of one picture (or a video's poster) from one decode;
// false when a write failed.
bool RunJob(const WorkerInput& in, CopyWork& work, const CopyJob& job,
            CopyOutcome* outcome, std::vector<ScaledImageRequest>* requests,
            std::vector<std::string>* jpegs) {
  requests->clear();
  for (const CopyOutput& output : job.outputs) {
    requests->push_back(work.RequestOf(output.slot));
  }
  outcome->made.assign(job.outputs.size(), 0);
  const std::string source = in.source + in.images[job.image];
  const auto fail = [outcome](Msg warning, CodecFailure reason) {
    outcome->failed = true;
    outcome->warning = warning;
    outcome->reason = std::move(reason);
    return true;
  };
  // A codec that gives no reason still failed to decode.
  const auto said = [](CodecFailure failure) {
    if (failure.Empty()) failure.cause = CodecCause::kCannotDecode;
    return failure;
  };
  CodecFailure error;
  // A video's one copy is its poster; the video decoder bounds its own
  // frames, so the pictures' budget does not count it.
  if (job.outputs.front().slot == CopySlot::kPoster) {
    jpegs->resize(1);
    if (!MakePoster(*in.videos, source, work.RequestOf(CopySlot::kPoster),
                    &jpegs->front(), &outcome->length, &error)) {
      return fail(Msg::PosterFailed, said(error));
    }
    return WriteOutputs(in, work, job, *jpegs, outcome);
  }
  DecodeCost cost;
  if (!in.codec->MeasureDecode(source, &cost, &error)) {
    if (!cost.regularFile) return fail(Msg::ThumbnailNotAFile, {});
    return fail(Msg::ThumbnailFailed, said(error));
  }
  if (!work.budget.Fits(cost.bytes)) {
    constexpr uint64_t kMegabyte = 1 << 20;
    return fail(
        Msg::ThumbnailTooLarge,
        {CodecStep::kNone, CodecCause::kNone,
         std::to_string((cost.bytes + kMegabyte - 1) / kMegabyte) + " MB > " +
             std::to_string(work.budget.Limit() / kMegabyte) + " MB"});
  }
  work.budget.Acquire(cost.bytes);
  const bool encoded =
      in.codec->EncodeScaledJpegs(source, *requests, jpegs, &error) &&
      jpegs->size() == job.outputs.size();
  work.budget.Release(cost.bytes);
  if (!encoded) return fail(Msg::ThumbnailFailed, said(error));
  return WriteOutputs(in, work, job, *jpegs, outcome);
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

// The engine's one thread limit, but never more workers than copies.
size_t WorkerCount(size_t jobs) {
  return std::min<size_t>(SharedWorkerLimit(), jobs);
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
                     CopiesFolder& copies_folder, CopyFailure* failure,
                     CopyNameSet* in_use) {
  Platform& platform = *engine.platform;
  const std::vector<ImageEntry>& images = engine.images;
  const std::string& folder = copies_folder.path;
  const std::string& from_page = copies_folder.fromPage;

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
  in_use->clear();
  std::vector<CopyJob> wanted;
  size_t images_with_copies = 0;
  const std::string& source = engine.options.sourceDir;
  // The folder is listed under its lock while the pictures' sizes and
  // times are read, on a thread of its own where the file system reads
  // several things at once (the run may have begun it before the scan):
  // over an unchanged folder a run then costs little more than the longer
  // of the two.
  FileSystem& files = platform.Files();
  const unsigned readers = files.FolderReaders();
  if (copies_folder.listing == nullptr && readers > 1) {
    StartCopiesListing(files, platform.Separator(), &copies_folder);
  }
  const bool listing_apart = copies_folder.listing != nullptr;
  std::vector<FileStatus> statuses;
  std::vector<char> found;
  // The names hash each picture's path, size and time: the threads that
  // read them take the hashes.
  const bool dense = !work.gridDense.empty();
  std::vector<std::array<uint64_t, 3>> hashes(images.size());
  const auto name_copies = [&](size_t k, const FileStatus& status) {
    const PictureSlots slots = SlotsOf(images[k], dense);
    for (size_t i = 0; i < slots.count; ++i) {
      hashes[k][i] = CopyNameHash(KindOf(slots.slots[i]), images[k], status,
                                  work.RequestOf(slots.slots[i]));
    }
  };
  ReadPictureStatuses(files, source, images,
                      listing_apart ? std::max(readers, 2u) - 1 : readers,
                      name_copies, &statuses, &found);
  in_use->reserve(images.size() * 2);
  for (size_t k = 0; k < images.size(); ++k) {
    // Gone since the scan: the page still names it, as it would anyway.
    if (!found[k]) continue;
    ++images_with_copies;
    ImageCopies& copies = engine.copies[k];
    CopyJob job{k, {}};
    const PictureSlots slots = SlotsOf(images[k], dense);
    for (size_t i = 0; i < slots.count; ++i) {
      std::string name = CopyNameOf(KindOf(slots.slots[i]), hashes[k][i]);
      AddressOf(copies, slots.slots[i]) = from_page + name;
      if (in_use->insert(name).second) {
        job.outputs.push_back(CopyOutput{slots.slots[i], std::move(name)});
      }
    }
    if (!job.outputs.empty()) wanted.push_back(std::move(job));
  }

  int error_code = 0;
  bool listed_folder =
      listing_apart
          ? FinishCopiesListing(&copies_folder, &failure->path, &error_code)
          : ListCopiesFolder(files, platform.Separator(), &copies_folder,
                             &failure->path, &error_code);
  // Listed apart, as early as the scan's start, the folder may have been
  // removed or emptied by hand since: it is made and listed again, so that
  // the page never names copies that went.
  if (listed_folder && listing_apart &&
      !CopiesFolderStillListed(files, platform.Separator(), copies_folder)) {
    copies_folder.heldLock.reset();
    copies_folder.heldMarker.reset();
    if (!files.CreateFolder(copies_folder.path, &error_code)) {
      failure->path = copies_folder.path;
      listed_folder = false;
    } else {
      listed_folder =
          ListCopiesFolder(files, platform.Separator(), &copies_folder,
                           &failure->path, &error_code);
    }
  }
  if (!listed_folder) {
    failure->errorCode = error_code != 0 ? error_code : -1;
    return false;
  }
  // What the folder holds is known only once this run's copies are safe
  // from other runs' removal.
  if (!ReserveCopies(platform, &copies_folder, *in_use, &failure->path,
                     &error_code)) {
    failure->errorCode = error_code != 0 ? error_code : -1;
    return false;
  }
  // The lock is kept only when every copy was listed.
  const bool all_listed = copies_folder.heldLock != nullptr;
  const auto listed = [&](const CopyOutput& output) {
    return all_listed || copies_folder.listed.count(output.name) > 0;
  };
  for (CopyJob& job : wanted) {
    // A poster made by an earlier run carries the length it read.
    std::string poster;
    const CopyOutput& first = job.outputs.front();
    if (first.slot == CopySlot::kPoster && listed(first) &&
        platform.Files().ReadFile(folder + platform.Separator() + first.name,
                                  &poster)) {
      engine.copies[job.image].durationSeconds = LengthInPoster(poster);
    }
    std::erase_if(job.outputs, listed);
  }
  std::erase_if(wanted, [](const CopyJob& job) { return job.outputs.empty(); });

  // The codec library is loaded only when there is something to make: a
  // run over an unchanged folder costs its listing and one look at each
  // picture's size and time.
  const auto is_poster = [](const CopyJob& job) {
    return job.outputs.front().slot == CopySlot::kPoster;
  };
  const bool pictures_wanted =
      !std::all_of(wanted.begin(), wanted.end(), is_poster);
  const bool posters_wanted =
      std::any_of(wanted.begin(), wanted.end(), is_poster);
  std::unique_ptr<ImageCodec> codec =
      pictures_wanted && make_codec ? make_codec() : nullptr;
  std::unique_ptr<VideoCodec> videos = posters_wanted && engine.makeVideoCodec
                                           ? engine.makeVideoCodec()
                                           : nullptr;
  if (pictures_wanted && codec == nullptr && !engine.options.quiet) {
    // The console line below names the formats; this says why.
    std::string line = "vistrane: " + engine.Text(Msg::ReasonNoCodec);
    line.append(engine.platform->LineEnd());
    engine.platform->ErrorStreamWrite(line);
  }
  std::vector<std::string> missing_order;
  std::map<std::string, size_t> missing_counts;
  size_t images_undecodable = 0;
  for (CopyJob& job : wanted) {
    const std::string extension = LoweredExtension(images[job.image]);
    if (is_poster(job) ? videos == nullptr
                       : codec == nullptr || !codec->CanDecode(extension)) {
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
    const WorkerInput in{platform.Files(),
                         platform.Separator(),
                         codec.get(),
                         videos.get(),
                         source,
                         folder,
                         images};
    RunWorkers(engine, in, work, images_with_copies - images_undecodable);
  }
  if (work.failure.errorCode != 0) {
    *failure = work.failure;
    return false;
  }

  // A copy that could not be made leaves its image on the original (a
  // video keeps the browser's own frame); one warning per image, with the
  // codec's words.
  for (size_t j = 0; j < work.jobs.size(); ++j) {
    const CopyJob& job = work.jobs[j];
    const CopyOutcome& outcome = work.outcomes[j];
    ImageCopies& copies = engine.copies[job.image];
    for (size_t i = 0; i < job.outputs.size(); ++i) {
      if (i < outcome.made.size() && outcome.made[i] != 0) continue;
      AddressOf(copies, job.outputs[i].slot).clear();
    }
    if (is_poster(job) && !outcome.failed) {
      copies.durationSeconds = outcome.length;
    }
    if (!outcome.failed) continue;
    std::string line = engine.Text(outcome.warning) + images[job.image];
    if (!outcome.reason.Empty()) {
      line += " (" + CodecFailureWords(engine.catalogue, outcome.reason) + ")";
    }
    LogLine(engine, line);
  }
  return true;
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
  std::string page_folder = platform.Files().FolderOfFile(page);
  std::string source =
      platform.Files().CanonicalFolder(engine.options.sourceDir);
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
