/*
 * Answers density questions with the newest user32 call present and falls back to an older one
 * when it is absent or fails. Each function pointer is looked up on first use and kept in a
 * static, including a null result, so the search is not repeated. Callers get a usable density in
 * each case, with 96 as the last resort.
 */
#include "frontend/win32/density.h"

#include "platform/win32/scoped_handle.h"

namespace {

using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForSystemFn = UINT(WINAPI*)();
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD,
                                                 UINT);
using SystemParametersInfoForDpiFn = BOOL(WINAPI*)(UINT, UINT, PVOID, UINT,
                                                   UINT);

// Gives null when user32 lacks the function, so each caller must test before calling. Fn has to
// match the real signature and calling convention, because the cast switches off the compiler's
// check.
template <typename Fn>
Fn User32Function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (user32 == nullptr) return nullptr;
  return reinterpret_cast<Fn>(
      reinterpret_cast<void*>(GetProcAddress(user32, name)));
}

Density DeviceContextDensity(HWND window) {
  Density density;
  AutoReleaseDC dc(window);
  // Density starts at 96 by 96, so a failed device context or a zero reading leaves that default
  // in place.
  if (dc.Get() == nullptr) return density;
  const int x = GetDeviceCaps(dc.Get(), LOGPIXELSX);
  const int y = GetDeviceCaps(dc.Get(), LOGPIXELSY);
  if (x > 0) density.x = static_cast<UINT>(x);
  if (y > 0) density.y = static_cast<UINT>(y);
  return density;
}

}  // namespace

Density SystemDensity() {
  static const auto get_dpi_for_system =
      User32Function<GetDpiForSystemFn>("GetDpiForSystem");
  if (get_dpi_for_system != nullptr) {
    const UINT dpi = get_dpi_for_system();
    if (dpi > 0) return Density{dpi, dpi};
  }
  return DeviceContextDensity(nullptr);
}

Density WindowDensity(HWND window) {
  static const auto get_dpi_for_window =
      User32Function<GetDpiForWindowFn>("GetDpiForWindow");
  // A null window goes straight to the device-context query. GetDpiForWindow returns 0 for an
  // invalid handle, which takes the same way out.
  if (get_dpi_for_window != nullptr && window != nullptr) {
    const UINT dpi = get_dpi_for_window(window);
    if (dpi > 0) return Density{dpi, dpi};
  }
  return DeviceContextDensity(window);
}

// The rectangle is changed in place. FALSE says the window has no menu bar, whose height would
// otherwise be added; the older call below takes no density.
void ClientToOuter(RECT* rect, DWORD style, DWORD ex_style, UINT dpi) {
  static const auto adjust_for_dpi =
      User32Function<AdjustWindowRectExForDpiFn>("AdjustWindowRectExForDpi");
  if (adjust_for_dpi != nullptr &&
      adjust_for_dpi(rect, style, FALSE, ex_style, dpi)) {
    return;
  }
  AdjustWindowRectEx(rect, style, FALSE, ex_style);
}

// On failure the font is left untouched, so the caller must look at the result before using it.
bool MessageFont(LOGFONTW* font, UINT dpi) {
  static const auto parameters_for_dpi =
      User32Function<SystemParametersInfoForDpiFn>(
          "SystemParametersInfoForDpi");
  NONCLIENTMETRICSW metrics = {};
  // Windows reads the structure's size to tell its version, so this has to be set before either
  // call.
  metrics.cbSize = sizeof(metrics);
  if (parameters_for_dpi != nullptr &&
      parameters_for_dpi(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0,
                         dpi)) {
    *font = metrics.lfMessageFont;
    return true;
  }
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics,
                             0)) {
    return false;
  }
  // The system answer is for the system density; rescale it for the window.
  *font = metrics.lfMessageFont;
  const UINT system_dpi = SystemDensity().y;
  if (system_dpi != dpi && system_dpi > 0) {
    // A height of -12 at 96 dpi becomes -18 at 144. The sign survives, which matters because a
    // negative height means character height rather than cell height.
    font->lfHeight = MulDiv(font->lfHeight, static_cast<int>(dpi),
                            static_cast<int>(system_dpi));
  }
  return true;
}
