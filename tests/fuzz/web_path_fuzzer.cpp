// The address the page uses for an image, for any relative path the scan can
// produce on either build: folder and file names that are neither empty nor
// "." nor "..", joined by the build's separator. The address must stay a
// relative path inside the page's folder and lead to the same file: it opens
// with no separator and no scheme, has no segment a browser reads as "." or
// "..", holds no backslash (browsers read it as "/") and no "?" or "#", and
// percent-decoding it gives the path with "/" between the names. It also
// survives what a browser does to an address before it looks at it: drop
// leading spaces and control characters and every tab, LF and CR, read
// "x:" or "x|" in the first segment as a scheme or a drive, and read the
// page's bytes as UTF-8.
#include <string>
#include <vector>

#include "common/text.h"
#include "engine/page/page_paths.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(std::string_view address) {
  std::string text;
  for (size_t i = 0; i < address.size(); ++i) {
    if (address[i] == '%' && i + 2 < address.size() &&
        HexValue(address[i + 1]) >= 0 && HexValue(address[i + 2]) >= 0) {
      text.push_back(static_cast<char>(HexValue(address[i + 1]) * 16 +
                                       HexValue(address[i + 2])));
      i += 2;
    } else {
      text.push_back(address[i]);
    }
  }
  return text;
}

std::vector<std::string_view> Segments(std::string_view path, char separator) {
  std::vector<std::string_view> segments;
  size_t start = 0;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsFolderSeparator(path[i], separator)) {
      segments.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return segments;
}

// "." and ".." as the URL parser recognises them, "%2e" included.
bool IsDotSegment(std::string_view segment) {
  const std::string s = ReplaceAll(AsciiLower(segment), "%2e", ".");
  return s == "." || s == "..";
}

void CheckAddress(std::string_view relative_path, char separator) {
  const std::vector<std::string_view> names =
      Segments(relative_path, separator);
  for (std::string_view name : names) {
    if (name.empty() || name == "." || name == "..") return;  // never scanned
  }

  std::string address;
  AppendWebPath(&address, relative_path, separator);
  FUZZ_CHECK(!address.empty() && address[0] != '/');
  FUZZ_CHECK(address.find('\\') == std::string::npos);
  // A raw "?" or "#" would end the path part of the address.
  FUZZ_CHECK(address.find_first_of("?#") == std::string::npos);
  std::string expected;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) expected.push_back('/');
    expected.append(names[i]);
  }
  const std::vector<std::string_view> parts = Segments(address, '/');
  FUZZ_CHECK(parts.size() == names.size());
  for (std::string_view part : parts) FUZZ_CHECK(!IsDotSegment(part));
  FUZZ_CHECK(PercentDecoded(address) == expected);

  const std::string_view first =
      std::string_view(address).substr(0, address.find('/'));
  // "x:" is a scheme; "C|" as a whole segment a drive (a "|" elsewhere is
  // an ordinary character).
  FUZZ_CHECK(first.find(':') == std::string_view::npos);
  const bool letter = (first.size() == 2) &&
                      ((first[0] | 0x20) >= 'a' && (first[0] | 0x20) <= 'z');
  FUZZ_CHECK(!(letter && first[1] == '|'));
  FUZZ_CHECK(static_cast<unsigned char>(address[0]) > ' ');
  FUZZ_CHECK(address.find_first_of("\t\n\r") == std::string::npos);
  // Read as UTF-8, a stray byte becomes U+FFFD and names another file.
  FUZZ_CHECK(EncodeUtf8(DecodeUtf8(address)) == address);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view path = FuzzText(data, size);
  if (path.find('\0') != std::string_view::npos) return 0;
  CheckAddress(path, '\\');
  CheckAddress(path, '/');
  return 0;
}
