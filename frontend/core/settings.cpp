/*
 * Moves the form between its controls and an INI file, driven by the table from FormControls: a
 * row with a settings_key is one stored line, and its Stored kind decides how ApplyValue reads it
 * and ValueOf writes it. Reading also notes in the state whether the file was UTF-8 without a
 * mark, which SaveSettings uses to choose how its output begins. state.SettingsPath must be set
 * first; while it is empty nothing is loaded and saving returns false.
 */
#include "frontend/core/settings.h"

#include <optional>

#include "common/clock.h"
#include "common/text.h"
#include "frontend/core/form_controls.h"
#include "frontend/core/ini_reader.h"
#include "frontend/core/main_window.h"

namespace {

// SaveSettings spells this name out again in the header it writes; the two must stay the same, or
// saved values are not found again.
constexpr std::string_view kSection = "Vistrane-GUI";

// Nothing when there is no settings file to read.
std::optional<IniDocument> ReadSettingsFile(FrontEndState& state) {
  if (state.SettingsPath.empty() ||
      !state.platform->Files().FileExists(state.SettingsPath)) {
    return std::nullopt;
  }
  IniDocument document;
  if (!ReadIniFile(*state.platform, state.SettingsPath, &document)) {
    return std::nullopt;
  }
  // A file the user saved as UTF-8 without a mark is written back the same
  // way; every other file gets the usual mark.
  state.SettingsWithoutMark = document.encoding == IniEncoding::Utf8WithoutMark;
  return document;
}

void ApplyValue(FrontEndState& state, const ControlRow& row,
                const std::optional<std::string>& value) {
  WindowSystem& window = *state.window;
  switch (row.stored) {
    case Stored::Nothing:
      return;
    case Stored::Folder:
      // Goes through SetSourceDirectory rather than the field, so the state and the tooltip are
      // set along with the shortened text.
      if (value) SetSourceDirectory(state, *value);
      return;
    case Stored::Text:
      if (value) window.SetText(row.control, *value);
      return;
    case Stored::Item:
      if (value) SelectItemByText(state, row.control, *value);
      return;
    case Stored::Language: {
      // A missing or unknown value selects "auto". This only picks the list item; ApplyLanguage
      // turns it into state.UiLanguage.
      const std::string language =
          state.platform->LowerCase(value.value_or("auto"));
      SelectItemByText(
          state, row.control,
          language == "ko" || language == "en" ? language : "auto");
      return;
    }
    case Stored::Flag:
      window.SetChecked(row.control, value && ReadInteger(*value) != 0);
      return;
  }
}

std::string ValueOf(FrontEndState& state, const ControlRow& row) {
  WindowSystem& window = *state.window;
  switch (row.stored) {
    case Stored::Folder:
      // Taken from the state because the field may hold a shortened form such as
      // "D:\...\Holidays\Summer", which is no usable path.
      return state.SourceDirectory;
    case Stored::Language:
      return state.platform->LowerCase(window.GetText(row.control));
    case Stored::Flag:
      return window.IsChecked(row.control) ? "1" : "0";
    case Stored::Text:
    case Stored::Item:
    case Stored::Nothing:
      break;
  }
  return window.GetText(row.control);
}

}  // namespace

std::string SettingsFilePath(Platform& platform) {
  return platform.ProgramFolder() + "vistrane-gui.ini";
}

void LoadWindowPosition(FrontEndState& state) {
  // Cleared first, so that each early return below leaves no position from an earlier load in
  // force.
  state.HasSavedPosition = false;
  const std::optional<IniDocument> file = ReadSettingsFile(state);
  if (!file) return;
  auto read = [&](std::string_view key) {
    return std::string(TrimSpaces(
        IniValue(*state.platform, *file, kSection, key).value_or("")));
  };
  const std::string x = read("window_x");
  const std::string y = read("window_y");
  if (x.empty() || y.empty()) return;
  state.SavedX = static_cast<int>(ReadInteger(x));
  state.SavedY = static_cast<int>(ReadInteger(y));
  // Without it the file is an older version's, in logical pixels.
  const int64_t dpi = ReadInteger(read("window_dpi"));
  // Only 1 to 2400 is accepted: 144 is kept, 5000 becomes 0, which stands for an unknown density.
  state.SavedDpi = dpi > 0 && dpi <= 2400 ? static_cast<int>(dpi) : 0;
  state.HasSavedPosition = true;
}

void LoadSettings(FrontEndState& state) {
  const std::optional<IniDocument> file = ReadSettingsFile(state);
  if (!file) return;
  for (const ControlRow& row : FormControls()) {
    if (row.settings_key.empty()) continue;
    ApplyValue(state, row,
               IniValue(*state.platform, *file, kSection, row.settings_key));
  }
}

bool SaveSettings(FrontEndState& state) {
  if (state.SettingsPath.empty()) return false;
  Platform& platform = *state.platform;
  const std::string written_at =
      FormatTime("%yyyy-%mm-%dd %hh:%ii", platform.Now());
  const ScreenPosition position = state.window->NormalPosition();

  // A plain ASCII file was read as Ansi, so it gains the mark here too.
  std::string content = state.SettingsWithoutMark ? "" : "\xEF\xBB\xBF";
  content += "[Vistrane-GUI]\r\n";
  auto add = [&](std::string_view key, const std::string& value) {
    content.append(key).append(" = ").append(value).append("\r\n");
  };
  // The content comes from the table alone; other keys or comments in the old file are not carried
  // over.
  for (const ControlRow& row : FormControls()) {
    if (!row.settings_key.empty()) add(row.settings_key, ValueOf(state, row));
  }
  add("window_x", std::to_string(position.point.x));
  add("window_y", std::to_string(position.point.y));
  add("window_dpi", std::to_string(position.dpi));
  content += "; Last Write: " + written_at;

  // Written beside the target and renamed over it, so a crash or a full
  // disk never leaves a cut-off settings file behind.
  std::unique_ptr<OutputFile> file =
      platform.Files().CreateOutputFile(state.SettingsPath);
  if (!file) return false;
  // Commit runs only after a complete Write, so a failed write leaves the old file in place.
  return file->Write(content) && file->Commit();
}
