/*
 * Trims, splits, searches and case-maps byte strings, reads integers, and converts between UTF-8
 * and code points. ReadCodePoint is the one decoder: NextCodePoint wraps it for the decoding,
 * measuring, repairing and counting functions, and TerminalSafeText calls it directly, so they
 * agree on what is ill-formed and how many bytes a bad sequence takes. Several scans read eight
 * bytes at a time and leave the rest to a byte loop. Nothing is kept between calls, and a returned
 * view points into the caller's text, which must outlive it.
 */
#include "common/text.h"

#include <cstring>

std::string_view TrimSpaces(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  // An all-space text leaves begin equal to end, which gives an empty view.
  return text.substr(begin, end - begin);
}

int64_t ReadInteger(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  // The sign comes before the base mark: "-$1F" reads 1 * 16 + 15 = 31 and gives -31, while "$-1F"
  // stops at the minus and gives 0.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  unsigned base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i < text.size() && text[i] == '%') {
    base = 2;
    ++i;
  }
  // Unsigned arithmetic: overflow wraps instead of being undefined.
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      break;
    }
    // Hex letters get this far in any base, so this test is what ends "12a" at 12 and "%102" at
    // binary 10, which is 2.
    if (digit >= base) break;
    value = value * base + digit;
  }
  // Two's complement negation in unsigned arithmetic, so even the magnitude 2^63, which int64_t
  // cannot hold as a positive number, causes no signed overflow.
  if (negative) value = ~value + 1;
  return static_cast<int64_t>(value);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(std::string_view text, std::string_view suffix) {
  // The size test must come first: without it the subtraction would wrap for a suffix longer than
  // the text, and compare throws on a start past the end. An empty suffix matches any text.
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string FillPlaceholders(
    std::string_view text,
    std::initializer_list<std::pair<std::string_view, std::string_view>>
        values) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    bool filled = false;
    // The first match in list order wins, so a placeholder that is a prefix of another must be
    // listed after it.
    for (const auto& [placeholder, value] : values) {
      // An empty placeholder would match everywhere without moving pos, and the outer loop would
      // never end.
      if (!placeholder.empty() &&
          text.substr(pos, placeholder.size()) == placeholder) {
        out.append(value);
        pos += placeholder.size();
        filled = true;
        break;
      }
    }
    if (!filled) out.push_back(text[pos++]);
  }
  return out;
}

std::string ReplaceAll(std::string_view text, std::string_view from,
                       std::string_view to) {
  std::string out;
  // find reports an empty string at pos itself, so the loop below would append forever without
  // advancing.
  if (from.empty()) return std::string(text);
  out.reserve(text.size());
  size_t pos = 0;
  for (;;) {
    size_t hit = text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    // The search goes on behind the match in the source, so matches do not overlap and `to` is not
    // searched again: "aa" to "b" turns "aaa" into "ba".
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

namespace {

// Multiplying a byte value by this repeats it in all eight bytes: 0x3F becomes 0x3F3F3F3F3F3F3F3F.
constexpr uint64_t kEveryByte = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;

// Flips the case bit of the bytes from `first` to `last` in eight bytes at
// once: the sort keys of every listed name pass through here. Bytes with
// the high bit set are left as they are.
uint64_t FlipCaseOfRange(uint64_t word, char first, char last) {
  const uint64_t low7 = word & ~kHighBits;
  // A byte's high bit ends up set where its low seven bits are at least
  // `first`, and where they are above `last`; neither sum carries into the
  // next byte.
  const uint64_t at_least_first = low7 + (0x80 - first) * kEveryByte;
  // For 'A' to 'Z' the addends are 0x3F and 0x25: 'A' (0x41) gives 0x80 in the first sum, 'Z'
  // (0x5A) only 0x7F in the second, and '[' (0x5B) 0x80 there, so it is out of range.
  const uint64_t above_last = low7 + (0x7F - last) * kEveryByte;
  const uint64_t in_range = at_least_first & ~above_last & ~word & kHighBits;
  // A marked byte holds 0x80, and shifted right by two that is 0x20, the bit in which ASCII upper
  // and lower case differ.
  return word ^ (in_range >> 2);
}

std::string MapAsciiRange(std::string_view text, char first, char last) {
  std::string out(text);
  char* bytes = out.data();
  const size_t n = out.size();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    // memcpy reads the word at any alignment, which a pointer cast would not allow.
    std::memcpy(&word, bytes + i, 8);
    word = FlipCaseOfRange(word, first, last);
    std::memcpy(bytes + i, &word, 8);
  }
  // The last zero to seven bytes, by the same rule. Bytes from 0x80 up fall outside the range
  // whether char is signed or not.
  for (; i < n; ++i) {
    if (bytes[i] >= first && bytes[i] <= last) bytes[i] ^= 0x20;
  }
  return out;
}

}  // namespace

std::string AsciiLower(std::string_view text) {
  return MapAsciiRange(text, 'A', 'Z');
}

std::string AsciiUpper(std::string_view text) {
  return MapAsciiRange(text, 'a', 'z');
}

bool IsAscii(std::string_view text) {
  const char* bytes = text.data();
  const size_t n = text.size();
  size_t i = 0;
  uint64_t seen = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    // High bits only accumulate here, so one test after both loops answers for the whole text.
    seen |= word;
  }
  for (; i < n; ++i) seen |= static_cast<unsigned char>(bytes[i]);
  return (seen & kHighBits) == 0;
}

