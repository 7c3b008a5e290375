#include "engine/core/folder_read_ahead.h"

#include <algorithm>
#include <chrono>

// One folder of the walk. A folder goes through its stages in order, and
// only the stage says who has it: kQueued is in `queued_`, kReading is a
// reader's, kRead holds a listing counted in the window, kTaken is the
// scan's. A folder let go while a reader has it is kDropped, and the
// reader gives its place back.
struct FolderReadAhead::Folder {
  enum class Stage { kKnown, kQueued, kReading, kRead, kTaken, kDropped };

  // Its place in the walk: four bytes per level, the ordinal among its
  // parent's subfolders, most significant first, so the byte order of two
  // places is their order in a depth-first walk.
  std::string place;
  std::string name;
  std::string path;  // the source, then the relative path
  std::shared_ptr<FolderAnchor> parentAnchor;
  Stage stage = Stage::kKnown;
  bool ok = false;
  bool subfoldersQueued = false;
  FolderListing listing;
  std::vector<FolderPointer> subfolders;
  size_t nextToTake = 0;
};

FolderReadAhead::FolderReadAhead(FileSystem& files, std::string source,
                                 char separator, ReadAheadLimits limits)
    : files_(files),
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
  std::lock_guard<std::mutex> lock(mutex_);
  FolderPointer folder = std::move(taken_);
  taken_.reset();
  if (walk_.empty()) {
    folder = std::make_shared<Folder>();
    folder->path = source_ + relative;
    folder->stage = Folder::Stage::kTaken;
    folder->ok = true;
    AddSubfolders(*folder, listing);
  }
  walk_.push_back(folder);
  if (!folder->subfoldersQueued) Queue(*folder, listing.identity);
}

bool FolderReadAhead::Take(FolderListing* out) {
  std::unique_lock<std::mutex> lock(mutex_);
  DropUnentered();
  Folder& parent = *walk_.back();
  if (parent.nextToTake >= parent.subfolders.size()) return false;
  const FolderPointer folder = parent.subfolders[parent.nextToTake++];
  taken_ = folder;
  if (folder->stage == Folder::Stage::kKnown ||
      folder->stage == Folder::Stage::kQueued) {
    // Not begun: the scan reads it itself rather than wait for a reader
    // busy with folders it needs later.
    queued_.erase(folder->place);
    folder->stage = Folder::Stage::kTaken;
    lock.unlock();
    const auto began = std::chrono::steady_clock::now();
    const bool ok = files_.ListFolderIn(folder->parentAnchor.get(),
                                        folder->name, folder->path, out);
    const std::chrono::duration<double, std::micro> took =
        std::chrono::steady_clock::now() - began;
    lock.lock();
    NoteListing(out->waited, took.count());
    folder->ok = ok;
    if (ok) AddSubfolders(*folder, *out);
    return ok;
  }
  listing_ready_.wait(
      lock, [&folder] { return folder->stage == Folder::Stage::kRead; });
  GiveBack(*folder);
  *out = std::move(folder->listing);
  folder->listing.Clear();
  folder->stage = Folder::Stage::kTaken;
  return folder->ok;
}

void FolderReadAhead::Leave() {
  std::lock_guard<std::mutex> lock(mutex_);
  DropUnentered();
  const FolderPointer folder = std::move(walk_.back());
  walk_.pop_back();
  Drop(folder);
}

void FolderReadAhead::DropUnentered() {
  if (!taken_) return;
  Drop(taken_);
  taken_.reset();
}

void FolderReadAhead::AddSubfolders(Folder& folder,
                                    const FolderListing& listing) {
  uint32_t ordinal = 0;
  for (size_t i = 0; i < listing.Size(); ++i) {
    if (!listing.entries[i].is_folder) continue;
    const std::string_view name = listing.Name(i);
    if (name == "." || name == "..") continue;  // as the scan skips them
    auto subfolder = std::make_shared<Folder>();
    subfolder->place = folder.place;
    for (int shift = 24; shift >= 0; shift -= 8) {
      subfolder->place.push_back(static_cast<char>(ordinal >> shift));
    }
    ++ordinal;
    subfolder->name = std::string(name);
    subfolder->path.reserve(folder.path.size() + name.size() + 1);
    subfolder->path.append(folder.path).append(name).push_back(separator_);
    subfolder->parentAnchor = listing.anchor;
    folder.subfolders.push_back(std::move(subfolder));
  }
}

