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

constexpr ByteStops kHtmlStops({'&', '<', '>', '"', '\'', '\r', '\n'}, false);
// Names rarely hold any of these, so long runs are copied without a look.
constexpr ByteStops kScriptStops({'\\', '\'', '"', '\r', '\n', '<'}, false);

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

// Backslash, both quotes and line breaks as script escapes; also "</" as
// "<\/" and "<!--" as "<\!--", so no name or title can end or disturb the
// script element it is written into.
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
            if (t.substr(i + 1, 1) == "\n") *consumed = 2;
            return "\\n";
          case '\n':
            return "\\n";
          default:  // '<': only "</" and "<!--" could end the script element
            if (t.substr(i + 1, 1) == "/") {
              *consumed = 2;
              return "<\\/";
            }
            if (t.substr(i + 1, 3) == "!--") {
              *consumed = 2;
              return "<\\!";
            }
            return std::string_view();
        }
      });
}

void AppendHtmlEscaped(std::string* out, std::string_view text);
void AppendScriptEscaped(std::string* out, std::string_view text);
std::string HtmlEscape(std::string_view text);
std::string ScriptStringEscape(std::string_view text);
