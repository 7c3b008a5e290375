// Test-only helper run under Wine beside the front end. Asked on its input,
// it answers with every visible top-level window and its child controls as
// one JSON line, so the driver can read message-box texts, control texts and
// enabled states that X11 tools cannot see; "hold <pid>" and "exitcode <pid>"
// watch a process and read its exit code.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return std::string();
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                    static_cast<int>(text.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                      out.data(), n, nullptr, nullptr);
  return out;
}

std::string Quoted(const std::wstring& text) {
  std::string out = "\"";
  for (unsigned char c : Utf8(text)) {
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

std::string WindowJson(HWND hwnd) {
  RECT rect = {};
  GetWindowRect(hwnd, &rect);
  std::string json = "{\"class\":" + Quoted(ClassOf(hwnd)) +
                     ",\"text\":" + Quoted(TextOf(hwnd)) +
                     ",\"enabled\":" + (IsWindowEnabled(hwnd) ? "1" : "0") +
                     ",\"visible\":" + (IsWindowVisible(hwnd) ? "1" : "0") +
                     ",\"id\":" + std::to_string(GetDlgCtrlID(hwnd)) +
                     ",\"rect\":" + RectJson(rect);
  const std::wstring class_name = ClassOf(hwnd);
  if (class_name == L"ComboBox") {
    const LRESULT selected = SendMessageW(hwnd, CB_GETCURSEL, 0, 0);
    json += ",\"selected\":" + std::to_string(selected);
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
      ",\"client\":[" + std::to_string(origin.x) + "," +
      std::to_string(origin.y) + "," + std::to_string(client.right) + "," +
      std::to_string(client.bottom) + "],\"children\":[" + children.json + "]}";
  return TRUE;
}

void Print(const std::string& text) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(),
            static_cast<DWORD>(text.size()), &written, nullptr);
}

// Processes the driver asked to watch. Holding a handle keeps the exit
// code readable after the process has ended.
std::map<DWORD, HANDLE>& HeldProcesses() {
  static std::map<DWORD, HANDLE> held;
  return held;
}

DWORD PidArgument(const std::string& command) {
  const size_t space = command.find(' ');
  if (space == std::string::npos) return 0;
  return static_cast<DWORD>(
      std::strtoul(command.c_str() + space + 1, nullptr, 10));
}

std::string Answer(const std::string& command) {
  if (command.rfind("hold ", 0) == 0) {
    const DWORD pid = PidArgument(command);
    HANDLE process = OpenProcess(
        PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, pid);
    if (process == nullptr) return "0\n";
    HeldProcesses()[pid] = process;
    return "1\n";
  }
  if (command.rfind("exitcode ", 0) == 0) {
    // STILL_ACTIVE (259) while it runs; the code as a signed number after.
    const auto found = HeldProcesses().find(PidArgument(command));
    DWORD code = 0;
    if (found == HeldProcesses().end() ||
        !GetExitCodeProcess(found->second, &code)) {
      return "none\n";
    }
    return std::to_string(static_cast<int32_t>(code)) + "\n";
  }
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
