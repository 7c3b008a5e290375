// A JPEG's frame header (its sides, colour planes and their sampling, and
// whether it is progressive) found among the file's first bytes, for
// estimating what decoding it holds in memory without starting a decoder.
#pragma once

#include <cstdint>
#include <string_view>

// Enough for the frame header behind the usual EXIF block and preview.
constexpr size_t kJpegFrameHeadBytes = 128 * 1024;

struct JpegFrame {
  uint64_t width = 0;
  uint64_t height = 0;
  int planes = 0;
  // The planes' samples as a share of the picture's pixels, in quarters:
  // 12 for three full planes, 6 for 4:2:0.
  uint64_t sampleQuarters = 0;
  bool progressive = false;
};

// False when `head` is no JPEG or its frame header lies past it.
bool ReadJpegFrame(std::string_view head, JpegFrame* frame);

// What libjpeg keeps of a progressive picture until its last scan: every
// coefficient, two bytes each, of every plane at its sampled size.
uint64_t ProgressiveCoefficientBytes(const JpegFrame& frame);
