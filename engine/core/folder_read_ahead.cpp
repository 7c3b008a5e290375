#include "engine/core/folder_read_ahead.h"

#include <algorithm>
#include <chrono>
#include <utility>

// One subfolder of an entered folder. `name` is fixed once entered; the
// rest is written under the mutex.
struct FolderReadAhead::Subfolder {
  std::string name;
  bool read = false;  // a reader has finished it and it is not taken
  bool ok = false;
  FolderListing listing;
};

// A folder the scan has walked into. Its subfolders are begun in order:
// those before `nextToRead` have been begun by a reader or the scan, those
// before `nextToTake` are the scan's. A reader holds its folder while it
// reads, so a folder the scan leaves lives on until that listing is back.
struct FolderReadAhead::EnteredFolder {
  std::string path;  // the source, then the relative path
  std::shared_ptr<FolderAnchor> anchor;
  std::vector<Subfolder> subfolders;
  size_t nextToRead = 0;
  size_t nextToTake = 0;
  bool left = false;
};

FolderReadAhead::FolderReadAhead(Platform& platform, std::string source,
                                 char separator, ReadAheadLimits limits)
    : platform_(platform),
      source_(std::move(source)),
      separator_(separator),
      limits_(limits) {}

FolderReadAhead::~FolderReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& reader : readers_) reader.join();
}

void FolderReadAhead::Enter(const std::string& relative,
                            const FolderListing& listing) {
  auto folder = std::make_shared<EnteredFolder>();
  folder->path = source_ + relative;
  folder->anchor = listing.anchor;
  for (size_t i = 0; i < listing.Size(); ++i) {
    if (!listing.entries[i].is_folder) continue;
    const std::string_view name = listing.Name(i);
    if (name == "." || name == "..") continue;  // as the scan skips them
    folder->subfolders.emplace_back().name = std::string(name);
  }
  const size_t subfolders = folder->subfolders.size();
  std::lock_guard<std::mutex> lock(mutex_);
  walk_.push_back(std::move(folder));
  if (subfolders == 0) return;
  unread_.push_back(walk_.size() - 1);
  if (!reading_ahead_) return;
  // One reader woken per subfolder: waking them all for a folder with one
  // subfolder costs a deep tree more than its listings.
  if (subfolders >= readers_.size()) {
    work_ready_.notify_all();
  } else {
    for (size_t i = 0; i < subfolders; ++i) work_ready_.notify_one();
  }
}

bool FolderReadAhead::Take(FolderListing* out) {
  std::unique_lock<std::mutex> lock(mutex_);
  EnteredFolder& folder = *walk_.back();
  if (folder.nextToTake >= folder.subfolders.size()) return false;
  const size_t at = folder.nextToTake++;
  Subfolder& subfolder = folder.subfolders[at];
  if (at >= folder.nextToRead) {
    // Not begun: the scan reads it itself rather than wait for a reader
    // busy with folders it needs later. This folder is the deepest, so if
    // it is in `unread_` it is the last there.
    folder.nextToRead = at + 1;
    if (folder.nextToRead == folder.subfolders.size()) unread_.pop_back();
    const std::shared_ptr<FolderAnchor> anchor = folder.anchor;
    const std::string path = folder.path + subfolder.name + separator_;
    lock.unlock();
    const auto began = std::chrono::steady_clock::now();
    const bool ok =
        platform_.ListFolderIn(anchor.get(), subfolder.name, path, out);
    const std::chrono::duration<double, std::micro> took =
        std::chrono::steady_clock::now() - began;
    lock.lock();
    NoteListing(out->waited, took.count());
    return ok;
  }
  listing_ready_.wait(lock, [&subfolder] { return subfolder.read; });
  subfolder.read = false;
  --window_folders_;
  window_entries_ -= subfolder.listing.Size();
  *out = std::move(subfolder.listing);
  subfolder.listing.Clear();
  work_ready_.notify_one();
  return subfolder.ok;
}

void FolderReadAhead::Leave() {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::shared_ptr<EnteredFolder> folder = std::move(walk_.back());
  walk_.pop_back();
  if (!unread_.empty() && unread_.back() == walk_.size()) unread_.pop_back();
  folder->left = true;
  // Listings read and never taken give their place back now; those still
  // being read give it back when their reader is done.
  for (size_t i = folder->nextToTake; i < folder->nextToRead; ++i) {
    Subfolder& subfolder = folder->subfolders[i];
    if (!subfolder.read) continue;
    subfolder.read = false;
    --window_folders_;
    window_entries_ -= subfolder.listing.Size();
    subfolder.listing.Clear();
    work_ready_.notify_one();
  }
}

bool FolderReadAhead::CanBegin() const {
  return !unread_.empty() && window_folders_ < limits_.folders &&
         window_entries_ < limits_.entries;
}

void FolderReadAhead::ReaderLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] { return stopping_ || CanBegin(); });
    if (stopping_) return;
    const std::shared_ptr<EnteredFolder> folder = walk_[unread_.back()];
    const size_t at = folder->nextToRead++;
    if (folder->nextToRead == folder->subfolders.size()) unread_.pop_back();
    ++window_folders_;
    Subfolder& subfolder = folder->subfolders[at];
    const std::string path = folder->path + subfolder.name + separator_;
    lock.unlock();
    FolderListing listing;
    const bool ok = platform_.ListFolderIn(folder->anchor.get(), subfolder.name,
                                           path, &listing);
    lock.lock();
    if (folder->left) {
      --window_folders_;
      work_ready_.notify_one();
      continue;
    }
    subfolder.ok = ok;
    subfolder.listing = std::move(listing);
    subfolder.read = true;
    window_entries_ += subfolder.listing.Size();
    listing_ready_.notify_one();
  }
}

// The scan's last listings decide, so one that waited on a busy machine
// does not start the readers: most of them slept on the system, or (where
// the system cannot tell) their median time was long. Once started the
// readers stay: listings made side by side no longer tell how slow one is.
void FolderReadAhead::NoteListing(FolderListing::Waited waited,
                                  double microseconds) {
  if (limits_.readers <= 1 || reading_ahead_) return;
  const size_t slot = recent_count_++ % recent_us_.size();
  recent_us_[slot] = microseconds;
  recent_waited_[slot] = waited;
  if (recent_count_ < recent_us_.size()) return;
  size_t slept = 0;
  size_t told = 0;
  for (FolderListing::Waited w : recent_waited_) {
    if (w != FolderListing::Waited::kUnknown) ++told;
    if (w == FolderListing::Waited::kYes) ++slept;
  }
  bool slow = false;
  if (told == recent_waited_.size()) {
    slow = slept * 2 > told;
  } else {
    std::array<double, 9> sorted = recent_us_;
    std::nth_element(sorted.begin(), sorted.begin() + 4, sorted.end());
    slow = sorted[4] >= limits_.slowListingUs;
  }
  if (slow) StartReaders();
}

// Started only now: threads starting up while the scan times its listings
// would make them sleep on the process's memory map.
void FolderReadAhead::StartReaders() {
  reading_ahead_ = true;
  readers_.reserve(limits_.readers);
  for (unsigned i = 0; i < limits_.readers; ++i) {
    readers_.emplace_back([this] { ReaderLoop(); });
  }
  work_ready_.notify_all();
}
