#include "platform/jpeg_frame.h"

#include <algorithm>

namespace {

enum class Walk { kFound, kNone, kPastEnd };

// Walks the segments of `bytes` from the marker at `at` to the frame
// header. kPastEnd, with *resume the offset of the marker where it stopped,
// when the walk needs bytes past the end of `bytes`.
Walk WalkToFrame(std::string_view bytes, size_t at, JpegFrame* frame,
                 size_t* resume) {
  const auto byte = [bytes](size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(bytes[i]));
  };
  while (at + 4 <= bytes.size() && byte(at) == 0xFF) {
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
      if (at + 10 > bytes.size() ||
          at + 10 + 3 * static_cast<size_t>(byte(at + 9)) > bytes.size()) {
        *resume = at;
        return Walk::kPastEnd;
      }
      *frame = JpegFrame();
      frame->height = byte(at + 5) << 8 | byte(at + 6);
      frame->width = byte(at + 7) << 8 | byte(at + 8);
      frame->planes = static_cast<int>(byte(at + 9));
      frame->progressive =
          marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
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
      return frame->width > 0 && frame->height > 0 ? Walk::kFound : Walk::kNone;
    }
    if (marker == 0xDA || marker == 0xD9 || length < 2) return Walk::kNone;
    at += 2 + length;
  }
  if (at + 4 <= bytes.size())
    return Walk::kNone;  // no marker where one was due
  *resume = at;
  return Walk::kPastEnd;
}

bool StartsLikeJpeg(std::string_view bytes) {
  return bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xD8;
}

}  // namespace

bool ReadJpegFrame(std::string_view head, JpegFrame* frame) {
  size_t resume = 0;
  return StartsLikeJpeg(head) &&
         WalkToFrame(head, 2, frame, &resume) == Walk::kFound;
}

bool FindJpegFrame(const JpegByteReader& read, JpegFrame* frame) {
  std::string window;
  if (!read(0, kJpegFrameHeadBytes, &window) || !StartsLikeJpeg(window)) {
    return false;
  }
  uint64_t base = 0;
  size_t at = 2;
  for (;;) {
    size_t resume = 0;
    const Walk walk = WalkToFrame(window, at, frame, &resume);
    if (walk != Walk::kPastEnd) return walk == Walk::kFound;
    // The file ended inside this window, or the walk made no way.
    if (window.size() < kJpegFrameHeadBytes || resume == 0) return false;
    base += resume;
    if (!read(base, kJpegFrameHeadBytes, &window)) return false;
    at = 0;
  }
}

uint64_t ProgressiveCoefficientBytes(const JpegFrame& frame) {
  return frame.width * frame.height * frame.sampleQuarters * 2 / 4;
}
