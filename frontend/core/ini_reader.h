// Reading INI-style settings files, written by us or edited by hand.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

struct IniEntry {
  std::string section;  // lower-cased
  std::string key;      // lower-cased
  std::string value;
};

// How the bytes of a file were taken.
enum class IniEncoding {
  Utf8WithMark,
  Utf8WithoutMark,
  Utf16,
  Ansi,  // also plain ASCII, which reads the same every way
};

struct IniDocument {
  std::vector<IniEntry> entries;
  IniEncoding encoding = IniEncoding::Ansi;
};

// Bytes starting with the UTF-8 byte-order mark are UTF-8, with a UTF-16
// byte-order mark (either byte order) UTF-16. Without a mark, bytes that are
// valid UTF-8 and not plain ASCII are UTF-8 (what Notepad saves by default
// since Windows 10); anything else is in the system's ANSI code page, as
// files of older versions were read. "[name]" starts a section, a line whose
// first non-blank character is ";" is a comment, every other line with "="
// holds a key and a value; spaces and tabs around both are dropped.
IniDocument ParseIni(Platform& platform, std::string_view bytes);

// False when the file cannot be read.
bool ReadIniFile(Platform& platform, std::string_view path, IniDocument* out);

// The value of key in section, both compared without regard to letter case;
// nothing when the key is absent. The first of repeated keys counts.
std::optional<std::string> IniValue(Platform& platform,
                                    const IniDocument& document,
                                    std::string_view section,
                                    std::string_view key);
