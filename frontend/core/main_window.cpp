#include "frontend/core/main_window.h"

#include <vector>

#include "common/text.h"
#include "frontend/core/engine_runner.h"
#include "frontend/core/settings.h"
#include "frontend/core/ui_text.h"

namespace {

struct ControlEntry {
  Control control;
  ControlKind kind;
  // An interface text key when from_table, else the literal initial text.
  const char* text;
  bool from_table;
  Rect rect;
  std::vector<const char*> items;
};

// Creation order is the keyboard tab order.
const std::vector<ControlEntry>& MainWindowControls() {
  using K = ControlKind;
  using C = Control;
  static const std::vector<ControlEntry> kControls = {
      {C::SourceLabel, K::Label, "src_dir", true, {12, 22, 104, 22}, {}},
      {C::SourceField, K::ReadOnlyField, "", false, {122, 18, 280, 23}, {}},
      {C::PickSourceButton, K::PushButton, "...", false, {408, 18, 58, 23}, {}},
      {C::OutputLabel, K::Label, "out_name", true, {12, 51, 104, 22}, {}},
      {C::OutputField, K::TextField, "index", false, {122, 47, 240, 23}, {}},
      {C::OutputSuffixLabel, K::Label, "dot_html", true, {366, 51, 48, 22}, {}},
      {C::ExtensionsLabel, K::Label, "ext", true, {12, 80, 104, 22}, {}},
      {C::ExtensionsField,
       K::TextField,
       "png, jpg, jpeg",
       false,
       {122, 76, 240, 23},
       {}},
      {C::ThumbLabel, K::Label, "thumb_size", true, {12, 109, 104, 22}, {}},
      {C::ThumbField, K::TextField, "100", false, {122, 105, 40, 23}, {}},
      {C::ThumbUnitLabel, K::Label, "px", true, {168, 109, 18, 22}, {}},
      {C::ThumbPresetList,
       K::DropDownList,
       "",
       false,
       {186, 105, 50, 23},
       {"100", "200", "300", "400", "500"}},
      {C::CountLabel, K::Label, "img_count", true, {242, 109, 70, 22}, {}},
      {C::CountField, K::TextField, "10", false, {312, 105, 40, 23}, {}},
      {C::CountUnitLabel, K::Label, "count_unit", true, {358, 109, 18, 22}, {}},
      {C::CountPresetList,
       K::DropDownList,
       "",
       false,
       {376, 105, 46, 23},
       {"10", "20", "30", "40", "50"}},
      {C::TitleLabel, K::Label, "page_title", true, {12, 138, 104, 22}, {}},
      {C::TitleField,
       K::TextField,
       "default_title",
       true,
       {122, 134, 366, 23},
       {}},
      {C::ThemeBgLabel, K::Label, "theme_bg", true, {12, 167, 104, 22}, {}},
      {C::ThemeLabel, K::Label, "theme", true, {122, 167, 42, 22}, {}},
      {C::ThemeList,
       K::DropDownList,
       "",
       false,
       {166, 163, 70, 23},
       {"light", "dark", "none"}},
      {C::BgLabel, K::Label, "bg_code", true, {240, 167, 56, 22}, {}},
      {C::BgField, K::TextField, "#E6E6FA", false, {296, 163, 92, 23}, {}},
      {C::LanguageLabel, K::Label, "language", true, {12, 196, 104, 22}, {}},
      {C::LanguageList,
       K::DropDownList,
       "",
       false,
       {122, 192, 120, 23},
       {"auto", "ko", "en"}},
      {C::SeparatorLine, K::SeparatorLine, "", false, {12, 223, 476, 1}, {}},
      {C::HelpButton, K::PushButton, "help", true, {244, 231, 78, 26}, {}},
      {C::OpenHtmlButton,
       K::PushButton,
       "open_html",
       true,
       {327, 231, 78, 26},
       {}},
      {C::GenerateButton, K::PushButton, "run", true, {410, 231, 78, 26}, {}},
  };
  return kControls;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The first count characters (code points) of text.
std::string_view FirstCharacters(std::string_view text, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool starts_character =
        (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (starts_character && seen++ == count) return text.substr(0, i);
  }
  return text;
}

// A final "\" goes, unless the path is a drive root such as C:\ whose
// backslash is part of its name.
void DropFinalBackslash(std::string* path) {
  if (!path->empty() && path->back() == '\\' && CodePointCount(*path) > 3) {
    path->pop_back();
  }
}

std::string NormaliseFolder(std::string_view path) {
  std::string p = ReplaceAll(TrimSpaces(path), "/", "\\");
  DropFinalBackslash(&p);
  return p;
}

}  // namespace

bool BuildMainWindow(FrontEndState& state) {
  WindowSystem& window = *state.window;
  if (!window.OpenMainWindow(kMainClientSize, UiText(state, "window_title"),
                             state.HasSavedPosition,
                             {state.SavedX, state.SavedY})) {
    return false;
  }
  window.ApplyToolWindowStyle();
  window.MakeTopmost();
  window.ClearClassIcons();
  window.LoadControlFont("맑은 고딕", 9);

  for (const ControlEntry& entry : MainWindowControls()) {
    const std::string text =
        entry.from_table ? UiText(state, entry.text) : std::string(entry.text);
    window.CreateControl(entry.control, entry.kind, entry.rect, text);
    for (const char* item : entry.items) window.AddItem(entry.control, item);
    if (!entry.items.empty()) window.SelectItem(entry.control, 0);
  }

  SetSourceDirectory(state, DefaultSourceDirectory(state));
  LoadSettings(state);
  if (!state.StartFolder.empty()) {
    SetSourceDirectory(state, FolderOfPath(*state.platform, state.StartFolder));
  }
  ApplyLanguage(state);
  ThemeFromBackground(state);
  RefreshOpenHtml(state);
  // The read-only source field comes first in the tab order but takes no
  // typing; the keyboard starts in the first field that does, from the
  // moment the window is seen.
  window.FocusControl(Control::OutputField);
  window.ShowMainWindow();
  return true;
}

std::string FolderOfPath(Platform& platform, std::string_view path) {
  const std::string trimmed(TrimSpaces(path));
  if (!platform.FileExists(trimmed)) return trimmed;
  return trimmed.substr(0, trimmed.size() - LastPathComponent(trimmed).size());
}

void SetSourceDirectory(FrontEndState& state, std::string_view path) {
  state.SourceDirectory = NormaliseFolder(path);
  state.window->SetText(Control::SourceField,
                        DisplayPath(state.SourceDirectory));
  state.window->SetTooltip(Control::SourceField, state.SourceDirectory);
}

std::string DisplayPath(std::string_view path) {
  std::string p = ReplaceAll(path, "/", "\\");
  DropFinalBackslash(&p);
  constexpr size_t kLongestShownWhole = 36;
  if (CodePointCount(p) <= kLongestShownWhole) return p;

  const std::string_view head = FirstCharacters(p, 3);
  const std::string_view last = LastPathComponent(p);
  std::string parent = p.substr(0, p.size() - last.size());
  DropFinalBackslash(&parent);
  std::string_view parent_name;
  if (!parent.empty() && !IsSeparator(parent.back())) {
    parent_name = LastPathComponent(parent);
  }
  std::string shown = std::string(head) + "...\\";
  if (!parent_name.empty()) shown += std::string(parent_name) + "\\";
  return shown + std::string(last);
}

std::string DefaultSourceDirectory(FrontEndState& state) {
  return NormaliseFolder(state.platform->ProgramFolder());
}

void CopyPreset(FrontEndState& state, Control list, Control field) {
  const std::string text = state.window->GetText(list);
  if (!text.empty()) state.window->SetText(field, text);
}

void BackgroundFromTheme(FrontEndState& state) {
  const std::string theme =
      state.platform->LowerCase(state.window->GetText(Control::ThemeList));
  if (theme == "dark") {
    state.window->SetText(Control::BgField, "#1E1E1E");
  } else if (theme == "light") {
    state.window->SetText(Control::BgField, "#E6E6FA");
  }
  state.window->SetEnabled(Control::ThemeList, true);
}

void ThemeFromBackground(FrontEndState& state) {
  const std::string code = state.platform->UpperCase(
      TrimSpaces(state.window->GetText(Control::BgField)));
  const char* theme = "none";
  if (code == "#E6E6FA") theme = "light";
  if (code == "#1E1E1E") theme = "dark";
  SelectItemByText(state, Control::ThemeList, theme);
  state.window->SetEnabled(Control::ThemeList, true);
}
