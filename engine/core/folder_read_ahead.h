// Folder listings read ahead of the scan by a small pool of threads. On a
// cold disk or a network share the walk waits on one listing after another;
// here several are in flight at once.
//
// The read-ahead keeps a tree of the folders it knows, the scan's stack of
// entered folders among them. Each folder waits in one queue ordered by its
// place in the walk (depth first, listing order), and readers take the
// earliest, so what is read first is what the scan needs first. A folder a
// reader lists makes its subfolders wait in turn, unless its identity was
// met before (most likely a link the scan will not walk into again); the
// scan's entering a folder always does. The scan takes every listing itself
// in its own order and reads a folder itself when no reader has begun it, so
// what it writes is what one reader writes. A folder taken and not entered
// lets go of everything read inside it at the scan's next call.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file_system.h"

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
  FolderReadAhead(FileSystem& files, std::string source, char separator,
                  ReadAheadLimits limits);
  FolderReadAhead(const FolderReadAhead&) = delete;
  FolderReadAhead& operator=(const FolderReadAhead&) = delete;
  ~FolderReadAhead();

  // The scan walks into the folder `listing` lists: the top folder first
  // (`relative` "" or ending with the separator), then each time the folder
  // it took last. Its subfolders ("." and ".." aside) are the ones the
  // following Take calls return.
  void Enter(const std::string& relative, const FolderListing& listing);
  // The listing of the next subfolder of the folder entered last, into
  // `out`; false when it cannot be listed.
  bool Take(FolderListing* out);
  // The scan has finished the folder entered last.
  void Leave();

 private:
  struct Folder;
  using FolderPointer = std::shared_ptr<Folder>;

  // Everything below under `mutex_`.
  void DropUnentered();
  void AddSubfolders(Folder& folder, const FolderListing& listing);
  void Queue(Folder& folder, const FolderIdentity& identity);
  void Drop(const FolderPointer& folder);
  void GiveBack(Folder& folder);
  void WakeReaders(size_t folders);
  void NoteListing(FolderListing::Waited waited, double microseconds);
  void ReaderLoop();

  FileSystem& files_;
  const std::string source_;
  const char separator_;
  const ReadAheadLimits limits_;

  std::mutex mutex_;
  std::condition_variable work_ready_;     // readers wait here
  std::condition_variable listing_ready_;  // the scan waits here
  // The scan's stack of entered folders, the last one entered at the back,
  // and the folder it took last while it is not yet entered.
  std::vector<FolderPointer> walk_;
  FolderPointer taken_;
  // Folders no one has begun, by their place in the walk.
  std::map<std::string, FolderPointer> queued_;
  // Identities of the folders whose subfolders were queued.
  std::set<std::pair<uint64_t, uint64_t>> queued_identities_;
  // Listings begun by readers and not yet taken or let go, and their
  // entries.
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
