// Both escaping rules of the page on any text, each checked by reading its
// output back the way a browser does. Markup escaping: nothing that could
// end a quoted attribute or open a tag, no raw line break (the parser would
// turn CR into LF), every "&" a character reference, and the references
// decode to the input. Script escaping inside '...': no quote or line break
// ends the literal, nothing ends the script element, and the JavaScript
// string rules give back the input exactly, control characters included.
#include <string>

#include "common/text.h"
#include "engine/page/page_escape.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLowerLetter(char c) { return c >= 'a' && c <= 'z'; }

// Character references as an HTML parser reads them in an attribute value;
// false for a bare "&" or a reference the parser would not take as one.
bool DecodeCharacterReferences(std::string_view html, std::string* text) {
  for (size_t i = 0; i < html.size(); ++i) {
    if (html[i] != '&') {
      text->push_back(html[i]);
      continue;
    }
    const size_t semicolon = html.find(';', i);
    if (semicolon == std::string_view::npos) return false;
    const std::string_view name = html.substr(i + 1, semicolon - i - 1);
    if (name == "amp") {
      text->push_back('&');
    } else if (name == "lt") {
      text->push_back('<');
    } else if (name == "gt") {
      text->push_back('>');
    } else if (name == "quot") {
      text->push_back('"');
    } else if (name.size() >= 2 && name.size() <= 4 && name[0] == '#') {
      int code = 0;
      for (char c : name.substr(1)) {
        if (!IsDigit(c)) return false;
        code = code * 10 + (c - '0');
      }
      if (code == 0 || code > 127) return false;
      text->push_back(static_cast<char>(code));
    } else {
      return false;
    }
    i = semicolon;
  }
  return true;
}

// The value of a JavaScript string literal whose body is script; false when
// an unescaped quote or line break would end it early, or when it holds an
// escape this checker does not expect the escaper to write.
bool DecodeScriptString(std::string_view script, std::string* text) {
  for (size_t i = 0; i < script.size(); ++i) {
    const char c = script[i];
    if (c == '\'' || c == '"' || c == '\r' || c == '\n') return false;
    if (c != '\\') {
      text->push_back(c);
      continue;
    }
    if (++i == script.size()) return false;  // would escape the closing quote
    const char e = script[i];
    if (e == 'n') {
      text->push_back('\n');
    } else if (e == 'r') {
      text->push_back('\r');
    } else if (e == 'x') {
      // Only for a control character that has no escape of its own.
      if (script.size() - i < 3 || !IsHexDigit(script[i + 1]) ||
          !IsHexDigit(script[i + 2])) {
        return false;
      }
      const int code =
          std::stoi(std::string(script.substr(i + 1, 2)), nullptr, 16);
      if ((code >= 0x20 && code != 0x7F) || code == '\r' || code == '\n') {
        return false;
      }
      text->push_back(static_cast<char>(code));
      i += 2;
    } else if (e == 't' || e == 'u' || IsDigit(e) || e == '\r' || e == '\n' ||
               IsLowerLetter(e)) {
      return false;
    } else {
      text->push_back(e);  // \\ \' \" \/ \! stand for the character itself
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = FuzzText(data, size);

  const std::string html = HtmlEscape(text);
  FUZZ_CHECK(html.find_first_of("<>\"'\r\n") == std::string::npos);
  std::string from_html;
  FUZZ_CHECK(DecodeCharacterReferences(html, &from_html));
  FUZZ_CHECK(from_html == text);

  const std::string script = ScriptStringEscape(text);
  const std::string lower = AsciiLower(script);
  FUZZ_CHECK(lower.find("</") == std::string::npos);
  FUZZ_CHECK(lower.find("<!--") == std::string::npos);
  for (char c : script) {
    FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
  }
  std::string from_script;
  FUZZ_CHECK(DecodeScriptString(script, &from_script));
  FUZZ_CHECK(from_script == text);
  return 0;
}
