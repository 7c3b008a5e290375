#include "platform/folder_listing-posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <mutex>

#include "common/text.h"

namespace {

// How many folders may stay open as anchors at once: half of what the
// process may open (raised once to its hard limit), the rest left for the
// page and the readers' own folders. Past it a listing lets its folder go
// and its subfolders are opened by path, which is slower but complete.
std::atomic<long> anchors_held{0};

long AnchorLimit() {
  static const long limit = [] {
    struct rlimit files;
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return 256L;
    // A deep tree needs one open folder per level; the soft limit is often
    // 1,024 where the hard one is far higher.
    if (files.rlim_cur < files.rlim_max) {
      struct rlimit raised = files;
      raised.rlim_cur = files.rlim_max == RLIM_INFINITY
                            ? static_cast<rlim_t>(1) << 20
                            : files.rlim_max;
      if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) files = raised;
    }
    const long open_files = files.rlim_cur == RLIM_INFINITY
                                ? 1L << 20
                                : static_cast<long>(files.rlim_cur);
    return open_files > 128 ? open_files / 2 : 0L;
  }();
  return limit;
}

class PosixFolderAnchor : public FolderAnchor {
 public:
  explicit PosixFolderAnchor(int fd) : fd_(fd) {}
  PosixFolderAnchor(const PosixFolderAnchor&) = delete;
  PosixFolderAnchor& operator=(const PosixFolderAnchor&) = delete;
  ~PosixFolderAnchor() override {
    ::close(fd_);
    anchors_held.fetch_sub(1, std::memory_order_relaxed);
  }
  int Fd() const { return fd_; }

 private:
  int fd_;
};

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

// A path longer than PATH_MAX cannot be opened in one call; it is then
// opened one component at a time, each relative to the one before. Only a
// walk without anchors (too many folders open) takes this road.
int OpenFolderByPath(const std::string& path) {
  const int fd = ::open(path.c_str(), kFolderFlags);
  if (fd >= 0 || errno != ENAMETOOLONG) return fd;
  int at = ::open(path[0] == '/' ? "/" : ".", kFolderFlags);
  std::string_view rest = path;
  while (at >= 0 && !rest.empty()) {
    const std::string component(SplitOff(&rest, '/'));
    if (component.empty()) continue;
    const int next = ::openat(at, component.c_str(), kFolderFlags);
    ::close(at);
    at = next;
  }
  return at;
}

int OpenFolder(const FolderAnchor* parent, std::string_view name,
               const std::string& path) {
  if (parent != nullptr && !name.empty()) {
    const int fd = ::openat(static_cast<const PosixFolderAnchor*>(parent)->Fd(),
                            std::string(name).c_str(), kFolderFlags);
    if (fd >= 0 || (errno != EMFILE && errno != ENFILE)) return fd;
  }
  return OpenFolderByPath(path);
}

// File systems whose listings report the inode a stat of the file gives.
// Elsewhere (FAT, exFAT, FUSE, overlays, network file systems) the number
// can be made up per listing.
bool ListingIndicesAreInodes(int fd) {
  struct statfs volume;
  if (::fstatfs(fd, &volume) != 0) return false;
  switch (static_cast<unsigned long>(volume.f_type)) {
    case 0xEF53UL:      // ext2, ext3, ext4
    case 0x58465342UL:  // xfs
    case 0x9123683EUL:  // btrfs
    case 0x01021994UL:  // tmpfs
    case 0xF2F52010UL:  // f2fs
    case 0x2FC12FC1UL:  // zfs
      return true;
    default:
      return false;
  }
}

bool IsDotOrDotDot(const char* name) {
  return name[0] == '.' &&
         (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Voluntary context switches of this thread: each is a sleep on the
// system (a disk read, a share's answer); being preempted on a busy
// machine is counted apart.
long SleepsSoFar() {
  struct rusage usage;
  if (::getrusage(RUSAGE_THREAD, &usage) != 0) return -1;
  return usage.ru_nvcsw;
}

}  // namespace

bool ReadPosixFolder(const FolderAnchor* parent, std::string_view name,
                     const std::string& path, FolderListing* out) {
  out->Clear();
  const long sleeps_before = SleepsSoFar();
  const int fd = OpenFolder(parent, name, path);
  if (fd < 0) return false;
  struct stat info;
  if (::fstat(fd, &info) == 0 && info.st_ino != 0) {
    out->identity.volume = static_cast<uint64_t>(info.st_dev);
    out->identity.index = static_cast<uint64_t>(info.st_ino);
    out->identity.known = true;
  }
  out->indices_reliable = ListingIndicesAreInodes(fd);
  bool has_folders = false;
  alignas(8) char buffer[32768];
  for (;;) {
    const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    // A read error ends the listing where it is, as readdir's would.
    if (got <= 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      const char* entry_name = entry->d_name;
      if (IsDotOrDotDot(entry_name)) continue;
      bool is_folder = entry->d_type == DT_DIR;
      bool is_link = entry->d_type == DT_LNK;
      uint64_t index = static_cast<uint64_t>(entry->d_ino);
      if (entry->d_type == DT_UNKNOWN) {
        struct stat itself;
        if (::fstatat(fd, entry_name, &itself, AT_SYMLINK_NOFOLLOW) == 0) {
          is_link = S_ISLNK(itself.st_mode);
          is_folder = S_ISDIR(itself.st_mode);
          index = static_cast<uint64_t>(itself.st_ino);
        }
      }
      if (is_link) {
        // Links to folders count as folders, as junctions do on Windows.
        struct stat target;
        is_folder = ::fstatat(fd, entry_name, &target, 0) == 0 &&
                    S_ISDIR(target.st_mode);
      }
      has_folders = has_folders || is_folder;
      out->Add(entry_name, is_folder, is_link, index);
    }
  }
  const long sleeps_after = SleepsSoFar();
  if (sleeps_before >= 0 && sleeps_after >= 0) {
    out->waited = sleeps_after > sleeps_before ? FolderListing::Waited::kYes
                                               : FolderListing::Waited::kNo;
  }
  if (has_folders &&
      anchors_held.fetch_add(1, std::memory_order_relaxed) < AnchorLimit()) {
    out->anchor = std::make_shared<PosixFolderAnchor>(fd);
  } else {
    if (has_folders) anchors_held.fetch_sub(1, std::memory_order_relaxed);
    ::close(fd);
  }
  return true;
}
