// The seam between the engine and the system's video decoders: FFmpeg's
// libraries on POSIX, Media Foundation on Windows, an in-memory fake in the
// unit tests. The engine asks for one small JPEG frame of a video and its
// length, and writes the bytes like any other copy.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/image_codec.h"

// A video's poster frame and what the container says of its length.
struct VideoPoster {
  std::string jpeg;              // a baseline JPEG, upright
  int64_t durationSeconds = -1;  // whole seconds, rounded; -1 when unknown
};

class VideoCodec {
 public:
  virtual ~VideoCodec() = default;

  // Takes a frame a moment into the video at `source` (past a black or
  // fading first frame), turns it upright by the stream's rotation, scales
  // and cuts it as `request` asks (a small video keeps its own size) and
  // encodes it as a baseline JPEG. False on any failure (unreadable,
  // truncated before its first frame, not a video, no decoder for its
  // codec), with why in *failure. Safe to call from several threads at
  // once.
  virtual bool EncodePosterJpeg(std::string_view source,
                                const ScaledImageRequest& request,
                                VideoPoster* poster, CodecFailure* failure) = 0;
};

// The decoders of the system the program runs on; null when there are
// none that can be started (FFmpeg's libraries missing on POSIX, Media
// Foundation missing from a Windows "N" edition).
std::unique_ptr<VideoCodec> CreateSystemVideoCodec();
