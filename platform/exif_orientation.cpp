/*
 * Finds the EXIF block among the marker segments at the start of a JPEG, reads the orientation
 * entry from the TIFF structure inside it, and separately copies a pixel grid into upright order.
 * The two public functions share no state: the number returned by the first is meant for the
 * second, where 0 leaves the picture as stored. Malformed or truncated data yields 0 rather than
 * an error.
 */
#include "platform/exif_orientation.h"

#include <cstdint>

namespace {

// Reads the TIFF structure inside an EXIF block in its own byte order.
struct TiffReader {
  std::string_view bytes;
  bool big_endian = false;

  // Subtracting only once `at` is known to lie inside `bytes` avoids computing `at + 2`, which
  // could wrap for a huge offset. On failure `*out` keeps its value.
  bool U16(size_t at, uint32_t* out) const {
    if (at > bytes.size() || bytes.size() - at < 2) return false;
    auto b = [&](size_t i) { return static_cast<uint8_t>(bytes[at + i]); };
    *out = big_endian ? (b(0) << 8 | b(1)) : (b(1) << 8 | b(0));
    return true;
  }
  bool U32(size_t at, uint32_t* out) const {
    uint32_t first = 0, second = 0;
    if (!U16(at, &first) || !U16(at + 2, &second)) return false;
    *out = big_endian ? (first << 16 | second) : (second << 16 | first);
    return true;
  }
};

constexpr uint32_t kOrientationTag = 0x0112;
constexpr uint32_t kShortType = 3;

// The orientation entry of the first image directory of a TIFF structure.
int TiffOrientation(std::string_view tiff) {
  TiffReader reader{tiff};
  if (tiff.substr(0, 4) == std::string_view("MM\0*", 4)) {
    reader.big_endian = true;
  } else if (tiff.substr(0, 4) != std::string_view("II*\0", 4)) {
    return 0;
  }
  uint32_t directory = 0, entries = 0;
  if (!reader.U32(4, &directory) || !reader.U16(directory, &entries)) return 0;
  for (uint32_t i = 0; i < entries; ++i) {
    // Entries are 12 bytes each and follow the 2-byte count: with the directory at 8, entry 1
    // starts at 22.
    size_t entry = static_cast<size_t>(directory) + 2 + i * 12;
    uint32_t tag = 0, type = 0, count = 0, value = 0;
    // A short fills the first two bytes of the value field in either byte order, hence U16 at
    // offset 8.
    if (!reader.U16(entry, &tag) || !reader.U16(entry + 2, &type) ||
        !reader.U32(entry + 4, &count) || !reader.U16(entry + 8, &value)) {
      return 0;
    }
    if (tag != kOrientationTag) continue;
    if (type != kShortType || count != 1 || value < 1 || value > 8) return 0;
    return static_cast<int>(value);
  }
  return 0;
}

}  // namespace

int JpegExifOrientation(std::string_view head) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(head[i]); };
  if (head.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return 0;
  size_t at = 2;
  while (at + 4 <= head.size()) {
    if (byte(at) != 0xFF) return 0;
    uint8_t marker = byte(at + 1);
    if (marker == 0xFF) {  // fill byte before a marker
      ++at;
      continue;
    }
    // The picture data begins, or the file ends: no EXIF block came first.
    if (marker == 0xDA || marker == 0xD9) return 0;
    // The length counts its own two bytes but not the marker: 16 means 14 bytes of content and the
    // next marker 18 bytes on. Below 2, `length - 2` would wrap.
    size_t length = static_cast<size_t>(byte(at + 2)) << 8 | byte(at + 3);
    if (length < 2) return 0;
    std::string_view segment = head.substr(at + 4, length - 2);
    // `substr` clips at the end of `head`, so the size comparison rejects a block that was cut
    // off.
    if (marker == 0xE1 && segment.size() == length - 2 &&
        segment.substr(0, 6) == std::string_view("Exif\0\0", 6)) {
      return TiffOrientation(segment.substr(6));
    }
    at += 2 + length;
  }
  return 0;
}

PixelGrid TurnUpright(const PixelGrid& stored, int orientation) {
  const unsigned w = stored.width, h = stored.height, n = stored.pixel_bytes;
  if (stored.bytes.size() != static_cast<size_t>(w) * h * n) return {};
  if (orientation < 2 || orientation > 8) return stored;
  PixelGrid upright;
  upright.pixel_bytes = n;
  upright.width = orientation >= 5 ? h : w;
  upright.height = orientation >= 5 ? w : h;
  upright.bytes.resize(stored.bytes.size());
  char* out = upright.bytes.data();
  for (unsigned y = 0; y < upright.height; ++y) {
    for (unsigned x = 0; x < upright.width; ++x) {
      // Where the pixel seen at (x, y) is stored.
      unsigned sx = x, sy = y;
      // With orientation 6 and a stored 3 x 2 picture, the upright one is 2 x 3 and its (0, 0)
      // comes from stored (0, 1), the bottom left.
      switch (orientation) {
        case 2:
          sx = w - 1 - x;
          break;
        case 3:
          sx = w - 1 - x;
          sy = h - 1 - y;
          break;
        case 4:
          sy = h - 1 - y;
          break;
        case 5:
          sx = y;
          sy = x;
          break;
        case 6:
          sx = y;
          sy = h - 1 - x;
          break;
        case 7:
          sx = w - 1 - y;
          sy = h - 1 - x;
          break;
        case 8:
          sx = w - 1 - y;
          sy = x;
          break;
      }
      const char* in =
          stored.bytes.data() + (static_cast<size_t>(sy) * w + sx) * n;
      for (unsigned c = 0; c < n; ++c) *out++ = in[c];
    }
  }
  return upright;
}
