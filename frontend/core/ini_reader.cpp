#include "frontend/core/ini_reader.h"

#include "common/text.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

}  // namespace

IniDocument ParseIni(Platform& platform, std::string_view bytes) {
  std::string text;
  if (StartsWith(bytes, kByteOrderMark)) {
    text.assign(bytes.substr(kByteOrderMark.size()));
  } else {
    text = platform.AnsiToUtf8(bytes);
  }

  IniDocument document;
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
  if (!platform.ReadFile(path, &bytes)) return false;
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
