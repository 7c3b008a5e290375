// Owners for Win32 handles: each closes its handle exactly once, on every
// path out of a scope. Windows has two "no handle" values (nullptr for most
// handles, INVALID_HANDLE_VALUE for files and find handles), so the owner is
// told which one its kind uses and treats both as empty.
#pragma once

#include <windows.h>

#include <utility>

template <typename Handle, typename Closer>
class ScopedResource {
 public:
  ScopedResource() = default;
  explicit ScopedResource(Handle handle) : handle_(handle) {}
  ScopedResource(const ScopedResource&) = delete;
  ScopedResource& operator=(const ScopedResource&) = delete;
  ScopedResource(ScopedResource&& other) noexcept : handle_(other.Release()) {}
  ScopedResource& operator=(ScopedResource&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  ~ScopedResource() { Reset(); }

  bool Valid() const { return Closer::Valid(handle_); }
  explicit operator bool() const { return Valid(); }
  Handle Get() const { return handle_; }

  // Gives the handle up without closing it.
  Handle Release() { return std::exchange(handle_, Closer::Empty()); }
  void Reset(Handle handle = Closer::Empty()) {
    if (Valid()) Closer::Close(handle_);
    handle_ = handle;
  }

 private:
  Handle handle_ = Closer::Empty();
};

struct KernelHandleCloser {  // processes, threads, events, pipes
  static HANDLE Empty() { return nullptr; }
  static bool Valid(HANDLE h) {
    return h != nullptr && h != INVALID_HANDLE_VALUE;
  }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct FileHandleCloser {  // CreateFileW reports failure as
                           // INVALID_HANDLE_VALUE
  static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
  static bool Valid(HANDLE h) {
    return h != nullptr && h != INVALID_HANDLE_VALUE;
  }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct FindHandleCloser {
  static HANDLE Empty() { return INVALID_HANDLE_VALUE; }
  static bool Valid(HANDLE h) {
    return h != nullptr && h != INVALID_HANDLE_VALUE;
  }
  static void Close(HANDLE h) { FindClose(h); }
};
template <typename Object>
struct GdiObjectCloser {  // fonts, brushes, bitmaps
  static Object Empty() { return nullptr; }
  static bool Valid(Object h) { return h != nullptr; }
  static void Close(Object h) { DeleteObject(h); }
};
template <typename Pointer>
struct CoTaskMemCloser {  // shell item lists and strings the shell allocates
  static Pointer Empty() { return nullptr; }
  static bool Valid(Pointer p) { return p != nullptr; }
  static void Close(Pointer p) { CoTaskMemFree(p); }
};

using AutoCloseHandle = ScopedResource<HANDLE, KernelHandleCloser>;
using AutoCloseFile = ScopedResource<HANDLE, FileHandleCloser>;
using AutoCloseFind = ScopedResource<HANDLE, FindHandleCloser>;
using AutoDeleteFont = ScopedResource<HFONT, GdiObjectCloser<HFONT>>;
using AutoDeleteBrush = ScopedResource<HBRUSH, GdiObjectCloser<HBRUSH>>;
using AutoDeleteBitmap = ScopedResource<HBITMAP, GdiObjectCloser<HBITMAP>>;
template <typename Pointer>
using AutoCoTaskMem = ScopedResource<Pointer, CoTaskMemCloser<Pointer>>;

// A window's device context, given back to that window.
class AutoReleaseDC {
 public:
  explicit AutoReleaseDC(HWND window) : window_(window), dc_(GetDC(window)) {}
  AutoReleaseDC(const AutoReleaseDC&) = delete;
  AutoReleaseDC& operator=(const AutoReleaseDC&) = delete;
  ~AutoReleaseDC() {
    if (dc_ != nullptr) ReleaseDC(window_, dc_);
  }
  HDC Get() const { return dc_; }

 private:
  HWND window_;
  HDC dc_;
};
