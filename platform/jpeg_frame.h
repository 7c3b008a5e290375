// A JPEG's frame header (its sides, colour planes and their sampling, and
// whether it is progressive) found among the file's first bytes, for
// estimating what decoding it holds in memory without starting a decoder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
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

// Reads up to `length` bytes at `offset` of a file into *bytes (fewer where
// the file ends); false when they cannot be read.
using JpegByteReader =
    std::function<bool(uint64_t offset, size_t length, std::string* bytes)>;

// The frame header of the JPEG read through `read`, however many segments
// stand before it (a large colour profile or XMP block can push it past any
// fixed head): the segments are skipped a window of kJpegFrameHeadBytes at a
// time. False when it is no JPEG or has no frame header.
bool FindJpegFrame(const JpegByteReader& read, JpegFrame* frame);

// What libjpeg keeps of a progressive picture until its last scan: every
// coefficient, two bytes each, of every plane at its sampled size.
uint64_t ProgressiveCoefficientBytes(const JpegFrame& frame);
