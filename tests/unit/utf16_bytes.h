// A text as the bytes of a UTF-16 file with its byte-order mark, as
// Notepad's "Unicode" (little endian) and "Unicode big endian" save it.
#pragma once

#include <string>
#include <string_view>

inline std::string Utf16Bytes(std::u16string_view text, bool big_endian) {
  std::string bytes = big_endian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += big_endian ? high : low;
    bytes += big_endian ? low : high;
  }
  return bytes;
}
