// Owner for one COM interface pointer: released exactly once, on every path
// out of a scope. Not WRL's ComPtr (mingw-w64 ships it): its GetAddressOf()
// leaks a reference still held, where Out() here always releases first.
#pragma once

#include <unknwn.h>

#include <utility>

template <typename Interface>
class ComPointer {
 public:
  ComPointer() = default;
  ComPointer(const ComPointer&) = delete;
  ComPointer& operator=(const ComPointer&) = delete;
  ComPointer(ComPointer&& other) noexcept : pointer_(other.Release()) {}
  ComPointer& operator=(ComPointer&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ~ComPointer() { Reset(); }

  explicit operator bool() const { return pointer_ != nullptr; }
  Interface* Get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }

  // For the calls that hand out a new reference through an out parameter:
  // whatever was held is released first.
  Interface** Out() {
    Reset();
    return &pointer_;
  }
  // The same, typed for QueryInterface and CoCreateInstance.
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }

  // Gives the reference up without releasing it.
  Interface* Release() { return std::exchange(pointer_, nullptr); }
  void Reset(Interface* pointer = nullptr) {
    if (pointer_ != nullptr) pointer_->Release();
    pointer_ = pointer;
  }

 private:
  Interface* pointer_ = nullptr;
};
