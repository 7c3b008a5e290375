// The programs' one way to files and folders, apart from the console and
// the process (platform.h). Every method may be called from any thread at
// once: the scan's folder readers list while the copy workers write, read
// sizes and remove files. An implementation keeps whatever it shares
// between calls under its own lock. Tests hand in an in-memory fake
// (tests/unit/fake_file_system.h).
//
// All texts are UTF-8. Paths are passed as the programs hold them; the
// Windows side converts to UTF-16 and long-path form at the call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// What identifies a folder on its volume, so a scan can tell a link cycle
// from a new folder: volume serial and file index on Windows, device and
// inode on POSIX. Not known where the system gives none, or gives one it
// cannot stand behind (some network shares report index 0 for every file).
struct FolderIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool known = false;
  bool operator==(const FolderIdentity& other) const {
    return known && other.known && volume == other.volume &&
           index == other.index;
  }
};

// An open folder a listing came from. The folders inside it are opened from
// it rather than by their whole path, so a deep tree costs one step per
// folder, not one per folder above it.
class FolderAnchor {
 public:
  virtual ~FolderAnchor() = default;
};

// One folder's entries, names packed into one buffer: a listing of a large
// folder costs one allocation instead of one per name.
struct FolderListing {
  struct Entry {
    uint32_t offset;
    uint32_t length;
    bool is_folder;
    // A symbolic link (a reparse point on Windows), whatever it leads to.
    bool is_link;
    // The file's index as the listing reports it (the inode on POSIX); 0
    // where the listing gives none.
    uint64_t index;
  };
  std::string names;
  std::vector<Entry> entries;
  FolderIdentity identity;
  // Where the identity is not known (at least): the folder's own path with
  // its links resolved, empty when the system cannot tell it either.
  std::string resolved_path;
  // True when every entry's index is the one the file's identity reports
  // (not so on file systems that make up the listing's numbers).
  bool indices_reliable = false;
  // Whether reading the listing put the thread to sleep on the system (a
  // disk or a share answering), where the system can tell: a warm cache
  // answers without sleeping, however busy the machine.
  enum class Waited : uint8_t { kUnknown, kNo, kYes };
  Waited waited = Waited::kUnknown;
  std::shared_ptr<FolderAnchor> anchor;

  std::string_view Name(size_t i) const {
    return std::string_view(names).substr(entries[i].offset, entries[i].length);
  }
  size_t Size() const { return entries.size(); }
  void Clear() {
    names.clear();
    entries.clear();
    identity = FolderIdentity();
    resolved_path.clear();
    indices_reliable = false;
    waited = Waited::kUnknown;
    anchor.reset();
  }
  void Add(std::string_view name, bool is_folder, bool is_link = false,
           uint64_t index = 0) {
    entries.push_back({static_cast<uint32_t>(names.size()),
                       static_cast<uint32_t>(name.size()), is_folder, is_link,
                       index});
    names.append(name);
  }
};

// A file being written. Data goes to a temporary file beside the target;
// Commit() moves it over the target only when everything was written, so a
// failed run never leaves a partial file or destroys the previous one. The
// temporary file never outlives its run: it is removed when an uncommitted
// file is destroyed, when the process is ended by a signal or a console
// close, and otherwise by the next run on the same target. What the user set
// on a target that is replaced stays (permissions, owner, attributes, hard
// links). A target that cannot be replaced that way (a device, a file with
// several names, a folder the user may not write to) is written in place.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // False once any step has failed (disk full); later writes do nothing.
  virtual bool Write(std::string_view data) = 0;
  // Flushes, closes and moves into place. False on any error; the target is
  // then untouched unless it was being written in place.
  virtual bool Commit() = 0;
  // The system's code (errno, GetLastError) kept from the first step that
  // failed, creation included; 0 while every step has succeeded.
  int ErrorCode() const { return error_code_; }
  bool Failed() const { return error_code_ != 0; }

 protected:
  // Keeps the first cause; a later failure is usually its consequence.
  void Fail(int code) {
    if (error_code_ == 0) error_code_ = code != 0 ? code : -1;
  }

 private:
  int error_code_ = 0;
};

// An exclusive lock on a small file that stands for something several runs
// share (a folder of copies): held from LockFile() until destroyed, and
// given up by the system when the process ends, however it ends.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// What identifies an existing file: its volume and index (device and inode
// on POSIX), how many names it has, and its own name once links have been
// followed.
struct FileIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  uint64_t links = 0;
  std::string name;
  // The last part of every name the file has, where the system can list
  // them (Windows): with these, a file of several names is found by name.
  std::vector<std::string> all_names;
  bool all_names_known = false;
  bool SameFileAs(const FileIdentity& other) const {
    return volume == other.volume && index == other.index;
  }
};

