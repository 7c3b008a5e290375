// The EXIF orientation of any bytes a file may start with: never a read
// outside them, and either no orientation or one of the eight. Turning a
// grid made of the same bytes upright keeps every pixel, and each turn has
// its undoing turn.
#include <string>

#include "platform/exif_orientation.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The orientation that undoes turning upright by `orientation`.
int Inverse(int orientation) {
  return orientation == 6 ? 8 : orientation == 8 ? 6 : orientation;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = FuzzText(data, size);
  const int orientation = JpegExifOrientation(bytes);
  FUZZ_CHECK(orientation >= 0 && orientation <= 8);

  // The first byte shapes the grid, the rest are its pixels.
  if (size < 2) return 0;
  const unsigned pixel_bytes = 1 + data[0] % 4;
  const unsigned pixels = static_cast<unsigned>((size - 1) / pixel_bytes);
  const unsigned width = 1 + data[0] / 4 % (pixels == 0 ? 1 : pixels);
  const unsigned height = pixels / width;
  if (height == 0) return 0;
  PixelGrid grid{std::string(bytes.substr(1, width * height * pixel_bytes)),
                 width, height, pixel_bytes};
  for (int turn = 1; turn <= 8; ++turn) {
    const PixelGrid upright = TurnUpright(grid, turn);
    FUZZ_CHECK(upright.bytes.size() == grid.bytes.size());
    FUZZ_CHECK(upright.width * upright.height == width * height);
    // Turned upright, then turned back by the stored orientation's
    // opposite, the grid is what it was.
    const PixelGrid back = TurnUpright(upright, Inverse(turn));
    FUZZ_CHECK(back.bytes == grid.bytes);
    FUZZ_CHECK(back.width == width && back.height == height);
  }
  // A grid that its bytes do not fill is refused.
  grid.bytes.push_back('x');
  FUZZ_CHECK(TurnUpright(grid, 6).bytes.empty());
  return 0;
}
