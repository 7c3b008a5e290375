// Test-only helper run under Wine beside the front end. Asked on its input,
// it answers with every visible top-level window (in stacking order, top
// first) and its child controls as one JSON line, so the driver can read
// message-box texts, control texts, enabled states and whether a text box
// shows all of its text, which X11 tools cannot see. "hold <pid>" and
// "exitcode <pid>" watch a process and read its exit code; "drop <hwnd>
// <path>|<path>..." hands a window dropped files as Explorer would;
// "syscommand <hwnd> minimise|restore|close" does what the window's menu or its
// taskbar button does; "cursor" names the pointer's shape.
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/win32/scoped_handle.h"
#include "platform/win32/wide_text.h"

namespace {

std::string Quoted(const std::wstring& text) {
  std::string out = "\"";
  for (unsigned char c : Narrow(text)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::wstring TextOf(HWND hwnd) {
  wchar_t buffer[4096];
  // WM_GETTEXT works across processes, GetWindowTextW would not for
  // another process's controls.
  const LRESULT n =
      SendMessageW(hwnd, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer));
  return std::wstring(buffer, static_cast<size_t>(n > 0 ? n : 0));
}

std::wstring ClassOf(HWND hwnd) {
  wchar_t buffer[256];
  const int n = GetClassNameW(hwnd, buffer, 256);
  return std::wstring(buffer, static_cast<size_t>(n > 0 ? n : 0));
}

std::string RectJson(const RECT& r) {
  return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right - r.left) + "," +
         std::to_string(r.bottom - r.top) + "]";
}

// Whether a multi-line text box shows every line whole, without scrolling:
// the end of each line lies inside the box's client area.
bool ShowsAllText(HWND box) {
  RECT client = {};
  GetClientRect(box, &client);
  if (SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0) != 0) return false;
  const LRESULT lines = SendMessageW(box, EM_GETLINECOUNT, 0, 0);
  auto position = [&](LRESULT index) {
    const LRESULT packed = SendMessageW(box, EM_POSFROMCHAR, index, 0);
    return POINT{static_cast<short>(LOWORD(packed)),
                 static_cast<short>(HIWORD(packed))};
  };
  int line_height = 0;
  if (lines > 1) {
    line_height =
        position(SendMessageW(box, EM_LINEINDEX, 1, 0)).y - position(0).y;
  }
  for (LRESULT line = 0; line < lines; ++line) {
    const LRESULT start = SendMessageW(box, EM_LINEINDEX, line, 0);
    const LRESULT length = SendMessageW(box, EM_LINELENGTH, start, 0);
    if (length < 2) continue;
    // The last character's left edge plus the advance of the one before
    // it: about where the line ends.
    const POINT last = position(start + length - 1);
    const POINT before = position(start + length - 2);
    const int right = last.x + (last.x - before.x);
    if (last.x < 0 || right > client.right ||
        last.y + line_height > client.bottom) {
      return false;
    }
  }
  return true;
}

std::string WindowJson(HWND hwnd) {
  RECT rect = {};
  GetWindowRect(hwnd, &rect);
  std::string json = "{\"class\":" + Quoted(ClassOf(hwnd)) + ",\"hwnd\":" +
                     std::to_string(reinterpret_cast<uintptr_t>(hwnd)) +
                     ",\"text\":" + Quoted(TextOf(hwnd)) +
                     ",\"enabled\":" + (IsWindowEnabled(hwnd) ? "1" : "0") +
                     ",\"visible\":" + (IsWindowVisible(hwnd) ? "1" : "0") +
                     ",\"id\":" + std::to_string(GetDlgCtrlID(hwnd)) +
                     ",\"rect\":" + RectJson(rect);
  const std::wstring class_name = ClassOf(hwnd);
  const LONG_PTR button_type = GetWindowLongPtrW(hwnd, GWL_STYLE) & BS_TYPEMASK;
  if (class_name == L"Button" &&
      (button_type == BS_AUTOCHECKBOX || button_type == BS_CHECKBOX)) {
    json += std::string(",\"checked\":") +
            (SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED ? "1" : "0");
  }
  if (class_name == L"ComboBox") {
    const LRESULT selected = SendMessageW(hwnd, CB_GETCURSEL, 0, 0);
    json += ",\"selected\":" + std::to_string(selected);
  }
  if (class_name == L"Edit" &&
      (GetWindowLongPtrW(hwnd, GWL_STYLE) & ES_MULTILINE)) {
    json += std::string(",\"shows_all\":") + (ShowsAllText(hwnd) ? "1" : "0");
  }
  return json;
}

