// The two escaping rules of the page: for markup (element text and
// attributes, which the page always quotes with ') and for script strings
// between single quotes. Each writes into any sink with
// Append(const char*, size_t): a std::string, or the page's own buffer, so
// escaped text never goes through a temporary string.
#pragma once

#include <string>
#include <string_view>

#include "engine/page/byte_runs.h"

namespace page_escape_detail {

constexpr ByteStops kHtmlStops({'&', '<', '>', '"', '\'', '\r', '\n'},
                               StopRange::kNone);
// Names rarely hold any of these, so long runs are copied without a look.
constexpr ByteStops kScriptStops({'\\', '\'', '"', '<', 0x7F},
                                 StopRange::kControls);

// "\x00" to "\x1f" and "\x7f", indexed by the byte (0x20 for 0x7F).
inline constexpr char kHexEscapes[] =
    "\\x00\\x01\\x02\\x03\\x04\\x05\\x06\\x07\\x08\\x09\\x0a\\x0b\\x0c\\x0d\\x0"
    "e\\x0f"
    "\\x10\\x11\\x12\\x13\\x14\\x15\\x16\\x17\\x18\\x19\\x1a\\x1b\\x1c\\x1d\\x1"
    "e\\x1f"
    "\\x7f";

inline std::string_view HexEscape(unsigned char c) {
  const size_t at = c == 0x7F ? 0x20 : c;
  return std::string_view(kHexEscapes + 4 * at, 4);
}

}  // namespace page_escape_detail

// Copies text into out; each byte that `stops` names is handed to
// `replace`, which returns its replacement (empty: the byte stays) and sets
// how many bytes the replacement stands for.
template <typename Sink, typename Replace>
void EscapeInto(Sink& out, std::string_view text, const ByteStops& stops,
                Replace replace) {
  const size_t n = text.size();
  size_t run = 0;
  size_t i = 0;
  while (i < n) {
    i = SkipPlainBytes(stops, text.data(), i, n);
    if (i >= n) break;
    size_t consumed = 1;
    const std::string_view escape = replace(text, i, &consumed);
    if (escape.empty()) {
      ++i;
      continue;
    }
    out.Append(text.data() + run, i - run);
    out.Append(escape.data(), escape.size());
    i += consumed;
    run = i;
  }
  out.Append(text.data() + run, n - run);
}

// & < > " ' and the line breaks CR and LF as character references. The
// parser reads a raw CR as LF, so a name holding one would come back changed
// from an attribute; as references both stay exact.
template <typename Sink>
void EscapeHtmlInto(Sink& out, std::string_view text) {
  EscapeInto(out, text, page_escape_detail::kHtmlStops,
             [](std::string_view t, size_t i, size_t*) -> std::string_view {
               switch (t[i]) {
                 case '&':
                   return "&amp;";
                 case '<':
                   return "&lt;";
                 case '>':
                   return "&gt;";
                 case '"':
                   return "&quot;";
                 case '\r':
                   return "&#13;";
                 case '\n':
                   return "&#10;";
                 default:  // '\''
                   return "&#39;";
               }
             });
}

// Backslash and both quotes as script escapes, and every control character
// as an escape of itself (CR as "\r", LF as "\n", the others and DEL as
// "\x1b" and the like), so the string holds exactly the name's bytes; also
// "</" as "<\/" and "<!--" as "<\!--", so no name or title can end or
// disturb the script element it is written into.
template <typename Sink>
void EscapeScriptInto(Sink& out, std::string_view text) {
  EscapeInto(
      out, text, page_escape_detail::kScriptStops,
      [](std::string_view t, size_t i, size_t* consumed) -> std::string_view {
        switch (t[i]) {
          case '\\':
            return "\\\\";
          case '\'':
            return "\\'";
          case '"':
            return "\\\"";
          case '\r':
            return "\\r";
          case '\n':
            return "\\n";
          case '<':  // only "</" and "<!--" could end the script element
            if (t.substr(i + 1, 1) == "/") {
              *consumed = 2;
              return "<\\/";
            }
            if (t.substr(i + 1, 3) == "!--") {
              *consumed = 2;
              return "<\\!";
            }
            return std::string_view();
          default:  // another control character, or DEL
            return page_escape_detail::HexEscape(
                static_cast<unsigned char>(t[i]));
        }
      });
}

void AppendHtmlEscaped(std::string* out, std::string_view text);
void AppendScriptEscaped(std::string* out, std::string_view text);
std::string HtmlEscape(std::string_view text);
std::string ScriptStringEscape(std::string_view text);
