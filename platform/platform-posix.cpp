// POSIX side of the platform interface: the engine as a working Linux tool,
// with "/" as its folder separator.
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>
#include <wctype.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_set>
#include <utility>

#include "common/text.h"
#include "platform/console_buffer.h"
#include "platform/folder_listing-posix.h"
#include "platform/folder_readers.h"
#include "platform/name_order.h"
#include "platform/platform.h"
#include "platform/temporary_name.h"
#include "platform/user_environment.h"

namespace {

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

const char* Environment(const char* name) { return std::getenv(name); }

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

// A folder as the file system knows it, for remembering folders across a
// run whatever path reached them.
struct FolderKey {
  dev_t device;
  ino_t inode;
  bool operator==(const FolderKey& other) const {
    return device == other.device && inode == other.inode;
  }
};
struct FolderKeyHash {
  size_t operator()(const FolderKey& key) const {
    return std::hash<uint64_t>()(static_cast<uint64_t>(key.inode) * 1000003u ^
                                 static_cast<uint64_t>(key.device));
  }
};
// Folders this run has listed and found without a name any temporary file
// of this program has (every form holds ".vistrane-").
using FoldersWithoutTemporaries = std::unordered_set<FolderKey, FolderKeyHash>;
constexpr std::string_view kTemporaryMark = ".vistrane-";

// The signals that end a run and can be caught. While a temporary file
// exists under its own name, that name is kept here so the handler can
// remove it with async-signal-safe calls only.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
char g_temporary_path[PATH_MAX];
volatile sig_atomic_t g_temporary_armed = 0;

void RemoveTemporaryAndEnd(int signal_number) {
  if (g_temporary_armed) ::unlink(g_temporary_path);
  // SA_RESETHAND has put the default action back: end the way the sender
  // asked, so a parent still sees the signal in the exit status.
  ::raise(signal_number);
}

void InstallEndingHandlers() {
  static bool installed = false;
  if (installed) return;
  installed = true;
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

// True when no process of that id runs; a reused id keeps a file alive,
// which errs on the side of keeping it.
bool ProcessIsGone(uint64_t process_id) {
  if (process_id == 0 || process_id > static_cast<uint64_t>(INT_MAX)) {
    return false;
  }
  return ::kill(static_cast<pid_t>(process_id), 0) != 0 && errno == ESRCH;
}

// Removes the temporary files that killed runs on this target left. A
// writer holds a lock on its temporary file until it ends, however it ends,
// so a file whose lock can be taken has no writer any more. Older builds
// took no lock; their files go once their process is gone.
void RemoveLeftovers(const std::string& folder, const std::string& prefix,
                     const std::string& target_name) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const int dir_fd = ::dirfd(dir);
  while (struct dirent* entry = ::readdir(dir)) {
    uint64_t process_id = 0;
    if (IsOlderTemporaryName(target_name, entry->d_name, &process_id)) {
      struct stat named;
      if (ProcessIsGone(process_id) &&
          ::fstatat(dir_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISREG(named.st_mode)) {
        ::unlinkat(dir_fd, entry->d_name, 0);
      }
      continue;
    }
    if (!IsTemporaryName(prefix, entry->d_name)) continue;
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
// a pipe), a file with several hard links, and a writable target in a
// folder where no temporary file can be made are written in place.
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
        listed_clean.count({folder_info.st_dev, folder_info.st_ino}) == 0) {
      RemoveLeftovers(folder, prefix, name);
    }
    InstallEndingHandlers();

    static uint64_t serial = 0;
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
        temporary_ = std::move(temporary);
        target_ = std::move(target);
        Arm();
        // Tells a later run on this target that this writer is alive. The
        // lock is held through a second descriptor, so it lasts from the
        // close that reports write errors until the rename.
        ::flock(fd, LOCK_EX | LOCK_NB);
        lock_.Reset(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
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

  // One temporary file at a time is known to the signal handler; the
  // engine never has more.
  void Arm() {
    if (g_temporary_armed) return;
    std::memcpy(g_temporary_path, temporary_.c_str(), temporary_.size() + 1);
    g_temporary_armed = 1;
    armed_ = true;
  }
  void Disarm() {
    if (!armed_) return;
    g_temporary_armed = 0;
    armed_ = false;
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

class PosixPlatform : public Platform {
 public:
  PosixPlatform(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
    if (argc > 0) argv0_ = argv[0];
    utf8_ = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    terminal_ = ::isatty(STDOUT_FILENO) == 1;
    colour_ = WantsColour(terminal_, Environment);
  }
  ~PosixPlatform() override {
    ConsoleFlush();
    if (utf8_ != static_cast<locale_t>(0)) ::freelocale(utf8_);
  }

  std::vector<std::string> Arguments() const override { return arguments_; }

  std::string ProgramPath() const override {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) return std::string(buffer, static_cast<size_t>(n));
    return argv0_;
  }

  std::string WorkingFolder() const override {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return ".";
    return buffer;
  }

  char Separator() const override { return '/'; }

  uint16_t UserUiLanguage() const override {
    return MessagesLanguage(Environment) == "ko" ? kKoreanLanguageId
                                                 : kEnglishLanguageId;
  }

  bool OsVersion(uint32_t*, uint32_t*) const override { return false; }

  LocalTime Now() const override {
    time_t now = ::time(nullptr);
    struct tm parts;
    ::localtime_r(&now, &parts);
    LocalTime t;
    t.year = parts.tm_year + 1900;
    t.month = parts.tm_mon + 1;
    t.day = parts.tm_mday;
    t.hour = parts.tm_hour;
    t.minute = parts.tm_min;
    t.second = parts.tm_sec;
    return t;
  }

  void ConsoleWrite(std::string_view text) override { console_.Append(text); }
  void ConsoleFlush() override {
    console_.Flush([](std::string_view text) {
      WriteAll(STDOUT_FILENO, text.data(), text.size());
    });
  }
  void ConsoleSetColour(ConsoleColour colour) override {
    if (!colour_) return;
    switch (colour) {
      case ConsoleColour::kNormal:
        console_.Append("\x1b[0m");
        break;
      case ConsoleColour::kLightCyan:
        console_.Append("\x1b[96m");
        break;
      case ConsoleColour::kBrightWhite:
        console_.Append("\x1b[97m");
        break;
    }
  }
  bool ConsoleActsOnControls() const override { return terminal_; }
  std::string_view LineEnd() const override { return "\n"; }

  bool ListFolder(std::string_view path, FolderListing* out) override {
    return ListFolderIn(nullptr, std::string_view(), path, out);
  }

  bool ListFolderIn(const FolderAnchor* parent, std::string_view name,
                    std::string_view path, FolderListing* out) override {
    // Built in one step: assigning "." after the copy trips GCC 12's
    // -Wrestrict at -O3 (a false alarm inside std::string).
    const std::string folder =
        path.empty() ? std::string(".") : std::string(path);
    if (!ReadPosixFolder(parent, name, folder, out)) return false;
    if (out->identity.known &&
        ::memmem(out->names.data(), out->names.size(), kTemporaryMark.data(),
                 kTemporaryMark.size()) == nullptr) {
      std::lock_guard<std::mutex> lock(listed_clean_mutex_);
      listed_clean_.insert({static_cast<dev_t>(out->identity.volume),
                            static_cast<ino_t>(out->identity.index)});
    }
    SortInNtfsOrder(out, [this] { return UpcaseTable(); });
    return true;
  }

  unsigned FolderReaders() const override {
    return FolderReadersFor(Environment);
  }

  bool FolderExists(std::string_view path) const override {
    struct stat info;
    return ::stat(std::string(path).c_str(), &info) == 0 &&
           S_ISDIR(info.st_mode);
  }

  bool FileExists(std::string_view path) const override {
    struct stat info;
    return ::stat(std::string(path).c_str(), &info) == 0 &&
           S_ISREG(info.st_mode);
  }

  bool ReadFile(std::string_view path, std::string* bytes) override {
    bytes->clear();
    int fd = ::open(std::string(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    for (;;) {
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        ::close(fd);
        return false;
      }
      if (n == 0) break;
      bytes->append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
  }

  std::unique_ptr<OutputFile> CreateOutputFile(std::string_view path) override {
    return PosixOutputFile::Create(path, listed_clean_);
  }

  bool IdentifyFile(std::string_view path, FileIdentity* out) const override {
    std::string file(path);
    struct stat info;
    if (::stat(file.c_str(), &info) != 0) return false;
    out->volume = static_cast<uint64_t>(info.st_dev);
    out->index = static_cast<uint64_t>(info.st_ino);
    out->links = static_cast<uint64_t>(info.st_nlink);
    char resolved[PATH_MAX];
    if (::realpath(file.c_str(), resolved) != nullptr) file = resolved;
    out->name = file.substr(file.rfind('/') + 1);
    return true;
  }

  std::string DescribeError(int code) const override {
    return code > 0 ? std::strerror(code) : "unknown error";
  }

  void ErrorStreamWrite(std::string_view text) override {
    WriteAll(STDERR_FILENO, text.data(), text.size());
  }

  std::string AnsiToUtf8(std::string_view bytes) const override {
    return std::string(bytes);
  }

  std::string LowerCase(std::string_view text) const override {
    return MapCase(text, false);
  }
  std::string UpperCase(std::string_view text) const override {
    return MapCase(text, true);
  }
  std::string CanonicalFolder(std::string_view path) const override;
  std::string FolderOfFile(std::string_view path) const override;

 private:
  // NTFS's upper-case table rebuilt from this system's case mapping, made
  // on the first name that is not ASCII.
  const char16_t* UpcaseTable() {
    std::call_once(upcase_made_, [this] {
      upcase_.resize(0x10000);
      for (uint32_t unit = 0; unit < 0x10000; ++unit) {
        upcase_[unit] = static_cast<char16_t>(unit);
        if (unit < 0x80 || (unit >= 0xD800 && unit <= 0xDFFF)) continue;
        if (utf8_ == static_cast<locale_t>(0)) continue;
        const wint_t upper = ::towupper_l(static_cast<wint_t>(unit), utf8_);
        if (upper <= 0xFFFF) upcase_[unit] = static_cast<char16_t>(upper);
      }
      for (char16_t c = 'a'; c <= 'z'; ++c) {
        upcase_[c] = static_cast<char16_t>(c - 'a' + 'A');
      }
    });
    return upcase_.data();
  }

  std::string MapCase(std::string_view text, bool upper) const {
    if (IsAscii(text)) return upper ? AsciiUpper(text) : AsciiLower(text);
    std::u32string wide = DecodeUtf8(text);
    if (utf8_ != static_cast<locale_t>(0)) {
      for (char32_t& c : wide) {
        wint_t mapped = upper ? ::towupper_l(static_cast<wint_t>(c), utf8_)
                              : ::towlower_l(static_cast<wint_t>(c), utf8_);
        c = static_cast<char32_t>(mapped);
      }
    }
    return EncodeUtf8(wide);
  }

  std::vector<std::string> arguments_;
  std::string argv0_;
  ConsoleBuffer console_;
  std::vector<char16_t> upcase_;
  std::once_flag upcase_made_;
  // Folder listings are read by several threads at once.
  std::mutex listed_clean_mutex_;
  FoldersWithoutTemporaries listed_clean_;
  locale_t utf8_;
  bool terminal_ = false;
  bool colour_ = false;
};

}  // namespace

std::unique_ptr<Platform> CreateSystemPlatform(int argc, char** argv) {
  return std::make_unique<PosixPlatform>(argc, argv);
}

// --- where a file lands ---

namespace {

std::string PosixPlatform::CanonicalFolder(std::string_view path) const {
  // Built in one step, as in ListFolder: GCC 12 at -O3 reads a later
  // assignment of "." as an overlapping copy.
  const std::string folder =
      path.empty() ? std::string(".") : std::string(path);
  char resolved[PATH_MAX];
  if (::realpath(folder.c_str(), resolved) == nullptr) return std::string();
  return resolved;
}

std::string PosixPlatform::FolderOfFile(std::string_view path) const {
  std::string file(path);
  struct stat info;
  if (::stat(file.c_str(), &info) == 0) {
    // A device or a pipe (-o /dev/stdout) is no place in a folder: where
    // the bytes end up is not known here.
    if (!S_ISREG(info.st_mode)) return std::string();
    // The page replaces what a link points at, so that is where it lands.
    char resolved[PATH_MAX];
    if (::realpath(file.c_str(), resolved) != nullptr) file = resolved;
  }
  const size_t cut = file.rfind('/');
  if (cut == std::string::npos) return CanonicalFolder(".");
  return CanonicalFolder(cut == 0 ? std::string("/") : file.substr(0, cut));
}

}  // namespace
