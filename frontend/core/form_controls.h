// The form as one table: one row per control, with everything the rest of
// the front end needs to know about it. Building, relabelling, loading,
// saving and locking the form all read this table, so a new control is one
// new row.
#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "frontend/core/front_end_state.h"
#include "frontend/core/ui_text.h"

inline constexpr Size kMainClientSize{500, 278};

// How a control's value is kept in the settings file.
enum class Stored {
  Nothing,
  Folder,    // SourceDirectory; the field shows it shortened
  Text,      // the control's text as it stands
  Item,      // a list's selected item; a value that is none stays unused
  Language,  // LanguageList: lower case; other than "ko" or "en" is "auto"
  Flag,      // a check box: 1 or 0; missing is 0
};

struct ControlRow {
  Control control = Control::MainWindow;
  ControlKind kind = ControlKind::Label;
  Rect rect;  // logical pixels
  // The catalogue text a label, button or check box shows (and a field's
  // initial text); none for a fixed text.
  std::optional<Ui> label;
  // The caption a button shows while the engine runs, when it changes.
  std::optional<Ui> running_label;
  // What the pointer resting on the control shows, where the caption alone
  // cannot say enough.
  std::optional<Ui> tooltip;
  std::string_view fixed_text;  // when there is no label
  std::span<const char* const> items;
  std::string_view settings_key;  // empty: not kept
  Stored stored = Stored::Nothing;
  // An input: disabled while the engine runs.
  bool locked_while_running = false;
};

// In creation order, which is the keyboard's tab order.
std::span<const ControlRow> FormControls();

// The row of control; every control but MainWindow has one.
const ControlRow& RowOf(Control control);

// The text a row shows now: its running caption during a run.
Ui ShownLabel(const FrontEndState& state, const ControlRow& row);
