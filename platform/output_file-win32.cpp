// The Win32 output file: a temporary file beside the target, deleted on
// close until it replaces the target.
#include <windows.h>

#include <atomic>
#include <string>
#include <utility>

#include "platform/output_file-win32.h"
#include "platform/temporary_name.h"
#include "platform/win32/handle_io.h"
#include "platform/win32/scoped_handle.h"
#include "platform/win32/wide_text.h"

bool ProcessMayRun(uint64_t process_id) {
  if (process_id == 0 || process_id > 0xFFFFFFFFu) return true;
  AutoCloseHandle process(
      OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(process_id)));
  if (!process) return GetLastError() != ERROR_INVALID_PARAMETER;
  return WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

namespace {

// Marks an open file to be removed by the system when its last handle
// closes, or takes the mark back.
bool SetRemovedOnClose(HANDLE file, bool removed) {
  FILE_DISPOSITION_INFO info = {};
  info.DeleteFile = removed ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &info,
                                    sizeof info);
}

// The \\?\ path of the file a path leads to once links are followed;
// empty when it cannot be told (nothing there, a volume without a drive
// letter).
std::wstring FinalPathOf(const std::wstring& path) {
  AutoCloseFile file(
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return std::wstring();
  std::wstring final_path(MAX_PATH, L'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DWORD n = GetFinalPathNameByHandleW(
        file.Get(), final_path.data(), static_cast<DWORD>(final_path.size()),
        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) return std::wstring();
    if (n < final_path.size()) {
      final_path.resize(n);
      return final_path;
    }
    final_path.resize(n);
  }
  return std::wstring();
}

