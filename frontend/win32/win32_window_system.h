// The form's window system on Win32: one top-level window with plain
// controls, laid out in logical pixels and scaled by the window's screen
// density, and an event queue that the window procedure fills.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <deque>
#include <string>

#include "frontend/core/window_system.h"
#include "platform/win32/scoped_handle.h"

inline constexpr int kControlCount =
    static_cast<int>(Control::GenerateButton) + 1;

class Win32WindowSystem : public WindowSystem {
 public:
  explicit Win32WindowSystem(HINSTANCE instance);
  ~Win32WindowSystem() override;

  bool OpenMainWindow(Size client, const std::string& title, bool has_position,
                      ScreenPosition position) override;
  void ShowMainWindow() override;
  void ApplyToolWindowStyle() override;
  void MakeTopmost() override;
  void ClearClassIcons() override;
  Point OuterPosition() override;
  ScreenPosition NormalPosition() override;
  Size ClientSize() override;
  bool LoadControlFont(const std::string& face, int points) override;

  void CreateControl(Control control, ControlKind kind, Rect rect,
                     const std::string& text) override;
  void SetText(Control control, const std::string& text) override;
  std::string GetText(Control control) override;
  void SetEnabled(Control control, bool enabled) override;
  void SetChecked(Control control, bool checked) override;
  bool IsChecked(Control control) override;
  void SetTooltip(Control control, const std::string& text) override;
  void FocusControl(Control control) override;
  void SetBusy(bool busy) override;

  void AddItem(Control list, const std::string& text) override;
  void SelectItem(Control list, int index) override;
  int ItemCount(Control list) override;
  std::string ItemText(Control list, int index) override;

  WindowEvent WaitEvent(int timeout_ms) override;
  int64_t NowMs() override;

  void ShowMessage(MessageKind kind, const std::string& title,
                   const std::string& text) override;
  std::string PickFolder(const std::string& title,
                         const std::string& initial_folder) override;
  bool RunHelpWindow(Point position, Size client, const std::string& title,
                     const std::string& text) override;
  void OpenDocument(const std::string& path) override;

 private:
  struct ControlSlot {
    HWND hwnd = nullptr;
    ControlKind kind = ControlKind::Label;
    Rect rect;  // logical pixels
  };

  static LRESULT CALLBACK MainProc(HWND hwnd, UINT message, WPARAM wparam,
                                   LPARAM lparam);
  static LRESULT CALLBACK HelpProc(HWND hwnd, UINT message, WPARAM wparam,
                                   LPARAM lparam);
  LRESULT HandleMain(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
  void QueueCommand(int id, int code);
  void OnDpiChanged(UINT dpi_x, UINT dpi_y, const RECT* suggested);
  bool PressesFocusedButton(const MSG& message);
  void QueueDrop(HDROP drop);
  void MinimiseToTaskbar();
  // Outer rectangle in device pixels, the normal one while minimised.
  RECT NormalRect() const;
  void LeaveTaskbar();
  // The help window's client size for text, never smaller than wanted, at
  // most what the screen under the main window holds; device pixels.
  SIZE HelpClientFor(const std::wstring& text, SIZE wanted) const;

  int ScaleX(int logical) const;
  int ScaleY(int logical) const;
  RECT ScaleRect(Rect rect) const;
  void PlaceControl(const ControlSlot& slot);
  AutoDeleteFont CreateFormFont() const;
  void ReplaceFont();
  ControlSlot& Slot(Control control);

  HINSTANCE instance_;
  HWND main_ = nullptr;
  HWND tooltip_ = nullptr;
  HWND last_focus_ = nullptr;
  AutoDeleteFont font_;
  AutoDeleteBrush separator_brush_;
  // Empty: the system's message font.
  std::wstring font_face_;
  int font_points_ = 9;
  Size client_;  // logical pixels
  UINT dpi_x_ = 96;
  UINT dpi_y_ = 96;
  ControlSlot controls_[kControlCount];
  std::deque<WindowEvent> events_;
  // Text the program itself puts into a control is not a user's change.
  bool setting_text_ = false;
  bool help_done_ = false;
  bool busy_ = false;
  // Minimised with a taskbar button of its own, until restored.
  bool on_taskbar_ = false;
  RECT normal_rect_ = {};  // where it was when it went to the taskbar
};
