/*
 * Admits byte claims against one mutex-guarded count; each Acquire needs an equal Release.
 */
#include "engine/thumbnails/decode_budget.h"

void DecodeBudget::Acquire(uint64_t bytes) {
  std::unique_lock<std::mutex> lock(mutex_);
  released_.wait(lock, [&] { return used_ == 0 || bytes <= limit_ - used_; });
  used_ += bytes;
}

void DecodeBudget::Release(uint64_t bytes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    used_ -= bytes;
  }
  // Waiters need different amounts, so one woken alone might still not fit.
  released_.notify_all();
}
