// What the two Windows codecs share of the Windows Imaging Component: a
// factory per thread, the words for a failed call, and the JPEG encoder
// that writes into memory. Windows builds only.
#pragma once

#include <wincodec.h>
#include <windows.h>

#include <span>
#include <string>
#include <string_view>

#include "platform/codec_failure.h"
#include "platform/win32/com_pointer.h"

// COM and one imaging factory, in the multithreaded apartment. A thread
// that already chose the single-threaded apartment (a window's thread)
// keeps it; WIC works there too. The factory is null when either fails.
struct ThreadImaging {
  HRESULT apartment = E_FAIL;
  ComPointer<IWICImagingFactory> factory;

  ThreadImaging();
  ThreadImaging(const ThreadImaging&) = delete;
  ThreadImaging& operator=(const ThreadImaging&) = delete;
  ~ThreadImaging();
};

// The calling thread's own factory, made at its first call and kept until
// the process ends: the engine's workers each get one. Null when COM or WIC
// does not start.
IWICImagingFactory* ThisThreadFactory();

// A failure code a codec knows the cause of.
struct NamedFailure {
  HRESULT code;
  CodecCause cause;
};

// A call that failed at `step` with `hr`: the cause `named` gives the code,
// with the number as the detail ("0x8007000E"); else the system's own
// words with the number ("Access is denied (0x80070005)"); else a plain
// failure with the number.
CodecFailure DescribeFailure(CodecStep step, HRESULT hr,
                             std::span<const NamedFailure> named);

// `pixels`, 24-bit BGR of `width` x `height`, as a baseline JPEG at
// `quality` (1 to 100) into `jpeg`, untouched on failure.
HRESULT EncodeJpegInMemory(IWICImagingFactory* factory,
                           IWICBitmapSource* pixels, UINT width, UINT height,
                           int quality, std::string* jpeg);
