// An in-memory window system for the front end's unit tests: every control
// keeps its text, items, selection and enabled state in a map; message
// boxes, folder pickers, help windows and opened documents are recorded; a
// test queues the events the loop will see, each with an optional action
// that changes the world just before it arrives (a run ends, a page
// appears). With the queue empty the window asks to close.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "frontend/core/window_placement.h"
#include "frontend/core/window_system.h"

// Stands in for the window system with plain fields: what the front end asks for is written down,
// and what it reads comes from that record or from values the test set. Control state is keyed by
// Control and springs up with defaults on first use, so nothing needs creating beforehand. Input
// arrives solely through the step queue, which WaitEvent drains in order; the clock moves there
// too, so time stands still between waits. A test therefore queues its steps and sets its fields
// before it runs the loop.
class FakeWindowSystem : public WindowSystem {
 public:
  struct ControlState {
    ControlKind kind = ControlKind::Label;
    Rect rect;
    std::string text;
    std::vector<std::string> items;
    // -1 means nothing is selected; GetText then gives an empty string for a drop-down list.
    int selected = -1;
    bool enabled = true;
    bool checked = false;
    std::string tooltip;
  };
  struct Message {
    std::string title;
    std::string text;
    MessageKind kind = MessageKind::Information;
  };
  struct HelpWindow {
    Point position;
    Size client;
    std::string title;
    std::string text;
  };
  // WaitEvent takes one step per call: it runs before if set, advances the clock by elapsed_ms,
  // then returns event.
  struct Step {
    WindowEvent event;
    std::function<void()> before;
    int elapsed_ms = 25;
  };

  // --- what a test sets ---
  bool can_open_window = true;
  bool font_available = true;
  bool can_open_help = true;
  std::string picked_folder;  // empty: the picker is cancelled
  Point outer_position{100, 200};
  // The screens' pixels per logical one at the window's place: what
  // NormalPosition reports and how OpenMainWindow turns a saved position
  // into outer_position.
  int window_dpi = 96;
  int system_dpi = 96;
  Size client_size{500, 278};
  int64_t now_ms = 1000;
  std::deque<Step> steps;
  // Runs inside ShowMessage, while the box would be open.
  std::function<void(const Message&)> on_message;

  // --- what a test reads ---
  std::map<Control, ControlState> controls;
  std::vector<Control> creation_order;
  std::vector<Message> messages;
  std::vector<HelpWindow> help_windows;
  std::vector<std::string> opened_documents;
  std::vector<std::string> picker_calls;  // "title|initial folder"
  // These flags go from false to true and are not set back here, so they tell that a call
  // happened, not how often.
  bool opened = false, shown = false, tool_window = false, topmost = false,
       icons_cleared = false;
  bool opened_at_position = false;
  ScreenPosition opened_position;
  std::string loaded_font;
  int waits = 0;
  Control focused = Control::MainWindow;
  bool busy = false;
  // Each SetBusy call adds an entry, even when the value stays the same, so a test can check that
  // calls pair up.
  std::vector<bool> busy_changes;

  // --- helpers for tests ---
  static WindowEvent Event(WindowEvent::Type type,
                           Control control = Control::MainWindow,
                           bool changed = false) {
    WindowEvent event;
    event.type = type;
    event.control = control;
    event.changed = changed;
    return event;
  }
  // Queues the event alone: the control's checked state does not flip, so a test that needs it
  // changed does that in before.
  void Click(Control control, std::function<void()> before = nullptr) {
    steps.push_back({Event(WindowEvent::Type::ControlEvent, control, false),
                     std::move(before)});
  }
  // Differs from Click just in the changed flag. The text or selection is not touched; set it
  // directly or in before.
  void Change(Control control, std::function<void()> before = nullptr) {
    steps.push_back({Event(WindowEvent::Type::ControlEvent, control, true),
                     std::move(before)});
  }
  void Idle(int elapsed_ms, std::function<void()> before = nullptr) {
    steps.push_back({{}, std::move(before), elapsed_ms});
  }
  void Drop(std::vector<std::string> paths,
            std::function<void()> before = nullptr) {
    WindowEvent event = Event(WindowEvent::Type::Dropped);
    event.paths = std::move(paths);
    steps.push_back({event, std::move(before)});
  }
  // What the user does to a list: pick an item by its text.
  void Pick(Control list, const std::string& item) {
    // An unknown text leaves the selection as it was, and among equal items the last one wins.
    ControlState& c = controls[list];
    for (size_t i = 0; i < c.items.size(); ++i) {
      if (c.items[i] == item) c.selected = static_cast<int>(i);
    }
  }
  // Reads the stored text directly. For a drop-down list that is the text given at creation, not
  // the selected item; GetText returns the latter.
  const std::string& TextOf(Control control) { return controls[control].text; }
  bool Enabled(Control control) { return controls[control].enabled; }

  // A saved position may be any number; no overflow on the way.
  static int Scaled(int value, int times, int by) {
    // The division drops the fraction toward zero: 100 * 96 / 144 gives 66, and -100 gives -66.
    return static_cast<int>(static_cast<int64_t>(value) * times / by);
  }

