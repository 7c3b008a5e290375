#include "platform/jpeg_frame.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// SOI, an APP1 segment of `app_bytes`, then a frame header of `marker`
// with three planes sampled as given (high nibble across, low down).
std::string Jpeg(unsigned marker, int width, int height, unsigned luma,
                 unsigned chroma, size_t app_bytes = 16) {
  std::string bytes = "\xFF\xD8";
  bytes += "\xFF\xE1";
  bytes += static_cast<char>((app_bytes + 2) >> 8);
  bytes += static_cast<char>((app_bytes + 2) & 0xFF);
  bytes += std::string(app_bytes, 'x');
  bytes += '\xFF';
  bytes += static_cast<char>(marker);
  bytes += std::string("\x00\x11\x08", 3);
  bytes += static_cast<char>(height >> 8);
  bytes += static_cast<char>(height & 0xFF);
  bytes += static_cast<char>(width >> 8);
  bytes += static_cast<char>(width & 0xFF);
  bytes += '\x03';
  for (unsigned sampling : {luma, chroma, chroma}) {
    bytes += '\x01';
    bytes += static_cast<char>(sampling);
    bytes += '\x00';
  }
  return bytes;
}

}  // namespace

TEST(JpegFrame, ReadsSidesSamplingAndProgressionOrSaysItCannot) {
  struct Case {
    const char* what;
    std::string head;
    bool found;
    uint64_t width, height, quarters;
    bool progressive;
  } cases[] = {
      {"baseline 4:2:0", Jpeg(0xC0, 4032, 3024, 0x22, 0x11), true, 4032, 3024,
       6, false},
      {"progressive 4:4:4", Jpeg(0xC2, 65000, 65000, 0x11, 0x11), true, 65000,
       65000, 12, true},
      {"progressive 4:2:2", Jpeg(0xC2, 800, 600, 0x21, 0x11), true, 800, 600, 8,
       true},
      {"no JPEG", "\x89PNG\r\n\x1a\n", false, 0, 0, 0, false},
      {"frame past the head", Jpeg(0xC0, 100, 100, 0x11, 0x11).substr(0, 30),
       false, 0, 0, 0, false},
      {"zero lines (DNL)", Jpeg(0xC0, 100, 0, 0x11, 0x11), false, 0, 0, 0,
       false},
  };
  for (const Case& c : cases) {
    JpegFrame frame;
    ASSERT_EQ(ReadJpegFrame(c.head, &frame), c.found) << c.what;
    if (!c.found) continue;
    EXPECT_EQ(frame.width, c.width) << c.what;
    EXPECT_EQ(frame.height, c.height) << c.what;
    EXPECT_EQ(frame.sampleQuarters, c.quarters) << c.what;
    EXPECT_EQ(frame.progressive, c.progressive) << c.what;
  }
  JpegFrame huge;
  ASSERT_TRUE(ReadJpegFrame(Jpeg(0xC2, 30000, 30000, 0x22, 0x11), &huge));
  EXPECT_EQ(ProgressiveCoefficientBytes(huge), uint64_t{30000} * 30000 * 3);
}
