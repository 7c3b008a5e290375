// An in-memory machine for unit tests: folders and files live in maps, the
// console is a string, and the clock, language and version are fields a test
// sets. Paths are compared as given, so a test picks its separator.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "platform/platform.h"

class FakePlatform : public Platform {
 public:
  // --- what a test sets ---
  std::vector<std::string> arguments;
  std::string program_path = "/opt/vistrane/vistrane";
  std::string working_folder = "/work";
  char separator = '/';
  uint16_t ui_language = 0x409;
  bool version_known = false;
  uint32_t os_major = 10, os_minor = 0;
  LocalTime now{2024, 5, 1, 14, 3, 9};
  bool fail_writes = false;  // every OutputFile write fails (disk full)

  // Folder path -> entries in listing order. A folder that is listed but
  // missing from the map cannot be opened.
  struct Entry {
    std::string name;
    bool is_folder;
  };
  std::map<std::string, std::vector<Entry>, std::less<>> folders;
  std::map<std::string, FolderIdentity, std::less<>> identities;
  std::map<std::string, std::string, std::less<>> files;

  // --- what a test reads ---
  std::string console;
  std::vector<int> colours;
  int flushes = 0;

  // Adds a folder path (creating its parents' entries is the test's job).
  void AddFolder(const std::string& path, std::vector<Entry> entries) {
    folders[path] = std::move(entries);
  }

  std::vector<std::string> Arguments() override { return arguments; }
  std::string ProgramPath() override { return program_path; }
  std::string WorkingFolder() override { return working_folder; }
  char Separator() override { return separator; }
  uint16_t UserUiLanguage() override { return ui_language; }
  bool OsVersion(uint32_t* major, uint32_t* minor) override {
    if (!version_known) return false;
    *major = os_major;
    *minor = os_minor;
    return true;
  }
  LocalTime Now() override { return now; }
  void ConsoleWrite(std::string_view text) override { console.append(text); }
  void ConsoleFlush() override { ++flushes; }
  void ConsoleSetColour(int attribute) override {
    colours.push_back(attribute);
  }
  std::string_view LineEnd() override {
    return separator == '\\' ? "\r\n" : "\n";
  }

  bool ListFolder(std::string_view path, FolderListing* out) override {
    out->Clear();
    auto it = folders.find(StripSeparator(path));
    if (it == folders.end()) return false;
    for (const Entry& e : it->second) out->Add(e.name, e.is_folder);
    auto id = identities.find(StripSeparator(path));
    if (id != identities.end()) out->identity = id->second;
    return true;
  }
  bool FolderExists(std::string_view path) override {
    return folders.count(StripSeparator(path)) > 0;
  }
  bool FileExists(std::string_view path) override {
    return files.count(std::string(path)) > 0;
  }
  bool ReadFile(std::string_view path, std::string* bytes) override {
    auto it = files.find(std::string(path));
    if (it == files.end()) return false;
    *bytes = it->second;
    return true;
  }

  class FakeOutputFile : public OutputFile {
   public:
    FakeOutputFile(FakePlatform* owner, std::string path)
        : owner_(owner), path_(std::move(path)) {}
    bool Write(std::string_view data) override {
      if (owner_->fail_writes) ok_ = false;
      if (ok_) data_.append(data);
      return ok_;
    }
    bool Commit() override {
      if (!ok_) return false;
      owner_->files[path_] = std::move(data_);
      return true;
    }

   private:
    FakePlatform* owner_;
    std::string path_;
    std::string data_;
    bool ok_ = true;
  };

  // Files can be created only in folders the fake knows, or at top level.
  std::unique_ptr<OutputFile> CreateOutputFile(std::string_view path) override {
    std::string p(path);
    size_t cut = p.find_last_of("\\/");
    if (cut != std::string::npos && cut > 0 &&
        folders.count(p.substr(0, cut)) == 0) {
      return nullptr;
    }
    return std::make_unique<FakeOutputFile>(this, p);
  }
  std::string AnsiToUtf8(std::string_view bytes) override {
    return std::string(bytes);
  }
  // The real tables are the system's; ASCII plus Hangul-free text is all
  // the unit tests need to tell upper from lower.
  std::string LowerCase(std::string_view text) override {
    return AsciiLower(text);
  }
  std::string UpperCase(std::string_view text) override {
    return AsciiUpper(text);
  }

  // Canonical forms a test hands out, for folders and for output files
  // alike. A path the map does not know cannot be resolved, so a page
  // keeps image paths relative to its own folder unless a test says where
  // both folders are.
  std::map<std::string, std::string, std::less<>> canonical;
  std::string CanonicalFolder(std::string_view path) override {
    auto it = canonical.find(path);
    return it == canonical.end() ? std::string() : it->second;
  }
  std::string FolderOfFile(std::string_view path) override {
    return CanonicalFolder(path);
  }

 private:
  static std::string StripSeparator(std::string_view path) {
    std::string p(path);
    if (p.size() > 1 && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    return p;
  }
};
