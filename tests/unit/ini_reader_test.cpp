/*
 * Checks how settings files are decoded, split into sections and keys, and looked up. ParseIni
 * picks the encoding from the bytes and keeps it in the document, and IniValue then searches that
 * document without regard to case. Most checks go through Value, which does both steps with a
 * platform whose ANSI decoding can be recognised in the result.
 */
#include "frontend/core/ini_reader.h"

#include <gtest/gtest.h>

#include "tests/unit/fake_platform.h"
#include "tests/unit/utf16_bytes.h"

namespace {

// A machine whose ANSI code page knows one Korean word, so a test can tell
// which way the bytes were decoded.
class AnsiPlatform : public FakePlatform {
 public:
  std::string AnsiToUtf8(std::string_view bytes) const override {
    // These four bytes are not valid UTF-8, since 0xD1 cannot follow 0xC7. If they come out as the
    // Korean word, the ANSI path was taken. If they come out unchanged, it was not.
    return ReplaceAll(bytes, "\xC7\xD1\xB1\xDB", "한글");
  }
};

// Gives no value for a key that is not there and an empty string for one that has nothing after
// its equals sign.
std::optional<std::string> Value(std::string_view bytes, const char* section,
                                 const char* key) {
  AnsiPlatform platform;
  return IniValue(platform, ParseIni(platform, bytes), section, key);
}

// A mark settles the matter even if the bytes after it are broken. Without one the whole text must
// be valid UTF-8, and plain ASCII, which reads the same either way, is reported as Ansi.
TEST(ParseIni, ByteOrderMarkOrValidUtf8MeansUtf8OtherwiseAnsi) {
  struct Case {
    const char* bytes;
    const char* value;
    IniEncoding encoding;
  } cases[] = {
      {"\xEF\xBB\xBF[S]\r\nk = \xC7\xD1\xB1\xDB", "\xC7\xD1\xB1\xDB",
       IniEncoding::Utf8WithMark},
      {"\xEF\xBB\xBF[S]\r\nk = 한글", "한글", IniEncoding::Utf8WithMark},
      {"[S]\r\nk = \xC7\xD1\xB1\xDB", "한글", IniEncoding::Ansi},
      // Notepad's "UTF-8": no mark.
      {"[S]\r\nk = 한글", "한글", IniEncoding::Utf8WithoutMark},
      {"[S]\r\nk = plain", "plain", IniEncoding::Ansi},
      // One broken sequence and the whole file is the old ANSI reading.
      {"[S]\r\nk = 한글 \xC7\xD1\xB1\xDB", "한글 한글", IniEncoding::Ansi},
  };
  for (const Case& c : cases) {
    AnsiPlatform platform;
    const IniDocument document = ParseIni(platform, c.bytes);
    EXPECT_EQ(IniValue(platform, document, "S", "k"), c.value) << c.bytes;
    EXPECT_EQ(document.encoding, c.encoding) << c.bytes;
  }
}

TEST(ParseIni, ReadsUtf16InBothByteOrders) {
  // What Notepad's "Unicode" and "Unicode big endian" save.
  const std::u16string file =
      u"[Vistrane-GUI]\r\npage_title = 바다 🌊\r\nlang = ko";
  for (bool big_endian : {false, true}) {
    const std::string bytes = Utf16Bytes(file, big_endian);
    EXPECT_EQ(Value(bytes, "vistrane-gui", "page_title"), "바다 🌊");
    EXPECT_EQ(Value(bytes, "vistrane-gui", "lang"), "ko");
  }
  // A broken surrogate pair and a cut last unit do not stop the reading.
  std::u16string lone = u"[S]\r\nk = a_b";
  // Replaces the underscore by the first half of a surrogate pair. The "b" after it is no second
  // half, so the lone unit becomes U+FFFD and "b" is still read.
  lone[lone.size() - 2] = 0xD800;
  EXPECT_EQ(Value(Utf16Bytes(lone, false), "S", "k"), "a\uFFFDb");
  // The added byte makes the length odd. The half unit at the end becomes U+FFFD and lands in the
  // last value.
  EXPECT_EQ(Value(Utf16Bytes(u"[S]\r\nm = 1", false) + "x", "S", "m"),
            "1\uFFFD");
}

TEST(ParseIni, ReadsKeysOfTheirSectionIgnoringCaseBlanksAndComments) {
  // The section comes twice, in different spelling, and both parts count as one, so "late" is
  // found. A line is split at its first equals sign, which makes "title" read "a = b", and the
  // first of two equal keys wins. A bracket that is never closed opens no section: the line is an
  // ordinary key named "[unclosed".
  const std::string file =
      "; first comment\r\n"
      "orphan = before any section\r\n"
      "[Vistrane-GUI]\r\n"
      "  \t; indented comment = not a key\r\n"
      "Out_Name\t=\t gallery \t\r\n"
      "empty =\r\n"
      "no equals sign here\r\n"
      "title = a = b\r\n"
      "twice = first\r\n"
      "twice = second\r\n"
      "[Other]\r\n"
      "only_other = x\n"
      "[ vistrane-gui ]\n"
      "late = unix line ends\n"
      "[unclosed = not a section\n"
      "after_unclosed = still vistrane-gui";
  struct Case {
    const char* section;
    const char* key;
    std::optional<std::string> value;
  } cases[] = {
      {"Vistrane-GUI", "out_name", "gallery"},
      {"VISTRANE-gui", "OUT_NAME", "gallery"},
      {"Vistrane-GUI", "empty", ""},
      {"Vistrane-GUI", "title", "a = b"},
      {"Vistrane-GUI", "twice", "first"},
      {"Vistrane-GUI", "late", "unix line ends"},
      {"Vistrane-GUI", "after_unclosed", "still vistrane-gui"},
      {"Vistrane-GUI", "[unclosed", "not a section"},
      {"unclosed", "after_unclosed", std::nullopt},
      {"Vistrane-GUI", "orphan", std::nullopt},
      {"Vistrane-GUI", "only_other", std::nullopt},
      {"Vistrane-GUI", "no equals sign here", std::nullopt},
      {"Vistrane-GUI", "; indented comment", std::nullopt},
      {"Other", "only_other", "x"},
      {"Other", "out_name", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Value(file, c.section, c.key), c.value) << c.section << c.key;
  }
}

TEST(ReadIniFile, FailsForAFileThatCannotBeRead) {
  FakePlatform platform;
  IniDocument document;
  EXPECT_FALSE(ReadIniFile(platform, "C:\\missing.ini", &document));
  platform.files["C:\\a.ini"] = "[S]\r\nk=v";
  ASSERT_TRUE(ReadIniFile(platform, "C:\\a.ini", &document));
  EXPECT_EQ(IniValue(platform, document, "s", "K"), "v");
}

}  // namespace
