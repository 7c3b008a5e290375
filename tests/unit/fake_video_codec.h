// Video decoders for unit tests: nothing is decoded. A source it was told
// is broken fails with a set message; every other source gives a "JPEG"
// (the start marker, then a text naming the source and the request) and
// the length set for it. Safe to call from several threads.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/video_codec.h"

class FakeVideoCodec : public VideoCodec {
 public:
  // --- what a test sets ---
  std::set<std::string, std::less<>> broken;  // source paths that fail
  std::map<std::string, int64_t, std::less<>> lengths;  // else -1

  // --- what a test reads ---
  std::vector<std::string> calls;

  static std::string PosterText(std::string_view source,
                                const ScaledImageRequest& request) {
    return "\xFF\xD8poster of " + std::string(source) + " " +
           std::to_string(request.width) + "x" +
           std::to_string(request.height) + (request.crop ? " crop" : " fit");
  }

  bool EncodePosterJpeg(std::string_view source,
                        const ScaledImageRequest& request, VideoPoster* poster,
                        CodecFailure* failure) override {
    std::lock_guard<std::mutex> lock(mutex_);
    calls.emplace_back(source);
    if (broken.count(source) > 0) {
      *failure = {CodecStep::kNone, CodecCause::kNone, "moov atom not found"};
      return false;
    }
    poster->jpeg = PosterText(source, request);
    const auto length = lengths.find(source);
    poster->durationSeconds = length == lengths.end() ? -1 : length->second;
    return true;
  }

 private:
  std::mutex mutex_;
};
