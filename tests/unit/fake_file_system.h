// An in-memory file system for unit tests: folders and files live in maps.
// Paths are compared as given, so a test picks its separator. Every call
// takes the fake's lock around the maps, as the copy workers and the folder
// readers call it at once; a test sets the maps up before the run and reads
// them after.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "platform/file_system.h"
#include "platform/temporary_name.h"

class FakeFileSystem : public FileSystem {
 public:
  // --- what a test sets ---
  char separator = '/';
  bool fail_writes = false;  // every OutputFile write fails (disk full)
  // What IdentifyFile reports, by path; a path missing here is not found.
  std::map<std::string, FileIdentity, std::less<>> file_identities;

  // Folder path -> entries in listing order. A folder that is listed but
  // missing from the map cannot be opened.
  struct Entry {
    std::string name;
    bool is_folder;
    uint64_t index = 0;  // what the listing reports as the file's index
    bool is_link = false;
  };
  std::map<std::string, std::vector<Entry>, std::less<>> folders;
  std::map<std::string, FolderIdentity, std::less<>> identities;
  std::map<std::string, std::string, std::less<>> files;
  // Modification times ReadFileStatus reports, by path (0 when missing);
  // the size is that of the file's bytes in `files`.
  std::map<std::string, int64_t, std::less<>> modified_times;
  // CreateFolder fails with this code when it is not 0.
  int create_folder_error = 0;
  // Folder links: a path that starts with a key is read as if it started
  // with the value ("/p/r" -> "/p/l" makes "/p/r/x" list "/p/l/x").
  std::map<std::string, std::string, std::less<>> links;
  // Links whose target is gone.
  std::set<std::string, std::less<>> links_to_nowhere;
  // Canonical forms a test hands out, for folders and for output files
  // alike. A path the map does not know cannot be resolved, so a page
  // keeps image paths relative to its own folder unless a test says where
  // both folders are.
  std::map<std::string, std::string, std::less<>> canonical;
  // A file's folder as its path spells it, where a test puts a link on the
  // way; elsewhere the folder it lands in.
  std::map<std::string, std::string, std::less<>> spelled;

  // --- what a test reads ---
  std::vector<std::string> locks_taken;  // LockFile's paths, in call order
  mutable int identifications = 0;       // IdentifyFile calls
  std::atomic<int> listings{0};          // ListFolder calls
  // How many folders the scan may read at once, and what each listing
  // does before it answers (a test makes them slow, or out of order).
  unsigned folder_readers = 1;
  std::function<void(std::string_view path)> before_listing;
  // What happens right after a listing has been read, before it answers
  // (a folder changed by hand once it was listed).
  std::function<void(std::string_view path)> after_listing;
  bool indices_reliable = false;
  std::vector<std::string> removed;  // RemoveFile's paths, in call order
  std::vector<std::string> commits;  // committed output files, in order

  // Adds a folder path (creating its parents' entries is the test's job).
  void AddFolder(const std::string& path, std::vector<Entry> entries) {
    folders[path] = std::move(entries);
  }

