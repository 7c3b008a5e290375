#include "engine/page/page_escape.h"

#include <gtest/gtest.h>

#include "engine/page/page_paths.h"

namespace {

struct EscapeCase {
  const char* input;
  const char* expected;
};

TEST(HtmlEscapeTest, ReplacesTheMarkupCharactersAndLineBreaks) {
  const EscapeCase cases[] = {
      {"", ""},
      {"plain name", "plain name"},
      {"a&b", "a&amp;b"},
      {"&amp;", "&amp;amp;"},
      {"<img src=x>", "&lt;img src=x&gt;"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"it's", "it&#39;s"},
      {"'&<>\"", "&#39;&amp;&lt;&gt;&quot;"},
      {"사진 & 여행", "사진 &amp; 여행"},
      {"back\\slash", "back\\slash"},
      {"a\r\nb\rc\nd", "a&#13;&#10;b&#13;c&#10;d"},
  };
  for (const EscapeCase& c : cases) {
    EXPECT_EQ(HtmlEscape(c.input), c.expected) << c.input;
  }
}

TEST(ScriptStringEscapeTest, KeepsSingleQuotedLiteralsClosed) {
  const EscapeCase cases[] = {
      {"", ""},
      {"plain", "plain"},
      {"O'Hara\"", "O\\'Hara\\\""},
      {"C:\\pics\\", "C:\\\\pics\\\\"},
      {"\\'", "\\\\\\'"},
      // A lone "<" is harmless inside a script string and stays.
      {"Trip <1>", "Trip <1>"},
      {"a<b", "a<b"},
      {"<", "<"},
      {"<!", "<!"},
      {"<!-", "<!-"},
  };
  for (const EscapeCase& c : cases) {
    EXPECT_EQ(ScriptStringEscape(c.input), c.expected) << c.input;
  }
}

// A folder name can hold any control character; the script string must
// give back exactly its bytes (a CR read back as LF copies a wrong path).
TEST(ScriptStringEscapeTest, EveryControlCharacterIsAnEscapeOfItself) {
  const EscapeCase cases[] = {
      {"a\r\nb", "a\\r\\nb"},
      {"a\nb\rc", "a\\nb\\rc"},
      {"\n\r", "\\n\\r"},
      {"\r\r\n", "\\r\\r\\n"},
      {"tab\there", "tab\\x09here"},
      {"\x1b]0;TITLE\x07", "\\x1b]0;TITLE\\x07"},
      {"\x01\x0b\x0c\x1f", "\\x01\\x0b\\x0c\\x1f"},
      {"del\x7f", "del\\x7f"},
      // Bytes of other characters stay: UTF-8, NEL's and U+2028's included.
      {"caf\xC3\xA9 \xC2\x85 \xE2\x80\xA8",
       "caf\xC3\xA9 \xC2\x85 \xE2\x80\xA8"},
      {"\x20~", " ~"},
  };
  for (const EscapeCase& c : cases) {
    EXPECT_EQ(ScriptStringEscape(c.input), c.expected) << c.input;
  }
  const std::string nul("a\0b", 3);
  EXPECT_EQ(ScriptStringEscape(nul), "a\\x00b");
}

TEST(ScriptStringEscapeTest, NoValueCanEndOrDisturbTheScriptElement) {
  const EscapeCase cases[] = {
      {"</script>", "<\\/script>"},
      {"x</SCRIPT><script>alert(1)</script>",
       "x<\\/SCRIPT><script>alert(1)<\\/script>"},
      {"<!--<script>", "<\\!--<script>"},
      {"</", "<\\/"},
      {"<<//", "<<\\//"},
      {"\\</", "\\\\<\\/"},
  };
  for (const EscapeCase& c : cases) {
    const std::string escaped = ScriptStringEscape(c.input);
    EXPECT_EQ(escaped, c.expected) << c.input;
    EXPECT_EQ(escaped.find("</"), std::string::npos) << c.input;
    EXPECT_EQ(escaped.find("<!--"), std::string::npos) << c.input;
  }
}

// Long names are looked at sixteen bytes at a time, with the last block
// overlapping the one before: a special byte must be found at every
// position, around every block edge.
TEST(EscapeAppendTest, ASpecialByteIsFoundAtEveryPositionOfALongName) {
  for (size_t length : {1u, 15u, 16u, 17u, 31u, 32u, 33u, 47u}) {
    for (size_t at = 0; at < length; ++at) {
      SCOPED_TRACE(testing::Message() << length << " at " << at);
      std::string name(length, 'a');
      name[at] = '\'';
      const std::string before(at, 'a');
      const std::string after(length - at - 1, 'a');
      EXPECT_EQ(ScriptStringEscape(name), before + "\\'" + after);
      EXPECT_EQ(HtmlEscape(name), before + "&#39;" + after);
      std::string address;
      name[at] = '#';
      AppendWebPath(&address, name, '/');
      EXPECT_EQ(address, before + "%23" + after);
      name[at] = '\xE9';
      address.clear();
      AppendWebPath(&address, name, '/');
      EXPECT_EQ(address, before + "%E9" + after);
    }
  }
}

TEST(EscapeAppendTest, AppendsAfterWhatIsAlreadyThere) {
  std::string out = "x=";
  AppendHtmlEscaped(&out, "a<b");
  AppendScriptEscaped(&out, "'");
  EXPECT_EQ(out, "x=a&lt;b\\'");
}

}  // namespace
