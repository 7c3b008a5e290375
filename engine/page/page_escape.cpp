#include "engine/page/page_escape.h"

#include "engine/page/byte_runs.h"
#include "engine/page/page_writer.h"

void AppendHtmlEscaped(std::string* out, std::string_view text) {
  size_t run = 0;
  for (size_t i = 0; i < text.size(); ++i) {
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
      case '\'':
        entity = "&#39;";
        break;
      default:
        continue;
    }
    out->append(text.data() + run, i - run);
    out->append(entity);
    run = i + 1;
  }
  out->append(text.data() + run, text.size() - run);
}

namespace {

// Bytes that need a look in a script string; names rarely hold any.
constexpr ByteStops kScriptStops({'\\', '\'', '"', '\r', '\n', '<'}, false);

}  // namespace

void AppendScriptEscaped(std::string* out, std::string_view text) {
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
    out->append(text.data() + run, i - run);
    out->append(escape);
    i += consumed;
    run = i;
  }
  out->append(text.data() + run, n - run);
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendHtmlEscaped(&out, text);
  return out;
}

std::string ScriptStringEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  AppendScriptEscaped(&out, text);
  return out;
}
