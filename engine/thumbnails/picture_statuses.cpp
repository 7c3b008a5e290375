#include "engine/thumbnails/picture_statuses.h"

#include <algorithm>
#include <atomic>
#include <string_view>
#include <thread>

#include "common/text.h"

namespace {

// A folder's looks are handed out in batches, so that a large folder is
// shared out too. Each thread takes over enough looks to pay for its own
// start, which on a busy machine costs as much as a hundred looks.
constexpr size_t kPicturesPerBatch = 64;
constexpr size_t kPicturesPerThread = 256;

// Pictures [begin, end) of one folder.
struct Batch {
  size_t begin;
  size_t end;
};

// Up to and including the last separator.
std::string_view DirectoryOf(std::string_view image) {
  return image.substr(0, image.size() - LastPathComponent(image).size());
}

// A folder's pictures follow each other in scan order.
std::vector<Batch> BatchesOf(const std::vector<ImageEntry>& images) {
  std::vector<Batch> batches;
  size_t begin = 0;
  while (begin < images.size()) {
    const std::string_view directory = DirectoryOf(images[begin]);
    size_t end = begin + 1;
    while (end < images.size() && end - begin < kPicturesPerBatch &&
           DirectoryOf(images[end]) == directory) {
      ++end;
    }
    batches.push_back(Batch{begin, end});
    begin = end;
  }
  return batches;
}

// Each batch's slots are written by the one thread that took it, and read
// once every thread has ended.
struct StatusWork {
  const FileSystem& files;
  const std::string& source;
  const std::vector<ImageEntry>& images;
  const std::vector<Batch>& batches;
  std::vector<FileStatus>& statuses;
  std::vector<char>& found;
  const PictureStatusUse& use;
  std::atomic<size_t> next{0};
};

void ReadBatches(StatusWork& work) {
  std::vector<std::string_view> names;
  std::vector<FileStatus> statuses;
  std::vector<bool> found;
  std::string folder;
  for (;;) {
    const size_t at = work.next.fetch_add(1);
    if (at >= work.batches.size()) return;
    const Batch& batch = work.batches[at];
    names.clear();
    for (size_t i = batch.begin; i < batch.end; ++i) {
      names.push_back(LastPathComponent(work.images[i]));
    }
    folder.assign(work.source).append(DirectoryOf(work.images[batch.begin]));
    work.files.ReadFileStatusesIn(folder, names, &statuses, &found);
    for (size_t i = batch.begin; i < batch.end; ++i) {
      work.statuses[i] = statuses[i - batch.begin];
      work.found[i] = found[i - batch.begin] ? 1 : 0;
      if (work.found[i] != 0 && work.use) work.use(i, work.statuses[i]);
    }
  }
}

}  // namespace

void ReadPictureStatuses(const FileSystem& files, const std::string& source,
                         const std::vector<ImageEntry>& images,
                         unsigned readers, const PictureStatusUse& use,
                         std::vector<FileStatus>* statuses,
                         std::vector<char>* found) {
  statuses->assign(images.size(), FileStatus());
  found->assign(images.size(), 0);
  const std::vector<Batch> batches = BatchesOf(images);
  StatusWork work{files, source, images, batches, *statuses, *found, use};
  const size_t helpers =
      std::min<size_t>({readers > 0 ? readers - 1 : 0,
                        batches.size() - (batches.empty() ? 0 : 1),
                        images.size() / kPicturesPerThread});
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  for (size_t i = 0; i < helpers; ++i) {
    threads.emplace_back([&work] { ReadBatches(work); });
  }
  ReadBatches(work);
  for (std::thread& thread : threads) thread.join();
}
