// Win32 side of the platform interface. Texts are UTF-8 everywhere else;
// they become UTF-16 only at the calls below. Files and folders are
// file_system-win32.cpp's.
#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/command_line.h"
#include "common/text.h"
#include "platform/console_buffer.h"
#include "platform/output_file-win32.h"
#include "platform/platform.h"
#include "platform/win32/handle_io.h"
#include "platform/win32/wide_text.h"

namespace {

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

  FileSystem& Files() const override { return *files_; }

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

  uint64_t ProcessId() const override { return GetCurrentProcessId(); }
  bool ProcessMayRun(uint64_t process_id) const override {
    return ::ProcessMayRun(process_id);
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

  bool ErrorStreamActsOnControls() const override {
    // As for the output: a console acts on controls only with
    // virtual-terminal processing switched on.
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) &&
           (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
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

  std::unique_ptr<FileSystem> files_ = CreateSystemFileSystem();
  HANDLE out_ = nullptr;
  bool console_ = false;
  bool acts_on_controls_ = false;
  ConsoleBuffer buffer_;
};

}  // namespace

std::unique_ptr<Platform> CreateSystemPlatform(int, char**) {
  return std::make_unique<Win32Platform>();
}
