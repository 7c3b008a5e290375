/*
 * Both loops send the front of the buffer, drop as much as the call reports written and repeat
 * until nothing is left, so empty input succeeds without a call.
 */
#include "platform/win32/handle_io.h"

bool WriteAllToHandle(HANDLE handle, std::string_view data, DWORD* error) {
  while (!data.empty()) {
    // WriteFile takes a 32-bit count; large buffers go in 1 GiB pieces.
    const DWORD chunk =
        static_cast<DWORD>(data.size() > (1u << 30) ? (1u << 30) : data.size());
    DWORD written = 0;
    if (!WriteFile(handle, data.data(), chunk, &written, nullptr)) {
      if (error != nullptr) *error = GetLastError();
      return false;
    }
    // A call that succeeds but takes nothing leaves data unchanged, and the loop would never end.
    if (written == 0) {
      if (error != nullptr) *error = ERROR_WRITE_FAULT;
      return false;
    }
    data.remove_prefix(written);
  }
  return true;
}

bool WriteAllToConsole(HANDLE console, std::wstring_view text) {
  while (!text.empty()) {
    // Counted in UTF-16 units, not bytes.
    const DWORD chunk =
        static_cast<DWORD>(text.size() > (1u << 20) ? (1u << 20) : text.size());
    DWORD written = 0;
    if (!WriteConsoleW(console, text.data(), chunk, &written, nullptr) ||
        written == 0) {
      return false;
    }
    text.remove_prefix(written);
  }
  return true;
}