  bool ListFolder(std::string_view path, FolderListing* out) override {
    out->Clear();
    ++listings;
    if (before_listing) before_listing(path);
    const bool listed = ReadListing(path, out);
    if (after_listing) after_listing(path);
    return listed;
  }
  bool ReadListing(std::string_view path, FolderListing* out) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string target = FollowLinks(StripSeparator(path));
    if (made_folders_.count(target) > 0) {
      // A folder the program made lists the files written into it since.
      const std::string inside = target + separator;
      for (auto file = files.lower_bound(inside);
           file != files.end() && StartsWith(file->first, inside); ++file) {
        const std::string_view name =
            std::string_view(file->first).substr(inside.size());
        if (name.find(separator) == std::string_view::npos) {
          out->Add(name, false);
        }
      }
      return true;
    }
    auto it = folders.find(target);
    if (it == folders.end()) return false;
    for (const Entry& e : it->second) {
      out->Add(e.name, e.is_folder, e.is_link, e.index);
    }
    out->indices_reliable = indices_reliable;
    auto id = identities.find(target);
    if (id != identities.end()) out->identity = id->second;
    // The links followed are the fake's resolved path.
    out->resolved_path = target;
    return true;
  }
  unsigned FolderReaders() const override { return folder_readers; }
  bool FolderExists(std::string_view path) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return folders.count(StripSeparator(path)) > 0;
  }
  bool FileExists(std::string_view path) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return files.count(std::string(path)) > 0;
  }
  bool ReadFile(std::string_view path, std::string* bytes) override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = files.find(std::string(path));
    if (it == files.end()) return false;
    *bytes = it->second;
    return true;
  }

  // Error codes as the fake reports them: 2 (no such folder), 28 (disk
  // full), the POSIX numbers.
  static constexpr int kNoSuchFolder = 2;
  static constexpr int kDiskFull = 28;

  class FakeOutputFile : public OutputFile {
   public:
    FakeOutputFile(FakeFileSystem* owner, std::string path, int create_error)
        : owner_(owner), path_(std::move(path)) {
      if (create_error != 0) Fail(create_error);
    }
    bool Write(std::string_view data) override {
      if (owner_->fail_writes) Fail(kDiskFull);
      if (!Failed()) data_.append(data);
      return !Failed();
    }
    bool Commit() override {
      if (Failed()) return false;
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      owner_->files[path_] = std::move(data_);
      owner_->commits.push_back(path_);
      return true;
    }

   private:
    FakeFileSystem* owner_;
    std::string path_;
    std::string data_;
  };

  // Files can be created only in folders the fake knows, or at top level.
  std::unique_ptr<OutputFile> CreateOutputFile(std::string_view path) override {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string p(path);
    size_t cut = p.find_last_of("\\/");
    const bool folder_known = cut == std::string::npos || cut == 0 ||
                              folders.count(p.substr(0, cut)) > 0;
    return std::make_unique<FakeOutputFile>(this, p,
                                            folder_known ? 0 : kNoSuchFolder);
  }
  bool ReadFileStatus(std::string_view path, FileStatus* out) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = files.find(path);
    if (it == files.end()) return false;
    out->size = it->second.size();
    auto time = modified_times.find(path);
    out->modified = time == modified_times.end() ? 0 : time->second;
    return true;
  }
  bool CreateFolder(std::string_view path, int* error_code) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string folder = StripSeparator(path);
    if (folders.count(folder) > 0) return true;
    if (create_folder_error != 0) {
      *error_code = create_folder_error;
      return false;
    }
    folders[folder] = {};
    made_folders_.insert(folder);
    return true;
  }
  bool IsLinkToNowhere(std::string_view path) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return links_to_nowhere.count(path) > 0;
  }
  bool RemoveFile(std::string_view path) override {
    std::lock_guard<std::mutex> lock(mutex_);
    removed.emplace_back(path);
    return files.erase(std::string(path)) > 0;
  }
  void RemoveLeftoverTemporaries(std::string_view folder) override {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::string inside = StripSeparator(folder) + separator;
    for (auto file = files.lower_bound(inside);
         file != files.end() && StartsWith(file->first, inside);) {
      if (IsAnyTemporaryName(
              std::string_view(file->first).substr(inside.size()))) {
        removed.push_back(file->first);
        file = files.erase(file);
      } else {
        ++file;
      }
    }
  }
  // One run at a time: the lock only makes its file, as the system does.
  // Locks another run holds: TryLockFile finds them busy.
  std::set<std::string, std::less<>> busy_locks;
  std::unique_ptr<FileLock> TryLockFile(std::string_view path,
                                        int* error_code) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (busy_locks.count(path) > 0) {
        *error_code = 0;
        return nullptr;
      }
    }
    return LockFile(path, error_code);
  }
  std::unique_ptr<FileLock> LockFile(std::string_view path, int*) override {
    std::lock_guard<std::mutex> lock(mutex_);
    locks_taken.emplace_back(path);
    files.emplace(std::string(path), std::string());
    return std::make_unique<FileLock>();
  }
  bool IdentifyFile(std::string_view path, FileIdentity* out) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    ++identifications;
    auto it = file_identities.find(path);
    if (it == file_identities.end()) return false;
    *out = it->second;
    return true;
  }
  std::string CanonicalFolder(std::string_view path) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return CanonicalOf(path);
  }
  // A file's folder as `canonical` gives it; a path missing there lies in
  // no folder, as a device or a pipe.
  std::string FolderOfFile(std::string_view path) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    return CanonicalOf(path);
  }
  std::string SpelledFolderOfFile(std::string_view path) const override {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = spelled.find(path);
    return it == spelled.end() ? CanonicalOf(path) : it->second;
  }

 private:
  mutable std::mutex mutex_;
  std::set<std::string> made_folders_;

  std::string CanonicalOf(std::string_view path) const {
    auto it = canonical.find(path);
    return it == canonical.end() ? std::string() : it->second;
  }

  std::string FollowLinks(std::string path) const {
    for (bool changed = true; changed;) {
      changed = false;
      for (const auto& [from, to] : links) {
        if (StartsWith(path, from) &&
            (path.size() == from.size() || path[from.size()] == '/' ||
             path[from.size()] == '\\')) {
          path = to + path.substr(from.size());
          changed = true;
        }
      }
    }
    return path;
  }

  static std::string StripSeparator(std::string_view path) {
    std::string p(path);
    if (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    return p;
  }
};
