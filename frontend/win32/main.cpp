// The front end's entry point: the Win32 window system and process runner
// handed to the portable form logic.
#include <windows.h>

#include <commctrl.h>
#include <ole2.h>

#include <memory>

#include "frontend/core/front_end.h"
#include "frontend/win32/win32_process_runner.h"
#include "frontend/win32/win32_window_system.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // The new-style folder picker needs a single-threaded COM apartment.
  const HRESULT ole = OleInitialize(nullptr);
  INITCOMMONCONTROLSEX controls = {};
  controls.dwSize = sizeof(controls);
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
  InitCommonControlsEx(&controls);

  int code = 0;
  {
    std::unique_ptr<Platform> platform = CreateSystemPlatform(0, nullptr);
    Win32WindowSystem window(instance);
    Win32ProcessRunner runner;
    code = StartFrontEnd(*platform, window, runner);
  }
  if (SUCCEEDED(ole)) OleUninitialize();
  return code;
}