struct Collector {
  std::string json;
  bool first = true;
};

BOOL CALLBACK AddChild(HWND hwnd, LPARAM data) {
  auto* children = reinterpret_cast<Collector*>(data);
  if (!children->first) children->json += ",";
  children->first = false;
  children->json += WindowJson(hwnd) + "}";
  return TRUE;
}

BOOL CALLBACK AddTopLevel(HWND hwnd, LPARAM data) {
  if (!IsWindowVisible(hwnd)) return TRUE;
  auto* windows = reinterpret_cast<Collector*>(data);
  POINT origin = {0, 0};
  ClientToScreen(hwnd, &origin);
  RECT client = {};
  GetClientRect(hwnd, &client);
  DWORD pid = 0;
  const DWORD thread = GetWindowThreadProcessId(hwnd, &pid);
  // The control with the keyboard focus: its id, 0 for the window itself.
  GUITHREADINFO gui = {};
  gui.cbSize = sizeof(gui);
  int focus_id = -1;
  if (GetGUIThreadInfo(thread, &gui) && gui.hwndFocus != nullptr) {
    focus_id = gui.hwndFocus == hwnd ? 0 : GetDlgCtrlID(gui.hwndFocus);
  }
  Collector children;
  EnumChildWindows(hwnd, AddChild, reinterpret_cast<LPARAM>(&children));
  if (!windows->first) windows->json += ",";
  windows->first = false;
  windows->json +=
      WindowJson(hwnd) + ",\"pid\":" + std::to_string(pid) +
      ",\"focus\":" + std::to_string(focus_id) +
      ",\"ex_style\":" + std::to_string(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)) +
      ",\"iconic\":" + (IsIconic(hwnd) ? "1" : "0") + ",\"client\":[" +
      std::to_string(origin.x) + "," + std::to_string(origin.y) + "," +
      std::to_string(client.right) + "," + std::to_string(client.bottom) +
      "],\"children\":[" + children.json + "]}";
  return TRUE;
}

void Print(const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(),
            static_cast<DWORD>(text.size()), &written, nullptr);
}

// Processes the driver asked to watch. Holding a handle keeps the exit
// code readable after the process has ended.
std::map<DWORD, AutoCloseHandle>& HeldProcesses() {
  static std::map<DWORD, AutoCloseHandle> held;
  return held;
}

DWORD PidArgument(const std::string& command) {
  const size_t space = command.find(' ');
  if (space == std::string::npos) return 0;
  return static_cast<DWORD>(
      std::strtoul(command.c_str() + space + 1, nullptr, 10));
}

// What Explorer's drop leaves in the target: a DROPFILES block followed by
// the path and an empty one. The block must live in the target process, so
// it is written there; as fixed memory its address is its HGLOBAL.
std::string Drop(const std::string& command) {
  const size_t space = command.find(' ', 5);
  if (space == std::string::npos) return "0\n";
  HWND target = reinterpret_cast<HWND>(
      static_cast<uintptr_t>(std::strtoull(command.c_str() + 5, nullptr, 10)));
  // Several paths are separated by "|", which no Windows path holds.
  std::wstring paths = Widen(command.substr(space + 1));
  for (wchar_t& c : paths) {
    if (c == L'|') c = L'\0';
  }
  DWORD pid = 0;
  GetWindowThreadProcessId(target, &pid);
  AutoCloseHandle process(
      OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, pid));
  if (!process) return "0\n";
  DROPFILES header = {};
  header.pFiles = sizeof(header);
  header.fWide = TRUE;
  std::string block(reinterpret_cast<const char*>(&header), sizeof(header));
  block.append(reinterpret_cast<const char*>(paths.c_str()),
               (paths.size() + 1) * sizeof(wchar_t));
  block.append(sizeof(wchar_t), '\0');
  void* remote = VirtualAllocEx(process.Get(), nullptr, block.size(),
                                MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  if (remote == nullptr ||
      !WriteProcessMemory(process.Get(), remote, block.data(), block.size(),
                          nullptr)) {
    return "0\n";
  }
  return PostMessageW(target, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0)
             ? "1\n"
             : "0\n";
}

