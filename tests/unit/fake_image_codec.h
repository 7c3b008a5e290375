// A picture codec for unit tests: it never decodes anything. A source it
// was told is broken fails with a set message; every other source "encodes"
// to a text naming the source and the request, so a test can see what was
// asked for and where the result went. Safe to call from several threads.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/image_codec.h"

class FakeImageCodec : public ImageCodec {
 public:
  // --- what a test sets ---
  std::set<std::string, std::less<>> broken;      // source paths that fail
  std::set<std::string, std::less<>> undecodable  // extensions without codec
      {};

  // --- what a test reads ---
  // One per decode, with every copy asked of it.
  struct Call {
    std::string source;
    std::vector<ScaledImageRequest> requests;
  };
  std::vector<Call> calls;

  static std::string EncodedText(std::string_view source,
                                 const ScaledImageRequest& request) {
    return "jpeg of " + std::string(source) + " " +
           std::to_string(request.width) + "x" +
           std::to_string(request.height) + (request.crop ? " crop" : " fit") +
           " q" + std::to_string(request.quality);
  }

  bool EncodeScaledJpegs(std::string_view source,
                         const std::vector<ScaledImageRequest>& requests,
                         std::vector<std::string>* jpegs,
                         std::string* error) override {
    std::lock_guard<std::mutex> lock(mutex_);
    jpegs->clear();
    calls.push_back({std::string(source), requests});
    if (broken.count(source) > 0) {
      *error = "not a picture";
      return false;
    }
    for (const ScaledImageRequest& request : requests) {
      jpegs->push_back(EncodedText(source, request));
    }
    return true;
  }

  bool CanDecode(std::string_view extension) const override {
    return undecodable.count(extension) == 0;
  }

 private:
  std::mutex mutex_;
};
