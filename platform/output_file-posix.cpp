// The POSIX output file: a temporary file beside the target, renamed over
// it when complete.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/output_file-posix.h"
#include "platform/temporary_name.h"

namespace {

// A file descriptor with an owner that closes it.
class UniqueFd {
 public:
  UniqueFd() = default;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { Reset(); }
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release() { return std::exchange(fd_, -1); }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// The signals that end a run and can be caught. While a temporary file
// exists under its own name, that name is kept here so the handler can
// remove it with async-signal-safe calls only.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
char g_temporary_path[PATH_MAX];
volatile sig_atomic_t g_temporary_armed = 0;
// Which writer owns the slot above, taken before the name is copied in.
std::atomic<bool> g_temporary_claimed{false};

void RemoveTemporaryAndEnd(int signal_number) {
  if (g_temporary_armed) ::unlink(g_temporary_path);
  // SA_RESETHAND has put the default action back: end the way the sender
  // asked, so a parent still sees the signal in the exit status.
  ::raise(signal_number);
}

// Once per process; the thumbnail workers open their first files at the
// same moment, and none may go on before the handlers are in place.
void InstallEndingHandlers() {
  static std::once_flag installed;
  std::call_once(installed, [] {
    for (int signal_number : kEndingSignals) {
      struct sigaction previous;
      if (::sigaction(signal_number, nullptr, &previous) != 0) continue;
      // A signal the caller ignores (nohup) or handles itself is left alone.
      if ((previous.sa_flags & SA_SIGINFO) != 0 ||
          previous.sa_handler != SIG_DFL) {
        continue;
      }
      struct sigaction action = {};
      action.sa_handler = RemoveTemporaryAndEnd;
      sigemptyset(&action.sa_mask);
      action.sa_flags = SA_RESETHAND;
      ::sigaction(signal_number, &action, nullptr);
    }
  });
}

// Holds the ending signals back while a temporary file's name and its
// registration for the handler change together.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : kEndingSignals) sigaddset(&set, signal_number);
    // Per thread: the write-back thread holds them back for itself too.
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;
  ~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }

 private:
  sigset_t previous_;
};

// True for /proc/<this process>/fd and /proc/<this process>/task/<n>/fd,
// the folders whose entries are this process's open descriptors.
bool IsOwnDescriptorFolder(std::string_view folder) {
  const std::string own = "/proc/" + std::to_string(::getpid()) + "/";
  if (folder.substr(0, own.size()) != own) return false;
  folder.remove_prefix(own.size());
  if (folder == "fd") return true;
  if (folder.substr(0, 5) != "task/") return false;
  folder.remove_prefix(5);
  const size_t cut = folder.find('/');
  return cut != 0 && cut != std::string_view::npos &&
         folder.substr(0, cut).find_first_not_of("0123456789") ==
             std::string_view::npos &&
         folder.substr(cut) == "/fd";
}

}  // namespace

int OwnDescriptorNamed(std::string_view path) {
  std::string at(path);
  // Each link of the chain is read as the kernel would follow it, up to
  // the kernel's own limit.
  for (int hop = 0; hop < 40 && !at.empty(); ++hop) {
    const size_t cut = at.rfind('/');
    const std::string folder = cut == std::string::npos ? std::string(".")
                               : cut == 0               ? std::string("/")
                                                        : at.substr(0, cut);
    const std::string name = cut == std::string::npos ? at : at.substr(cut + 1);
    char real[PATH_MAX];
    if (::realpath(folder.c_str(), real) == nullptr) return -1;
    if (IsOwnDescriptorFolder(real) && !name.empty() && name.size() < 10 &&
        name.find_first_not_of("0123456789") == std::string::npos) {
      return std::stoi(name);
    }
    struct stat info;
    if (::lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return -1;
    char link[PATH_MAX];
    const ssize_t n = ::readlink(at.c_str(), link, sizeof link);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof link) return -1;
    const std::string next(link, static_cast<size_t>(n));
    at = next[0] == '/' ? next : std::string(real) + "/" + next;
  }
  return -1;
}

