#include "engine/core/folder_read_ahead.h"

#include <algorithm>
#include <iterator>
#include <utility>

struct FolderReadAhead::Node {
  enum class State { kWaiting, kReading, kDone, kTaken };

  Node* parent = nullptr;
  uint32_t ordinal = 0;  // place among the parent's subfolders
  uint32_t depth = 0;
  std::string relative;  // below the source, ending with the separator
  std::string name;
  std::shared_ptr<FolderAnchor> parent_anchor;
  State state = State::kWaiting;
  bool ok = false;
  bool dropped = false;    // let go while a reader had it
  bool scheduled = false;  // its subfolders may be read ahead
  bool in_window = false;  // counted against the limits
  FolderIdentity identity;
  FolderListing listing;
  std::vector<std::shared_ptr<Node>> children;
  size_t next_child = 0;
};

// Depth-first, pre-order: an ancestor before what lies inside it, and
// between two branches the one listed first.
bool FolderReadAhead::EarlierInWalk::operator()(
    const std::shared_ptr<Node>& a, const std::shared_ptr<Node>& b) const {
  const Node* x = a.get();
  const Node* y = b.get();
  if (x == y) return false;
  while (x->depth > y->depth) {
    x = x->parent;
    if (x == y) return false;
  }
  while (y->depth > x->depth) {
    y = y->parent;
    if (y == x) return true;
  }
  while (x->parent != y->parent) {
    x = x->parent;
    y = y->parent;
  }
  return x->ordinal < y->ordinal;
}

FolderReadAhead::FolderReadAhead(Platform& platform, std::string source,
                                 ReadAheadLimits limits)
    : platform_(platform), source_(std::move(source)), limits_(limits) {}

FolderReadAhead::~FolderReadAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& reader : readers_) reader.join();
}

FolderReadAhead::Ticket FolderReadAhead::Start(const std::string& relative,
                                               const FolderListing& listing,
                                               char separator) {
  std::lock_guard<std::mutex> lock(mutex_);
  separator_ = separator;
  root_ = std::make_shared<Node>();
  root_->relative = relative;
  root_->state = Node::State::kTaken;
  root_->ok = true;
  root_->identity = listing.identity;
  AddChildren(root_.get(), listing);
  return root_.get();
}

bool FolderReadAhead::Take(Ticket parent, FolderListing* out, Ticket* child) {
  std::unique_lock<std::mutex> lock(mutex_);
  const std::shared_ptr<Node> node = parent->children[parent->next_child++];
  *child = node.get();
  if (node->state == Node::State::kWaiting) {
    // Not begun yet: the scan reads it itself rather than wait for a
    // reader busy with folders it needs later.
    waiting_.erase(node);
    node->state = Node::State::kReading;
    const std::shared_ptr<FolderAnchor> anchor = node->parent_anchor;
    const std::string path = source_ + node->relative;
    lock.unlock();
    const auto began = std::chrono::steady_clock::now();
    const bool ok = platform_.ListFolderIn(anchor.get(), node->name, path, out);
    const std::chrono::duration<double, std::micro> took =
        std::chrono::steady_clock::now() - began;
    lock.lock();
    NoteListing(out->waited, took.count());
    node->ok = ok;
    node->identity = out->identity;
    if (ok) AddChildren(node.get(), *out);
  } else {
    listing_ready_.wait(lock,
                        [&] { return node->state == Node::State::kDone; });
    if (node->in_window) {
      node->in_window = false;
      --window_folders_;
      window_entries_ -= node->listing.Size();
      work_ready_.notify_one();
    }
    *out = std::move(node->listing);
    node->listing.Clear();
  }
  node->state = Node::State::kTaken;
  return node->ok;
}

void FolderReadAhead::Enter(Ticket folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!folder->scheduled) Schedule(folder);
}

void FolderReadAhead::Skip(Ticket folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  Release(folder);
}

void FolderReadAhead::Leave(Ticket folder) {
  std::lock_guard<std::mutex> lock(mutex_);
  Release(folder);
}

