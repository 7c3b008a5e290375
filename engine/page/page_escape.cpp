/*
 * Runs the shared HTML and script escapers into a std::string, either appending to the caller's or
 * returning a new one.
 */
#include "engine/page/page_escape.h"

namespace {

struct StringSink {
  std::string* text;
  void Append(const char* data, size_t size) { text->append(data, size); }
};

}  // namespace

void AppendHtmlEscaped(std::string* out, std::string_view text) {
  StringSink sink{out};
  EscapeHtmlInto(sink, text);
}

void AppendScriptEscaped(std::string* out, std::string_view text) {
  StringSink sink{out};
  EscapeScriptInto(sink, text);
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  // Exact when nothing needs escaping; otherwise the string grows as the longer text is appended.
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
