// POSIX side of the platform interface: the engine as a working Linux tool,
// with "/" as its folder separator.
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "common/text.h"
#include "platform/console_buffer.h"
#include "platform/folder_listing-posix.h"
#include "platform/folder_readers.h"
#include "platform/name_order.h"
#include "platform/output_file-posix.h"
#include "platform/platform.h"
#include "platform/user_environment.h"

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

namespace {

const char* Environment(const char* name) { return std::getenv(name); }

// flock, not fcntl locks: those belong to the process and go when any of
// its descriptors of the file closes.
class PosixFileLock : public FileLock {
 public:
  explicit PosixFileLock(int fd) : fd_(fd) {}
  PosixFileLock(const PosixFileLock&) = delete;
  PosixFileLock& operator=(const PosixFileLock&) = delete;
  ~PosixFileLock() override { ::close(fd_); }

 private:
  int fd_;
};

std::unique_ptr<FileLock> LockPosixFile(std::string_view path,
                                        int* error_code) {
  const int fd = ::open(std::string(path).c_str(),
                        O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error_code = errno;
    return nullptr;
  }
  int locked;
  do {
    locked = ::flock(fd, LOCK_EX);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0 && errno != ENOLCK && errno != EOPNOTSUPP) {
    *error_code = errno;
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixFileLock>(fd);
}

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
    // Not blocking in open: a FIFO of that name would wait for a writer.
    int fd =
        ::open(std::string(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    // Only a regular file has an end: a device (a link to /dev/zero) or a
    // pipe could be read for ever.
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      return false;
    }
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
    return CreatePosixOutputFile(path, listed_clean_);
  }

  bool ReadFileStatus(std::string_view path, FileStatus* out) const override {
    struct stat info;
    if (::stat(std::string(path).c_str(), &info) != 0) return false;
    out->size = static_cast<uint64_t>(info.st_size);
    out->modified = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 +
                    info.st_mtim.tv_nsec;
    return true;
  }

  // Each name is looked up from the open folder, not along its whole path.
  void ReadFileStatusesIn(std::string_view folder,
                          const std::vector<std::string_view>& names,
                          std::vector<FileStatus>* statuses,
                          std::vector<bool>* found) const override {
    const int fd = ::open(folder.empty() ? "." : std::string(folder).c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      Platform::ReadFileStatusesIn(folder, names, statuses, found);
      return;
    }
    statuses->assign(names.size(), FileStatus());
    found->assign(names.size(), false);
    std::string name;
    for (size_t i = 0; i < names.size(); ++i) {
      name.assign(names[i]);
      struct stat info;
      if (::fstatat(fd, name.c_str(), &info, 0) != 0) continue;
      (*statuses)[i].size = static_cast<uint64_t>(info.st_size);
      (*statuses)[i].modified =
          static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 +
          info.st_mtim.tv_nsec;
      (*found)[i] = true;
    }
    ::close(fd);
  }

  bool CreateFolder(std::string_view path, int* error_code) override {
    const std::string folder(path);
    if (::mkdir(folder.c_str(), 0777) == 0) return true;
    const int cause = errno;
    struct stat info;
    // A link to a folder serves as well as the folder itself.
    if (cause == EEXIST && ::stat(folder.c_str(), &info) == 0 &&
        S_ISDIR(info.st_mode)) {
      return true;
    }
    *error_code = cause == EEXIST ? ENOTDIR : cause;
    return false;
  }

  bool IsLinkToNowhere(std::string_view path) const override {
    const std::string name(path);
    struct stat info;
    // A target through a file is as unreachable as one that is gone.
    return ::lstat(name.c_str(), &info) == 0 && S_ISLNK(info.st_mode) &&
           ::stat(name.c_str(), &info) != 0 &&
           (errno == ENOENT || errno == ELOOP || errno == ENOTDIR);
  }

  bool RemoveFile(std::string_view path) override {
    return ::unlink(std::string(path).c_str()) == 0;
  }

  void RemoveLeftoverTemporaries(std::string_view folder) override {
    RemoveLeftoverTemporariesIn(folder);
  }

  std::unique_ptr<FileLock> LockFile(std::string_view path,
                                     int* error_code) override {
    return LockPosixFile(path, error_code);
  }
  uint64_t ProcessId() const override {
    return static_cast<uint64_t>(::getpid());
  }
  bool ProcessMayRun(uint64_t process_id) const override {
    return !ProcessIsGone(process_id);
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
  bool ErrorStreamActsOnControls() const override {
    return ::isatty(STDERR_FILENO) == 1;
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
  std::string SpelledFolderOfFile(std::string_view path) const override;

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

std::string PosixPlatform::SpelledFolderOfFile(std::string_view path) const {
  // /dev/stdout spells no place: the page lands where the descriptor's
  // file is, if it is one.
  if (OwnDescriptorNamed(path) >= 0) return FolderOfFile(path);
  const size_t cut = path.rfind('/');
  std::string spelled =
      !path.empty() && path[0] == '/' ? std::string() : WorkingFolder();
  spelled.push_back('/');
  if (cut != std::string_view::npos) spelled.append(path.substr(0, cut));
  std::vector<std::string_view> names;
  std::string_view rest = spelled;
  while (!rest.empty()) {
    const std::string_view name = SplitOff(&rest, '/');
    if (name.empty() || name == ".") continue;
    if (name != "..") {
      names.push_back(name);
    } else if (!names.empty()) {
      names.pop_back();
    }
  }
  std::string folder;
  for (std::string_view name : names) folder.append("/").append(name);
  return folder.empty() ? std::string("/") : folder;
}

}  // namespace
