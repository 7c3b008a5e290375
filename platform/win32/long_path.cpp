/*
 * Makes the path absolute before adding the prefix, because Windows does not resolve "..", "." or
 * forward slashes behind it.
 */
#include "platform/win32/long_path.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

std::wstring LongPath(std::string_view path) {
  std::wstring wide = Widen(path);
  if (wide.empty()) wide = L".";
  if (wide.rfind(L"\\\\?\\", 0) == 0) return wide;
  DWORD n = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  // The first count included the terminating null, this one does not.
  full.resize(n);
  if (full.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}
