/*
 * Stores a video's length inside its poster JPEG and reads it back. MakePoster passes the codec's
 * JPEG through WithLength, which inserts a comment segment behind the start marker. LengthInPoster
 * accepts only that layout, so the two must change together.
 */
#include "engine/thumbnails/video_posters.h"

#include "common/text.h"

namespace {

constexpr std::string_view kStart = "\xFF\xD8";
constexpr std::string_view kCommentMarker = "\xFF\xFE";
constexpr std::string_view kLengthLabel = "length=";

}  // namespace

bool MakePoster(VideoCodec& codec, std::string_view source,
                const ScaledImageRequest& request, std::string* jpeg,
                int64_t* seconds, CodecFailure* failure) {
  VideoPoster poster;
  if (!codec.EncodePosterJpeg(source, request, &poster, failure)) {
    // Neither *jpeg nor *seconds has been written at this point.
    return false;
  }
  *seconds = poster.durationSeconds;
  *jpeg = WithLength(poster.jpeg, poster.durationSeconds);
  return true;
}

std::string WithLength(std::string_view jpeg, int64_t seconds) {
  if (seconds < 0 || !StartsWith(jpeg, kStart)) return std::string(jpeg);
  const std::string text = std::string(kLengthLabel) + std::to_string(seconds);
  // The segment's length counts its own two length bytes.
  const size_t length = text.size() + 2;
  std::string out;
  out.reserve(jpeg.size() + 4 + text.size());
  out.append(kStart);
  out.append(kCommentMarker);
  // High byte first: 95 seconds gives "length=95", 9 characters, so length is 11 and the bytes are
  // 00 0B.
  out.push_back(static_cast<char>(length >> 8));
  out.push_back(static_cast<char>(length & 0xFF));
  out.append(text);
  out.append(jpeg.substr(kStart.size()));
  return out;
}

int64_t LengthInPoster(std::string_view jpeg) {
  if (!StartsWith(jpeg, kStart) ||
      !StartsWith(jpeg.substr(kStart.size()), kCommentMarker) ||
      jpeg.size() < 6) {
    return -1;
  }
  const size_t length = (static_cast<unsigned char>(jpeg[4]) << 8) |
                        static_cast<unsigned char>(jpeg[5]);
  // Below 2, length - 2 would wrap around; the segment ends at offset 4 + length, which must lie
  // within the bytes given.
  if (length < 2 || jpeg.size() < 4 + length) return -1;
  const std::string_view text = jpeg.substr(6, length - 2);
  if (!StartsWith(text, kLengthLabel)) return -1;
  const std::string_view digits = text.substr(kLengthLabel.size());
  // Twelve digits at most keep the sum below from overflowing int64_t.
  if (digits.empty() || digits.size() > 12) return -1;
  int64_t seconds = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    seconds = seconds * 10 + (c - '0');
  }
  return seconds;
}
