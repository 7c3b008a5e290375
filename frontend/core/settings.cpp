#include "frontend/core/settings.h"

#include <optional>

#include "common/clock.h"
#include "common/text.h"
#include "frontend/core/ini_reader.h"
#include "frontend/core/main_window.h"

namespace {

constexpr std::string_view kSection = "Vistrane-GUI";

// Nothing when there is no settings file to read.
std::optional<IniDocument> ReadSettingsFile(FrontEndState& state) {
  if (state.SettingsPath.empty() ||
      !state.platform->FileExists(state.SettingsPath)) {
    return std::nullopt;
  }
  IniDocument document;
  if (!ReadIniFile(*state.platform, state.SettingsPath, &document)) {
    return std::nullopt;
  }
  return document;
}

}  // namespace

std::string SettingsFilePath(Platform& platform) {
  return platform.ProgramFolder() + "vistrane-gui.ini";
}

void LoadWindowPosition(FrontEndState& state) {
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
  state.HasSavedPosition = true;
}

void LoadSettings(FrontEndState& state) {
  const std::optional<IniDocument> file = ReadSettingsFile(state);
  if (!file) return;
  WindowSystem& window = *state.window;
  auto value = [&](std::string_view key) {
    return IniValue(*state.platform, *file, kSection, key);
  };
  auto set_field = [&](std::string_view key, Control field) {
    if (std::optional<std::string> v = value(key)) window.SetText(field, *v);
  };
  auto select = [&](std::string_view key, Control list) {
    if (std::optional<std::string> v = value(key)) {
      SelectItemByText(state, list, *v);
    }
  };

  if (std::optional<std::string> v = value("source_dir")) {
    SetSourceDirectory(state, *v);
  }
  set_field("out_name", Control::OutputField);
  set_field("extensions", Control::ExtensionsField);
  set_field("thumb_size", Control::ThumbField);
  select("thumb_preset", Control::ThumbPresetList);
  set_field("img_count", Control::CountField);
  select("img_count_preset", Control::CountPresetList);
  set_field("page_title", Control::TitleField);
  set_field("bg_code", Control::BgField);
  select("theme", Control::ThemeList);

  const std::string language =
      state.platform->LowerCase(value("lang").value_or("auto"));
  SelectItemByText(state, Control::LanguageList,
                   language == "ko" || language == "en" ? language : "auto");
}

bool SaveSettings(FrontEndState& state) {
  if (state.SettingsPath.empty()) return false;
  WindowSystem& window = *state.window;
  Platform& platform = *state.platform;
  const std::string written_at =
      FormatTime("%yyyy-%mm-%dd %hh:%ii", platform.Now());
  const Point position = window.OuterPosition();

  const std::pair<const char*, std::string> lines[] = {
      {"source_dir", state.SourceDirectory},
      {"out_name", window.GetText(Control::OutputField)},
      {"extensions", window.GetText(Control::ExtensionsField)},
      {"thumb_size", window.GetText(Control::ThumbField)},
      {"thumb_preset", window.GetText(Control::ThumbPresetList)},
      {"img_count", window.GetText(Control::CountField)},
      {"img_count_preset", window.GetText(Control::CountPresetList)},
      {"page_title", window.GetText(Control::TitleField)},
      {"theme", window.GetText(Control::ThemeList)},
      {"bg_code", window.GetText(Control::BgField)},
      {"lang", platform.LowerCase(window.GetText(Control::LanguageList))},
      {"window_x", std::to_string(position.x)},
      {"window_y", std::to_string(position.y)},
  };
  std::string content = "\xEF\xBB\xBF[Vistrane-GUI]\r\n";
  for (const auto& [key, value] : lines) {
    content += std::string(key) + " = " + value + "\r\n";
  }
  content += "; Last Write: " + written_at;

  // Written beside the target and renamed over it, so a crash or a full
  // disk never leaves a cut-off settings file behind.
  std::unique_ptr<OutputFile> file =
      platform.CreateOutputFile(state.SettingsPath);
  if (!file) return false;
  return file->Write(content) && file->Commit();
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
