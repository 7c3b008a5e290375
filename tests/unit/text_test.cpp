#include "common/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

TEST(ReadInteger, FollowsTheSharedNumberRule) {
  struct Case {
    const char* text;
    int64_t expected;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {"12px", 12},
      {"20px", 20},
      {"  \t 42", 42},
      {"-5", -5},
      {"+7", 7},
      {"$1F", 31},
      {"$ff", 255},
      {"-$10", -16},
      {"%101", 5},
      {"%102", 2},  // stops at the first digit the base does not have
      {"$", 0},
      {"- 5", 0},  // no space allowed between sign and digits
      {" 12 34", 12},
      {"9223372036854775807", INT64_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadInteger(c.text), c.expected) << "text: '" << c.text << "'";
  }
}

TEST(ReadInteger, OverflowWrapsInsteadOfTrapping) {
  // 2^64 + 5 wraps to 5; the sanitizer build proves no undefined behaviour.
  EXPECT_EQ(ReadInteger("18446744073709551621"), 5);
  EXPECT_EQ(ReadInteger("9223372036854775808"), INT64_MIN);
  EXPECT_EQ(ReadInteger("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(ReadInteger("$FFFFFFFFFFFFFFFFFF"), -1);
}

TEST(TrimSpaces, RemovesOnlySpaces) {
  EXPECT_EQ(TrimSpaces("  a b  "), "a b");
  EXPECT_EQ(TrimSpaces("\tx\t"), "\tx\t");
  EXPECT_EQ(TrimSpaces("   "), "");
}

TEST(Utf8, RoundTripsAndReplacesBrokenBytes) {
  const std::string text = "a\xED\x95\x9C\xF0\x9F\x98\x80";  // a, 한, emoji
  EXPECT_EQ(DecodeUtf8(text), (std::u32string{U'a', U'\uD55C', U'\U0001F600'}));
  EXPECT_EQ(EncodeUtf8(DecodeUtf8(text)), text);
  EXPECT_EQ(CodePointCount(text), 3u);
  // A lone continuation byte, a cut sequence and an overlong form.
  EXPECT_EQ(DecodeUtf8("\x80"), std::u32string(1, U'\uFFFD'));
  EXPECT_EQ(DecodeUtf8("\xED\x95"), std::u32string(1, U'\uFFFD'));
  EXPECT_EQ(DecodeUtf8("\xC0\xAF"), std::u32string(2, U'\uFFFD'));
}

TEST(SplitOff, TakesOnePieceAtATime) {
  struct Case {
    const char* text;
    char separator;
    std::vector<std::string> pieces;
  } cases[] = {
      {"png, jpg", ',', {"png", " jpg"}},
      {"a,,b", ',', {"a", "", "b"}},
      {"a,", ',', {"a"}},  // nothing after the last separator
      {",a", ',', {"", "a"}},
      {"", ',', {}},
      {"one line", '\n', {"one line"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> pieces;
    std::string_view rest = c.text;
    while (!rest.empty()) pieces.emplace_back(SplitOff(&rest, c.separator));
    EXPECT_EQ(pieces, c.pieces) << c.text;
  }
}

TEST(TerminalSafeText, ReplacesWhatATerminalWouldObey) {
  struct Case {
    std::string text;
    std::string shown;
  } cases[] = {
      {"plain name 사진 é", "plain name 사진 é"},
      {"\x1b]0;title\x07", "\xEF\xBF\xBD]0;title\xEF\xBF\xBD"},  // OSC title
      {"\x1b[2J", "\xEF\xBF\xBD[2J"},                            // clear
      {"tab\tcr\rlf\n",
       "tab\xEF\xBF\xBD"
       "cr\xEF\xBF\xBDlf\xEF\xBF\xBD"},
      {std::string("nul\0", 4), "nul\xEF\xBF\xBD"},
      {"del\x7f", "del\xEF\xBF\xBD"},
      {"\xC2\x9B"
       "31m",
       "\xEF\xBF\xBD"
       "31m"},                           // C1 CSI as UTF-8
      {"\xC2\xA0nbsp", "\xC2\xA0nbsp"},  // U+00A0 is not a control
      {"\x9B"
       "31m",
       "\xEF\xBF\xBD"
       "31m"},  // a raw 8-bit CSI byte
      {"bad\xFF\xC3", "bad\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminalSafeText(c.text), c.shown) << c.text;
  }
}

TEST(Utf8, ValidityAndReadableFormOfFileSystemBytes) {
  const struct {
    const char* bytes;
    bool valid;
    const char* readable;
  } cases[] = {
      {"plain ascii name.png", true, "plain ascii name.png"},
      {"\xED\x95\x9C\xEA\xB8\x80 \xF0\x9F\x98\x80", true,
       "\xED\x95\x9C\xEA\xB8\x80 \xF0\x9F\x98\x80"},
      {"\xEF\xBF\xBD", true, "\xEF\xBF\xBD"},  // a real U+FFFD is fine
      {"caf\xE9.png", false, "caf\xEF\xBF\xBD.png"},
      {"long ascii run then \xFF", false, "long ascii run then \xEF\xBF\xBD"},
      {"\xED\xA0\x80", false, "\xEF\xBF\xBD"},      // a surrogate
      {"\xF4\x90\x80\x80", false, "\xEF\xBF\xBD"},  // past U+10FFFF
      {"\xE2\x82", false, "\xEF\xBF\xBD"},          // cut at the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid);
    std::string readable;
    AppendValidUtf8(&readable, c.bytes);
    EXPECT_EQ(readable, c.readable);
  }
  EXPECT_EQ(Utf8SequenceLength("a\xED\x95\x9C", 1), 3u);
  EXPECT_EQ(Utf8SequenceLength("a\x95\x9C", 1), 0u);
}

// The case helpers work on eight bytes at a time; every byte value must
// come out as a byte-by-byte mapping would have it, wherever it stands in
// a word or in the tail after the last whole word.
TEST(AsciiCase, EveryByteValueInEveryPosition) {
  for (size_t length : {1u, 7u, 8u, 9u, 17u}) {
    for (size_t at = 0; at < length; ++at) {
      for (int value = 0; value < 256; ++value) {
        std::string text(length, 'm');
        text[at] = static_cast<char>(value);
        const char c = static_cast<char>(value);
        const char upper = c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
        const char lower = c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
        std::string want_upper(length, 'M');
        want_upper[at] = upper;
        std::string want_lower(length, 'm');
        want_lower[at] = lower;
        SCOPED_TRACE(::testing::Message() << "length " << length << " at " << at
                                          << " byte " << value);
        ASSERT_EQ(AsciiUpper(text), want_upper);
        ASSERT_EQ(AsciiLower(AsciiUpper(text)), want_lower);
        ASSERT_EQ(IsAscii(text), value < 0x80);
      }
    }
  }
  EXPECT_TRUE(IsAscii(""));
  EXPECT_EQ(AsciiUpper(""), "");
}

TEST(LastPathComponent, TakesThePartAfterEitherSeparator) {
  const struct {
    const char* path;
    const char* last;
  } cases[] = {
      {"a.png", "a.png"},
      {"d/a.png", "a.png"},
      {"d\\e/a.png", "a.png"},
      {"d/e\\a.png", "a.png"},
      {"folder/", ""},
      {"/", ""},
      {"", ""},
      {"\\a", "a"},
      // Separators on either side of an eight-byte block from the end.
      {"folder/12345678", "12345678"},
      {"folder\\1234567", "1234567"},
      {"folder/123456789", "123456789"},
      {"1234567/", ""},
      {"a very long folder name/and a long file name.png",
       "and a long file name.png"},
      {"no separator in more than eight bytes",
       "no separator in more than eight bytes"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LastPathComponent(c.path), c.last) << c.path;
  }
}
