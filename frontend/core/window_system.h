// The window system as the form logic sees it. The Win32 backend
// (frontend/win32) implements it with real controls; the unit tests use an
// in-memory fake. Controls are named by role, never by handle, so the form
// logic stays free of <windows.h>. Texts are UTF-8; coordinates and sizes
// are logical pixels (1/96 inch), the backend scales them for the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Every control of the main window, in creation (and tab) order, plus the
// window itself. The text of MainWindow is its title.
enum class Control {
  MainWindow,
  SourceLabel,
  SourceField,
  PickSourceButton,
  OutputLabel,
  OutputField,
  OutputSuffixLabel,
  ExtensionsLabel,
  ExtensionsField,
  ThumbLabel,
  ThumbField,
  ThumbUnitLabel,
  ThumbPresetList,
  CountLabel,
  CountField,
  CountUnitLabel,
  CountPresetList,
  TitleLabel,
  TitleField,
  ThemeBgLabel,
  ThemeLabel,
  ThemeList,
  BgLabel,
  BgField,
  LanguageLabel,
  LanguageList,
  ThumbnailsCheck,
  SeparatorLine,
  HelpButton,
  OpenHtmlButton,
  GenerateButton,
};

enum class ControlKind {
  Label,          // left-aligned static text, "&" shown as is
  TextField,      // single line, sunken border, scrolls horizontally
  ReadOnlyField,  // the same, not editable
  PushButton,
  DropDownList,   // pick one item; nothing can be typed
  CheckBox,       // a box with its text to the right; on or off
  SeparatorLine,  // a drawn area filled with grey 170,170,170
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct Point {
  int x = 0;
  int y = 0;
};

struct Size {
  int width = 0;
  int height = 0;
};

// An outer top-left as the settings file keeps it: the screens' own pixels
// and the density of the monitor the window was on. A file of an older
// version has logical pixels at the system's density and no dpi (0).
struct ScreenPosition {
  Point point;
  int dpi = 0;
};

struct WindowEvent {
  enum class Type {
    None,          // the wait timed out
    CloseRequest,  // the user asked to close the main window
    ControlEvent,  // a control sent something; see control and changed
    Dropped,       // files or folders were dropped on the window; see paths
  };
  Type type = Type::None;
  Control control = Control::MainWindow;
  // True for a text field's content change or a list's selection change;
  // false for any other notification (button clicks included).
  bool changed = false;
  std::vector<std::string> paths;  // what was dropped, in the drop's order
};

// Chooses the message box's icon.
enum class MessageKind {
  Information,
  Warning,
  Error,
};

class WindowSystem {
 public:
  virtual ~WindowSystem() = default;

  // --- main window ---
  // Opens the main window hidden: caption with system menu and minimise
  // button, fixed size. At position (outer top-left) when has_position,
  // otherwise centred on the primary screen. False when it cannot be made.
  virtual bool OpenMainWindow(Size client, const std::string& title,
                              bool has_position, ScreenPosition position) = 0;
  virtual void ShowMainWindow() = 0;
  // Small caption without icon and no taskbar button; frame recomputed.
  virtual void ApplyToolWindowStyle() = 0;
  virtual void MakeTopmost() = 0;
  virtual void ClearClassIcons() = 0;
  // Logical pixels, for placing other windows beside it.
  virtual Point OuterPosition() = 0;
  // Where the window goes back to when it is not minimised, to be saved.
  virtual ScreenPosition NormalPosition() = 0;
  virtual Size ClientSize() = 0;

  // Makes face at points the font of controls created afterwards; false
  // when it cannot be loaded (the default control font stays).
  virtual bool LoadControlFont(const std::string& face, int points) = 0;

  // --- controls ---
  virtual void CreateControl(Control control, ControlKind kind, Rect rect,
                             const std::string& text) = 0;
  // A list's text is its selected item's text (empty with no selection).
  virtual void SetText(Control control, const std::string& text) = 0;
  virtual std::string GetText(Control control) = 0;
  virtual void SetEnabled(Control control, bool enabled) = 0;
  // A check box's state; its text is its caption.
  virtual void SetChecked(Control control, bool checked) = 0;
  virtual bool IsChecked(Control control) = 0;
  virtual void SetTooltip(Control control, const std::string& text) = 0;
  // Gives the keyboard to the control.
  virtual void FocusControl(Control control) = 0;
  // While busy, the pointer over the window is the wait cursor.
  virtual void SetBusy(bool busy) = 0;

  // --- drop-down lists ---
  virtual void AddItem(Control list, const std::string& text) = 0;
  virtual void SelectItem(Control list, int index) = 0;
  virtual int ItemCount(Control list) = 0;
  virtual std::string ItemText(Control list, int index) = 0;

  // --- events and time ---
  // Waits at most timeout_ms for the next event of the main window.
  virtual WindowEvent WaitEvent(int timeout_ms) = 0;
  // Monotonic milliseconds.
  virtual int64_t NowMs() = 0;

  // --- dialogs ---
  // Modal, owned by the main window, one OK button, the icon of kind.
  virtual void ShowMessage(MessageKind kind, const std::string& title,
                           const std::string& text) = 0;
  // The chosen folder with a trailing backslash, or empty when cancelled.
  virtual std::string PickFolder(const std::string& title,
                                 const std::string& initial_folder) = 0;
  // Opens the help window (tool-window style, owned by the main window) at
  // the outer position with the given client size, showing text read-only
  // with an "OK" button, and waits until OK or its close request; every
  // other event meanwhile is taken and dropped. False when the window
  // cannot be opened (nothing was shown).
  virtual bool RunHelpWindow(Point position, Size client,
                             const std::string& title,
                             const std::string& text) = 0;

  // Opens a document with the shell's default action, without waiting.
  virtual void OpenDocument(const std::string& path) = 0;
};
