// Win32 side of the platform interface. Texts are UTF-8 everywhere else;
// they become UTF-16 only at the calls below.
#include <windows.h>
#include <winternl.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/text.h"
#include "platform/console_buffer.h"
#include "platform/folder_readers.h"
#include "platform/platform.h"
#include "platform/temporary_name.h"
#include "platform/win32/handle_io.h"
#include "platform/win32/scoped_handle.h"
#include "platform/win32/wide_text.h"

namespace {

// The \\?\ form of a path, so folders deeper than MAX_PATH are reached.
std::wstring LongPath(std::string_view path) {
  std::wstring wide = Widen(path);
  if (wide.empty()) wide = L".";
  if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  full.resize(n);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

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

// Marks an open file to be removed by the system when its last handle
// closes, or takes the mark back.
bool SetRemovedOnClose(HANDLE file, bool removed) {
  FILE_DISPOSITION_INFO info = {};
  info.DeleteFile = removed ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &info,
                                    sizeof info);
}

// Removes the temporary files that killed runs on this target left, in
// this build's form and in the longer one of older builds. A live writer
// shares its file with no one, so deleting its file fails.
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
    if (IsTemporaryName(prefix, name) ||
        IsOlderTemporaryName(target_name, name, &process_id)) {
      DeleteFileW((folder + data.cFileName).c_str());
    }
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
  static std::unique_ptr<OutputFile> Create(std::string_view path) {
    std::unique_ptr<Win32OutputFile> file(new Win32OutputFile());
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
    BOOL moved = FALSE;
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
      moved = MoveFileExW(temporary_.c_str(), target_.c_str(),
                          MOVEFILE_REPLACE_EXISTING);
    }
    if (!moved) {
      Fail(GetLastError());
      return false;
    }
    committed_ = true;
    // ReplaceFileW keeps the attributes on Windows; not every
    // implementation of it does (Wine), so they are checked.
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                            FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD now = GetFileAttributesW(target_.c_str());
    if (replace_ && now != INVALID_FILE_ATTRIBUTES &&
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

  void Open(std::string_view path) {
    if (IsDevicePath(path)) {
      return OpenInPlace(Widen(path), OPEN_EXISTING);
    }
    std::wstring target = LongPath(path);
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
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

    static uint64_t serial = 0;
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
  bool replace_ = false;  // the target existed: ReplaceFileW keeps its settings
  DWORD old_attributes_ = 0;
  bool committed_ = false;
  bool marked_ = false;  // removed by the system if the run ends early
};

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

class Win32Platform : public Platform {
 public:
  Win32Platform() {
    out_ = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    console_ = out_ != nullptr && out_ != INVALID_HANDLE_VALUE &&
               GetConsoleMode(out_, &mode);
    // Without virtual-terminal processing the console shows control
    // characters as glyphs; with it (switched on by another program that
    // shares the console) it would act on them.
    acts_on_controls_ =
        console_ && (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
  }
  ~Win32Platform() override { ConsoleFlush(); }

  std::vector<std::string> Arguments() const override {
    // Split by our own rules: CommandLineToArgvW would read a quoted drive
    // root such as "C:\" as an escaped quote and swallow what follows.
    const wchar_t* line = GetCommandLineW();
    std::vector<std::string> tokens =
        SplitCommandLine(Narrow(std::wstring_view(line)));
    if (!tokens.empty()) tokens.erase(tokens.begin());
    return tokens;
  }

  std::string ProgramPath() const override {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
      DWORD n = GetModuleFileNameW(nullptr, buffer.data(),
                                   static_cast<DWORD>(buffer.size()));
      if (n == 0) return std::string();
      if (n < buffer.size()) {
        buffer.resize(n);
        return Narrow(buffer);
      }
      buffer.resize(buffer.size() * 2);
    }
  }

  std::string WorkingFolder() const override {
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    std::wstring buffer(n, L'\0');
    n = GetCurrentDirectoryW(n, buffer.data());
    buffer.resize(n);
    std::string folder = Narrow(buffer);
    if (folder.size() > 1 && folder.back() == '\\') folder.pop_back();
    return folder;
  }

  char Separator() const override { return '\\'; }

  uint16_t UserUiLanguage() const override {
    return GetUserDefaultUILanguage();
  }

  bool OsVersion(uint32_t* major, uint32_t* minor) const override {
    // RtlGetVersion reports the real numbers; GetVersionExW lies to
    // programs whose manifest does not name the running system.
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (ntdll == nullptr) return false;
    auto get_version = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (get_version == nullptr) return false;
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof info;
    if (get_version(&info) != 0) return false;
    *major = info.dwMajorVersion;
    *minor = info.dwMinorVersion;
    return true;
  }

  LocalTime Now() const override {
    SYSTEMTIME st;
    GetLocalTime(&st);
    LocalTime t;
    t.year = st.wYear;
    t.month = st.wMonth;
    t.day = st.wDay;
    t.hour = st.wHour;
    t.minute = st.wMinute;
    t.second = st.wSecond;
    return t;
  }

  void ConsoleWrite(std::string_view text) override { buffer_.Append(text); }

  void ConsoleFlush() override {
    buffer_.Flush([this](std::string_view text) { WriteToConsole(text); });
  }

  void ConsoleSetColour(ConsoleColour colour) override {
    if (!console_) return;
    ConsoleFlush();
    // Console attribute bits: blue 1, green 2, red 4, bright 8.
    WORD attribute = 7;
    switch (colour) {
      case ConsoleColour::kNormal:
        attribute = 7;
        break;
      case ConsoleColour::kLightCyan:
        attribute = 11;
        break;
      case ConsoleColour::kBrightWhite:
        attribute = 15;
        break;
    }
    SetConsoleTextAttribute(out_, attribute);
  }

  bool ConsoleActsOnControls() const override { return acts_on_controls_; }

  std::string_view LineEnd() const override { return "\r\n"; }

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
    AutoCloseFile file(CreateFileW(LongPath(path).c_str(), GENERIC_READ,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                   nullptr));
    if (!file) return false;
    char buffer[65536];
    bool ok = true;
    for (;;) {
      DWORD n = 0;
      if (!::ReadFile(file.Get(), buffer, sizeof buffer, &n, nullptr)) {
        ok = false;
        break;
      }
      if (n == 0) break;
      bytes->append(buffer, n);
    }
    return ok;
  }

  std::unique_ptr<OutputFile> CreateOutputFile(std::string_view path) override {
    return Win32OutputFile::Create(path);
  }

  bool IdentifyFile(std::string_view path, FileIdentity* out) const override {
    if (IsDevicePath(path) || !QueryFileIdentity(LongPath(path), out)) {
      return false;
    }
    if (out->links > 1) ListFileNames(LongPath(path), out);
    return true;
  }

  std::string DescribeError(int code) const override {
    wchar_t text[512];
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, text, 512, nullptr);
    while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' ||
                     text[n - 1] == L' ')) {
      --n;
    }
    if (n == 0) return "unknown error";
    return Narrow(std::wstring_view(text, n));
  }

  void ErrorStreamWrite(std::string_view text) override {
    HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (error == nullptr || error == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    if (GetConsoleMode(error, &mode)) {
      WriteAllToConsole(error, Widen(text));
    } else {
      WriteAllToHandle(error, text);
    }
  }

  std::string AnsiToUtf8(std::string_view bytes) const override {
    if (bytes.empty()) return std::string();
    int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(),
                                static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                        wide.data(), n);
    return Narrow(wide);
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
  void WriteToConsole(std::string_view text) {
    if (console_) {
      WriteAllToConsole(out_, Widen(text));
    } else if (out_ != nullptr && out_ != INVALID_HANDLE_VALUE) {
      WriteAllToHandle(out_, text);
    }
  }

  static std::string MapCase(std::string_view text, bool upper) {
    if (IsAscii(text)) return upper ? AsciiUpper(text) : AsciiLower(text);
    std::wstring wide = Widen(text);
    if (upper) {
      CharUpperBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    } else {
      CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    }
    return Narrow(wide);
  }

  HANDLE out_ = nullptr;
  bool console_ = false;
  bool acts_on_controls_ = false;
  ConsoleBuffer buffer_;
};

}  // namespace

std::unique_ptr<Platform> CreateSystemPlatform(int, char**) {
  return std::make_unique<Win32Platform>();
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

std::string Win32Platform::CanonicalFolder(std::string_view path) const {
  return WithoutTrailingSeparator(FullPathName(path, nullptr));
}

std::string Win32Platform::FolderOfFile(std::string_view path) const {
  // A device (NUL, CON, \\.\...) lies in no folder.
  if (IsDevicePath(path)) return std::string();
  size_t name_at = 0;
  std::string full = FullPathName(path, &name_at);
  if (full.empty()) return std::string();
  return WithoutTrailingSeparator(full.substr(0, name_at));
}

}  // namespace
