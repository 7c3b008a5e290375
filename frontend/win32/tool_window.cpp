/*
 * Swaps a live window's frame style, then corrects its outer size by whatever the client area
 * gained or lost.
 */
#include "frontend/win32/tool_window.h"

void ApplyToolWindowStyleTo(HWND window) {
  RECT client_before = {};
  GetClientRect(window, &client_before);

  LONG_PTR ex_style = GetWindowLongPtrW(window, GWL_EXSTYLE);
  ex_style |= WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME;
  ex_style &= ~static_cast<LONG_PTR>(WS_EX_APPWINDOW);
  SetWindowLongPtrW(window, GWL_EXSTYLE, ex_style);
  SendMessageW(window, WM_SETICON, ICON_SMALL, 0);
  SendMessageW(window, WM_SETICON, ICON_BIG, 0);
  // Frame data is cached, so the new style takes effect on the client area only with
  // SWP_FRAMECHANGED; the second measurement below depends on it.
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);

  RECT client_after = {};
  GetClientRect(window, &client_after);
  // Negative when the client area grew: 400 wide before and 404 after gives -4, so the outer width
  // shrinks by 4.
  const int grow_x = (client_before.right - client_before.left) -
                     (client_after.right - client_after.left);
  const int grow_y = (client_before.bottom - client_before.top) -
                     (client_after.bottom - client_after.top);
  if (grow_x == 0 && grow_y == 0) return;
  RECT outer = {};
  GetWindowRect(window, &outer);
  SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left + grow_x,
               outer.bottom - outer.top + grow_y,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}