bool SamePathIgnoringCase(const std::wstring& a, const std::wstring& b) {
  return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                              static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Removes the temporary files that killed runs on this target left, in
// this build's form and in the longer one of older builds; with an empty
// prefix and name, every temporary file of this build's form. A file goes
// only when the process named in it has ended and nobody has it open: a
// live writer holds its file unshared while writing, and between the close
// that reports write errors and the move into place its process still
// runs.
void RemoveLeftovers(const std::wstring& folder, const std::string& prefix,
                     const std::wstring& lower_name) {
  const std::string target_name = Narrow(lower_name);
  WIN32_FIND_DATAW data;
  AutoCloseFind find(FindFirstFileExW((folder + L"*.tmp").c_str(),
                                      FindExInfoBasic, &data,
                                      FindExSearchNameMatch, nullptr, 0));
  if (!find) return;
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    std::wstring lower(data.cFileName);
    CharLowerBuffW(lower.data(), static_cast<DWORD>(lower.size()));
    const std::string name = Narrow(lower);
    uint64_t process_id = 0;
    if (prefix.empty()
            ? !IsAnyTemporaryName(name, &process_id)
            : !IsTemporaryName(prefix, name, &process_id) &&
                  !IsOlderTemporaryName(target_name, name, &process_id)) {
      continue;
    }
    if (ProcessMayRun(process_id)) continue;
    // Removed when this handle closes, if it could be had without sharing.
    AutoCloseFile unused(CreateFileW(
        (folder + data.cFileName).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
        FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  } while (FindNextFileW(find.Get(), &data));
}

// Writes into a temporary file beside the target, which the system removes
// if the process ends before Commit (TerminateProcess, Ctrl+C, a closed
// console), then replaces the target with ReplaceFileW, which keeps its
// attributes and security. Devices, files with several hard links and a
// writable target in a folder where no temporary file can be made are
// written in place.
class Win32OutputFile : public OutputFile {
 public:
  static std::unique_ptr<OutputFile> Create(std::string_view path,
                                            OldFile old_file) {
    std::unique_ptr<Win32OutputFile> file(new Win32OutputFile());
    file->keeps_settings_ = old_file == OldFile::kKeepSettings;
    file->Open(path);
    return file;
  }

  ~Win32OutputFile() override {
    file_.Reset();
    if (!temporary_.empty() && !committed_) DeleteFileW(temporary_.c_str());
  }

  bool Write(std::string_view data) override {
    if (Failed() || !file_) return false;
    DWORD error = 0;
    if (!WriteAllToHandle(file_.Get(), data, &error)) Fail(error);
    return !Failed();
  }

  bool Commit() override {
    if (Failed() || !file_) return false;
    if (marked_ && !SetRemovedOnClose(file_.Get(), false)) {
      Fail(GetLastError());
    }
    if (!CloseHandle(file_.Release())) Fail(GetLastError());
    if (Failed()) return false;
    if (temporary_.empty()) return true;
    // Another run on the same target (a scheduled run meeting a manual
    // one), a browser reading the old page or a virus scanner can hold the
    // target for a moment: the move is tried again for about two seconds.
    DWORD move_error = MoveIntoPlace();
    for (int retry = 0; retry < 40 && IsPassingHold(move_error); ++retry) {
      Sleep(10 + retry * 2);
      move_error = MoveIntoPlace();
    }
    if (move_error != ERROR_SUCCESS) {
      Fail(move_error);
      return false;
    }
    committed_ = true;
    // ReplaceFileW keeps the attributes on Windows; not every
    // implementation of it does (Wine), so they are checked.
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD now = GetFileAttributesW(target_.c_str());
    if (replace_ && keeps_settings_ && now != INVALID_FILE_ATTRIBUTES &&
        (now & kKept) != (old_attributes_ & kKept)) {
      DWORD kept = ((now & ~kKept) | (old_attributes_ & kKept)) &
                   ~static_cast<DWORD>(FILE_ATTRIBUTE_NORMAL);
      SetFileAttributesW(target_.c_str(),
                         kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
    }
    return true;
  }

 private:
  Win32OutputFile() = default;

  static bool IsPassingHold(DWORD error) {
    // A name taken while the page was written is tried again as an
    // existing target.
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_ACCESS_DENIED ||
           error == ERROR_UNABLE_TO_REMOVE_REPLACED ||
           error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS;
  }

  // Another run's ReplaceFileW can move the old page aside for a moment
  // (Wine's does), and a link to it then leads nowhere: where the path
  // given leads is asked again before each move, so that a link is not
  // replaced because it was followed at the wrong moment.
  void FollowGivenPathAgain() {
    std::wstring final_path = FinalPathOf(given_);
    if (final_path.empty() || SamePathIgnoringCase(final_path, target_)) {
      return;
    }
    const DWORD attributes = GetFileAttributesW(final_path.c_str());
    target_ = std::move(final_path);
    replace_ = attributes != INVALID_FILE_ATTRIBUTES;
    if (replace_) old_attributes_ = attributes;
  }

  // ERROR_SUCCESS, or why the page could not take the target's place.
  DWORD MoveIntoPlace() {
    FollowGivenPathAgain();
    BOOL moved = FALSE;
    if (replace_ && !keeps_settings_) {
      // Wine's ReplaceFileW moves the old file aside first and leaves an
      // empty "rf*.tmp" in the folder when another run's file of the same
      // name is moving in; a rename replaces in one step.
      moved = MoveFileExW(temporary_.c_str(), target_.c_str(),
                          MOVEFILE_REPLACE_EXISTING);
      return moved ? ERROR_SUCCESS : GetLastError();
    }
    if (replace_) {
      moved = ReplaceFileW(
          target_.c_str(), temporary_.c_str(), nullptr,
          REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS,
          nullptr, nullptr);
    }
    // A new target, or one removed while the page was written. Without a
    // backup name, ReplaceFileW can also stop with the old page already
    // gone (1176) or moved aside (1177); the page then still has to move
    // into place.
    const DWORD replace_error = moved ? ERROR_SUCCESS : GetLastError();
    if (!replace_ || replace_error == ERROR_FILE_NOT_FOUND ||
        replace_error == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
        replace_error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
      // The name was free a moment ago. Whatever took it since (another
      // run's page, a link made meanwhile) is not clobbered by a plain
      // move: it is looked at again and replaced as an existing target.
      moved = MoveFileExW(temporary_.c_str(), target_.c_str(), 0);
      const DWORD move_error = moved ? ERROR_SUCCESS : GetLastError();
      if (move_error == ERROR_ALREADY_EXISTS ||
          move_error == ERROR_FILE_EXISTS) {
        replace_ = true;
        old_attributes_ = GetFileAttributesW(target_.c_str());
        if (old_attributes_ == INVALID_FILE_ATTRIBUTES) old_attributes_ = 0;
      }
      return move_error;
    }
    return moved ? ERROR_SUCCESS : GetLastError();
  }

  void Open(std::string_view path) {
    if (IsDevicePath(path)) {
      return OpenInPlace(Widen(path), OPEN_EXISTING);
    }
    std::wstring target = LongPath(path);
    DWORD attributes = GetFileAttributesW(target.c_str());
    bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    given_ = target;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      // Replace what a link points at, not the link itself, as on POSIX:
      // ReplaceFileW would put the page in the link's place. The link's
      // own attributes are not the page's.
      if (std::wstring final_path = FinalPathOf(target);
          !final_path.empty() && !SamePathIgnoringCase(final_path, target)) {
        target = std::move(final_path);
        attributes = GetFileAttributesW(target.c_str());
        // Gone meanwhile (another run moving its page in): the page is a
        // new file where the link points.
        exists = attributes != INVALID_FILE_ATTRIBUTES;
      }
    }
    if (exists) {
      // A folder in the way fails here with the system's own code.
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return OpenInPlace(target, OPEN_EXISTING);
      }
      if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return Fail(ERROR_ACCESS_DENIED);
      }
      // Replacing one of the names would split the file in two.
      FileIdentity identity;
      if (QueryFileIdentity(target, &identity) && identity.links > 1) {
        return OpenInPlace(target, TRUNCATE_EXISTING);
      }
    }
    const size_t cut = target.rfind(L'\\');
    const std::wstring folder = target.substr(0, cut + 1);
    std::wstring name = target.substr(cut + 1);
    CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
    const std::string prefix = TemporaryNamePrefix(Narrow(name));
    RemoveLeftovers(folder, prefix, name);

    // Several files may be opened at once by worker threads.
    static std::atomic<uint64_t> serial{0};
    DWORD create_error = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::wstring temporary =
          folder +
          Widen(TemporaryName(prefix, GetCurrentProcessId(), serial++));
      file_.Reset(CreateFileW(temporary.c_str(), GENERIC_WRITE | DELETE, 0,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                              nullptr));
      if (file_) {
        temporary_ = std::move(temporary);
        target_ = std::move(target);
        replace_ = exists;
        old_attributes_ = attributes;
        // Where the mark cannot be set, the next run removes the file.
        marked_ = SetRemovedOnClose(file_.Get(), true);
        return;
      }
      create_error = GetLastError();
      if (create_error != ERROR_FILE_EXISTS) break;
    }
    // The target is writable (not read-only) though its folder is not. Any
    // other reason (a full disk) would also stop the page written in place,
    // after the old one was already cut off.
    if (exists && create_error == ERROR_ACCESS_DENIED) {
      return OpenInPlace(target, TRUNCATE_EXISTING);
    }
    Fail(create_error);
  }

  void OpenInPlace(const std::wstring& target, DWORD disposition) {
    file_.Reset(CreateFileW(target.c_str(), GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_) Fail(GetLastError());
  }

  AutoCloseFile file_;
  std::wstring temporary_;  // empty when writing the target in place
  std::wstring target_;
  std::wstring given_;    // the target as the caller named it, links unfollowed
  bool replace_ = false;  // the target existed: ReplaceFileW keeps its settings
  bool keeps_settings_ = true;  // false: a rename replaces the target
  DWORD old_attributes_ = 0;
  bool committed_ = false;
  bool marked_ = false;  // removed by the system if the run ends early
};

}  // namespace

void RemoveLeftoverTemporariesIn(std::string_view folder) {
  std::wstring wide = LongPath(folder);
  if (wide.back() != L'\\') wide.push_back(L'\\');
  RemoveLeftovers(wide, std::string(), std::wstring());
}

std::unique_ptr<OutputFile> CreateWin32OutputFile(std::string_view path,
                                                  OldFile old_file) {
  return Win32OutputFile::Create(path, old_file);
}
