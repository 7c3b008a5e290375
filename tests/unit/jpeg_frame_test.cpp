/*
 * Checks how the size, colour sampling and progressive flag of a JPEG are read from its frame
 * header, using small files built in memory. Jpeg() writes just enough of a file for
 * ReadJpegFrame, which looks at one block of bytes. FindJpegFrame gets the same data through a
 * callback and has to step over long segments to reach the header.
 */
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
  // A segment's length field counts its own two bytes but not the marker, hence the + 2, high byte
  // first.
  bytes += static_cast<char>((app_bytes + 2) >> 8);
  bytes += static_cast<char>((app_bytes + 2) & 0xFF);
  bytes += std::string(app_bytes, 'x');
  bytes += '\xFF';
  bytes += static_cast<char>(marker);
  // The length is given because the first byte is NUL and would end a C string. 0x0011 is 17: 8
  // fixed bytes and 3 for each of three planes. The height comes before the width.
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
    // Quarters count samples per pixel over all planes, times four: 4:2:0 has 1 + 2 * 1/4 = 1.5,
    // so 6; 4:2:2 has 2, so 8; 4:4:4 has 3, so 12.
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
  // 1.5 samples per pixel at two bytes each make 3 bytes. The product, 2.7 billion, would overflow
  // a 32-bit int, hence uint64_t.
  EXPECT_EQ(ProgressiveCoefficientBytes(huge), uint64_t{30000} * 30000 * 3);
}

TEST(JpegFrame, FoundBehindSegmentsPastAnyHead) {
  // Three APP segments of 60,000 bytes push the frame header past the first
  // window, as a large colour profile and XMP block do.
  std::string padded = Jpeg(0xC2, 18000, 18000, 0x11, 0x11);
  std::string segments;
  for (int i = 0; i < 3; ++i) {
    // 0xEA62 is 60,002, the data and the length field.
    segments += std::string("\xFF\xE2\xEA\x62", 4) + std::string(60000, 'p');
  }
  padded.insert(2, segments);
  // A window's end falling inside the frame header itself.
  std::string cut_frame = Jpeg(0xC2, 800, 600, 0x21, 0x11);
  // The segments take 65,537 and 65,500 bytes, so the frame header runs from offset 131,059 to
  // 131,078, across 131,072, twice 65,536.
  cut_frame.insert(
      2, std::string("\xFF\xE2\xFF\xFF", 4) + std::string(65533, 'p') +
             std::string("\xFF\xE2\xFF\xDA", 4) + std::string(65496, 'p'));
  struct Case {
    const char* what;
    std::string file;
    bool found;
    uint64_t width;
  } cases[] = {
      {"behind 180 kB of segments", padded, true, 18000},
      {"frame header across a window's end", cut_frame, true, 800},
      {"file ends among the segments", padded.substr(0, 150000), false, 0},
      {"no JPEG", std::string(200000, 'x'), false, 0},
      {"segment data where a marker is due",
       padded.substr(0, 100000) + std::string(100000, 'x'), false, 0},
  };
  for (const Case& c : cases) {
    const JpegByteReader read = [&c](uint64_t offset, size_t length,
                                     std::string* bytes) {
      *bytes = offset < c.file.size() ? c.file.substr(offset, length) : "";
      return true;
    };
    JpegFrame frame;
    ASSERT_EQ(FindJpegFrame(read, &frame), c.found) << c.what;
    if (!c.found) continue;
    EXPECT_EQ(frame.width, c.width) << c.what;
  }
  JpegFrame behind;
  ASSERT_TRUE(FindJpegFrame(
      [&padded](uint64_t offset, size_t length, std::string* bytes) {
        *bytes = padded.substr(offset, length);
        return true;
      },
      &behind));
  EXPECT_TRUE(behind.progressive);
  EXPECT_EQ(ProgressiveCoefficientBytes(behind), uint64_t{18000} * 18000 * 6);
  // The first block alone ends among the segments, so only the stepping search can find this
  // frame.
  EXPECT_FALSE(ReadJpegFrame(padded.substr(0, kJpegFrameHeadBytes), &behind));
}
