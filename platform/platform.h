// The interface between the programs and the operating system: the
// process, the console and the environment here, files and folders behind
// Files() (file_system.h). The engine and the portable front end see the
// machine only through these, so tests can hand in a fake
// (tests/unit/fake_platform.h) that keeps folders and files in memory.
// System headers stay at the edges: platform-*.cpp, file_system-*.cpp,
// output_file-*, the Win32 helpers in platform/win32/, the Win32 window
// system in frontend/win32/, the Windows resource scripts and the GUI test
// tools.
//
// All texts are UTF-8. Paths are passed as the programs hold them; the
// Windows side converts to UTF-16 and long-path form at the call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/text.h"
#include "platform/file_system.h"

// The few console colours the engine uses. Each platform turns them into
// its own form (console attributes, ANSI sequences).
enum class ConsoleColour {
  kNormal,
  kLightCyan,
  kBrightWhite,
};

// Windows language ids, which UserUiLanguage() reports on every system.
constexpr uint16_t kEnglishLanguageId = 0x409;
constexpr uint16_t kKoreanLanguageId = 0x412;
// True for Korean of any region: the primary language is the low ten bits.
constexpr bool IsKoreanLanguageId(uint16_t id) {
  return (id & 0x3FF) == (kKoreanLanguageId & 0x3FF);
}

// The process, the console and the environment, which only the main thread
// uses; a pool's threads are handed Files() alone.
class Platform {
 public:
  virtual ~Platform() = default;

  // The machine's files and folders, safe from any thread. The file system
  // is an object of its own, so a const platform still reaches it whole.
  virtual FileSystem& Files() const = 0;

  // --- process ---
  // The arguments after the program path, split by the engine's own rules on
  // Windows (never CommandLineToArgvW), taken from argv on POSIX.
  virtual std::vector<std::string> Arguments() const = 0;
  // Full path of the running program file.
  virtual std::string ProgramPath() const = 0;
  // The folder of the program file, with its trailing separator.
  std::string ProgramFolder() const;
  // Current working folder, without a trailing separator.
  virtual std::string WorkingFolder() const = 0;
  // "\" on Windows, "/" on POSIX.
  virtual char Separator() const = 0;
  // The path rules that separator stands for.
  PathStyle Style() const { return PathStyleOf(Separator()); }

  // --- language, version, clock ---
  // The user's interface language as a Windows language id (0x412 Korean,
  // 0x409 English...). POSIX maps the messages locale onto the same ids.
  virtual uint16_t UserUiLanguage() const = 0;
  // Operating system major and minor numbers; false when unknown.
  virtual bool OsVersion(uint32_t* major, uint32_t* minor) const = 0;
  virtual LocalTime Now() const = 0;

  // --- console ---
  // Writes UTF-8 text as is; the caller supplies line ends.
  virtual void ConsoleWrite(std::string_view text) = 0;
  virtual void ConsoleFlush() = 0;
  // Does nothing where the output cannot show colours (redirected, or
  // colours switched off by the user's settings).
  virtual void ConsoleSetColour(ConsoleColour colour) = 0;
  // True when the console acts on control characters in the text (a
  // terminal): names must then be shown with them made visible. False for
  // redirected output, which keeps its bytes.
  virtual bool ConsoleActsOnControls() const = 0;
  // "\r\n" on Windows, "\n" on POSIX.
  virtual std::string_view LineEnd() const = 0;

  // This process's id, and whether a process of that id may still run (a
  // reused id or one the system will not tell about counts as running).
  virtual uint64_t ProcessId() const = 0;
  virtual bool ProcessMayRun(uint64_t process_id) const = 0;
  // The system's own words for an error code from OutputFile::ErrorCode().
  virtual std::string DescribeError(int code) const = 0;
  // Unbuffered text on the standard error stream, for causes the console
  // line does not tell.
  virtual void ErrorStreamWrite(std::string_view text) = 0;
  // ConsoleActsOnControls() for the standard error stream, which may be a
  // terminal while the output is redirected, or the other way round.
  virtual bool ErrorStreamActsOnControls() const = 0;
  // Text in the system's ANSI code page to UTF-8 (identity on POSIX).
  virtual std::string AnsiToUtf8(std::string_view bytes) const = 0;

  // --- text ---
  // Unicode case mapping through the system's tables.
  virtual std::string LowerCase(std::string_view text) const = 0;
  virtual std::string UpperCase(std::string_view text) const = 0;
  // A name in the form this system compares names in: as it is on POSIX,
  // upper-cased on Windows, where names that differ only in case are one
  // (NTFS itself compares upper-cased names).
  std::string ComparableName(std::string_view name) const {
    return Style() == PathStyle::kWindows ? UpperCase(name) : std::string(name);
  }
};

// The platform of the machine the program runs on. argc/argv are used only by
// the POSIX side.
std::unique_ptr<Platform> CreateSystemPlatform(int argc, char** argv);
