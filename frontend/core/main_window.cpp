/*
 * Keeps the main window's coupled controls in step. ChosenFolder and FolderOfPath resolve paths
 * through FullPathOf, and SetSourceDirectory stores the normalised folder in the state while the
 * field shows only a shortened copy, so code that needs the real folder must read the state and
 * not the field. Theme and background code are translated into each other by two functions that
 * know the same two colours. ApplyLanguage sets state.UiLanguage before RelabelControls runs,
 * because the texts looked up there depend on it.
 */
#include "frontend/core/main_window.h"

#include "common/text.h"
#include "frontend/core/form_controls.h"
#include "frontend/core/ui_text.h"
#include "frontend/core/window_title.h"

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The first count characters (code points) of text.
std::string_view FirstCharacters(std::string_view text, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool starts_character =
        (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    // Continuation bytes of UTF-8 (10xxxxxx) are not counted, so the cut never splits a character.
    // With count 3 the first three characters raise seen to 3, and the text is cut where the
    // fourth begins.
    if (starts_character && seen++ == count) return text.substr(0, i);
  }
  return text;
}

// A final "\" goes, unless the path is a drive root such as C:\ whose
// backslash is part of its name.
void DropFinalBackslash(std::string* path) {
  // The length test spares the root: "C:\" has exactly 3 characters and stays, "C:\a\" has 5 and
  // loses its last one. No more than one backslash goes.
  if (!path->empty() && path->back() == '\\' && CodePointCount(*path) > 3) {
    path->pop_back();
  }
}

std::string NormaliseFolder(std::string_view path) {
  // Slashes are turned first, so that a final "/" goes too: "D:/Photos/" becomes "D:\Photos\" and
  // then "D:\Photos".
  std::string p = ReplaceAll(TrimSpaces(path), "/", "\\");
  DropFinalBackslash(&p);
  return p;
}

}  // namespace

std::string FullPathOf(Platform& platform, std::string_view path) {
  const std::string trimmed(TrimSpaces(path));
  if (trimmed.empty()) return trimmed;
  // "." or "Photos" from a console or a shortcut means a folder of the
  // working folder of that moment; stored so, it would point elsewhere at
  // the next start.
  std::string full = platform.Files().CanonicalFolder(trimmed);
  // A path that could not be resolved is handed back as it was typed, so the caller still has
  // something to check or show.
  return full.empty() ? trimmed : full;
}

std::string FolderOfPath(Platform& platform, std::string_view path) {
  const std::string full = FullPathOf(platform, path);
  if (full.empty() || !platform.Files().FileExists(full)) return full;
  return full.substr(0, full.size() - LastPathComponent(full).size());
}

std::string ChosenFolder(Platform& platform,
                         const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    const std::string full = FullPathOf(platform, path);
    if (!full.empty() && platform.Files().FolderExists(full)) return full;
  }
  // Reached when none of the items is an existing folder. The first item may not exist at all; its
  // full path is then returned unchanged.
  return paths.empty() ? std::string() : FolderOfPath(platform, paths.front());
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
  // For "D:\Archive\Pictures\Family\Holidays\Summer" (42 characters) the last name is "Summer",
  // the parent ends in "Holidays", and the result is "D:\...\Holidays\Summer".
  std::string parent = p.substr(0, p.size() - last.size());
  DropFinalBackslash(&parent);
  std::string_view parent_name;
  // A parent that still ends in a separator, such as "D:\", has no name of its own to show; the
  // head already covers it.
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
  // These two codes must match the ones ThemeFromBackground compares with, in upper case. Any
  // other theme leaves the field alone.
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

bool SelectItemByText(FrontEndState& state, Control list,
                      std::string_view value) {
  WindowSystem& window = *state.window;
  const int count = window.ItemCount(list);
  for (int i = 0; i < count; ++i) {
    if (window.ItemText(list, i) == value) {
      window.SelectItem(list, i);
      return true;
    }
  }
  return false;
}

void ApplyLanguage(FrontEndState& state) {
  WindowSystem& window = *state.window;
  const std::string title = window.GetText(Control::TitleField);
  const std::string chosen =
      state.platform->LowerCase(window.GetText(Control::LanguageList));
  // UiLanguage must end up as "ko" or "en", so "auto" is resolved here and an empty or unknown
  // choice becomes English.
  if (chosen == "auto") {
    state.UiLanguage = SystemUiLanguage(*state.platform);
  } else if (chosen == "ko" || chosen == "en") {
    state.UiLanguage = chosen;
  } else {
    state.UiLanguage = "en";
  }
  RelabelControls(state);
  // Only an untouched default title follows the language; anything the user
  // typed, even a variant in other letter case, is theirs.
  if (title == UiText("ko", Ui::DefaultTitle) ||
      title == UiText("en", Ui::DefaultTitle)) {
    window.SetText(Control::TitleField, UiText(state, Ui::DefaultTitle));
  }
}

void RelabelControls(FrontEndState& state) {
  state.window->SetText(Control::MainWindow, WindowTitle(state));
  for (const ControlRow& row : FormControls()) {
    // A field's text is the user's; only labels and captions follow.
    if (row.label && row.kind != ControlKind::TextField) {
      state.window->SetText(row.control, UiText(state, ShownLabel(state, row)));
    }
    // Outside the test above, so text fields get their tooltips translated as well.
    if (row.tooltip) {
      state.window->SetTooltip(row.control, UiText(state, *row.tooltip));
    }
  }
}
