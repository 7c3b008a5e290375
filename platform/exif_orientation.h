// The EXIF orientation: read from a JPEG's first bytes, and applied to a
// picture's pixels. Wine's imaging component reads no EXIF block of a JPEG,
// so the codec asks this when the system's metadata reader has no answer.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// How much of a file is enough: the markers before the EXIF block and the
// block itself, which is at most 64 KB.
constexpr size_t kExifOrientationHeadBytes = 128 * 1024;

// The orientation (1 to 8) in the EXIF block of the JPEG whose first bytes
// are `head`; 0 when there is none or the bytes do not hold a valid one.
int JpegExifOrientation(std::string_view head);

// Pixels in rows, packed: `width` x `height` pixels of `pixel_bytes` bytes.
struct PixelGrid {
  std::string bytes;
  unsigned width = 0;
  unsigned height = 0;
  unsigned pixel_bytes = 0;
};

// A picture stored with `orientation` turned upright; orientations 5 to 8
// swap the sides. Empty when `stored.bytes` does not hold that many pixels.
// Written by hand because not every imaging library turns and mirrors (Wine's
// only flips vertically), and the copies this is used on are small.
PixelGrid TurnUpright(const PixelGrid& stored, int orientation);
