// POSIX side of the file system: folders read descriptor-relative and
// sorted into NTFS's order, files written through a temporary name.
#include <fcntl.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <wctype.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "common/text.h"
#include "platform/file_system.h"
#include "platform/folder_listing-posix.h"
#include "platform/folder_readers.h"
#include "platform/name_order.h"
#include "platform/output_file-posix.h"

std::string PosixWorkingFolder() {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return ".";
  return buffer;
}

namespace {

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

std::unique_ptr<FileLock> LockPosixFile(std::string_view path, bool wait,
                                        int* error_code) {
  const int fd = ::open(std::string(path).c_str(),
                        O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    *error_code = errno;
    return nullptr;
  }
  int locked;
  do {
    locked = ::flock(fd, wait ? LOCK_EX : LOCK_EX | LOCK_NB);
  } while (locked != 0 && errno == EINTR);
  if (locked != 0 && errno == EWOULDBLOCK) {
    *error_code = 0;
    ::close(fd);
    return nullptr;
  }
  if (locked != 0 && errno != ENOLCK && errno != EOPNOTSUPP) {
    *error_code = errno;
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixFileLock>(fd);
}

class PosixFileSystem : public FileSystem {
 public:
  PosixFileSystem() {
    utf8_ = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  }
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;
  ~PosixFileSystem() override {
    if (utf8_ != static_cast<locale_t>(0)) ::freelocale(utf8_);
  }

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
      listed_clean_.Add({static_cast<dev_t>(out->identity.volume),
                         static_cast<ino_t>(out->identity.index)});
    }
    SortInNtfsOrder(out, [this] { return UpcaseTable(); });
    return true;
  }

  unsigned FolderReaders() const override {
    return FolderReadersFor(
        [](const char* name) -> const char* { return std::getenv(name); });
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
      FileSystem::ReadFileStatusesIn(folder, names, statuses, found);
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
    return LockPosixFile(path, true, error_code);
  }
  std::unique_ptr<FileLock> TryLockFile(std::string_view path,
                                        int* error_code) override {
    return LockPosixFile(path, false, error_code);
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

  std::vector<char16_t> upcase_;
  std::once_flag upcase_made_;
  FoldersWithoutTemporaries listed_clean_;
  locale_t utf8_;
};

}  // namespace

std::unique_ptr<FileSystem> CreateSystemFileSystem() {
  return std::make_unique<PosixFileSystem>();
}

// --- where a file lands ---

namespace {

std::string PosixFileSystem::CanonicalFolder(std::string_view path) const {
  // Built in one step, as in ListFolder: GCC 12 at -O3 reads a later
  // assignment of "." as an overlapping copy.
  const std::string folder =
      path.empty() ? std::string(".") : std::string(path);
  char resolved[PATH_MAX];
  if (::realpath(folder.c_str(), resolved) == nullptr) return std::string();
  return resolved;
}

std::string PosixFileSystem::FolderOfFile(std::string_view path) const {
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

std::string PosixFileSystem::SpelledFolderOfFile(std::string_view path) const {
  // /dev/stdout spells no place: the page lands where the descriptor's
  // file is, if it is one.
  if (OwnDescriptorNamed(path) >= 0) return FolderOfFile(path);
  const size_t cut = path.rfind('/');
  std::string spelled =
      !path.empty() && path[0] == '/' ? std::string() : PosixWorkingFolder();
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
