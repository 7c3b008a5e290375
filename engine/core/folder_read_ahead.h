// Folder listings read ahead of the scan by a small pool of threads. On a
// cold disk or a network share the walk waits on one listing after another;
// here several are in flight at once.
//
// The read-ahead follows the scan's own stack of entered folders and reads
// nothing else: the subfolders of a folder become readable when the scan
// walks into it, and readers take them in the order the scan will ask for
// them, the deepest entered folder first, each folder's subfolders in
// listing order. A folder the scan does not walk into (met again through a
// link, or unreadable) is never read inside. The scan takes every listing
// itself, in its own order, and reads a subfolder itself when no reader has
// begun it, so what it writes is what one reader writes.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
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
  double slowListingUs = 70;
};

class FolderReadAhead {
 public:
  FolderReadAhead(Platform& platform, std::string source, char separator,
                  ReadAheadLimits limits);
  FolderReadAhead(const FolderReadAhead&) = delete;
  FolderReadAhead& operator=(const FolderReadAhead&) = delete;
  ~FolderReadAhead();

  // The scan walks into the folder `listing` lists, `relative` below the
  // source ("" at the top, else ending with the separator). Its subfolders
  // ("." and ".." aside) are the ones the following Take calls return.
  void Enter(const std::string& relative, const FolderListing& listing);
  // The listing of the next subfolder of the folder entered last, into
  // `out`; false when it cannot be listed.
  bool Take(FolderListing* out);
  // The scan has finished the folder entered last.
  void Leave();

 private:
  struct Subfolder;
  struct EnteredFolder;

  void ReaderLoop();
  bool CanBegin() const;
  void NoteListing(FolderListing::Waited waited, double microseconds);
  void StartReaders();

  Platform& platform_;
  const std::string source_;
  const char separator_;
  const ReadAheadLimits limits_;

  // Everything below is shared with the readers and guarded by `mutex_`,
  // apart from `readers_`, which only the scan's thread touches.
  std::mutex mutex_;
  std::condition_variable work_ready_;     // readers wait here
  std::condition_variable listing_ready_;  // the scan waits here
  // The scan's stack of entered folders, the last one entered at the back.
  std::vector<std::shared_ptr<EnteredFolder>> walk_;
  // Places in `walk_` of the folders with a subfolder nobody has begun,
  // ascending: readers take from the back, the deepest.
  std::vector<size_t> unread_;
  // Listings begun by readers and not yet taken, and their entries.
  size_t window_folders_ = 0;
  size_t window_entries_ = 0;
  // The scan's own last listings, which decide whether readers start.
  std::array<double, 9> recent_us_{};
  std::array<FolderListing::Waited, 9> recent_waited_{};
  size_t recent_count_ = 0;
  bool reading_ahead_ = false;
  bool stopping_ = false;

  std::vector<std::thread> readers_;
};
