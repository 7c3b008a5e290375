// Writing a whole buffer through a Win32 handle: WriteFile may write less
// than it was given (pipes, a console), so every caller loops the same way.
#pragma once

#include <windows.h>

#include <string_view>

// False when a write fails or makes no progress; *error (when given) then
// holds GetLastError() of that write, ERROR_WRITE_FAULT for no progress.
bool WriteAllToHandle(HANDLE handle, std::string_view data,
                      DWORD* error = nullptr);

// The same for a console: the text goes out as UTF-16 through WriteConsoleW,
// which draws any character the console font has, whatever the code page.
bool WriteAllToConsole(HANDLE console, std::wstring_view text);
