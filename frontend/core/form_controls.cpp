#include "frontend/core/form_controls.h"

#include <iterator>

namespace {

constexpr const char* kThumbPresets[] = {"100", "200", "300", "400", "500"};
constexpr const char* kCountPresets[] = {"10", "20", "30", "40", "50"};
// BuildCommandLine compares the chosen text with "light" and "dark", so a changed spelling here
// would silently drop the --theme option.
constexpr const char* kThemes[] = {"light", "dark", "none"};
// The chosen item goes after --lang without quotes, so an item must not contain a space.
constexpr const char* kLanguages[] = {"auto", "ko", "en"};

using C = Control;
using K = ControlKind;
using S = Stored;

// The base of every row: what is not set here keeps the default of ControlRow until a caller fills
// it in.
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

// An input: locked while the engine runs, its value kept under key.
ControlRow Input(Control control, ControlKind kind, Rect rect,
                 std::string_view key, Stored stored) {
  ControlRow row = Row(control, kind, rect);
  row.settings_key = key;
  row.stored = stored;
  row.locked_while_running = true;
  return row;
}

// The initial text goes into fixed_text, which is not translated; a start text that follows the
// language is added with WithText.
ControlRow Field(Control control, Rect rect, std::string_view initial,
                 std::string_view key) {
  ControlRow row = Input(control, K::TextField, rect, key, S::Text);
  row.fixed_text = initial;
  return row;
}

// The row only refers to the items, so the array must live as long as the table, as the constants
// above do.
ControlRow List(Control control, Rect rect, std::span<const char* const> items,
                std::string_view key, Stored stored) {
  ControlRow row = Input(control, K::DropDownList, rect, key, stored);
  row.items = items;
  return row;
}

// Built on Row and not on Input, so a button made here gets no settings key, and its lock is the
// caller's choice.
ControlRow Button(Control control, Rect rect, Ui text, bool locked) {
  ControlRow row = Row(control, K::PushButton, rect);
  row.label = text;
  row.locked_while_running = locked;
  return row;
}

ControlRow WithText(ControlRow row, Ui text) {
  row.label = text;
  return row;
}

ControlRow WithTooltip(ControlRow row, Ui text) {
  row.tooltip = text;
  return row;
}

// Only a row given this second text changes its label during a run.
ControlRow WithRunningText(ControlRow row, Ui text) {
  row.running_label = text;
  return row;
}

// Creation order is the tab order.
constexpr Rect LabelColumn(int y) { return {12, y, 104, 22}; }

const ControlRow kRows[] = {
    Label(C::SourceLabel, LabelColumn(22), Ui::SourceDir),
    [] {
      ControlRow row =
          Row(C::SourceField, K::ReadOnlyField, {122, 18, 280, 23});
      row.settings_key = "source_dir";
      row.stored = S::Folder;
      return row;
    }(),
    [] {
      ControlRow row = Input(C::PickSourceButton, K::PushButton,
                             {408, 18, 58, 23}, "", S::Nothing);
      row.fixed_text = "...";
      return row;
    }(),
    Label(C::OutputLabel, LabelColumn(51), Ui::OutName),
    Field(C::OutputField, {122, 47, 240, 23}, "index", "out_name"),
    Label(C::OutputSuffixLabel, {366, 51, 48, 22}, Ui::DotHtml),
    Label(C::ExtensionsLabel, LabelColumn(80), Ui::Ext),
    Field(C::ExtensionsField, {122, 76, 240, 23}, "png, jpg, jpeg",
          "extensions"),
    Label(C::ThumbLabel, LabelColumn(109), Ui::ThumbSize),
    Field(C::ThumbField, {122, 105, 40, 23}, "100", "thumb_size"),
    Label(C::ThumbUnitLabel, {168, 109, 18, 22}, Ui::Px),
    List(C::ThumbPresetList, {186, 105, 50, 23}, kThumbPresets, "thumb_preset",
         S::Item),
    Label(C::CountLabel, {242, 109, 70, 22}, Ui::ImgCount),
    Field(C::CountField, {312, 105, 40, 23}, "10", "img_count"),
    Label(C::CountUnitLabel, {358, 109, 18, 22}, Ui::CountUnit),
    List(C::CountPresetList, {376, 105, 46, 23}, kCountPresets,
         "img_count_preset", S::Item),
    Label(C::TitleLabel, LabelColumn(138), Ui::PageTitle),
    // Starts with the default title of the language; the user's from then.
    WithText(Field(C::TitleField, {122, 134, 366, 23}, "", "page_title"),
             Ui::DefaultTitle),
    Label(C::ThemeBgLabel, LabelColumn(167), Ui::ThemeBg),
    Label(C::ThemeLabel, {122, 167, 42, 22}, Ui::Theme),
    List(C::ThemeList, {166, 163, 70, 23}, kThemes, "theme", S::Item),
    Label(C::BgLabel, {240, 167, 56, 22}, Ui::BgCode),
    Field(C::BgField, {296, 163, 92, 23}, "#E6E6FA", "bg_code"),
    Label(C::LanguageLabel, LabelColumn(196), Ui::Language),
    List(C::LanguageList, {122, 192, 120, 23}, kLanguages, "lang", S::Language),
    // On the language row, in the background code's column: the one free
    // place that keeps every other control where it is.
    WithTooltip(WithText(Input(C::ThumbnailsCheck, K::CheckBox,
                               {296, 192, 192, 23}, "thumbnails", S::Flag),
                         Ui::Thumbnails),
                Ui::ThumbnailsTip),
    Row(C::SeparatorLine, K::SeparatorLine, {12, 223, 476, 1}),
    Button(C::HelpButton, {244, 231, 78, 26}, Ui::Help, true),
    // Disabled during a run by the run itself, not as an input.
    Button(C::OpenHtmlButton, {327, 231, 78, 26}, Ui::OpenHtml, false),
    // The one button that acts during a run.
    WithRunningText(
        Button(C::GenerateButton, {410, 231, 78, 26}, Ui::Run, false),
        Ui::Stop),
};

}  // namespace

std::span<const ControlRow> FormControls() { return kRows; }

// A plain search that returns the first match, so a control may have only one row. The reference
// points into the constant table and stays valid after the call.
const ControlRow& RowOf(Control control) {
  for (const ControlRow& row : FormControls()) {
    if (row.control == control) return row;
  }
  // Only MainWindow has no row; it is never asked for.
  return FormControls().front();
}

// SetRunning changes state.Running before it calls this, so Generate gets its Stop text at the
// start of a run and its own again at the end. The row must have a label; one with only
// fixed_text, such as PickSourceButton, must not be passed.
Ui ShownLabel(const FrontEndState& state, const ControlRow& row) {
  if (state.Running && row.running_label) return *row.running_label;
  return *row.label;
}
