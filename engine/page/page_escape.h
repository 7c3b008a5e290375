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

constexpr ByteStops kHtmlStops({'&', '<', '>', '"', '\''}, false);
// Names rarely hold any of these, so long runs are copied without a look.
constexpr ByteStops kScriptStops({'\\', '\'', '"', '\r', '\n', '<'}, false);

}  // namespace page_escape_detail

// & < > " ' as entities.
template <typename Sink>
void EscapeHtmlInto(Sink& out, std::string_view text) {
  using page_escape_detail::kHtmlStops;
  const size_t n = text.size();
  size_t run = 0;
  size_t i = 0;
  while (i < n) {
    i = SkipPlainBytes(kHtmlStops, text.data(), i, n);
    if (i >= n) break;
    std::string_view entity;
    switch (text[i]) {
      case '&':
        entity = "&amp;";
        break;
      case '<':
        entity = "&lt;";
        break;
      case '>':
        entity = "&gt;";
        break;
      case '"':
        entity = "&quot;";
        break;
      default:  // '\''
        entity = "&#39;";
        break;
    }
    out.Append(text.data() + run, i - run);
    out.Append(entity.data(), entity.size());
    run = ++i;
  }
  out.Append(text.data() + run, n - run);
}

// Backslash, both quotes and line breaks as script escapes; also "</" as
// "<\/" and "<!--" as "<\!--", so no name or title can end or disturb the
// script element it is written into.
template <typename Sink>
void EscapeScriptInto(Sink& out, std::string_view text) {
  using page_escape_detail::kScriptStops;
  const size_t n = text.size();
  size_t run = 0;
  size_t i = 0;
  while (i < n) {
    i = SkipPlainBytes(kScriptStops, text.data(), i, n);
    if (i >= n) break;
    std::string_view escape;
    size_t consumed = 1;
    switch (text[i]) {
      case '\\':
        escape = "\\\\";
        break;
      case '\'':
        escape = "\\'";
        break;
      case '"':
        escape = "\\\"";
        break;
      case '\r':
        escape = "\\n";
        if (i + 1 < n && text[i + 1] == '\n') consumed = 2;
        break;
      case '\n':
        escape = "\\n";
        break;
      default:  // '<': only "</" and "<!--" could end the script element
        if (text.substr(i + 1, 1) == "/") {
          escape = "<\\/";
          consumed = 2;
        } else if (text.substr(i + 1, 3) == "!--") {
          escape = "<\\!";
          consumed = 2;
        } else {
          ++i;
          continue;
        }
        break;
    }
    out.Append(text.data() + run, i - run);
    out.Append(escape.data(), escape.size());
    i += consumed;
    run = i;
  }
  out.Append(text.data() + run, n - run);
}

void AppendHtmlEscaped(std::string* out, std::string_view text);
void AppendScriptEscaped(std::string* out, std::string_view text);
