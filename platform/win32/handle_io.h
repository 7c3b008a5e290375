// Writing a whole buffer through a Win32 handle: WriteFile may write less
// than it was given (pipes, a console), so every caller loops the same way.
#pragma once

#include <windows.h>

#include <string_view>

// False when a write fails or makes no progress; *error (when given) then
// holds GetLastError() of that write, ERROR_WRITE_FAULT for no progress.
bool WriteAllToHandle(HANDLE handle, std::string_view data,
                      DWORD* error = nullptr);