bool ProcessIsGone(uint64_t process_id) {
  if (process_id == 0 || process_id > static_cast<uint64_t>(INT_MAX)) {
    return false;
  }
  return ::kill(static_cast<pid_t>(process_id), 0) != 0 && errno == ESRCH;
}

namespace {

// Removes the temporary files that killed runs on this target left. A
// writer holds a lock on its temporary file until it ends, however it ends,
// so a file whose lock can be taken has no writer any more. Older builds
// took no lock; their files go once their process is gone.
// An empty prefix and target name take every temporary file in the folder,
// whatever its target.
void RemoveLeftovers(const std::string& folder, const std::string& prefix,
                     const std::string& target_name) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dir_fd = ::dirfd(dir);
  const bool any_target = prefix.empty();
  while (struct dirent* entry = ::readdir(dir)) {
    uint64_t process_id = 0;
    if (!any_target &&
        IsOlderTemporaryName(target_name, entry->d_name, &process_id)) {
      struct stat named;
      if (ProcessIsGone(process_id) &&
          ::fstatat(dir_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(named.st_mode)) {
        ::unlinkat(dir_fd, entry->d_name, 0);
      }
      continue;
    }
    if (any_target ? !IsAnyTemporaryName(entry->d_name)
                   : !IsTemporaryName(prefix, entry->d_name)) {
      continue;
    }
    UniqueFd file;
    file.Reset(::openat(dir_fd, entry->d_name,
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat held, named;
    if (file.Valid() && ::fstat(file.Get(), &held) == 0 &&
        S_ISREG(held.st_mode) && ::flock(file.Get(), LOCK_EX | LOCK_NB) == 0 &&
        ::fstatat(dir_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
      ::unlinkat(dir_fd, entry->d_name, 0);
    }
  }
  ::closedir(dir);
}

// Takes the lock that tells other runs on this target that the writer of a
// temporary file just created is alive. Between the creation and the lock,
// another run's sweep can take the file for a leftover and remove it: false
// then, with the file removed if it is still there, and the next name is
// tried. On a file system without these locks no sweep can take a lock
// either, so the file is safe unlocked.
bool LockFreshTemporary(int fd, const std::string& name) {
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  const bool held_elsewhere = locked != 0 && errno == EWOULDBLOCK;
  struct stat held, named;
  const bool still_named =
      ::fstat(fd, &held) == 0 && ::stat(name.c_str(), &named) == 0 &&
      named.st_dev == held.st_dev && named.st_ino == held.st_ino;
  if (still_named && !held_elsewhere) return true;
  if (still_named) ::unlink(name.c_str());
  return false;
}

// The replacement takes over what the user set on the page it replaces.
// The owner can be kept only where the process may set it (root, or a
// group it belongs to); the mode always.
void KeepOwnerAndMode(int fd, const struct stat& old) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 &&
      ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Owned by the writer from now on, as any replaced file would be.
  }
  ::fchmod(fd, old.st_mode & 07777);
}

// 0 when the process may replace the page, else why not.
int ReadOnlyCause(const std::string& path, const struct stat& info) {
  // No write bit at all is the user marking the page read-only, which
  // holds even for root, as the read-only attribute does on Windows.
  if ((info.st_mode & 0222) == 0) return EACCES;
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  return 0;
}

// Replacing a large page costs the kernel two things inside the rename:
// ext4 (auto_da_alloc) starts writing the new file's data out, so that a
// crash cannot leave an empty page in place of the old one, and the old
// page's cached pages are freed. For a page of 30 MB the rename took 16 to
// 34 ms. Both are done here on a second thread while the page is still
// being written: the old page's cache is dropped first (its content is
// about to be replaced; a failed run only has it read from disk again),
// then the new page's write-back is started range by range. Only the start
// of write-back is asked for: nothing waits for the disk.
class EarlyWriteBack {
 public:
  EarlyWriteBack() = default;
  EarlyWriteBack(const EarlyWriteBack&) = delete;
  EarlyWriteBack& operator=(const EarlyWriteBack&) = delete;
  ~EarlyWriteBack() { Finish(); }

  // fd is the new page, old_page (owned from here on, -1 if it could not
  // be opened) the page it will replace.
  void Start(int fd, int old_page) {
#if defined(SYNC_FILE_RANGE_WRITE)
    fd_ = fd;
    old_page_.Reset(old_page);
    thread_ = std::thread([this] { Run(); });
#else
    (void)fd;
    UniqueFd closed;
    closed.Reset(old_page);
#endif
  }

  // `size` bytes of the file have been written.
  void Written(uint64_t size) {
    if (!thread_.joinable()) return;
    std::lock_guard<std::mutex> lock(mutex_);
    written_ = size;
    if (written_ - started_ >= kStep) wake_.notify_one();
  }

  // Returns once the thread is gone; the descriptor may then be closed.
  void Finish() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }

 private:
  static constexpr uint64_t kStep = 1 << 20;

  void Run() {
#if defined(SYNC_FILE_RANGE_WRITE)
    // An ending signal must reach the page writer's thread, whose blocked
    // windows keep the temporary file and its registration in step.
    EndingSignalsHeld held;
    if (old_page_.Valid()) {
      ::posix_fadvise(old_page_.Get(), 0, 0, POSIX_FADV_DONTNEED);
      old_page_.Reset();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock,
                 [this] { return done_ || written_ - started_ >= kStep; });
      // What is left at the end is the rename's, as it would be anyway.
      if (done_) return;
      const uint64_t from = started_;
      const uint64_t to = written_;
      started_ = to;
      lock.unlock();
      ::sync_file_range(fd_, static_cast<off_t>(from),
                        static_cast<off_t>(to - from), SYNC_FILE_RANGE_WRITE);
      lock.lock();
    }
#endif
  }

