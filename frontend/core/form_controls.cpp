#include "frontend/core/form_controls.h"

#include <iterator>

namespace {

constexpr const char* kThumbPresets[] = {"100", "200", "300", "400", "500"};
constexpr const char* kCountPresets[] = {"10", "20", "30", "40", "50"};
constexpr const char* kThemes[] = {"light", "dark", "none"};
constexpr const char* kLanguages[] = {"auto", "ko", "en"};

using C = Control;
using K = ControlKind;
using S = Stored;

ControlRow Row(Control control, ControlKind kind, Rect rect) {
  ControlRow row;
  row.control = control;
  row.kind = kind;
  row.rect = rect;
  return row;
}

ControlRow Label(Control control, Rect rect, Ui text) {
  ControlRow row = Row(control, K::Label, rect);
  row.label = text;
  return row;
}

ControlRow Input(Control control, ControlKind kind, Rect rect,
                 std::string_view fixed_text, std::string_view key,
                 Stored stored) {
  ControlRow row = Row(control, kind, rect);
  row.fixed_text = fixed_text;
  row.settings_key = key;
  row.stored = stored;
  row.locked_while_running = true;
  return row;
}

ControlRow List(Control control, Rect rect, std::span<const char* const> items,
                std::string_view key, Stored stored) {
  ControlRow row = Input(control, K::DropDownList, rect, "", key, stored);
  row.items = items;
  return row;
}

ControlRow Button(Control control, Rect rect, Ui text, bool locked) {
  ControlRow row = Row(control, K::PushButton, rect);
  row.label = text;
  row.locked_while_running = locked;
  return row;
}

const ControlRow* BuildTable(size_t* count) {
  static const ControlRow kRows[] = {
      Label(C::SourceLabel, {12, 22, 104, 22}, Ui::SourceDir),
      [] {
        ControlRow row =
            Row(C::SourceField, K::ReadOnlyField, {122, 18, 280, 23});
        row.settings_key = "source_dir";
        row.stored = S::Folder;
        return row;
      }(),
      Input(C::PickSourceButton, K::PushButton, {408, 18, 58, 23}, "...", "",
            S::Nothing),
      Label(C::OutputLabel, {12, 51, 104, 22}, Ui::OutName),
      Input(C::OutputField, K::TextField, {122, 47, 240, 23}, "index",
            "out_name", S::Text),
      Label(C::OutputSuffixLabel, {366, 51, 48, 22}, Ui::DotHtml),
      Label(C::ExtensionsLabel, {12, 80, 104, 22}, Ui::Ext),
      Input(C::ExtensionsField, K::TextField, {122, 76, 240, 23},
            "png, jpg, jpeg", "extensions", S::Text),
      Label(C::ThumbLabel, {12, 109, 104, 22}, Ui::ThumbSize),
      Input(C::ThumbField, K::TextField, {122, 105, 40, 23}, "100",
            "thumb_size", S::Text),
      Label(C::ThumbUnitLabel, {168, 109, 18, 22}, Ui::Px),
      List(C::ThumbPresetList, {186, 105, 50, 23}, kThumbPresets,
           "thumb_preset", S::Item),
      Label(C::CountLabel, {242, 109, 70, 22}, Ui::ImgCount),
      Input(C::CountField, K::TextField, {312, 105, 40, 23}, "10", "img_count",
            S::Text),
      Label(C::CountUnitLabel, {358, 109, 18, 22}, Ui::CountUnit),
      List(C::CountPresetList, {376, 105, 46, 23}, kCountPresets,
           "img_count_preset", S::Item),
      Label(C::TitleLabel, {12, 138, 104, 22}, Ui::PageTitle),
      [] {
        ControlRow row = Input(C::TitleField, K::TextField, {122, 134, 366, 23},
                               "", "page_title", S::Text);
        row.label = Ui::DefaultTitle;
        return row;
      }(),
      Label(C::ThemeBgLabel, {12, 167, 104, 22}, Ui::ThemeBg),
      Label(C::ThemeLabel, {122, 167, 42, 22}, Ui::Theme),
      List(C::ThemeList, {166, 163, 70, 23}, kThemes, "theme", S::Item),
      Label(C::BgLabel, {240, 167, 56, 22}, Ui::BgCode),
      Input(C::BgField, K::TextField, {296, 163, 92, 23}, "#E6E6FA", "bg_code",
            S::Text),
      Label(C::LanguageLabel, {12, 196, 104, 22}, Ui::Language),
      List(C::LanguageList, {122, 192, 120, 23}, kLanguages, "lang",
           S::Language),
      // On the language row, in the background code's column: the one free
      // place that keeps every other control where it is.
      [] {
        ControlRow row = Input(C::ThumbnailsCheck, K::CheckBox,
                               {296, 192, 192, 23}, "", "Thumbnails", S::Flag);
        row.label = Ui::Thumbnails;
        return row;
      }(),
      Row(C::SeparatorLine, K::SeparatorLine, {12, 223, 476, 1}),
      Button(C::HelpButton, {244, 231, 78, 26}, Ui::Help, true),
      // Disabled during a run by the run itself, not as an input.
      Button(C::OpenHtmlButton, {327, 231, 78, 26}, Ui::OpenHtml, false),
      [] {
        ControlRow row =
            Button(C::GenerateButton, {410, 231, 78, 26}, Ui::Run, false);
        row.running_label = Ui::Stop;
        return row;
      }(),
  };
  *count = std::size(kRows);
  return kRows;
}

}  // namespace

std::span<const ControlRow> FormControls() {
  static size_t count = 0;
  static const ControlRow* rows = BuildTable(&count);
  return {rows, count};
}

const ControlRow& RowOf(Control control) {
  for (const ControlRow& row : FormControls()) {
    if (row.control == control) return row;
  }
  // Only MainWindow has no row; it is never asked for.
  return FormControls().front();
}

Ui ShownLabel(const FrontEndState& state, const ControlRow& row) {
  if (state.Running && row.running_label) return *row.running_label;
  return *row.label;
}
