// The decoration shared by the main window and the help window: a small
// caption without icon and no taskbar button.
#pragma once

#include <windows.h>

// Keeps the client size: the thinner tool-window frame would otherwise
// enlarge the client area by the difference.
void ApplyToolWindowStyleTo(HWND window);