void FolderReadAhead::ReaderLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_ready_.wait(lock, [this] {
      return stopping_ ||
             (reading_ahead_ && !waiting_.empty() && !WindowFull());
    });
    if (stopping_) return;
    const std::shared_ptr<Node> node = *waiting_.begin();
    waiting_.erase(waiting_.begin());
    node->state = Node::State::kReading;
    node->in_window = true;
    ++window_folders_;
    const std::shared_ptr<FolderAnchor> anchor = node->parent_anchor;
    const std::string path = source_ + node->relative;
    lock.unlock();
    FolderListing listing;
    const bool ok =
        platform_.ListFolderIn(anchor.get(), node->name, path, &listing);
    lock.lock();
    Finish(node.get(), ok, std::move(listing));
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
    slow = sorted[4] >= limits_.slow_listing_us;
  }
  if (!slow) return;
  // Started only now: threads starting up while the scan times its
  // listings would make them sleep on the process's memory map.
  reading_ahead_ = true;
  readers_.reserve(limits_.readers);
  for (unsigned i = 0; i < limits_.readers; ++i) {
    readers_.emplace_back([this] { ReaderLoop(); });
  }
  WakeReaders(waiting_.size());
}

void FolderReadAhead::WakeReaders(size_t folders) {
  if (!reading_ahead_ || folders == 0) return;
  if (folders >= readers_.size()) {
    work_ready_.notify_all();
    return;
  }
  for (size_t i = 0; i < folders; ++i) work_ready_.notify_one();
}

bool FolderReadAhead::WindowFull() const {
  return window_folders_ >= limits_.folders ||
         window_entries_ >= limits_.entries;
}

void FolderReadAhead::Finish(Node* node, bool ok, FolderListing listing) {
  node->state = Node::State::kDone;
  if (node->dropped) {
    // Its place in the walk is gone; only the count is left to give back.
    node->in_window = false;
    --window_folders_;
    work_ready_.notify_one();
    return;
  }
  node->ok = ok;
  node->identity = listing.identity;
  if (ok) AddChildren(node, listing);
  node->listing = std::move(listing);
  window_entries_ += node->listing.Size();
  if (ok && !LooksSeenBefore(node)) Schedule(node);
  listing_ready_.notify_all();
}

void FolderReadAhead::AddChildren(Node* node, const FolderListing& listing) {
  uint32_t ordinal = 0;
  for (size_t i = 0; i < listing.Size(); ++i) {
    if (!listing.entries[i].is_folder) continue;
    const std::string_view name = listing.Name(i);
    if (name == "." || name == "..") continue;  // as the scan skips them
    auto child = std::make_shared<Node>();
    child->parent = node;
    child->ordinal = ordinal++;
    child->depth = node->depth + 1;
    child->name = std::string(name);
    child->relative.reserve(node->relative.size() + child->name.size() + 1);
    child->relative.append(node->relative).append(child->name);
    child->relative.push_back(separator_);
    child->parent_anchor = listing.anchor;
    node->children.push_back(std::move(child));
  }
}

void FolderReadAhead::Schedule(Node* node) {
  node->scheduled = true;
  if (node->identity.known) {
    scheduled_identities_.insert({node->identity.volume, node->identity.index});
  }
  if (limits_.readers <= 1) return;
  size_t added = 0;
  for (const std::shared_ptr<Node>& child : node->children) {
    if (child->state != Node::State::kWaiting) continue;
    waiting_.insert(child);
    ++added;
  }
  // One reader woken per folder: waking them all for one folder costs a
  // deep tree more than its listings.
  WakeReaders(added);
}

// A folder met again through a link (an ancestor's identity, or one whose
// subfolders are already being read) is most likely one the scan skips:
// its subfolders wait until the scan walks into it.
bool FolderReadAhead::LooksSeenBefore(const Node* node) const {
  if (!node->identity.known) return false;
  for (const Node* up = node->parent; up != nullptr; up = up->parent) {
    if (up->identity == node->identity) return true;
  }
  return scheduled_identities_.count(
             {node->identity.volume, node->identity.index}) != 0;
}

void FolderReadAhead::Release(Node* folder) {
  // Kept alive until the end: the order of `waiting_` walks up through
  // the parents of what is being taken out of it.
  std::vector<std::shared_ptr<Node>> doomed = std::move(folder->children);
  folder->children.clear();
  size_t freed = 0;
  for (size_t i = 0; i < doomed.size(); ++i) {
    const std::shared_ptr<Node> node = doomed[i];
    switch (node->state) {
      case Node::State::kWaiting:
        waiting_.erase(node);
        break;
      case Node::State::kReading:
        if (node->in_window) node->dropped = true;
        break;
      case Node::State::kDone:
        if (node->in_window) {
          node->in_window = false;
          --window_folders_;
          window_entries_ -= node->listing.Size();
          ++freed;
        }
        break;
      case Node::State::kTaken:
        break;
    }
    for (std::shared_ptr<Node>& child : node->children) {
      doomed.push_back(std::move(child));
    }
    node->children.clear();
  }
  WakeReaders(freed);
}
