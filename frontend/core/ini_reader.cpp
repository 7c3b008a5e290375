#include "frontend/core/ini_reader.h"

#include "common/text.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";

// UTF-16 bytes after their byte-order mark, as Notepad saves "Unicode"
// files. A lone surrogate or an odd last byte becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool big_endian) {
  std::string text;
  text.reserve(bytes.size());
  auto unit_at = [&](size_t i) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    return static_cast<char32_t>(big_endian ? (first << 8) | second
                                            : (second << 8) | first);
  };
  constexpr char32_t kReplacement = 0xFFFD;
  size_t i = 0;
  while (i + 1 < bytes.size()) {
    const char32_t unit = unit_at(i);
    i += 2;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < bytes.size()) {
      const char32_t low = unit_at(i);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        i += 2;
        AppendUtf8(&text, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        continue;
      }
    }
    AppendUtf8(&text, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
  }
  if (i < bytes.size()) AppendUtf8(&text, kReplacement);
  return text;
}

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

IniDocument ParseIni(Platform& platform, std::string_view bytes) {
  IniDocument document;
  std::string text;
  if (StartsWith(bytes, kByteOrderMark)) {
    document.encoding = IniEncoding::Utf8WithMark;
    text.assign(bytes.substr(kByteOrderMark.size()));
  } else if (StartsWith(bytes, kUtf16LittleMark)) {
    document.encoding = IniEncoding::Utf16;
    text = Utf16ToUtf8(bytes.substr(kUtf16LittleMark.size()), false);
  } else if (StartsWith(bytes, kUtf16BigMark)) {
    document.encoding = IniEncoding::Utf16;
    text = Utf16ToUtf8(bytes.substr(kUtf16BigMark.size()), true);
  } else if (!IsAscii(bytes) && IsValidUtf8(bytes)) {
    // ANSI text of Korean or Western European letters is almost never
    // valid UTF-8 by chance: its lead bytes are not followed by the
    // continuation bytes UTF-8 needs.
    document.encoding = IniEncoding::Utf8WithoutMark;
    text.assign(bytes);
  } else {
    text = platform.AnsiToUtf8(bytes);
  }

  std::string section;
  bool in_section = false;
  std::string_view rest = text;
  while (!rest.empty()) {
    std::string_view line = SplitOff(&rest, '\n');
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimBlanks(line);
    if (line.empty() || line.front() == ';') continue;
    // Without its closing bracket the line names no section; it is read
    // like any other line.
    const size_t close = line.find(']');
    if (line.front() == '[' && close != std::string_view::npos) {
      section = platform.LowerCase(TrimBlanks(line.substr(1, close - 1)));
      in_section = true;
      continue;
    }
    const size_t equals = line.find('=');
    // Keys before any section header belong to no section we ever ask for.
    if (equals == std::string_view::npos || !in_section) continue;
    document.entries.push_back(
        {section, platform.LowerCase(TrimBlanks(line.substr(0, equals))),
         std::string(TrimBlanks(line.substr(equals + 1)))});
  }
  return document;
}

bool ReadIniFile(Platform& platform, std::string_view path, IniDocument* out) {
  std::string bytes;
  if (!platform.Files().ReadFile(path, &bytes)) return false;
  *out = ParseIni(platform, bytes);
  return true;
}

std::optional<std::string> IniValue(Platform& platform,
                                    const IniDocument& document,
                                    std::string_view section,
                                    std::string_view key) {
  const std::string wanted_section = platform.LowerCase(section);
  const std::string wanted_key = platform.LowerCase(key);
  for (const IniEntry& entry : document.entries) {
    if (entry.section == wanted_section && entry.key == wanted_key) {
      return entry.value;
    }
  }
  return std::nullopt;
}
