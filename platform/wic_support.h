// What the two Windows codecs share of the Windows Imaging Component: a
// factory per thread, the words for a failed call, and the JPEG encoder
// that writes into memory. Windows builds only.
#pragma once

#include <wincodec.h>
#include <windows.h>

#include <span>
#include <string>
#include <string_view>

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

// A failure code a codec names in its own words.
struct NamedFailure {
  HRESULT code;
  const char* words;
};

// "words (0x8007000E)": the words `named` gives the code, else the
// system's own, else `unnamed`; the number alone when all are empty.
std::string FailureWords(HRESULT hr, std::span<const NamedFailure> named,
                         std::string_view unnamed);

// `pixels`, 24-bit BGR of `width` x `height`, as a baseline JPEG at
// `quality` (1 to 100) into `jpeg`, untouched on failure.
HRESULT EncodeJpegInMemory(IWICImagingFactory* factory,
                           IWICBitmapSource* pixels, UINT width, UINT height,
                           int quality, std::string* jpeg);