// What tells whether a file changed since a copy was made of it: its size
// and its last modification, in the system's own units (nanoseconds since
// 1970 on POSIX, 100-nanosecond ticks since 1601 on Windows). The times are
// compared, never shown, so their unit does not matter.
struct FileStatus {
  uint64_t size = 0;
  int64_t modified = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Lists one folder ("." and ".." left out). False when it cannot be opened.
  // Windows keeps the file system's own order; POSIX sorts into the order
  // NTFS gives, so one tree makes the same page on both systems.
  virtual bool ListFolder(std::string_view path, FolderListing* out) = 0;
  // Lists the folder `name` inside the folder of `parent`, opened from the
  // parent where the system allows it; `path` is the same folder's whole
  // path, for systems that open by path and for when the parent is gone.
  virtual bool ListFolderIn(const FolderAnchor* parent, std::string_view name,
                            std::string_view path, FolderListing* out) {
    (void)parent;
    (void)name;
    return ListFolder(path, out);
  }
  // How many folder listings may be read at once: several, because on a
  // cold disk or a network share each one mostly waits. 1 reads them one
  // after the other, in the scan's own thread.
  virtual unsigned FolderReaders() const { return 1; }
  virtual bool FolderExists(std::string_view path) const = 0;
  virtual bool FileExists(std::string_view path) const = 0;
  // Whole file as raw bytes; false when it cannot be read or is no
  // regular file (a pipe, a device), which might never end.
  virtual bool ReadFile(std::string_view path, std::string* bytes) = 0;
  // Never null. When the file cannot be created (missing folder, no
  // permission, a read-only target) the result has Failed() set, and its
  // writes and Commit() fail.
  virtual std::unique_ptr<OutputFile> CreateOutputFile(
      std::string_view path) = 0;
  // A file only this program writes and reads (a copy, the copies folder's
  // marker): nothing set on an old one is kept, and the new one takes its
  // place in one step, even while another run puts the same file there.
  virtual std::unique_ptr<OutputFile> CreateOwnOutputFile(
      std::string_view path) {
    return CreateOutputFile(path);
  }
  // Size and modification time of a file (links followed); false when it
  // cannot be found.
  virtual bool ReadFileStatus(std::string_view path, FileStatus* out) const = 0;
  // ReadFileStatus of each name in one folder (given with its final
  // separator, or empty for the working folder), in order; (*found)[i]
  // false where a name cannot be found. Where the system allows, the
  // folder is looked up once for all of them.
  virtual void ReadFileStatusesIn(std::string_view folder,
                                  const std::vector<std::string_view>& names,
                                  std::vector<FileStatus>* statuses,
                                  std::vector<bool>* found) const;
  // Makes the folder (its parent must exist). True when a folder is there
  // afterwards, made now or before; otherwise *error_code holds the
  // system's code (a file in the way, no permission, a full disk).
  virtual bool CreateFolder(std::string_view path, int* error_code) = 0;
  // True when the name at `path` is a link that leads nowhere (its target
  // is gone), which neither a file nor a folder can be reached through.
  virtual bool IsLinkToNowhere(std::string_view path) const = 0;
  // Removes one file; false when it could not be removed.
  virtual bool RemoveFile(std::string_view path) = 0;
  // Removes the temporary files that killed runs left in this folder,
  // whatever target each was for. A file a live writer holds stays.
  virtual void RemoveLeftoverTemporaries(std::string_view folder) = 0;
  // Waits for the lock on the file at `path`, making the file when it is
  // missing. Null when it cannot be made or locked; *error_code then holds
  // the system's code. On a file system without locks the file is taken
  // unlocked, as there no other run can lock it either.
  virtual std::unique_ptr<FileLock> LockFile(std::string_view path,
                                             int* error_code) = 0;
  // LockFile without the wait: null with *error_code 0 at once when
  // another holds the lock.
  virtual std::unique_ptr<FileLock> TryLockFile(std::string_view path,
                                                int* error_code) = 0;
  // False when nothing can be found at the path.
  virtual bool IdentifyFile(std::string_view path, FileIdentity* out) const = 0;
  // --- where a file lands ---
  // The absolute form of a folder the way this system names it ("." and
  // ".." resolved; links resolved on POSIX), without a trailing separator
  // except at a root. Empty when it cannot be resolved.
  virtual std::string CanonicalFolder(std::string_view path) const = 0;
  // The canonical folder that holds (or would hold) the file at `path`:
  // on POSIX where a link at `path` points. Empty when unknown, and for a
  // device or a pipe, which lie in no folder.
  virtual std::string FolderOfFile(std::string_view path) const = 0;
  // The folder of the file at `path` as the path spells it: absolute, "."
  // and ".." taken by name as a browser takes them from an address, links
  // left as they are. On POSIX it differs from FolderOfFile() when a link
  // on the way leads elsewhere; on Windows, whose FolderOfFile() keeps the
  // spelling, the two are one. Empty when unknown.
  virtual std::string SpelledFolderOfFile(std::string_view path) const = 0;
};

// The file system of the machine the program runs on.
std::unique_ptr<FileSystem> CreateSystemFileSystem();
