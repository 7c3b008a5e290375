// Win32 side of the platform interface. Texts are UTF-8 everywhere else;
// they become UTF-16 only at the calls below.
#include <windows.h>

#include <atomic>
#include <string>

#include "common/command_line.h"
#include "common/text.h"
#include "platform/platform.h"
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

class Win32OutputFile : public OutputFile {
 public:
  static std::unique_ptr<OutputFile> Create(std::string_view path) {
    static std::atomic<unsigned> counter{0};
    std::wstring target = LongPath(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
      std::wstring temporary = target + L".vistrane-" +
                               std::to_wstring(GetCurrentProcessId()) + L"-" +
                               std::to_wstring(counter++) + L".tmp";
      HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr,
                                CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        return std::unique_ptr<OutputFile>(
            new Win32OutputFile(file, temporary, target));
      }
      if (GetLastError() != ERROR_FILE_EXISTS) return nullptr;
    }
    return nullptr;
  }

  ~Win32OutputFile() override {
    if (file_ != INVALID_HANDLE_VALUE) CloseHandle(file_);
    if (!committed_) DeleteFileW(temporary_.c_str());
  }

  bool Write(std::string_view data) override {
    while (ok_ && !data.empty()) {
      DWORD chunk = static_cast<DWORD>(data.size() > (1u << 30) ? (1u << 30)
                                                                : data.size());
      DWORD written = 0;
      if (!WriteFile(file_, data.data(), chunk, &written, nullptr) ||
          written == 0) {
        ok_ = false;
      }
      data.remove_prefix(written);
    }
    return ok_;
  }

  bool Commit() override {
    if (file_ == INVALID_HANDLE_VALUE) return false;
    if (!CloseHandle(file_)) ok_ = false;
    file_ = INVALID_HANDLE_VALUE;
    if (!ok_) return false;
    if (!MoveFileExW(temporary_.c_str(), target_.c_str(),
                     MOVEFILE_REPLACE_EXISTING)) {
      return false;
    }
    committed_ = true;
    return true;
  }

 private:
  Win32OutputFile(HANDLE file, std::wstring temporary, std::wstring target)
      : file_(file),
        temporary_(std::move(temporary)),
        target_(std::move(target)) {}

  HANDLE file_;
  std::wstring temporary_;
  std::wstring target_;
  bool ok_ = true;
  bool committed_ = false;
};

class Win32Platform : public Platform {
 public:
  Win32Platform() {
    out_ = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    console_ = out_ != nullptr && out_ != INVALID_HANDLE_VALUE &&
               GetConsoleMode(out_, &mode);
  }
  ~Win32Platform() override { ConsoleFlush(); }

  std::vector<std::string> Arguments() override {
    // Split by our own rules: CommandLineToArgvW would read a quoted drive
    // root such as "C:\" as an escaped quote and swallow what follows.
    const wchar_t* line = GetCommandLineW();
    std::vector<std::string> tokens =
        SplitCommandLine(Narrow(std::wstring_view(line)));
    if (!tokens.empty()) tokens.erase(tokens.begin());
    return tokens;
  }

  std::string ProgramPath() override {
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

  std::string WorkingFolder() override {
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    std::wstring buffer(n, L'\0');
    n = GetCurrentDirectoryW(n, buffer.data());
    buffer.resize(n);
    std::string folder = Narrow(buffer);
    if (folder.size() > 1 && folder.back() == '\\') folder.pop_back();
    return folder;
  }

  char Separator() override { return '\\'; }

  uint16_t UserUiLanguage() override { return GetUserDefaultUILanguage(); }

  bool OsVersion(uint32_t* major, uint32_t* minor) override {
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

  LocalTime Now() override {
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

  void ConsoleWrite(std::string_view text) override { pending_.append(text); }

  void ConsoleFlush() override {
    if (pending_.empty()) return;
    if (console_) {
      std::wstring wide = Widen(pending_);
      const wchar_t* data = wide.data();
      size_t left = wide.size();
      while (left > 0) {
        DWORD written = 0;
        if (!WriteConsoleW(out_, data, static_cast<DWORD>(left), &written,
                           nullptr) ||
            written == 0) {
          break;
        }
        data += written;
        left -= written;
      }
    } else if (out_ != nullptr && out_ != INVALID_HANDLE_VALUE) {
      const char* data = pending_.data();
      size_t left = pending_.size();
      while (left > 0) {
        DWORD written = 0;
        if (!WriteFile(out_, data, static_cast<DWORD>(left), &written,
                       nullptr) ||
            written == 0) {
          break;
        }
        data += written;
        left -= written;
      }
    }
    pending_.clear();
  }

  void ConsoleSetColour(int attribute) override {
    if (!console_) return;
    ConsoleFlush();
    SetConsoleTextAttribute(out_, static_cast<WORD>(attribute & 0x0F));
  }

  std::string_view LineEnd() override { return "\r\n"; }

  bool ListFolder(std::string_view path, FolderListing* out) override {
    out->Clear();
    std::wstring folder = LongPath(path);
    if (!folder.empty() && folder.back() != L'\\') folder.push_back(L'\\');
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileExW((folder + L"*").c_str(), FindExInfoBasic,
                                   &data, FindExSearchNameMatch, nullptr,
                                   FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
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
                 (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
      } while (FindNextFileW(find, &data));
      FindClose(find);
    }
    // The identity of what the path leads to: a junction back to an
    // ancestor then has the ancestor's identity.
    HANDLE handle = CreateFileW(
        folder.c_str(), FILE_READ_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      BY_HANDLE_FILE_INFORMATION info;
      if (GetFileInformationByHandle(handle, &info)) {
        out->identity.volume = info.dwVolumeSerialNumber;
        out->identity.index =
            (static_cast<uint64_t>(info.nFileIndexHigh) << 32) |
            info.nFileIndexLow;
        out->identity.known = true;
      }
      CloseHandle(handle);
    }
    return true;
  }

  bool FolderExists(std::string_view path) override {
    DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  bool FileExists(std::string_view path) override {
    DWORD attributes = GetFileAttributesW(LongPath(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  bool ReadFile(std::string_view path, std::string* bytes) override {
    bytes->clear();
    HANDLE file = CreateFileW(LongPath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    char buffer[65536];
    bool ok = true;
    for (;;) {
      DWORD n = 0;
      if (!::ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
        ok = false;
        break;
      }
      if (n == 0) break;
      bytes->append(buffer, n);
    }
    CloseHandle(file);
    return ok;
  }

  std::unique_ptr<OutputFile> CreateOutputFile(std::string_view path) override {
    return Win32OutputFile::Create(path);
  }

  std::string AnsiToUtf8(std::string_view bytes) override {
    if (bytes.empty()) return std::string();
    int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(),
                                static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()),
                        wide.data(), n);
    return Narrow(wide);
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
  std::string pending_;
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

std::string Win32Platform::CanonicalFolder(std::string_view path) {
  return WithoutTrailingSeparator(FullPathName(path, nullptr));
}

std::string Win32Platform::FolderOfFile(std::string_view path) {
  size_t name_at = 0;
  std::string full = FullPathName(path, &name_at);
  if (full.empty()) return std::string();
  return WithoutTrailingSeparator(full.substr(0, name_at));
}

}  // namespace
