// Folder listings read ahead of the scan by a small pool of threads, in the
// order the scan will ask for them; the scan still takes them one at a time
// in its own order, so what it writes does not change. On a cold disk or a
// network share the walk waits on one listing after another; here several
// are in flight at once.
#pragma once

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

struct ReadAheadLimits {
  // Threads reading; 1 or less reads each listing when the scan asks.
  unsigned readers = 1;
  // Listings read and not yet taken: at most this many folders, and no new
  // one begun while they hold this many entries.
  size_t folders = 1024;
  size_t entries = 262144;
  // Readers start once most of the listings the scan reads itself slept
  // on the system, or where the system cannot tell, once they take this
  // long (median, microseconds): from a warm cache a listing takes 20 to
  // 50 and never sleeps, and handing it between threads would cost more
  // than reading it; a cold disk takes 100 and more, a share milliseconds.
  double slow_listing_us = 70;
};

class FolderReadAhead {
 public:
  struct Node;
  // The scan's handle on one folder of the walk.
  using Ticket = Node*;

  FolderReadAhead(Platform& platform, std::string source,
                  ReadAheadLimits limits);
  FolderReadAhead(const FolderReadAhead&) = delete;
  FolderReadAhead& operator=(const FolderReadAhead&) = delete;
  ~FolderReadAhead();

  // The top folder, listed by the scan: `relative` is its path below the
  // source ("" at the top, else ending with a separator).
  Ticket Start(const std::string& relative, const FolderListing& listing,
               char separator);
  // The listing of the next subfolder of `parent` in listing order, into
  // `out`; false when it cannot be listed. The ticket of that subfolder
  // goes to `child` either way.
  bool Take(Ticket parent, FolderListing* out, Ticket* child);
  // The scan walks into `folder`: its subfolders are wanted next.
  void Enter(Ticket folder);
  // The scan does not walk into `folder` (seen before): what was read ahead
  // inside it is let go.
  void Skip(Ticket folder);
  // The scan has finished `folder` and everything inside it.
  void Leave(Ticket folder);

 private:
  struct EarlierInWalk {
    bool operator()(const std::shared_ptr<Node>& a,
                    const std::shared_ptr<Node>& b) const;
  };

  void ReaderLoop();
  bool WindowFull() const;
  void WakeReaders(size_t folders);
  void NoteListing(FolderListing::Waited waited, double microseconds);
  // Everything below under `mutex_`.
  void Finish(Node* node, bool ok, FolderListing listing);
  void AddChildren(Node* node, const FolderListing& listing);
  void Schedule(Node* node);
  bool LooksSeenBefore(const Node* node) const;
  void Release(Node* node);

  Platform& platform_;
  const std::string source_;
  const ReadAheadLimits limits_;
  char separator_ = '/';

  std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable listing_ready_;
  std::set<std::shared_ptr<Node>, EarlierInWalk> waiting_;
  std::set<std::pair<uint64_t, uint64_t>> scheduled_identities_;
  size_t window_folders_ = 0;
  size_t window_entries_ = 0;
  // The scan's own last listings.
  std::array<double, 9> recent_us_{};
  std::array<FolderListing::Waited, 9> recent_waited_{};
  size_t recent_count_ = 0;
  bool reading_ahead_ = false;
  bool stopping_ = false;
  std::shared_ptr<Node> root_;
  std::vector<std::thread> readers_;
};
