// Screen density (dots per inch) of a window or of the system. The newer
// per-monitor calls are looked up at run time, so the program still starts
// on Windows 7, where only the device-context query exists.
#pragma once

#include <windows.h>

struct Density {
  UINT x = 96;
  UINT y = 96;
};

Density SystemDensity();
Density WindowDensity(HWND window);

// Outer rectangle for a client rectangle, with the frame metrics of dpi.
void ClientToOuter(RECT* rect, DWORD style, DWORD ex_style, UINT dpi);

// The system's message font (the default control font) at dpi.
bool MessageFont(LOGFONTW* font, UINT dpi);
