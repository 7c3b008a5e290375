// The settings file from any bytes: read into the form, saved, and read
// again into a new window must give the same form, the same window
// position and the same interface language.
#include <string>
#include <vector>

#include "frontend/core/settings.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/unit/front_end_fixture.h"

namespace {

struct Form {
  std::string source;
  std::vector<std::string> texts;
  std::string language;
  bool operator==(const Form&) const = default;
};

// Windows reads repeated separators as one and drops spaces and a separator
// at the end of a folder path, so "E:/Pics //" (kept as "E:\Pics \") and
// "E:\Pics" name the same folder; a hand-edited file may hold the first, the
// saved one holds the second. A tab is in no Windows folder name, so a path
// ending in tabs names no folder with them or without them.
std::string FolderAsWindowsReadsIt(std::string_view path) {
  std::string folder;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\' && i > 1 && path[i - 1] == '\\') continue;
    folder.push_back(path[i]);
  }
  // A drive root keeps its separator: "C:" alone is another folder.
  while (!folder.empty()) {
    const bool root = folder.size() == 3 && folder[1] == ':';
    const char last = folder.back();
    if (last == ' ' || last == '\t' || (last == '\\' && !root)) {
      folder.pop_back();
    } else {
      break;
    }
  }
  return folder;
}

Form FormOf(FrontEndFixture& f) {
  Form form;
  form.source = FolderAsWindowsReadsIt(f.state.SourceDirectory);
  for (Control c :
       {Control::OutputField, Control::ExtensionsField, Control::ThumbField,
        Control::ThumbPresetList, Control::CountField, Control::CountPresetList,
        Control::TitleField, Control::BgField, Control::ThemeList,
        Control::LanguageList}) {
    form.texts.push_back(f.Text(c));
  }
  form.language = f.state.UiLanguage;
  return form;
}

std::string Printable(std::string_view text) {
  std::string shown;
  for (unsigned char c : text) {
    char code[8];
    std::snprintf(code, sizeof code, c < 0x20 || c >= 0x7F ? "\\x%02X" : "%c",
                  c);
    shown += code;
  }
  return shown;
}

// Which fields differ, so a failing input says what went wrong.
void PrintDifferences(const Form& a, const Form& b) {
  std::vector<std::pair<std::string, std::string>> pairs = {
      {a.source, b.source}, {a.language, b.language}};
  for (size_t i = 0; i < a.texts.size(); ++i) {
    pairs.push_back({a.texts[i], b.texts[i]});
  }
  for (const auto& [was, now] : pairs) {
    if (was != now) {
      std::fprintf(stderr, "first read [%s], read back [%s]\n",
                   Printable(was).c_str(), Printable(now).c_str());
    }
  }
}

// The window as the program opens it from whatever settings file there is.
void Open(FrontEndFixture& f) {
  LoadWindowPosition(f.state);
  f.Build();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FrontEndFixture first;
  first.platform.files[FrontEndFixture::kSettings] =
      std::string(FuzzText(data, size));
  Open(first);
  FUZZ_CHECK(first.window.opened);
  FUZZ_CHECK(SaveSettings(first.state));

  FrontEndFixture second;
  second.platform.files = first.platform.files;
  Open(second);
  if (!(FormOf(second) == FormOf(first))) {
    PrintDifferences(FormOf(first), FormOf(second));
  }
  FUZZ_CHECK(FormOf(second) == FormOf(first));
  FUZZ_CHECK(second.state.HasSavedPosition);
  FUZZ_CHECK(second.state.SavedX == first.window.OuterPosition().x);
  FUZZ_CHECK(second.state.SavedY == first.window.OuterPosition().y);
  return 0;
}