  int fd_ = -1;
  UniqueFd old_page_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  uint64_t written_ = 0;
  uint64_t started_ = 0;
  bool done_ = false;
};

// Writes into a temporary file beside the target and renames it over the
// target. A target that is not a regular file (a device such as /dev/full,
// a pipe, one of the process's own descriptors such as /dev/stdout), a file
// with several hard links, and a writable target in a folder where no temporary
// file can be made are written in place.
class PosixOutputFile : public OutputFile {
 public:
  static std::unique_ptr<OutputFile> Create(
      std::string_view path, const FoldersWithoutTemporaries& listed_clean) {
    std::unique_ptr<PosixOutputFile> file(new PosixOutputFile());
    file->Open(std::string(path), listed_clean);
    return file;
  }

  ~PosixOutputFile() override {
    write_back_.Finish();
    fd_.Reset();
    if (!temporary_.empty() && !committed_) {
      EndingSignalsHeld held;
      ::unlink(temporary_.c_str());
      Disarm();
    }
    lock_.Reset();
  }

  bool Write(std::string_view data) override {
    if (Failed() || !fd_.Valid()) return false;
    if (!WriteAll(fd_.Get(), data.data(), data.size())) Fail(errno);
    written_ += data.size();
    write_back_.Written(written_);
    return !Failed();
  }

