// Win32 side of the file system. Texts are UTF-8 everywhere else; they
// become UTF-16 and long-path form only at the calls below.
#include <windows.h>
#include <winternl.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/file_system.h"
#include "platform/folder_readers.h"
#include "platform/output_file-win32.h"
#include "platform/win32/long_path.h"
#include "platform/win32/scoped_handle.h"
#include "platform/win32/wide_text.h"

// True when the system reads the path as a device (NUL, CON, COM1,
// \\.\pipe\...): such a target is written as it is, never replaced.
bool IsDevicePath(std::string_view path) {
  std::wstring wide = Widen(path);
  if (wide.rfind(L"\\\\.\\", 0) == 0) return true;
  if (wide.empty() || wide.rfind(L"\\\\?\\", 0) == 0) return false;
  // The system's own rule for reserved names decides, as it differs
  // between Windows versions ("nul.txt").
  wchar_t full[64];
  DWORD n = GetFullPathNameW(wide.c_str(), 64, full, nullptr);
  return n > 0 && n < 64 &&
         std::wstring_view(full, n).rfind(L"\\\\.\\", 0) == 0;
}

// Identity and link count of what a \\?\ path leads to, and its own name.
bool QueryFileIdentity(const std::wstring& path, FileIdentity* out) {
  AutoCloseFile file(
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!file || !GetFileInformationByHandle(file.Get(), &info)) return false;
  out->volume = info.dwVolumeSerialNumber;
  out->index =
      (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  out->links = info.nNumberOfLinks;
  std::wstring name(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(file.Get(), name.data(),
                                      static_cast<DWORD>(name.size()), 0);
  if (n >= name.size()) {
    name.resize(n);
    n = GetFinalPathNameByHandleW(file.Get(), name.data(),
                                  static_cast<DWORD>(name.size()), 0);
  }
  name.resize(n < name.size() ? n : 0);
  if (name.empty()) name = path;
  out->name = Narrow(std::wstring_view(name).substr(name.rfind(L'\\') + 1));
  return true;
}

namespace {

// The path a handle's folder has once every link and junction on the way
// is followed; empty when the system cannot say.
std::string FinalPathOf(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetFinalPathNameByHandleW(
        handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (n == 0) return std::string();
    if (n < path.size()) {
      path.resize(n);
      return Narrow(path);
    }
    path.resize(n);
  }
}

// The records NtQueryInformationFile gives for FileHardLinkInformation
// (the call FindFirstFileNameW makes, which Wine only stubs).
struct FileLinkEntry {
  ULONG next_entry_offset;
  LONGLONG parent_file_id;
  ULONG name_length;  // in UTF-16 units
  WCHAR name[1];
};
struct FileLinks {
  ULONG bytes_needed;
  ULONG entries_returned;
  FileLinkEntry entry;
};

// The last part of each of the file's names (its hard links), so the page
// check can find another name of the page among the images by name alone.
// Where the system cannot list them, all_names_known stays false.
void ListFileNames(const std::wstring& path, FileIdentity* out) {
  AutoCloseFile file(
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return;
  std::vector<unsigned char> buffer(4096);
  for (int attempt = 0; attempt < 4; ++attempt) {
    IO_STATUS_BLOCK status = {};
    const NTSTATUS result = NtQueryInformationFile(
        file.Get(), &status, buffer.data(), static_cast<ULONG>(buffer.size()),
        static_cast<FILE_INFORMATION_CLASS>(46));  // FileHardLinkInformation
    const auto* links = reinterpret_cast<const FileLinks*>(buffer.data());
    if (result == static_cast<NTSTATUS>(0x80000005L) &&  // buffer overflow
        links->bytes_needed > buffer.size()) {
      buffer.resize(links->bytes_needed);
      continue;
    }
    if (result != 0) return;
    const unsigned char* at =
        reinterpret_cast<const unsigned char*>(&links->entry);
    for (ULONG i = 0; i < links->entries_returned; ++i) {
      const auto* entry = reinterpret_cast<const FileLinkEntry*>(at);
      out->all_names.push_back(
          Narrow(std::wstring_view(entry->name, entry->name_length)));
      if (entry->next_entry_offset == 0) break;
      at += entry->next_entry_offset;
    }
    out->all_names_known = out->all_names.size() == out->links;
    return;
  }
}

// The lock is a byte range of the open file; the system gives it up when
// the handle closes, also when the process is ended.
class Win32FileLock : public FileLock {
 public:
  explicit Win32FileLock(HANDLE file) : file_(file) {}

 private:
  AutoCloseFile file_;
};

std::unique_ptr<FileLock> LockWin32File(std::string_view path, bool wait,
                                        int* error_code) {
  AutoCloseFile file(
      CreateFileW(LongPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    *error_code = static_cast<int>(GetLastError());
    return nullptr;
  }
  OVERLAPPED whole = {};
  const DWORD flags =
      LOCKFILE_EXCLUSIVE_LOCK | (wait ? 0 : LOCKFILE_FAIL_IMMEDIATELY);
  if (!LockFileEx(file.Get(), flags, 0, 1, 0, &whole)) {
    const DWORD cause = GetLastError();
    *error_code = cause == ERROR_LOCK_VIOLATION ? 0 : static_cast<int>(cause);
    return nullptr;
  }
  return std::make_unique<Win32FileLock>(file.Release());
}

class Win32FileSystem : public FileSystem {
 public:
  bool ListFolder(std::string_view path, FolderListing* out) override {
    out->Clear();
    std::wstring folder = LongPath(path);
    if (!folder.empty() && folder.back() != L'\\') folder.push_back(L'\\');
    WIN32_FIND_DATAW data;
    AutoCloseFind find(FindFirstFileExW(
        (folder + L"*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
        nullptr, FIND_FIRST_EX_LARGE_FETCH));
    if (!find) {
      // An empty drive root matches nothing but still opened.
      if (GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    } else {
      do {
        const wchar_t* name = data.cFileName;
        if (name[0] == L'.' &&
            (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'))) {
          continue;
        }
        out->Add(Narrow(std::wstring_view(name)),
                 (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                 (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0);
      } while (FindNextFileW(find.Get(), &data));
    }
    // The identity of what the path leads to: a junction back to an
    // ancestor then has the ancestor's identity.
    AutoCloseFile handle(CreateFileW(
        folder.c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (handle) {
      BY_HANDLE_FILE_INFORMATION info;
      if (GetFileInformationByHandle(handle.Get(), &info)) {
        out->identity.volume = info.dwVolumeSerialNumber;
        out->identity.index =
            (static_cast<uint64_t>(info.nFileIndexHigh) << 32) |
            info.nFileIndexLow;
        // Some network shares report 0 (or all ones) for every file: such
        // an index would make every folder look like the first one.
        out->identity.known = out->identity.index != 0 &&
                              out->identity.index != ~static_cast<uint64_t>(0);
      }
      if (!out->identity.known) out->resolved_path = FinalPathOf(handle.Get());
    }
    return true;
  }

  unsigned FolderReaders() const override {
    return FolderReadersFor(
        [](const char* name) -> const char* { return std::getenv(name); });
  }

  bool FolderExists(std::string_view path) const override {
    DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  bool FileExists(std::string_view path) const override {
    DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  bool ReadFile(std::string_view path, std::string* bytes) override {
    bytes->clear();
    // Another run may put a new file in this one's place meanwhile (a
    // marker, a page): a reader that shared no delete access would make
    // that replacement fail, or leave its temporary file behind.
    AutoCloseFile file(
        CreateFileW(LongPath(path).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    // Only a file on a disk has an end (Wine also opens a POSIX device or
    // pipe behind a link), and no more than its size is read.
    LARGE_INTEGER size;
    if (GetFileType(file.Get()) != FILE_TYPE_DISK ||
        !GetFileSizeEx(file.Get(), &size)) {
      return false;
    }
    uint64_t left = static_cast<uint64_t>(size.QuadPart);
    char buffer[65536];
    while (left > 0) {
      DWORD n = 0;
      const DWORD ask =
          static_cast<DWORD>(std::min<uint64_t>(left, sizeof buffer));
      if (!::ReadFile(file.Get(), buffer, ask, &n, nullptr)) return false;
      if (n == 0) break;
      bytes->append(buffer, n);
      left -= n;
    }
    return true;
  }

  std::unique_ptr<OutputFile> CreateOutputFile(std::string_view path) override {
    return CreateWin32OutputFile(path, OldFile::kKeepSettings);
  }
  std::unique_ptr<OutputFile> CreateOwnOutputFile(
      std::string_view path) override {
    return CreateWin32OutputFile(path, OldFile::kKeepNothing);
  }

  bool ReadFileStatus(std::string_view path, FileStatus* out) const override {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(LongPath(path).c_str(), GetFileExInfoStandard,
                              &data)) {
      return false;
    }
    out->size =
        (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    out->modified = static_cast<int64_t>(
        (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
        data.ftLastWriteTime.dwLowDateTime);
    return true;
  }

  bool CreateFolder(std::string_view path, int* error_code) override {
    const std::wstring folder = LongPath(path);
    if (CreateDirectoryW(folder.c_str(), nullptr)) return true;
    const DWORD cause = GetLastError();
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (cause == ERROR_ALREADY_EXISTS &&
        attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return true;
    }
    *error_code = static_cast<int>(
        cause == ERROR_ALREADY_EXISTS ? ERROR_DIRECTORY : cause);
    return false;
  }

  bool IsLinkToNowhere(std::string_view path) const override {
    const std::wstring name = LongPath(path);
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      // Wine shows a link whose target is gone as no file at all, yet the
      // name is taken: no folder of that name can be made. A target through
      // a file or a link to itself fails in its own words, the same way.
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
          error != ERROR_CANT_RESOLVE_FILENAME) {
        return false;
      }
      if (CreateDirectoryW(name.c_str(), nullptr)) {
        RemoveDirectoryW(name.c_str());
        return false;
      }
      return GetLastError() == ERROR_ALREADY_EXISTS;
    }
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return false;
    AutoCloseFile target(CreateFileW(
        name.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return !target;
  }

  bool RemoveFile(std::string_view path) override {
    return DeleteFileW(LongPath(path).c_str()) != 0;
  }

  void RemoveLeftoverTemporaries(std::string_view folder) override {
    RemoveLeftoverTemporariesIn(folder);
  }

  std::unique_ptr<FileLock> LockFile(std::string_view path,
                                     int* error_code) override {
    return LockWin32File(path, true, error_code);
  }
  std::unique_ptr<FileLock> TryLockFile(std::string_view path,
                                        int* error_code) override {
    return LockWin32File(path, false, error_code);
  }

  bool IdentifyFile(std::string_view path, FileIdentity* out) const override {
    if (IsDevicePath(path) || !QueryFileIdentity(LongPath(path), out)) {
      return false;
    }
    if (out->links > 1) ListFileNames(LongPath(path), out);
    return true;
  }

  std::string CanonicalFolder(std::string_view path) const override;
  std::string FolderOfFile(std::string_view path) const override;
  std::string SpelledFolderOfFile(std::string_view path) const override;
};

}  // namespace

std::unique_ptr<FileSystem> CreateSystemFileSystem() {
  return std::make_unique<Win32FileSystem>();
}

// --- where a file lands ---

namespace {

// GetFullPathNameW's answer in the everyday form: "\\?\" and
// "\\?\UNC\" taken off, no trailing separator except after a drive.
// `file_part` receives where the last name starts.
std::string FullPathName(std::string_view path, size_t* file_part) {
  std::wstring wide = Widen(path);
  if (wide.empty()) wide = L".";
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return std::string();
  std::wstring full(n, L'\0');
  wchar_t* name = nullptr;
  n = GetFullPathNameW(wide.c_str(), n, full.data(), &name);
  if (n == 0 || n >= full.size()) return std::string();
  size_t name_at = name != nullptr ? static_cast<size_t>(name - full.data())
                                   : static_cast<size_t>(n);
  full.resize(n);
  size_t drop = 0;
  std::wstring prefix;
  if (full.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    drop = 8;
    prefix = L"\\\\";
  } else if (full.rfind(L"\\\\?\\", 0) == 0) {
    drop = 4;
  }
  full = prefix + full.substr(drop);
  name_at = name_at + prefix.size() - drop;
  if (file_part != nullptr) *file_part = Narrow(full.substr(0, name_at)).size();
  return Narrow(full);
}

std::string WithoutTrailingSeparator(std::string folder) {
  while (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) {
    folder.pop_back();
  }
  return folder;
}

std::string Win32FileSystem::CanonicalFolder(std::string_view path) const {
  return WithoutTrailingSeparator(FullPathName(path, nullptr));
}

std::string Win32FileSystem::SpelledFolderOfFile(std::string_view path) const {
  // A device (NUL, CON, \\.\...) lies in no folder.
  if (IsDevicePath(path)) return std::string();
  size_t name_at = 0;
  std::string full = FullPathName(path, &name_at);
  if (full.empty()) return std::string();
  return WithoutTrailingSeparator(full.substr(0, name_at));
}

// The drive ("C:") or share ("\\server\share") a full path starts with.
std::wstring RootOf(const std::wstring& path) {
  if (path.size() >= 2 && path[1] == L':') return path.substr(0, 2);
  if (path.rfind(L"\\\\", 0) != 0) return std::wstring();
  size_t end = path.find(L'\\', 2);
  if (end != std::wstring::npos) end = path.find(L'\\', end + 1);
  return path.substr(0, end);
}

bool SameIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::string Win32FileSystem::FolderOfFile(std::string_view path) const {
  const std::string spelled = SpelledFolderOfFile(path);
  if (spelled.empty()) return spelled;
  // The page replaces what a link at its path points to, so that is where
  // it lands, as on POSIX. Only a link within the same drive or share
  // counts: a substituted or mapped drive keeps the name it is given.
  AutoCloseFile file(
      CreateFileW(LongPath(path).c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return spelled;
  std::wstring final_path = Widen(FinalPathOf(file.Get()));
  if (final_path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    final_path = L"\\" + final_path.substr(7);
  } else if (final_path.rfind(L"\\\\?\\", 0) == 0) {
    final_path = final_path.substr(4);
  }
  const size_t cut = final_path.rfind(L'\\');
  if (cut == std::wstring::npos) return spelled;
  const std::wstring lands = final_path.substr(0, cut);
  const std::wstring given = Widen(spelled);
  if (!SameIgnoringCase(RootOf(lands), RootOf(given)) ||
      SameIgnoringCase(lands, given)) {
    return spelled;
  }
  return WithoutTrailingSeparator(Narrow(lands));
}

}  // namespace
