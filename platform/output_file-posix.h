// What the POSIX platform, its file system and its output file share: the
// folders the scan found free of temporary files, the one write loop for
// descriptors and the working folder.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>

#include "platform/file_system.h"

// Writes all of `data`, through short writes and EINTR; false on an error,
// which errno then holds.
bool WriteAll(int fd, const char* data, size_t size);

// The process's current folder, without a trailing separator; "." when the
// system cannot tell it.
std::string PosixWorkingFolder();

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
// of this program has (every form holds ".vistrane-"). The folder readers
// add to it while the copy workers' output files ask it.
class FoldersWithoutTemporaries {
 public:
  void Add(FolderKey key) {
    std::lock_guard<std::mutex> lock(mutex_);
    folders_.insert(key);
  }
  bool Holds(FolderKey key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return folders_.count(key) > 0;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_set<FolderKey, FolderKeyHash> folders_;
};
constexpr std::string_view kTemporaryMark = ".vistrane-";

// The descriptor of this process that `path` names through the kernel's
// descriptor links (/dev/stdout, /dev/fd/3, /proc/self/fd/1), or -1.
// Whatever file such a descriptor has open, it is no place in a folder:
// replacing that file would cut it off from the descriptor.
int OwnDescriptorNamed(std::string_view path);

// True when no process of that id runs; a reused id keeps a file alive,
// which errs on the side of keeping it.
bool ProcessIsGone(uint64_t process_id);

// Removes every temporary file in `folder` that no live writer holds,
// whatever target it was written for.
void RemoveLeftoverTemporariesIn(std::string_view folder);

// The POSIX OutputFile. The page's folder is listed for leftovers unless
// `listed_clean` holds it.
std::unique_ptr<OutputFile> CreatePosixOutputFile(
    std::string_view path, const FoldersWithoutTemporaries& listed_clean);