// A cursor's look: its hot spot and mask bits. Cursor handles belong to
// the process that loaded them, so another program's pointer is told apart
// by what it looks like.
std::string CursorLook(HCURSOR cursor) {
  ICONINFO info = {};
  if (cursor == nullptr || !GetIconInfo(cursor, &info)) return std::string();
  AutoDeleteBitmap mask(info.hbmMask);
  AutoDeleteBitmap colour(info.hbmColor);
  BITMAP shape = {};
  GetObjectW(mask.Get(), sizeof(shape), &shape);
  std::string look =
      std::to_string(info.xHotspot) + "," + std::to_string(info.yHotspot) + ":";
  std::string bits(static_cast<size_t>(shape.bmWidthBytes) * shape.bmHeight,
                   '\0');
  GetBitmapBits(mask.Get(), static_cast<LONG>(bits.size()), bits.data());
  return look + bits;
}

std::string PointerShape() {
  CURSORINFO info = {};
  info.cbSize = sizeof(info);
  if (!GetCursorInfo(&info)) return "unknown\n";
  const std::string look = CursorLook(info.hCursor);
  if (look.empty()) return "unknown\n";
  if (look == CursorLook(LoadCursorW(nullptr, IDC_WAIT))) return "wait\n";
  if (look == CursorLook(LoadCursorW(nullptr, IDC_ARROW))) return "arrow\n";
  return "other\n";
}

std::string Answer(const std::string& command) {
  if (command.rfind("hold ", 0) == 0) {
    const DWORD pid = PidArgument(command);
    AutoCloseHandle process(OpenProcess(
        PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid));
    if (!process) return "0\n";
    HeldProcesses()[pid] = std::move(process);
    return "1\n";
  }
  if (command.rfind("exitcode ", 0) == 0) {
    // STILL_ACTIVE (259) while it runs; the code as a signed number after.
    const auto found = HeldProcesses().find(PidArgument(command));
    DWORD code = 0;
    if (found == HeldProcesses().end() ||
        !GetExitCodeProcess(found->second.Get(), &code)) {
      return "none\n";
    }
    return std::to_string(static_cast<int32_t>(code)) + "\n";
  }
  if (command.rfind("drop ", 0) == 0) return Drop(command);
  if (command.rfind("syscommand ", 0) == 0) {
    const size_t space = command.find(' ', 11);
    if (space == std::string::npos) return "0\n";
    HWND target = reinterpret_cast<HWND>(static_cast<uintptr_t>(
        std::strtoull(command.c_str() + 11, nullptr, 10)));
    const std::string what = command.substr(space + 1);
    const WPARAM code = what == "minimise" ? SC_MINIMIZE
                        : what == "close"  ? SC_CLOSE
                                           : SC_RESTORE;
    return PostMessageW(target, WM_SYSCOMMAND, code, 0) ? "1\n" : "0\n";
  }
  if (command == "cursor") return PointerShape();
  Collector windows;
  EnumWindows(AddTopLevel, reinterpret_cast<LPARAM>(&windows));
  return "[" + windows.json + "]\n";
}

}  // namespace

// One command per input line, one answer line each, until the input ends:
// starting a Wine process per question would cost a second or more.
int main() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  std::string pending;
  char buffer[256];
  DWORD got = 0;
  while (ReadFile(input, buffer, sizeof(buffer), &got, nullptr) && got > 0) {
    pending.append(buffer, got);
    size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      std::string command = pending.substr(0, end);
      pending.erase(0, end + 1);
      if (!command.empty() && command.back() == '\r') command.pop_back();
      if (command == "quit") return 0;
      Print(Answer(command));
    }
  }
  return 0;
}