// The caller must make sure that *i is below text.size(), as the lead byte is read unchecked.
bool ReadCodePoint(std::string_view text, size_t* i, char32_t* code_point) {
  const unsigned char lead = static_cast<unsigned char>(text[*i]);
  ++*i;
  *code_point = 0xFFFD;
  if (lead < 0x80) {
    *code_point = lead;
    return true;
  }
  int extra;
  char32_t cp;
  // 0xC0 and 0xC1 could only start overlong two-byte forms, so they are refused here and the check
  // at the end needs no case for extra == 1.
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return false;
  }
  for (int k = 0; k < extra; ++k) {
    if (*i >= text.size()) return false;
    unsigned char c = static_cast<unsigned char>(text[*i]);
    // The offending byte is not consumed, so the next call reads it as a lead: in E2 41 the 'A'
    // survives behind one U+FFFD.
    if ((c & 0xC0) != 0x80) return false;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x02 to 0x82 to 0x20AC, the euro
    // sign.
    cp = (cp << 6) | (c & 0x3F);
    ++*i;
  }
  // Overlong forms, surrogates and values past U+10FFFF are not characters.
  if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) ||
      (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
    return false;
  }
  *code_point = cp;
  return true;
}

namespace {

char32_t NextCodePoint(std::string_view text, size_t* i) {
  char32_t cp;
  ReadCodePoint(text, i, &cp);
  return cp;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  // Each code point takes at least one byte, so the byte count is enough room.
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) out.push_back(NextCodePoint(text, &i));
  return out;
}

// The value is encoded without a validity check; refusing surrogates and values past U+10FFFF is
// left to the decoding side.
void AppendUtf8(std::string* out, char32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string EncodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t cp : text) AppendUtf8(&out, cp);
  return out;
}

size_t Utf8SequenceLength(std::string_view text, size_t i) {
  const size_t start = i;
  if (static_cast<unsigned char>(text[i]) < 0x80) return 1;
  // U+FFFD alone does not prove an error, since the text may really hold that character; its own
  // bytes EF BF BD therefore count as well-formed, with length 3.
  return NextCodePoint(text, &i) == 0xFFFD &&
                 text.substr(start, 3) != "\xEF\xBF\xBD"
             ? 0
             : i - start;
}

bool IsValidUtf8(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    // Names are mostly ASCII: eight bytes at a time until a high bit shows.
    while (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      if ((word & 0x8080808080808080ull) != 0) break;
      i += 8;
    }
    if (i >= n) break;
    // Reached with fewer than eight bytes left or a high bit somewhere in the next eight; ASCII
    // bytes before it are stepped over singly.
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t length = Utf8SequenceLength(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

void AppendValidUtf8(std::string* out, std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    const char32_t cp = NextCodePoint(text, &i);
    // A U+FFFD already in the text comes out as the same three bytes, so it need not be told from
    // an error.
    if (cp == 0xFFFD) {
      AppendUtf8(out, cp);
    } else {
      out->append(text.data() + start, i - start);
    }
  }
}

size_t CodePointCount(std::string_view text) {
  size_t count = 0;
  size_t i = 0;
  while (i < text.size()) {
    // An ill-formed sequence counts as one, which keeps the count equal to the length of
    // DecodeUtf8's result.
    NextCodePoint(text, &i);
    ++count;
  }
  return count;
}

std::string_view LastPathComponent(std::string_view path) {
  // Asked of every image found: eight bytes at a time from the end, and
  // byte by byte only inside the block that holds a separator.
  const char* bytes = path.data();
  size_t start = path.size();
  while (start >= 8) {
    uint64_t word;
    std::memcpy(&word, bytes + start - 8, 8);
    // XOR turns a byte equal to the separator into zero, and subtracting one from a zero byte sets
    // its high bit. A borrow can mark a neighbour wrongly, but only when a real zero exists, so
    // the yes-or-no test below stays exact.
    const uint64_t slashes = word ^ ('/' * kEveryByte);
    const uint64_t backslashes = word ^ ('\\' * kEveryByte);
    const uint64_t has_zero = ((slashes - kEveryByte) & ~slashes) |
                              ((backslashes - kEveryByte) & ~backslashes);
    if ((has_zero & kHighBits) != 0) break;
    start -= 8;
  }
  while (start > 0 && bytes[start - 1] != '/' && bytes[start - 1] != '\\') {
    --start;
  }
  return path.substr(start);
}

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
         (c >= 'A' && c <= 'F');
}

std::string_view SplitOff(std::string_view* rest, char separator) {
  const size_t cut = rest->find(separator);
  const std::string_view piece = rest->substr(0, cut);
  // Without a separator the rest becomes empty, which ends the caller's loop. "a,,b" yields an
  // empty middle piece, but "a," yields only "a".
  rest->remove_prefix(cut == std::string_view::npos ? rest->size() : cut + 1);
  return piece;
}

// --- names on a terminal ---

std::string TerminalSafeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t start = i;
    char32_t cp;
    const bool valid = ReadCodePoint(text, &i, &cp);
    // C1 controls are tested as code points, because bytes 0x80 to 0x9F also occur inside ordinary
    // characters; a lone one is caught as invalid.
    if (!valid || cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) {
      AppendUtf8(&out, 0xFFFD);
    } else {
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}
