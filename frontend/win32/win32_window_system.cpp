#include "frontend/win32/win32_window_system.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "frontend/core/window_placement.h"
#include "frontend/win32/density.h"
#include "frontend/win32/folder_picker.h"
#include "frontend/win32/tool_window.h"
#include "platform/win32/wide_text.h"

namespace {

constexpr wchar_t kMainClass[] = L"VistraneGuiMain";
constexpr wchar_t kHelpClass[] = L"VistraneGuiHelp";
constexpr DWORD kMainStyle =
    WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
// Made with the tool-window frame it ends up with, so its outer size (and
// the centring) is the final one; topmost from the start, because a request
// made after the tooltip, which the window owns, exists is taken by some
// window managers as "just above the tooltip".
constexpr DWORD kMainFrameExStyle = WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME;
constexpr DWORD kMainExStyle =
    kMainFrameExStyle | WS_EX_TOPMOST | WS_EX_ACCEPTFILES;
constexpr DWORD kHelpStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr COLORREF kSeparatorColour = RGB(170, 170, 170);
// Control ids start above the dialog ids (IDOK, IDCANCEL...) that
// IsDialogMessageW sends for Enter and Escape.
constexpr int kFirstControlId = 100;
// A drop-down list is created with the height of its opened list; the
// closed box keeps the height the form asks for.
constexpr int kDropDownOpenHeight = 160;
constexpr int kHelpOkId = IDOK;
constexpr UINT kLeaveTaskbarMessage = WM_APP + 1;
constexpr UINT kEnterTaskbarMessage = WM_APP + 2;

int ControlId(Control control) {
  return kFirstControlId + static_cast<int>(control);
}

std::wstring WindowText(HWND hwnd) {
  const int length = GetWindowTextLengthW(hwnd);
  if (length <= 0) return std::wstring();
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(hwnd, text.data(), length + 1);
  text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
  return text;
}

std::wstring ListItemText(HWND list, int index) {
  const LRESULT length = SendMessageW(list, CB_GETLBTEXTLEN, index, 0);
  if (length == CB_ERR || length <= 0) return std::wstring();
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  const LRESULT copied = SendMessageW(list, CB_GETLBTEXT, index,
                                      reinterpret_cast<LPARAM>(text.data()));
  text.resize(copied == CB_ERR ? 0 : static_cast<size_t>(copied));
  return text;
}

int CALLBACK NoteFontFound(const LOGFONTW*, const TEXTMETRICW*, DWORD,
                           LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

// CreateFontW never fails for an unknown face, it substitutes another, so
// the face is looked up first.
bool FontFaceInstalled(const std::wstring& face) {
  if (face.empty() || face.size() >= LF_FACESIZE) return false;
  LOGFONTW query = {};
  query.lfCharSet = DEFAULT_CHARSET;
  face.copy(query.lfFaceName, face.size());
  bool found = false;
  AutoReleaseDC screen(nullptr);
  EnumFontFamiliesExW(screen.Get(), &query, NoteFontFound,
                      reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

bool RegisterClassOnce(HINSTANCE instance, const wchar_t* name,
                       WNDPROC procedure) {
  WNDCLASSEXW window_class = {};
  if (GetClassInfoExW(instance, name, &window_class)) return true;
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = name;
  return RegisterClassExW(&window_class) != 0;
}

// The window system a window belongs to: handed over at creation and kept
// in the window's user data, so both window procedures find their object.
Win32WindowSystem* OwnerOf(HWND hwnd, UINT message, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                      reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  return reinterpret_cast<Win32WindowSystem*>(
      GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

BOOL CALLBACK AddWorkArea(HMONITOR monitor, HDC, LPRECT, LPARAM areas) {
  MONITORINFO info = {};
  info.cbSize = sizeof(info);
  if (GetMonitorInfoW(monitor, &info)) {
    const RECT& r = info.rcWork;
    reinterpret_cast<std::vector<Rect>*>(areas)->push_back(
        Rect{r.left, r.top, r.right - r.left, r.bottom - r.top});
  }
  return TRUE;
}

std::vector<Rect> WorkAreas() {
  std::vector<Rect> areas;
  EnumDisplayMonitors(nullptr, nullptr, AddWorkArea,
                      reinterpret_cast<LPARAM>(&areas));
  return areas;
}

UINT MessageIcon(MessageKind kind) {
  switch (kind) {
    case MessageKind::Error:
      return MB_ICONERROR;
    case MessageKind::Warning:
      return MB_ICONWARNING;
    case MessageKind::Information:
      break;
  }
  return MB_ICONINFORMATION;
}

}  // namespace

Win32WindowSystem::Win32WindowSystem(HINSTANCE instance)
    : instance_(instance),
      separator_brush_(CreateSolidBrush(kSeparatorColour)) {}

Win32WindowSystem::~Win32WindowSystem() {
  if (main_ != nullptr) DestroyWindow(main_);
}

// --- scaling ---

int Win32WindowSystem::ScaleX(int logical) const {
  return MulDiv(logical, static_cast<int>(dpi_x_), 96);
}

int Win32WindowSystem::ScaleY(int logical) const {
  return MulDiv(logical, static_cast<int>(dpi_y_), 96);
}

RECT Win32WindowSystem::ScaleRect(Rect rect) const {
  const int left = ScaleX(rect.x);
  const int top = ScaleY(rect.y);
  return RECT{left, top, left + ScaleX(rect.width), top + ScaleY(rect.height)};
}

Win32WindowSystem::ControlSlot& Win32WindowSystem::Slot(Control control) {
  return controls_[static_cast<int>(control)];
}

// --- main window ---

bool Win32WindowSystem::OpenMainWindow(Size client, const std::string& title,
                                       bool has_position,
                                       ScreenPosition position) {
  if (!RegisterClassOnce(instance_, kMainClass, MainProc)) return false;
  client_ = client;
  const Density density = SystemDensity();
  dpi_x_ = density.x;
  dpi_y_ = density.y;
  RECT outer = ScaleRect(Rect{0, 0, client.width, client.height});
  ClientToOuter(&outer, kMainStyle, kMainFrameExStyle, dpi_y_);
  const Size size{outer.right - outer.left, outer.bottom - outer.top};
  // A saved position from a screen that is gone (or any position whose
  // caption nobody can grab) opens centred, like no position at all: the
  // tool window has no taskbar button to get it back with.
  const int caption = -outer.top;
  const int grab_width = ScaleX(40);
  Point at = DevicePosition(position, static_cast<int>(dpi_x_),
                            static_cast<int>(dpi_y_));
  if (!has_position ||
      !CaptionReachable(Rect{at.x, at.y, size.width, size.height}, caption,
                        WorkAreas(), grab_width)) {
    at = CentredIn(Rect{0, 0, GetSystemMetrics(SM_CXSCREEN),
                        GetSystemMetrics(SM_CYSCREEN)},
                   size);
  }
  main_ = CreateWindowExW(kMainExStyle, kMainClass, Widen(title).c_str(),
                          kMainStyle, at.x, at.y, size.width, size.height,
                          nullptr, nullptr, instance_, this);
  if (main_ == nullptr) return false;

  // On a screen whose density differs from the system's, the window now
  // knows its own; lay it out again for that one.
  const Density actual = WindowDensity(main_);
  if (actual.x != dpi_x_ || actual.y != dpi_y_) {
    dpi_x_ = actual.x;
    dpi_y_ = actual.y;
    RECT fixed = ScaleRect(Rect{0, 0, client.width, client.height});
    ClientToOuter(&fixed, kMainStyle, kMainFrameExStyle, dpi_y_);
    SetWindowPos(main_, nullptr, 0, 0, fixed.right - fixed.left,
                 fixed.bottom - fixed.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, main_, nullptr, instance_, nullptr);
  // Wide enough for a sentence or two, narrow enough to wrap them.
  SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0,
               MulDiv(360, static_cast<int>(dpi_x_), 96));
  font_ = CreateFormFont();
  return true;
}

void Win32WindowSystem::ShowMainWindow() {
  ShowWindow(main_, SW_SHOWNORMAL);
  UpdateWindow(main_);
  SetForegroundWindow(main_);
}

void Win32WindowSystem::ApplyToolWindowStyle() {
  ApplyToolWindowStyleTo(main_);
}

void Win32WindowSystem::MakeTopmost() {
  SetWindowPos(main_, HWND_TOPMOST, 0, 0, 0, 0,
               SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void Win32WindowSystem::ClearClassIcons() {
  SetClassLongPtrW(main_, GCLP_HICON, 0);
  SetClassLongPtrW(main_, GCLP_HICONSM, 0);
  // The caption is drawn from the class icons too; let it be laid out anew.
  SetWindowPos(main_, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER |
                   SWP_NOACTIVATE);
}

Point Win32WindowSystem::OuterPosition() {
  RECT outer = {};
  GetWindowRect(main_, &outer);
  return Point{MulDiv(outer.left, 96, static_cast<int>(dpi_x_)),
               MulDiv(outer.top, 96, static_cast<int>(dpi_y_))};
}

RECT Win32WindowSystem::NormalRect() const {
  RECT outer = {};
  GetWindowRect(main_, &outer);
  // Minimised, the window lies far off every screen; the place it comes
  // back to is the one to keep. (A tool window's placement is in screen
  // coordinates, not the work area's.)
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof(placement);
  if (IsIconic(main_) && GetWindowPlacement(main_, &placement)) {
    outer = placement.rcNormalPosition;
  }
  return outer;
}

ScreenPosition Win32WindowSystem::NormalPosition() {
  const RECT outer = on_taskbar_ ? normal_rect_ : NormalRect();
  return ScreenPosition{{outer.left, outer.top}, static_cast<int>(dpi_x_)};
}

Size Win32WindowSystem::ClientSize() {
  RECT client = {};
  GetClientRect(main_, &client);
  return Size{MulDiv(client.right, 96, static_cast<int>(dpi_x_)),
              MulDiv(client.bottom, 96, static_cast<int>(dpi_y_))};
}

// --- fonts ---

AutoDeleteFont Win32WindowSystem::CreateFormFont() const {
  if (!font_face_.empty()) {
    LOGFONTW font = {};
    font.lfHeight = -MulDiv(font_points_, static_cast<int>(dpi_y_), 72);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = CLEARTYPE_QUALITY;
    font_face_.copy(font.lfFaceName, LF_FACESIZE - 1);
    return AutoDeleteFont(CreateFontIndirectW(&font));
  }
  LOGFONTW font = {};
  if (MessageFont(&font, dpi_y_)) {
    return AutoDeleteFont(CreateFontIndirectW(&font));
  }
  return AutoDeleteFont();
}

bool Win32WindowSystem::LoadControlFont(const std::string& face, int points) {
  const std::wstring wide_face = Widen(face);
  if (!FontFaceInstalled(wide_face)) return false;
  font_face_ = wide_face;
  font_points_ = points;
  ReplaceFont();
  return true;
}

void Win32WindowSystem::ReplaceFont() {
  // The old font is deleted only after every control has the new one.
  AutoDeleteFont old = std::exchange(font_, CreateFormFont());
  for (const ControlSlot& slot : controls_) {
    if (slot.hwnd != nullptr) {
      SendMessageW(slot.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()),
                   TRUE);
    }
  }
  if (tooltip_ != nullptr) {
    SendMessageW(tooltip_, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()),
                 TRUE);
  }
}

// --- controls ---

void Win32WindowSystem::CreateControl(Control control, ControlKind kind,
                                      Rect rect, const std::string& text) {
  if (main_ == nullptr || control == Control::MainWindow) return;
  const wchar_t* window_class = WC_STATICW;
  DWORD style = WS_CHILD | WS_VISIBLE;
  DWORD ex_style = 0;
  switch (kind) {
    case ControlKind::Label:
      style |= SS_LEFT | SS_NOPREFIX;
      break;
    case ControlKind::TextField:
    case ControlKind::ReadOnlyField:
      window_class = WC_EDITW;
      style |= WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
      if (kind == ControlKind::ReadOnlyField) style |= ES_READONLY;
      ex_style = WS_EX_CLIENTEDGE;
      break;
    case ControlKind::PushButton:
      window_class = WC_BUTTONW;
      style |= WS_TABSTOP | BS_PUSHBUTTON;
      break;
    case ControlKind::DropDownList:
      window_class = WC_COMBOBOXW;
      style |= WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST;
      break;
    case ControlKind::CheckBox:
      window_class = WC_BUTTONW;
      style |= WS_TABSTOP | BS_AUTOCHECKBOX;
      break;
    case ControlKind::SeparatorLine:
      style |= SS_LEFT;
      break;
  }
  ControlSlot& slot = Slot(control);
  slot.kind = kind;
  slot.rect = rect;
  const std::wstring wide_text =
      kind == ControlKind::SeparatorLine ? std::wstring() : Widen(text);
  setting_text_ = true;
  slot.hwnd = CreateWindowExW(
      ex_style, window_class, wide_text.c_str(), style, 0, 0, 0, 0, main_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(ControlId(control))),
      instance_, nullptr);
  setting_text_ = false;
  if (slot.hwnd == nullptr) return;
  SendMessageW(slot.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()),
               FALSE);
  PlaceControl(slot);
}

void Win32WindowSystem::PlaceControl(const ControlSlot& slot) {
  const RECT area = ScaleRect(slot.rect);
  int height = area.bottom - area.top;
  if (slot.kind == ControlKind::DropDownList) {
    // The closed box is as high as a text field: its selection area is the
    // box less the combo box's own 3-pixel frame above and below.
    SendMessageW(slot.hwnd, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1),
                 height - 6);
    height = ScaleY(kDropDownOpenHeight);
  }
  SetWindowPos(slot.hwnd, nullptr, area.left, area.top, area.right - area.left,
               height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Win32WindowSystem::SetText(Control control, const std::string& text) {
  if (control == Control::MainWindow) {
    SetWindowTextW(main_, Widen(text).c_str());
    return;
  }
  ControlSlot& slot = Slot(control);
  if (slot.hwnd == nullptr) return;
  const std::wstring wide = Widen(text);
  if (slot.kind == ControlKind::DropDownList) {
    const LRESULT index =
        SendMessageW(slot.hwnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                     reinterpret_cast<LPARAM>(wide.c_str()));
    if (index != CB_ERR &&
        ListItemText(slot.hwnd, static_cast<int>(index)) == wide) {
      SendMessageW(slot.hwnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    }
    return;
  }
  setting_text_ = true;
  SetWindowTextW(slot.hwnd, wide.c_str());
  setting_text_ = false;
}

std::string Win32WindowSystem::GetText(Control control) {
  if (control == Control::MainWindow) return Narrow(WindowText(main_));
  ControlSlot& slot = Slot(control);
  if (slot.hwnd == nullptr) return std::string();
  if (slot.kind == ControlKind::DropDownList) {
    const LRESULT index = SendMessageW(slot.hwnd, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR) return std::string();
    return Narrow(ListItemText(slot.hwnd, static_cast<int>(index)));
  }
  return Narrow(WindowText(slot.hwnd));
}

void Win32WindowSystem::SetEnabled(Control control, bool enabled) {
  HWND hwnd = control == Control::MainWindow ? main_ : Slot(control).hwnd;
  if (hwnd == nullptr) return;
  // A disabled control cannot keep the keyboard: the window holds it (so
  // Tab still works) until that control is enabled again, typically
  // GenerateButton at the end of a run.
  if (!enabled && GetFocus() == hwnd) {
    last_focus_ = hwnd;
    SetFocus(main_);
  }
  EnableWindow(hwnd, enabled ? TRUE : FALSE);
  if (enabled && hwnd == last_focus_ && GetFocus() == main_) SetFocus(hwnd);
}

void Win32WindowSystem::SetChecked(Control control, bool checked) {
  HWND hwnd = Slot(control).hwnd;
  if (hwnd == nullptr) return;
  SendMessageW(hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

bool Win32WindowSystem::IsChecked(Control control) {
  HWND hwnd = Slot(control).hwnd;
  return hwnd != nullptr &&
         SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void Win32WindowSystem::SetTooltip(Control control, const std::string& text) {
  HWND hwnd = Slot(control).hwnd;
  if (tooltip_ == nullptr || hwnd == nullptr) return;
  std::wstring wide = Widen(text);
  TOOLINFOW tool = {};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = main_;
  tool.uId = reinterpret_cast<UINT_PTR>(hwnd);
  tool.lpszText = wide.data();
  if (SendMessageW(tooltip_, TTM_GETTOOLCOUNT, 0, 0) > 0) {
    TOOLINFOW existing = tool;
    existing.lpszText = nullptr;
    if (SendMessageW(tooltip_, TTM_GETTOOLINFOW, 0,
                     reinterpret_cast<LPARAM>(&existing))) {
      SendMessageW(tooltip_, TTM_UPDATETIPTEXTW, 0,
                   reinterpret_cast<LPARAM>(&tool));
      return;
    }
  }
  SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
}

void Win32WindowSystem::FocusControl(Control control) {
  HWND hwnd = Slot(control).hwnd;
  if (hwnd == nullptr || !IsWindowEnabled(hwnd)) return;
  // Activation hands the keyboard to last_focus_, so this also holds for a
  // window that is not shown yet.
  last_focus_ = hwnd;
  SetFocus(hwnd);
  // Like a dialog's Tab: typing replaces the field's text.
  if (Slot(control).kind == ControlKind::TextField) {
    SendMessageW(hwnd, EM_SETSEL, 0, -1);
  }
}

void Win32WindowSystem::SetBusy(bool busy) {
  busy_ = busy;
  // The pointer changes at once, not only when it next moves.
  POINT pointer = {};
  if (main_ == nullptr || !GetCursorPos(&pointer)) return;
  HWND under = WindowFromPoint(pointer);
  if (under == main_ || IsChild(main_, under)) {
    const bool wait = busy && under != Slot(Control::GenerateButton).hwnd;
    SetCursor(LoadCursorW(nullptr, wait ? IDC_WAIT : IDC_ARROW));
  }
}

// --- lists ---

void Win32WindowSystem::AddItem(Control list, const std::string& text) {
  HWND hwnd = Slot(list).hwnd;
  if (hwnd == nullptr) return;
  const std::wstring wide = Widen(text);
  SendMessageW(hwnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

void Win32WindowSystem::SelectItem(Control list, int index) {
  HWND hwnd = Slot(list).hwnd;
  if (hwnd != nullptr) SendMessageW(hwnd, CB_SETCURSEL, index, 0);
}

int Win32WindowSystem::ItemCount(Control list) {
  HWND hwnd = Slot(list).hwnd;
  if (hwnd == nullptr) return 0;
  const LRESULT count = SendMessageW(hwnd, CB_GETCOUNT, 0, 0);
  return count == CB_ERR ? 0 : static_cast<int>(count);
}

std::string Win32WindowSystem::ItemText(Control list, int index) {
  HWND hwnd = Slot(list).hwnd;
  if (hwnd == nullptr) return std::string();
  return Narrow(ListItemText(hwnd, index));
}

// --- events ---

void Win32WindowSystem::QueueCommand(int id, int code) {
  const int index = id - kFirstControlId;
  if (index <= 0 || index >= kControlCount) return;
  const ControlSlot& slot = controls_[index];
  WindowEvent event;
  event.type = WindowEvent::Type::ControlEvent;
  event.control = static_cast<Control>(index);
  switch (slot.kind) {
    case ControlKind::TextField:
    case ControlKind::ReadOnlyField:
      if (setting_text_) return;
      event.changed = code == EN_CHANGE;
      break;
    case ControlKind::DropDownList:
      event.changed = code == CBN_SELCHANGE;
      break;
    case ControlKind::PushButton:
      break;
    case ControlKind::CheckBox:
      // A click (or the space bar) has already turned it.
      event.changed = code == BN_CLICKED;
      break;
    default:
      return;
  }
  events_.push_back(event);
}

WindowEvent Win32WindowSystem::WaitEvent(int timeout_ms) {
  const ULONGLONG deadline =
      GetTickCount64() +
      static_cast<ULONGLONG>(timeout_ms > 0 ? timeout_ms : 0);
  for (;;) {
    MSG message;
    while (events_.empty() &&
           PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        WindowEvent close;
        close.type = WindowEvent::Type::CloseRequest;
        return close;
      }
      // Alt+F4 closes the window whichever control has the keyboard; some
      // combo box implementations keep every Alt key to themselves.
      if (message.message == WM_SYSKEYDOWN && message.wParam == VK_F4 &&
          main_ != nullptr && IsChild(main_, message.hwnd)) {
        PostMessageW(main_, WM_SYSCOMMAND, SC_CLOSE, 0);
        continue;
      }
      if (PressesFocusedButton(message)) continue;
      if (main_ != nullptr && IsDialogMessageW(main_, &message)) continue;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (!events_.empty()) {
      const WindowEvent event = events_.front();
      events_.pop_front();
      return event;
    }
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return WindowEvent();
    MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(deadline - now),
                                QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

// Enter presses the push button that has the keyboard, as in any dialog.
// The dialog manager only knows a button it moved the keyboard to itself;
// one that took it from a mouse click would send Enter to the default
// button, which this window does not have. A held key presses once.
bool Win32WindowSystem::PressesFocusedButton(const MSG& message) {
  constexpr LPARAM kKeyWasDown = LPARAM{1} << 30;
  if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN ||
      main_ == nullptr || !IsChild(main_, message.hwnd)) {
    return false;
  }
  const int index = GetDlgCtrlID(message.hwnd) - kFirstControlId;
  if (index <= 0 || index >= kControlCount ||
      controls_[index].kind != ControlKind::PushButton ||
      controls_[index].hwnd != message.hwnd) {
    return false;
  }
  if ((message.lParam & kKeyWasDown) == 0 && IsWindowEnabled(message.hwnd)) {
    QueueCommand(GetDlgCtrlID(message.hwnd), BN_CLICKED);
  }
  return true;
}

int64_t Win32WindowSystem::NowMs() {
  return static_cast<int64_t>(GetTickCount64());
}

LRESULT CALLBACK Win32WindowSystem::MainProc(HWND hwnd, UINT message,
                                             WPARAM wparam, LPARAM lparam) {
  Win32WindowSystem* self = OwnerOf(hwnd, message, lparam);
  if (self == nullptr) return DefWindowProcW(hwnd, message, wparam, lparam);
  return self->HandleMain(hwnd, message, wparam, lparam);
}

LRESULT Win32WindowSystem::HandleMain(HWND hwnd, UINT message, WPARAM wparam,
                                      LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (lparam != 0) QueueCommand(LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_CLOSE: {
      WindowEvent close;
      close.type = WindowEvent::Type::CloseRequest;
      events_.push_back(close);
      return 0;
    }
    case WM_CTLCOLORSTATIC:
      if (reinterpret_cast<HWND>(lparam) == Slot(Control::SeparatorLine).hwnd) {
        return reinterpret_cast<LRESULT>(separator_brush_.Get());
      }
      break;
    case WM_ACTIVATE:
      // Like a dialog: the control that had the keyboard gets it back when
      // the user returns to the window.
      if (LOWORD(wparam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        if (focus != nullptr && IsChild(main_, focus)) last_focus_ = focus;
      } else if (last_focus_ != nullptr && IsWindowEnabled(last_focus_)) {
        SetFocus(last_focus_);
        return 0;
      }
      break;
    case WM_SETCURSOR:
      // Sent to the window for its disabled controls too, which is all of
      // them during a run.
      // Over Stop, the one control that acts during a run, the pointer
      // says it can be pressed.
      if (busy_ && reinterpret_cast<HWND>(wparam) !=
                       Slot(Control::GenerateButton).hwnd) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_DROPFILES:
      QueueDrop(reinterpret_cast<HDROP>(wparam));
      return 0;
    case WM_SYSCOMMAND:
      // A window manager tells Wine of its own minimising with this too,
      // also for a window that is minimised already.
      if ((wparam & 0xFFF0) == SC_MINIMIZE) {
        if (!on_taskbar_ && !IsIconic(hwnd)) MinimiseToTaskbar();
        return 0;
      }
      break;
    case WM_SIZE:
      // Restored from the taskbar: back to a tool window once the restore
      // has finished.
      if (wparam == SIZE_RESTORED && on_taskbar_) {
        PostMessageW(hwnd, kLeaveTaskbarMessage, 0, 0);
      }
      // Minimised some other way than by its menu or box (Win+M, another
      // program): it needs the button all the same.
      if (wparam == SIZE_MINIMIZED && !on_taskbar_) {
        PostMessageW(hwnd, kEnterTaskbarMessage, 0, 0);
      }
      break;
    case kEnterTaskbarMessage:
      if (!on_taskbar_ && IsIconic(hwnd)) MinimiseToTaskbar();
      return 0;
    case kLeaveTaskbarMessage:
      LeaveTaskbar();
      return 0;
    case WM_DPICHANGED:
      OnDpiChanged(LOWORD(wparam), HIWORD(wparam),
                   reinterpret_cast<const RECT*>(lparam));
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

// A tool window has no taskbar button, so minimised it would be out of
// reach until the program ends. While minimised it gets a button, and loses
// it again when it comes back. The taskbar looks at the style only when a
// window is shown, hence the hiding around each change.
void Win32WindowSystem::MinimiseToTaskbar() {
  on_taskbar_ = true;
  // Shown again, a window manager may place it as a new window, and the
  // system's own memory of the place follows; this one does not.
  normal_rect_ = NormalRect();
  ShowWindow(main_, SW_HIDE);
  SetWindowLongPtrW(main_, GWL_EXSTYLE,
                    GetWindowLongPtrW(main_, GWL_EXSTYLE) | WS_EX_APPWINDOW);
  ShowWindow(main_, SW_SHOWMINNOACTIVE);
}

void Win32WindowSystem::LeaveTaskbar() {
  if (!on_taskbar_ || IsIconic(main_)) return;
  on_taskbar_ = false;
  ShowWindow(main_, SW_HIDE);
  SetWindowLongPtrW(main_, GWL_EXSTYLE,
                    GetWindowLongPtrW(main_, GWL_EXSTYLE) &
                        ~static_cast<LONG_PTR>(WS_EX_APPWINDOW));
  ShowWindow(main_, SW_SHOW);
  SetWindowPos(main_, nullptr, normal_rect_.left, normal_rect_.top, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetForegroundWindow(main_);
}

void Win32WindowSystem::OnDpiChanged(UINT dpi_x, UINT dpi_y,
                                     const RECT* suggested) {
  dpi_x_ = dpi_x > 0 ? dpi_x : 96;
  dpi_y_ = dpi_y > 0 ? dpi_y : 96;
  ReplaceFont();
  // The system's suggestion keeps the window under the pointer while it is
  // dragged between screens; the size is recomputed so the client area stays
  // exactly the form's.
  RECT wanted = ScaleRect(Rect{0, 0, client_.width, client_.height});
  const auto ex_style =
      static_cast<DWORD>(GetWindowLongPtrW(main_, GWL_EXSTYLE));
  ClientToOuter(&wanted, kMainStyle, ex_style, dpi_y_);
  SetWindowPos(main_, nullptr, suggested->left, suggested->top,
               wanted.right - wanted.left, wanted.bottom - wanted.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
  for (const ControlSlot& slot : controls_) {
    if (slot.hwnd != nullptr) PlaceControl(slot);
  }
  InvalidateRect(main_, nullptr, TRUE);
}

void Win32WindowSystem::QueueDrop(HDROP drop) {
  WindowEvent event;
  event.type = WindowEvent::Type::Dropped;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    if (length == 0) continue;
    std::wstring path(static_cast<size_t>(length) + 1, L'\0');
    const UINT copied = DragQueryFileW(drop, i, path.data(), length + 1);
    path.resize(copied);
    event.paths.push_back(Narrow(path));
  }
  DragFinish(drop);
  if (!event.paths.empty()) events_.push_back(event);
}

// --- dialogs ---

void Win32WindowSystem::ShowMessage(MessageKind kind, const std::string& title,
                                    const std::string& text) {
  // Without a main window (the start-up notice) nothing would bring the box
  // to the front.
  const UINT flags =
      MessageIcon(kind) | (main_ == nullptr ? MB_OK | MB_SETFOREGROUND : MB_OK);
  MessageBoxW(main_, Widen(text).c_str(), Widen(title).c_str(), flags);
}

std::string Win32WindowSystem::PickFolder(const std::string& title,
                                          const std::string& initial_folder) {
  return PickFolderWithShell(main_, title, initial_folder);
}

void Win32WindowSystem::OpenDocument(const std::string& path) {
  ShellExecuteW(main_, L"open", Widen(path).c_str(), nullptr, nullptr,
                SW_SHOWNORMAL);
}

LRESULT CALLBACK Win32WindowSystem::HelpProc(HWND hwnd, UINT message,
                                             WPARAM wparam, LPARAM lparam) {
  Win32WindowSystem* self = OwnerOf(hwnd, message, lparam);
  if (self != nullptr) {
    if (message == WM_CLOSE) {
      self->help_done_ = true;
      return 0;
    }
    // The OK button, and Enter or Escape through IsDialogMessageW.
    if (message == WM_COMMAND &&
        (LOWORD(wparam) == kHelpOkId || LOWORD(wparam) == IDCANCEL)) {
      self->help_done_ = true;
      return 0;
    }
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

bool Win32WindowSystem::RunHelpWindow(Point position, Size client,
                                      const std::string& title,
                                      const std::string& text) {
  if (!RegisterClassOnce(instance_, kHelpClass, HelpProc)) return false;
  const std::wstring wide_text = Widen(text);
  // The form's size is the least; the text decides the rest, so no line is
  // cut or needs the scroll bar at any density.
  const SIZE wanted{ScaleX(client.width), ScaleY(client.height)};
  const SIZE inner = HelpClientFor(wide_text, wanted);
  RECT outer = {0, 0, inner.cx, inner.cy};
  // Created with the ordinary frame; the tool-window style that follows
  // keeps the client size.
  ClientToOuter(&outer, kHelpStyle, 0, dpi_y_);
  const SIZE outer_size{outer.right - outer.left, outer.bottom - outer.top};
  // Still centred on the form when it grew, and kept on the screen.
  Point at{ScaleX(position.x) - static_cast<int>(inner.cx - wanted.cx) / 2,
           ScaleY(position.y) - static_cast<int>(inner.cy - wanted.cy) / 2};
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  if (GetMonitorInfoW(MonitorFromWindow(main_, MONITOR_DEFAULTTONEAREST),
                      &monitor)) {
    const RECT& work = monitor.rcWork;
    at.x =
        std::max(static_cast<int>(work.left),
                 std::min(at.x, static_cast<int>(work.right - outer_size.cx)));
    at.y =
        std::max(static_cast<int>(work.top),
                 std::min(at.y, static_cast<int>(work.bottom - outer_size.cy)));
  }
  HWND help = CreateWindowExW(0, kHelpClass, Widen(title).c_str(), kHelpStyle,
                              at.x, at.y, outer_size.cx, outer_size.cy, main_,
                              nullptr, instance_, this);
  if (help == nullptr) return false;
  ApplyToolWindowStyleTo(help);

  const int margin_x = ScaleX(12);
  const int margin_y = ScaleY(12);
  const RECT text_area{margin_x, margin_y, inner.cx - margin_x,
                       inner.cy - ScaleY(50)};
  const RECT ok_area{inner.cx - ScaleX(92), inner.cy - ScaleY(38),
                     inner.cx - ScaleX(12), inner.cy - ScaleY(14)};
  HWND text_box = CreateWindowExW(
      WS_EX_CLIENTEDGE, WC_EDITW, wide_text.c_str(),
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL |
          ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
      text_area.left, text_area.top, text_area.right - text_area.left,
      text_area.bottom - text_area.top, help, nullptr, instance_, nullptr);
  HWND ok = CreateWindowExW(
      0, WC_BUTTONW, L"OK",
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, ok_area.left,
      ok_area.top, ok_area.right - ok_area.left, ok_area.bottom - ok_area.top,
      help, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kHelpOkId)), instance_,
      nullptr);
  for (HWND child : {text_box, ok}) {
    if (child != nullptr) {
      SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()),
                   FALSE);
    }
  }

  // Modal like a dialog: the main window takes no input until the help
  // closes, and whatever it queued meanwhile is dropped.
  EnableWindow(main_, FALSE);
  ShowWindow(help, SW_SHOWNORMAL);
  if (ok != nullptr) SetFocus(ok);
  help_done_ = false;
  MSG message;
  while (!help_done_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
    if (IsDialogMessageW(help, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  EnableWindow(main_, TRUE);
  DestroyWindow(help);
  events_.clear();
  SetForegroundWindow(main_);
  return true;
}

SIZE Win32WindowSystem::HelpClientFor(const std::wstring& text,
                                      SIZE wanted) const {
  AutoReleaseDC screen(main_);
  HGDIOBJ previous = SelectObject(screen.Get(), font_.Get());
  RECT needed = {0, 0, 0, 0};
  DrawTextW(screen.Get(), text.c_str(), static_cast<int>(text.size()), &needed,
            DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS | DT_EDITCONTROL);
  TEXTMETRICW metrics = {};
  GetTextMetricsW(screen.Get(), &metrics);
  SelectObject(screen.Get(), previous);
  // Around the text: the edit box's own margins and sunken edge, both
  // scroll bars, the form's margins and the OK button's row.
  const LONG box_extra_x = 2 * metrics.tmAveCharWidth +
                           2 * GetSystemMetrics(SM_CXEDGE) +
                           GetSystemMetrics(SM_CXVSCROLL);
  const LONG box_extra_y = metrics.tmHeight + 2 * GetSystemMetrics(SM_CYEDGE) +
                           GetSystemMetrics(SM_CYHSCROLL);
  SIZE size{std::max(wanted.cx, needed.right + box_extra_x + ScaleX(24)),
            std::max(wanted.cy, needed.bottom + box_extra_y + ScaleY(62))};
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof(monitor);
  if (GetMonitorInfoW(MonitorFromWindow(main_, MONITOR_DEFAULTTONEAREST),
                      &monitor)) {
    // Room for the frame; beyond that the scroll bars do their job.
    const RECT& work = monitor.rcWork;
    const LONG frame = 2 * GetSystemMetrics(SM_CYSMCAPTION);
    size.cx = std::min(size.cx, work.right - work.left - frame);
    size.cy = std::min(size.cy, work.bottom - work.top - 2 * frame);
  }
  return size;
}
