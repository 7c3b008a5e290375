/*
 * Each conversion calls Win32 twice, first without a buffer to learn the length, then to fill a
 * string of exactly that size.
 */
#include "platform/win32/wide_text.h"

#include <windows.h>

std::wstring Widen(std::string_view text) {
  // Win32 treats a zero length as an error, so empty text returns early.
  if (text.empty()) return std::wstring();
  const int length = static_cast<int>(text.size());
  const int n =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), n);
  return out;
}

std::string Narrow(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  // With an explicit length no terminating null is counted.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0,
                                    nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), length, out.data(), n, nullptr,
                      nullptr);
  return out;
}
