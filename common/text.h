// Small text helpers shared by the engine and the front end. Everything here
// works on UTF-8 std::string and is pure: no locale, no platform calls.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

// Removes U+0020 at both ends. Tabs are kept on purpose: both programs treat
// only the space as padding.
std::string_view TrimSpaces(std::string_view text);

// Signed 64-bit reading: leading spaces and tabs, an optional sign, then "$"
// with hex digits, "%" with binary digits, or decimal digits, up to the first
// character that does not fit. No digits gives 0; overflow wraps.
int64_t ReadInteger(std::string_view text);

bool StartsWith(std::string_view text, std::string_view prefix);
bool EndsWith(std::string_view text, std::string_view suffix);

std::string ReplaceAll(std::string_view text, std::string_view from,
                       std::string_view to);

// The text with each placeholder (such as "{path}") replaced by its value,
// in one pass: a value that happens to hold a placeholder stays as it is.
std::string FillPlaceholders(
    std::string_view text,
    std::initializer_list<std::pair<std::string_view, std::string_view>>
        values);

// Lower-cases A-Z only. Used where only ASCII can occur (option words) and as
// the fast path of the Unicode mapping.
std::string AsciiLower(std::string_view text);
std::string AsciiUpper(std::string_view text);
bool IsAscii(std::string_view text);

// UTF-8 <-> code points. Invalid bytes decode to U+FFFD so that no input can
// make a caller loop or read past the end.
std::u32string DecodeUtf8(std::string_view text);
// Reads the code point at text[*i] and moves *i past it. False, with
// U+FFFD in *code_point, where the bytes there are not UTF-8 (*i then moves
// past the bytes that were examined, at least one).
bool ReadCodePoint(std::string_view text, size_t* i, char32_t* code_point);
std::string EncodeUtf8(std::u32string_view text);
void AppendUtf8(std::string* out, char32_t code_point);

// Byte length of the well-formed UTF-8 character that starts at text[i]
// (1 for ASCII), 0 when the bytes there are not one: a stray continuation
// byte, a cut or overlong sequence, a surrogate, a value past U+10FFFF.
size_t Utf8SequenceLength(std::string_view text, size_t i);
bool IsValidUtf8(std::string_view text);
// The text with every ill-formed sequence shown as U+FFFD, for names the
// file system hands over in another encoding (Latin-1 names on POSIX).
void AppendValidUtf8(std::string* out, std::string_view text);

// Number of code points; what a user calls the length of a name.
size_t CodePointCount(std::string_view text);

// The part after the last "\" or "/" (the whole text when there is none).
std::string_view LastPathComponent(std::string_view path);

bool IsHexDigit(char c);

// The text up to the first `separator` (all of it when there is none);
// *rest loses that piece and the separator. Loop while *rest is not empty.
std::string_view SplitOff(std::string_view* rest, char separator);

// Which system's path rules a build follows. Its separator tells them
// apart: only Windows names folders with "\\", and there "/" separates
// folders too, a drive letter or a \\server\share leads a full path, and
// names that differ only in letter case are one name.
enum class PathStyle { kPosix, kWindows };
constexpr PathStyle PathStyleOf(char separator) {
  return separator == '\\' ? PathStyle::kWindows : PathStyle::kPosix;
}

// Whether c separates folders in a path of a build whose separator is
// `separator`: on Windows "/" does too, on POSIX "\\" is an ordinary
// character of a name. Inline: the page writer asks it of every byte.
inline bool IsFolderSeparator(char c, char separator) {
  return c == separator ||
         (PathStyleOf(separator) == PathStyle::kWindows && c == '/');
}

// --- names on a terminal ---

// The text with every character a terminal would act on instead of showing
// (C0 controls, DEL, C1 controls) and every byte that is not UTF-8 replaced
// by U+FFFD. Tabs and line ends are controls too: apply it to names, not to
// whole lines.
std::string TerminalSafeText(std::string_view text);
