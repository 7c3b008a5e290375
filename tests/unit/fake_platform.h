// An in-memory machine for unit tests: the console is a string, the clock,
// language and version are fields a test sets, and the files and folders are
// those of the FakeFileSystem it is, so a test sets and reads both on one
// object.
#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "platform/platform.h"
#include "tests/unit/fake_file_system.h"

class FakePlatform : public Platform, public FakeFileSystem {
 public:
  // --- what a test sets ---
  std::vector<std::string> arguments;
  std::string program_path = "/opt/vistrane/vistrane";
  std::string working_folder = "/work";
  uint16_t ui_language = 0x409;
  bool version_known = false;
  uint32_t os_major = 10, os_minor = 0;
  LocalTime now{2024, 5, 1, 14, 3, 9};
  bool terminal = false;        // the console is a terminal that obeys controls
  bool error_terminal = false;  // the error stream is a terminal
  // This run's process id, and the ids of other runs still alive.
  uint64_t process_id = 4242;
  std::set<uint64_t> other_live_processes;

  // --- what a test reads ---
  std::string console;
  std::string error_stream;
  std::vector<ConsoleColour> colours;
  int flushes = 0;

  // The file system is this object's other half, which a const platform
  // hands out as the real ones hand out theirs.
  FileSystem& Files() const override {
    return const_cast<FakePlatform&>(*this);
  }

  std::vector<std::string> Arguments() const override { return arguments; }
  std::string ProgramPath() const override { return program_path; }
  std::string WorkingFolder() const override { return working_folder; }
  char Separator() const override { return separator; }
  uint16_t UserUiLanguage() const override { return ui_language; }
  bool OsVersion(uint32_t* major, uint32_t* minor) const override {
    if (!version_known) return false;
    *major = os_major;
    *minor = os_minor;
    return true;
  }
  LocalTime Now() const override { return now; }
  void ConsoleWrite(std::string_view text) override { console.append(text); }
  void ConsoleFlush() override { ++flushes; }
  void ConsoleSetColour(ConsoleColour colour) override {
    colours.push_back(colour);
  }
  bool ConsoleActsOnControls() const override { return terminal; }
  std::string_view LineEnd() const override {
    return PathStyleOf(separator) == PathStyle::kWindows ? "\r\n" : "\n";
  }

  uint64_t ProcessId() const override { return process_id; }
  bool ProcessMayRun(uint64_t id) const override {
    return id == process_id || other_live_processes.count(id) > 0;
  }

  std::string DescribeError(int code) const override {
    return "error text " + std::to_string(code);
  }
  void ErrorStreamWrite(std::string_view text) override {
    error_stream.append(text);
  }
  bool ErrorStreamActsOnControls() const override { return error_terminal; }
  // The ANSI code page as a few words: each key's bytes read as its value.
  std::map<std::string, std::string> ansi_words;
  std::string AnsiToUtf8(std::string_view bytes) const override {
    std::string text(bytes);
    for (const auto& [ansi, utf8] : ansi_words)
      text = ReplaceAll(text, ansi, utf8);
    return text;
  }
  // The real tables are the system's; ASCII plus Hangul-free text is all
  // the unit tests need to tell upper from lower.
  std::string LowerCase(std::string_view text) const override {
    return AsciiLower(text);
  }
  std::string UpperCase(std::string_view text) const override {
    return AsciiUpper(text);
  }
};