  // --- WindowSystem ---
  bool OpenMainWindow(Size client, const std::string& title, bool has_position,
                      ScreenPosition position) override {
    // A refused window leaves every field untouched, opened included.
    if (!can_open_window) return false;
    opened = true;
    client_size = client;
    controls[Control::MainWindow].text = title;
    opened_at_position = has_position;
    opened_position = position;
    // Without a saved position outer_position keeps the value the test set. With one, a device x
    // of 150 at window_dpi 144 becomes 150 * 96 / 144 = 100.
    if (has_position) {
      const Point device = DevicePosition(position, system_dpi, system_dpi);
      outer_position = {Scaled(device.x, 96, window_dpi),
                        Scaled(device.y, 96, window_dpi)};
    }
    return true;
  }
  void ShowMainWindow() override { shown = true; }
  void ApplyToolWindowStyle() override { tool_window = true; }
  void MakeTopmost() override { topmost = true; }
  void ClearClassIcons() override { icons_cleared = true; }
  Point OuterPosition() override { return outer_position; }
  // Reverses the scaling in OpenMainWindow: 100 at 144 dpi is reported as 150. Rounding can lose a
  // pixel on the round trip: 100 device pixels are stored as 66 and come back as 99.
  ScreenPosition NormalPosition() override {
    return {{Scaled(outer_position.x, window_dpi, 96),
             Scaled(outer_position.y, window_dpi, 96)},
            window_dpi};
  }
  Size ClientSize() override { return client_size; }
  bool LoadControlFont(const std::string& face, int points) override {
    if (!font_available) return false;
    loaded_font = face + " " + std::to_string(points);
    return true;
  }

  void CreateControl(Control control, ControlKind kind, Rect rect,
                     const std::string& text) override {
    // Creating a control again replaces kind, rect and text but keeps items, selection, enabled
    // and checked state, and adds a second entry to creation_order.
    ControlState& c = controls[control];
    c.kind = kind;
    c.rect = rect;
    c.text = text;
    creation_order.push_back(control);
  }
  void SetText(Control control, const std::string& text) override {
    ControlState& c = controls[control];
    // A list takes a text by selecting the matching item, so the items must be added first.
    if (c.kind == ControlKind::DropDownList) {
      Pick(control, text);
      return;
    }
    c.text = text;
  }
  std::string GetText(Control control) override {
    ControlState& c = controls[control];
    if (c.kind == ControlKind::DropDownList) {
      return c.selected >= 0 ? c.items[c.selected] : "";
    }
    return c.text;
  }
  void SetEnabled(Control control, bool enabled) override {
    controls[control].enabled = enabled;
  }
  void SetChecked(Control control, bool checked) override {
    controls[control].checked = checked;
  }
  bool IsChecked(Control control) override { return controls[control].checked; }
  void SetTooltip(Control control, const std::string& text) override {
    controls[control].tooltip = text;
  }
  void FocusControl(Control control) override { focused = control; }
  void SetBusy(bool value) override {
    busy = value;
    busy_changes.push_back(value);
  }

  void AddItem(Control list, const std::string& text) override {
    controls[list].items.push_back(text);
  }
  void SelectItem(Control list, int index) override {
    ControlState& c = controls[list];
    // An index out of range, -1 included, is ignored, so this call cannot clear a selection.
    if (index >= 0 && index < static_cast<int>(c.items.size())) {
      c.selected = index;
    }
  }
  int ItemCount(Control list) override {
    return static_cast<int>(controls[list].items.size());
  }
  std::string ItemText(Control list, int index) override {
    // at() throws for a bad index, a negative one too, since it converts to a huge unsigned value.
    return controls[list].items.at(index);
  }

  WindowEvent WaitEvent(int timeout_ms) override {
    ++waits;
    // Ends a loop whose script has run out; the clock does not move for this event.
    if (steps.empty()) return Event(WindowEvent::Type::CloseRequest);
    // The step leaves the queue before its action runs, so the action may queue further steps.
    Step step = std::move(steps.front());
    steps.pop_front();
    // The action still sees the old now_ms, as the clock advances after it.
    if (step.before) step.before();
    // A None event advances the full elapsed_ms, even past the timeout. Other events arrive within
    // the timeout: 25 ms with a timeout of 10 adds 10.
    now_ms += step.event.type == WindowEvent::Type::None
                  ? step.elapsed_ms
                  : std::min(step.elapsed_ms, timeout_ms);
    return step.event;
  }
  int64_t NowMs() override { return now_ms; }

  void ShowMessage(MessageKind kind, const std::string& title,
                   const std::string& text) override {
    messages.push_back({title, text, kind});
    // The message is recorded first, so the callback already finds it in messages.
    if (on_message) on_message(messages.back());
  }
  std::string PickFolder(const std::string& title,
                         const std::string& initial_folder) override {
    // Recorded even when the empty picked_folder makes the call count as cancelled.
    picker_calls.push_back(title + "|" + initial_folder);
    return picked_folder;
  }
  bool RunHelpWindow(Point position, Size client, const std::string& title,
                     const std::string& text) override {
    // A help window that fails to open leaves no record.
    if (!can_open_help) return false;
    help_windows.push_back({position, client, title, text});
    return true;
  }
  void OpenDocument(const std::string& path) override {
    opened_documents.push_back(path);
  }
};
