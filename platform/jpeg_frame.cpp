#include "platform/jpeg_frame.h"

#include <algorithm>

bool ReadJpegFrame(std::string_view head, JpegFrame* frame) {
  const auto byte = [head](size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(head[at]));
  };
  if (head.size() < 4 || byte(0) != 0xFF || byte(1) != 0xD8) return false;
  size_t at = 2;
  while (at + 4 <= head.size() && byte(at) == 0xFF) {
    const unsigned marker = byte(at + 1);
    if (marker == 0xFF) {  // fill byte before a marker
      ++at;
      continue;
    }
    const size_t length = byte(at + 2) << 8 | byte(at + 3);
    // Start-of-frame markers; C4 (Huffman tables), C8 and CC (arithmetic
    // conditioning) share the range but are none.
    const bool is_frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                          marker != 0xC8 && marker != 0xCC;
    if (is_frame) {
      if (at + 10 > head.size()) return false;
      *frame = JpegFrame();
      frame->height = byte(at + 5) << 8 | byte(at + 6);
      frame->width = byte(at + 7) << 8 | byte(at + 8);
      frame->planes = static_cast<int>(byte(at + 9));
      frame->progressive =
          marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
      if (at + 10 + 3 * static_cast<size_t>(frame->planes) > head.size()) {
        return false;
      }
      unsigned most_h = 1, most_v = 1;
      for (int p = 0; p < frame->planes; ++p) {
        const unsigned sampling = byte(at + 11 + 3 * p);
        most_h = std::max(most_h, sampling >> 4);
        most_v = std::max(most_v, sampling & 15);
      }
      for (int p = 0; p < frame->planes; ++p) {
        const unsigned sampling = byte(at + 11 + 3 * p);
        frame->sampleQuarters += 4 * std::max(1u, sampling >> 4) *
                                 std::max(1u, sampling & 15) /
                                 (most_h * most_v);
      }
      return frame->width > 0 && frame->height > 0;
    }
    if (marker == 0xDA || marker == 0xD9 || length < 2) return false;
    at += 2 + length;
  }
  return false;
}

uint64_t ProgressiveCoefficientBytes(const JpegFrame& frame) {
  return frame.width * frame.height * frame.sampleQuarters * 2 / 4;
}
