#include <windows.h>
// After windows.h: the WIC GUIDs are defined in each file that uses them,
// not in a library.
#include <initguid.h>
#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cstdio>

#include "platform/wic_support.h"
#include "platform/win32/wide_text.h"

ThreadImaging::ThreadImaging() {
  apartment = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  if (FAILED(apartment) && apartment != RPC_E_CHANGED_MODE) return;
  CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                   IID_IWICImagingFactory, factory.OutVoid());
}

ThreadImaging::~ThreadImaging() {
  factory.Reset();  // before the apartment it lives in ends
  if (SUCCEEDED(apartment)) CoUninitialize();
}

IWICImagingFactory* ThisThreadFactory() {
  // Kept until the process ends, never released at the thread's exit: COM
  // may let go of the imaging library in its own thread-exit step before
  // this thread's destructors run, and the factory's Release then crashed
  // (seen under Wine on a busy machine). The engine's workers end with the
  // run, so the process ends soon after.
  thread_local ThreadImaging* imaging = new ThreadImaging;
  return imaging->factory.Get();
}

namespace {

// The system's message for the code, without its closing full stop and
// line break; empty when it has none (WIC's own codes have none).
std::string SystemWords(HRESULT hr) {
  std::string words;
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER |
                                     FORMAT_MESSAGE_FROM_SYSTEM |
                                     FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(hr), 0,
                                 reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (n > 0 && text != nullptr) {
    words = Narrow(std::wstring_view(text, n));
    while (!words.empty() && (words.back() == '\n' || words.back() == '\r' ||
                              words.back() == ' ' || words.back() == '.')) {
      words.pop_back();
    }
  }
  if (text != nullptr) LocalFree(text);
  return words;
}

}  // namespace

CodecFailure DescribeFailure(CodecStep step, HRESULT hr,
                             std::span<const NamedFailure> named) {
  char number[16];
  std::snprintf(number, sizeof number, "0x%08lX",
                static_cast<unsigned long>(static_cast<DWORD>(hr)));
  for (const NamedFailure& failure : named) {
    if (failure.code == hr) return {step, failure.cause, number};
  }
  const std::string words = SystemWords(hr);
  if (words.empty()) return {step, CodecCause::kFailed, number};
  return {step, CodecCause::kNone, words + " (" + number + ")"};
}

HRESULT EncodeJpegInMemory(IWICImagingFactory* factory,
                           IWICBitmapSource* pixels, UINT width, UINT height,
                           int quality, std::string* jpeg) {
  ComPointer<IStream> stream;
  ComPointer<IWICBitmapEncoder> encoder;
  ComPointer<IWICBitmapFrameEncode> frame;
  ComPointer<IPropertyBag2> options;
  HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, stream.Out());
  if (SUCCEEDED(hr)) {
    hr = factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr,
                                encoder.Out());
  }
  if (SUCCEEDED(hr)) {
    hr = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
  }
  if (SUCCEEDED(hr)) hr = encoder->CreateNewFrame(frame.Out(), options.Out());
  if (SUCCEEDED(hr)) {
    PROPBAG2 name = {};
    name.pstrName = const_cast<wchar_t*>(L"ImageQuality");
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R4;
    value.fltVal = std::clamp(quality, 1, 100) / 100.0f;
    hr = options->Write(1, &name, &value);
  }
  if (SUCCEEDED(hr)) hr = frame->Initialize(options.Get());
  if (SUCCEEDED(hr)) hr = frame->SetSize(width, height);
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  if (SUCCEEDED(hr)) hr = frame->SetPixelFormat(&format);
  if (SUCCEEDED(hr) && format != GUID_WICPixelFormat24bppBGR) {
    hr = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  }
  if (SUCCEEDED(hr)) hr = frame->WriteSource(pixels, nullptr);
  if (SUCCEEDED(hr)) hr = frame->Commit();
  if (SUCCEEDED(hr)) hr = encoder->Commit();
  STATSTG stat = {};
  if (SUCCEEDED(hr)) hr = stream->Stat(&stat, STATFLAG_NONAME);
  HGLOBAL memory = nullptr;
  if (SUCCEEDED(hr)) hr = GetHGlobalFromStream(stream.Get(), &memory);
  if (FAILED(hr)) return hr;
  const void* bytes = GlobalLock(memory);
  if (bytes == nullptr) return E_OUTOFMEMORY;
  jpeg->assign(static_cast<const char*>(bytes),
               static_cast<size_t>(stat.cbSize.QuadPart));
  GlobalUnlock(memory);
  return S_OK;
}
