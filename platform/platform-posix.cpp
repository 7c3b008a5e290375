// POSIX side of the platform interface: the engine as a working Linux tool,
// with "/" as its folder separator.
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>
#include <wctype.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/text.h"
#include "platform/platform.h"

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

std::string PrimaryLanguageOfLocale() {
  // The messages locale is this platform's interface language.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') {
      std::string locale(value);
      return locale.substr(0, locale.find_first_of("_.@"));
    }
  }
  return std::string();
}

// Writes into a temporary file beside the target and renames it into place.
// A target that exists and is not a regular file (a device such as
// /dev/full, a pipe) cannot be replaced that way and is written directly.
class PosixOutputFile : public OutputFile {
 public:
  static std::unique_ptr<OutputFile> Create(std::string_view path) {
    std::string target(path);
    struct stat info;
    if (::stat(target.c_str(), &info) == 0) {
      if (!S_ISREG(info.st_mode)) {
        int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0) return nullptr;
        return std::unique_ptr<OutputFile>(new PosixOutputFile(fd, "", ""));
      }
      // Replace what a link points at, not the link itself.
      char resolved[PATH_MAX];
      if (::realpath(target.c_str(), resolved) != nullptr) target = resolved;
    }
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::string temporary = target + ".vistrane-" +
                              std::to_string(::getpid()) + "-" +
                              std::to_string(counter++) + ".tmp";
      int fd = ::open(temporary.c_str(),
                      O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        return std::unique_ptr<OutputFile>(
            new PosixOutputFile(fd, temporary, target));
      }
      if (errno != EEXIST) return nullptr;
    }
    return nullptr;
  }

  ~PosixOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty() && !committed_) ::unlink(temporary_.c_str());
  }

  bool Write(std::string_view data) override {
    if (!ok_) return false;
    ok_ = WriteAll(fd_, data.data(), data.size());
    return ok_;
  }

  bool Commit() override {
    if (fd_ < 0) return false;
    int fd = fd_;
    fd_ = -1;
    // close() reports delayed write errors on some file systems.
    if (::close(fd) != 0) ok_ = false;
    if (!ok_) return false;
    if (temporary_.empty()) return true;
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return false;
    committed_ = true;
    return true;
  }

 private:
  PosixOutputFile(int fd, std::string temporary, std::string target)
      : fd_(fd), temporary_(std::move(temporary)), target_(std::move(target)) {}

  int fd_;
  std::string temporary_;  // empty when writing the target directly
  std::string target_;
  bool ok_ = true;
  bool committed_ = false;
};

class PosixPlatform : public Platform {
 public:
  PosixPlatform(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
    if (argc > 0) argv0_ = argv[0];
    utf8_ = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    colour_ = ::isatty(STDOUT_FILENO) == 1;
  }
  ~PosixPlatform() override {
    ConsoleFlush();
    if (utf8_ != static_cast<locale_t>(0)) ::freelocale(utf8_);
  }

  std::vector<std::string> Arguments() override { return arguments_; }

  std::string ProgramPath() override {
    char buffer[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n > 0) return std::string(buffer, static_cast<size_t>(n));
    return argv0_;
  }

  std::string WorkingFolder() override {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof buffer) == nullptr) return ".";
    return buffer;
  }

  char Separator() override { return '/'; }

  uint16_t UserUiLanguage() override {
    return PrimaryLanguageOfLocale() == "ko" ? 0x412 : 0x409;
  }

  bool OsVersion(uint32_t*, uint32_t*) override { return false; }

  LocalTime Now() override {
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

  void ConsoleWrite(std::string_view text) override { pending_.append(text); }
  void ConsoleFlush() override {
    if (pending_.empty()) return;
    WriteAll(STDOUT_FILENO, pending_.data(), pending_.size());
    pending_.clear();
  }
  void ConsoleSetColour(int attribute) override {
    if (!colour_) return;
    // Console colour bits are blue 1, green 2, red 4, bright 8; ANSI counts
    // red 1, green 2, blue 4.
    int ansi =
        ((attribute & 4) ? 1 : 0) | (attribute & 2) | ((attribute & 1) ? 4 : 0);
    std::string code = attribute == 7 ? "\x1b[0m"
                       : (attribute & 8)
                           ? "\x1b[" + std::to_string(90 + ansi) + "m"
                           : "\x1b[" + std::to_string(30 + ansi) + "m";
    pending_.append(code);
  }
  std::string_view LineEnd() override { return "\n"; }

  bool ListFolder(std::string_view path, FolderListing* out) override {
    out->Clear();
    std::string folder(path);
    if (folder.empty()) folder = ".";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return false;
    struct stat info;
    if (::fstat(::dirfd(dir), &info) == 0) {
      out->identity.volume = static_cast<uint64_t>(info.st_dev);
      out->identity.index = static_cast<uint64_t>(info.st_ino);
      out->identity.known = true;
    }
    while (struct dirent* entry = ::readdir(dir)) {
      const char* name = entry->d_name;
      if (name[0] == '.' &&
          (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) {
        continue;
      }
      bool is_folder = entry->d_type == DT_DIR;
      if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
        // Links to folders count as folders, as junctions do on Windows.
        struct stat target;
        is_folder = ::fstatat(::dirfd(dir), name, &target, 0) == 0 &&
                    S_ISDIR(target.st_mode);
      }
      out->Add(name, is_folder);
    }
    ::closedir(dir);
    return true;
  }

  bool FolderExists(std::string_view path) override {
    struct stat info;
    return ::stat(std::string(path).c_str(), &info) == 0 &&
           S_ISDIR(info.st_mode);
  }

  bool FileExists(std::string_view path) override {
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
    return PosixOutputFile::Create(path);
  }

  std::string AnsiToUtf8(std::string_view bytes) override {
    return std::string(bytes);
  }

  std::string LowerCase(std::string_view text) override {
    return MapCase(text, false);
  }
  std::string UpperCase(std::string_view text) override {
    return MapCase(text, true);
  }
  std::string CanonicalFolder(std::string_view path) override;
  std::string FolderOfFile(std::string_view path) override;

 private:
  std::string MapCase(std::string_view text, bool upper) {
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
  std::string pending_;
  locale_t utf8_;
  bool colour_ = false;
};

}  // namespace

std::unique_ptr<Platform> CreateSystemPlatform(int argc, char** argv) {
  return std::make_unique<PosixPlatform>(argc, argv);
}

// --- where a file lands ---

namespace {

std::string PosixPlatform::CanonicalFolder(std::string_view path) {
  std::string folder(path);
  if (folder.empty()) folder = ".";
  char resolved[PATH_MAX];
  if (::realpath(folder.c_str(), resolved) == nullptr) return std::string();
  return resolved;
}

std::string PosixPlatform::FolderOfFile(std::string_view path) {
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
