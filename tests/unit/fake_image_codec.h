// A picture codec for unit tests: it never decodes anything. A source it
// was told is broken fails with a set message; every other source "encodes"
// to a text naming the source and the request, so a test can see what was
// asked for and where the result went. Safe to call from several threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/image_codec.h"

class FakeImageCodec : public ImageCodec {
 public:
  // --- what a test sets ---
  std::set<std::string, std::less<>> broken;      // source paths that fail
  std::set<std::string, std::less<>> undecodable  // extensions without codec
      {};
  std::set<std::string, std::less<>> not_regular;  // source paths: no file
  // What a source's decode costs; others cost kSmallDecode.
  std::map<std::string, uint64_t, std::less<>> decode_bytes;
  static constexpr uint64_t kSmallDecode = 1 << 20;

  // --- what a test reads ---
  // One per decode, with every copy asked of it.
  struct Call {
    std::string source;
    std::vector<ScaledImageRequest> requests;
  };
  std::vector<Call> calls;
  std::vector<std::string> measured;  // sources, in the order asked
  // While each decode ran: the sum of the costs of the decodes running.
  std::vector<uint64_t> running_bytes;

  static std::string EncodedText(std::string_view source,
                                 const ScaledImageRequest& request) {
    return "jpeg of " + std::string(source) + " " +
           std::to_string(request.width) + "x" +
           std::to_string(request.height) + (request.crop ? " crop" : " fit") +
           " q" + std::to_string(request.quality);
  }

  bool MeasureDecode(std::string_view source, DecodeCost* cost,
                     CodecFailure* failure) override {
    std::lock_guard<std::mutex> lock(mutex_);
    measured.emplace_back(source);
    *cost = DecodeCost();
    if (not_regular.count(source) > 0) {
      cost->regularFile = false;
      *failure = {CodecStep::kNone, CodecCause::kNotAFile, ""};
      return false;
    }
    const auto found = decode_bytes.find(source);
    cost->bytes = found == decode_bytes.end() ? kSmallDecode : found->second;
    return true;
  }

  bool EncodeScaledJpegs(std::string_view source,
                         const std::vector<ScaledImageRequest>& requests,
                         std::vector<std::string>* jpegs,
                         CodecFailure* failure) override {
    const auto found = decode_bytes.find(source);
    const uint64_t cost =
        found == decode_bytes.end() ? kSmallDecode : found->second;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      running_ += cost;
      running_bytes.push_back(running_);
    }
    // Long enough for the other workers to start theirs beside it.
    std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
    std::lock_guard<std::mutex> lock(mutex_);
    running_ -= cost;
    jpegs->clear();
    calls.push_back({std::string(source), requests});
    if (broken.count(source) > 0) {
      *failure = {CodecStep::kNone, CodecCause::kNone, "not a picture"};
      return false;
    }
    for (const ScaledImageRequest& request : requests) {
      jpegs->push_back(EncodedText(source, request));
    }
    return true;
  }

  int hold_ms = 0;  // how long each decode takes

  bool CanDecode(std::string_view extension) const override {
    return undecodable.count(extension) == 0;
  }

 private:
  std::mutex mutex_;
  uint64_t running_ = 0;
};

// What a stage that owns its codec is handed when the test keeps the
// FakeImageCodec that records the calls: every call goes to that one.
class SharedFakeImageCodec final : public ImageCodec {
 public:
  explicit SharedFakeImageCodec(FakeImageCodec* codec) : codec_(codec) {}
  bool MeasureDecode(std::string_view source, DecodeCost* cost,
                     CodecFailure* failure) override {
    return codec_->MeasureDecode(source, cost, failure);
  }
  bool EncodeScaledJpegs(std::string_view source,
                         const std::vector<ScaledImageRequest>& requests,
                         std::vector<std::string>* jpegs,
                         CodecFailure* failure) override {
    return codec_->EncodeScaledJpegs(source, requests, jpegs, failure);
  }
  bool CanDecode(std::string_view extension) const override {
    return codec_->CanDecode(extension);
  }

 private:
  FakeImageCodec* codec_;
};