  bool Commit() override {
    if (Failed() || !fd_.Valid()) return false;
    write_back_.Finish();
    // close() reports delayed write errors on some file systems.
    if (::close(fd_.Release()) != 0) Fail(errno);
    if (Failed()) return false;
    if (temporary_.empty()) return true;
    EndingSignalsHeld held;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
      Fail(errno);
      return false;
    }
    committed_ = true;
    Disarm();
    lock_.Reset();
    return true;
  }

 private:
  PosixOutputFile() = default;

  void Open(std::string target, const FoldersWithoutTemporaries& listed_clean) {
    if (int descriptor = OwnDescriptorNamed(target); descriptor >= 0) {
      return OpenDescriptor(descriptor);
    }
    struct stat info;
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode)) return OpenInPlace(target);
    if (exists) {
      // Replace what a link points at, not the link itself.
      char resolved[PATH_MAX];
      if (::realpath(target.c_str(), resolved) != nullptr) target = resolved;
      if (int cause = ReadOnlyCause(target, info); cause != 0) {
        return Fail(cause);
      }
      // Renaming over one of the names would split the file in two.
      if (info.st_nlink > 1) return OpenInPlace(target);
    }
    const size_t cut = target.rfind('/');
    const std::string base =
        cut == std::string::npos ? std::string() : target.substr(0, cut + 1);
    const std::string name =
        cut == std::string::npos ? target : target.substr(cut + 1);
    const std::string prefix = TemporaryNamePrefix(name);
    // The page usually lies in the folder just scanned: when that listing
    // held no temporary name, listing a folder of 100,000 images once more
    // would find none either. (One left meanwhile by a run killed during
    // this one goes with the next run.)
    const std::string folder = base.empty() ? std::string(".") : base;
    struct stat folder_info;
    if (::stat(folder.c_str(), &folder_info) != 0 ||
        !listed_clean.Holds({folder_info.st_dev, folder_info.st_ino})) {
      RemoveLeftovers(folder, prefix, name);
    }
    InstallEndingHandlers();

    // Several files may be opened at once by worker threads.
    static std::atomic<uint64_t> serial{0};
    int create_error = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string temporary =
          base +
          TemporaryName(prefix, static_cast<uint64_t>(::getpid()), serial++);
      if (temporary.size() >= sizeof g_temporary_path) {
        create_error = ENAMETOOLONG;
        break;
      }
      EndingSignalsHeld held;
      int fd = ::open(temporary.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        fd_.Reset(fd);
        if (!LockFreshTemporary(fd, temporary)) {
          fd_.Reset();
          continue;
        }
        // The lock is held through a second descriptor, so it lasts from
        // the close that reports write errors until the rename.
        lock_.Reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
        if (!lock_.Valid()) {
          create_error = errno;
          fd_.Reset();
          ::unlink(temporary.c_str());
          break;
        }
        temporary_ = std::move(temporary);
        target_ = std::move(target);
        Arm();
        if (exists) {
          KeepOwnerAndMode(fd, info);
          write_back_.Start(
              fd, ::open(target_.c_str(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        }
        return;
      }
      create_error = errno;
      if (errno != EEXIST) break;
    }
    // The target is writable (checked above) though its folder is not. Any
    // other reason (a full disk, no inodes left) would also stop the page
    // written in place, after the old one was already cut off.
    if (exists && (create_error == EACCES || create_error == EPERM)) {
      return OpenInPlace(target);
    }
    Fail(create_error);
  }

  void OpenInPlace(const std::string& target) {
    fd_.Reset(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (!fd_.Valid()) Fail(errno);
  }

  // The page goes through one of the process's own descriptors, sharing
  // its position and its append mode as the shell set them up: a log
  // opened with ">>" keeps what it held.
  void OpenDescriptor(int descriptor) {
    fd_.Reset(::fcntl(descriptor, F_DUPFD_CLOEXEC, 0));
    if (!fd_.Valid()) Fail(errno);
  }

  // One temporary file at a time is known to the signal handler: the page,
  // or one of the pictures written at once. The others a signal leaves
  // behind are found by the next run, which can take their locks.
  void Arm() {
    bool expected = false;
    if (!g_temporary_claimed.compare_exchange_strong(expected, true)) return;
    std::memcpy(g_temporary_path, temporary_.c_str(), temporary_.size() + 1);
    g_temporary_armed = 1;
    armed_ = true;
  }
  void Disarm() {
    if (!armed_) return;
    g_temporary_armed = 0;
    armed_ = false;
    g_temporary_claimed.store(false);
  }

  UniqueFd fd_;
  UniqueFd lock_;              // the temporary file's, until it is renamed
  EarlyWriteBack write_back_;  // declared after fd_: ends before it closes
  uint64_t written_ = 0;
  std::string temporary_;  // empty when writing the target in place
  std::string target_;
  bool committed_ = false;
  bool armed_ = false;
};

}  // namespace

void RemoveLeftoverTemporariesIn(std::string_view folder) {
  RemoveLeftovers(folder.empty() ? std::string(".") : std::string(folder),
                  std::string(), std::string());
}

std::unique_ptr<OutputFile> CreatePosixOutputFile(
    std::string_view path, const FoldersWithoutTemporaries& listed_clean) {
  return PosixOutputFile::Create(path, listed_clean);
}
