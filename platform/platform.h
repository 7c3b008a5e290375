// The one interface between the programs and the operating system. Only
// platform-posix.cpp and platform-win32.cpp include system headers; the rest
// of the code sees the machine through this class, so tests can hand in a
// fake (tests/unit/fake_platform.h) that keeps folders and files in memory.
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

// What identifies a folder on its volume, so a scan can tell a link cycle
// from a new folder: volume serial and file index on Windows, device and
// inode on POSIX.
struct FolderIdentity {
  uint64_t volume = 0;
  uint64_t index = 0;
  bool known = false;
  bool operator==(const FolderIdentity& other) const {
    return known && other.known && volume == other.volume &&
           index == other.index;
  }
};

// One folder's entries, names packed into one buffer: a listing of a large
// folder costs one allocation instead of one per name.
struct FolderListing {
  struct Entry {
    uint32_t offset;
    uint32_t length;
    bool is_folder;
  };
  std::string names;
  std::vector<Entry> entries;
  FolderIdentity identity;

  std::string_view Name(size_t i) const {
    return std::string_view(names).substr(entries[i].offset, entries[i].length);
  }
  void Clear() {
    names.clear();
    entries.clear();
    identity = FolderIdentity();
  }
  void Add(std::string_view name, bool is_folder) {
    entries.push_back({static_cast<uint32_t>(names.size()),
                       static_cast<uint32_t>(name.size()), is_folder});
    names.append(name);
  }
};

// A file being written. Data goes to a temporary file beside the target;
// Commit() moves it over the target only when everything was written, so a
// failed run never leaves a partial file or destroys the previous one.
// Destroying an uncommitted file removes the temporary file.
class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // False once any write has failed (disk full); later writes do nothing.
  virtual bool Write(std::string_view data) = 0;
  // Flushes, closes and renames. False on any error; the target is then
  // untouched.
  virtual bool Commit() = 0;
};

enum class ConsoleColour : int {
  kNormal = 7,
  kLightCyan = 11,
  kBrightWhite = 15,
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- process ---
  // The arguments after the program path, split by the engine's own rules on
  // Windows (never CommandLineToArgvW), taken from argv on POSIX.
  virtual std::vector<std::string> Arguments() = 0;
  // Full path of the running program file.
  virtual std::string ProgramPath() = 0;
  // Current working folder, without a trailing separator.
  virtual std::string WorkingFolder() = 0;
  // "\" on Windows, "/" on POSIX.
  virtual char Separator() = 0;

  // --- language, version, clock ---
  // The user's interface language as a Windows language id (0x412 Korean,
  // 0x409 English...). POSIX maps the messages locale onto the same ids.
  virtual uint16_t UserUiLanguage() = 0;
  // Operating system major and minor numbers; false when unknown.
  virtual bool OsVersion(uint32_t* major, uint32_t* minor) = 0;
  virtual LocalTime Now() = 0;

  // --- console ---
  // Writes UTF-8 text as is; the caller supplies line ends.
  virtual void ConsoleWrite(std::string_view text) = 0;
  virtual void ConsoleFlush() = 0;
  virtual void ConsoleSetColour(int attribute) = 0;
  // "\r\n" on Windows, "\n" on POSIX.
  virtual std::string_view LineEnd() = 0;

  // --- files and folders ---
  // Lists one folder ("." and ".." left out). False when it cannot be opened.
  virtual bool ListFolder(std::string_view path, FolderListing* out) = 0;
  virtual bool FolderExists(std::string_view path) = 0;
  virtual bool FileExists(std::string_view path) = 0;
  // Whole file as raw bytes; false when it cannot be read.
  virtual bool ReadFile(std::string_view path, std::string* bytes) = 0;
  // Null when the temporary file cannot be created (missing folder, no
  // permission).
  virtual std::unique_ptr<OutputFile> CreateOutputFile(
      std::string_view path) = 0;
  // Text in the system's ANSI code page to UTF-8 (identity on POSIX).
  virtual std::string AnsiToUtf8(std::string_view bytes) = 0;

  // --- text ---
  // Unicode case mapping through the system's tables.
  virtual std::string LowerCase(std::string_view text) = 0;
  virtual std::string UpperCase(std::string_view text) = 0;

  // --- where a file lands ---
  // The absolute form of a folder the way this system names it ("." and
  // ".." resolved; links resolved on POSIX), without a trailing separator
  // except at a root. Empty when it cannot be resolved.
  virtual std::string CanonicalFolder(std::string_view path) = 0;
  // The canonical folder that holds (or would hold) the file at `path`:
  // on POSIX where a link at `path` points. Empty when unknown, and for a
  // device or a pipe, which lie in no folder.
  virtual std::string FolderOfFile(std::string_view path) = 0;
};

// The platform of the machine the program runs on. argc/argv are used only by
// the POSIX side.
std::unique_ptr<Platform> CreateSystemPlatform(int argc, char** argv);