void FolderReadAhead::Queue(Folder& folder, const FolderIdentity& identity) {
  folder.subfoldersQueued = true;
  if (identity.known) {
    queued_identities_.insert({identity.volume, identity.index});
  }
  if (limits_.readers <= 1) return;
  size_t added = 0;
  for (const FolderPointer& subfolder : folder.subfolders) {
    if (subfolder->stage != Folder::Stage::kKnown) continue;
    subfolder->stage = Folder::Stage::kQueued;
    queued_.emplace(subfolder->place, subfolder);
    ++added;
  }
  WakeReaders(added);
}

// Lets go of what was read or queued inside `folder`; the folders the scan
// has taken there were let go of already, when it left them.
void FolderReadAhead::Drop(const FolderPointer& folder) {
  std::vector<FolderPointer> inside = std::move(folder->subfolders);
  folder->subfolders.clear();
  while (!inside.empty()) {
    const FolderPointer next = std::move(inside.back());
    inside.pop_back();
    switch (next->stage) {
      case Folder::Stage::kQueued:
        queued_.erase(next->place);
        break;
      case Folder::Stage::kRead:
        GiveBack(*next);
        next->listing.Clear();
        break;
      default:
        break;
    }
    if (next->stage != Folder::Stage::kTaken) {
      next->stage = Folder::Stage::kDropped;
    }
    for (FolderPointer& subfolder : next->subfolders) {
      inside.push_back(std::move(subfolder));
    }
    next->subfolders.clear();
  }
}

// The one way a listing read ahead leaves the window.
void FolderReadAhead::GiveBack(Folder& folder) {
  --window_folders_;
  window_entries_ -= folder.listing.Size();
  work_ready_.notify_one();
}

void FolderReadAhead::WakeReaders(size_t folders) {
  if (!reading_ahead_ || folders == 0) return;
  // One reader woken per folder: waking them all for one folder costs a
  // deep tree more than its listings.
  if (folders >= readers_.size()) {
    work_ready_.notify_all();
    return;
  }
  for (size_t i = 0; i < folders; ++i) work_ready_.notify_one();
}

void FolderReadAhead::ReaderLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] {
      return stopping_ ||
             (!queued_.empty() && window_folders_ < limits_.folders &&
              window_entries_ < limits_.entries);
    });
    if (stopping_) return;
    const FolderPointer folder = queued_.begin()->second;
    queued_.erase(queued_.begin());
    folder->stage = Folder::Stage::kReading;
    ++window_folders_;
    lock.unlock();
    FolderListing listing;
    const bool ok = files_.ListFolderIn(folder->parentAnchor.get(),
                                        folder->name, folder->path, &listing);
    lock.lock();
    if (folder->stage == Folder::Stage::kDropped) {
      --window_folders_;
      work_ready_.notify_one();
      continue;
    }
    folder->ok = ok;
    folder->stage = Folder::Stage::kRead;
    window_entries_ += listing.Size();
    if (ok) {
      AddSubfolders(*folder, listing);
      // A folder met before through a link is most likely one the scan
      // does not walk into again: its subfolders wait until it does.
      const FolderIdentity& identity = listing.identity;
      if (!identity.known ||
          queued_identities_.count({identity.volume, identity.index}) == 0) {
        Queue(*folder, identity);
      }
    }
    folder->listing = std::move(listing);
    listing_ready_.notify_all();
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
  if (!slow) return;
  // Started only now: threads starting up while the scan times its
  // listings would make them sleep on the process's memory map.
  reading_ahead_ = true;
  readers_.reserve(limits_.readers);
  for (unsigned i = 0; i < limits_.readers; ++i) {
    readers_.emplace_back([this] { ReaderLoop(); });
  }
  WakeReaders(queued_.size());
}
