// The memory the copy workers may hold for decoding at once. Most photos
// cost a few MB each and never wait; a big one (a progressive panorama)
// waits until the others leave it room, and one that alone would pass the
// budget is not decoded at all.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// 1 GiB: with the engine's own few hundred MB beside it, a run stays under
// 1.5 GB whatever the photos.
constexpr uint64_t kDecodeBudgetBytes = uint64_t{1} << 30;

class DecodeBudget {
 public:
  explicit DecodeBudget(uint64_t limit) : limit_(limit) {}
  DecodeBudget(const DecodeBudget&) = delete;
  DecodeBudget& operator=(const DecodeBudget&) = delete;

  uint64_t Limit() const { return limit_; }
  bool Fits(uint64_t bytes) const { return bytes <= limit_; }

  // Waits until `bytes` fit beside what the running decodes hold. A decode
  // that fits the budget at all is always admitted once it runs alone.
  void Acquire(uint64_t bytes);
  void Release(uint64_t bytes);

 private:
  const uint64_t limit_;
  std::mutex mutex_;
  std::condition_variable released_;
  uint64_t used_ = 0;
};
