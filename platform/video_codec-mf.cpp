// Windows side of the video seam: Media Foundation's source reader opens
// the file, gives the length and the rotation, seeks and decodes into RGB
// with its own video processor; the Windows Imaging Component scales,
// cuts, turns and encodes the one frame, as it does the photos' copies.
#include <mfapi.h>
#include <mferror.h>
#include <mfidl.h>
#include <mfreadwrite.h>
#include <propidl.h>
#include <windows.h>
// After the Media Foundation headers, whose GUIDs come from mfuuid: the
// WIC GUIDs are defined in this file, not in a library.
#include <initguid.h>
#include <wincodec.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/video_codec.h"
#include "platform/wic_support.h"
#include "platform/win32/com_pointer.h"
#include "platform/win32/long_path.h"
#include "platform/win32/wide_text.h"

namespace {

// Windows 8's attribute of a stream's rotation, which the headers show
// only to builds that require Windows 8; on Windows 7 it is simply absent.
// {C380465D-2271-428C-9B83-ECEA3B4A85C1}
constexpr GUID kVideoRotation = {
    0xc380465d,
    0x2271,
    0x428c,
    {0x9b, 0x83, 0xec, 0xea, 0x3b, 0x4a, 0x85, 0xc1}};

// 100-nanosecond units, Media Foundation's clock.
constexpr LONGLONG kSecond = 10'000'000;
// The moment the poster shows: one second in, or a tenth of a short clip,
// so that a fade from black or a first frame still dark is passed.
constexpr LONGLONG kPosterMoment = kSecond;
// Frames read past the seek point before the nearest one is taken: a
// stream whose times never reach the moment still ends.
constexpr int kMostFramesRead = 600;
// Past this a frame is no phone's or camera's (8K is 33 million pixels).
constexpr UINT64 kLargestFrame = 64ull * 1024 * 1024;

// Media Foundation's entry points, taken from its libraries when the first
// poster is asked for: linked, they would be loaded by every run, and a
// Windows "N" edition, which has none, could not start the engine at all.
struct MediaFoundation {
  decltype(&::MFStartup) startup = nullptr;
  decltype(&::MFCreateAttributes) createAttributes = nullptr;
  decltype(&::MFCreateMediaType) createMediaType = nullptr;
  decltype(&::MFCreateSourceReaderFromURL) createSourceReaderFromUrl = nullptr;
};

// Loads and starts Media Foundation once for the process, left running:
// the workers' threads use it until the process ends. Null when it is
// missing or does not start.
const MediaFoundation* StartMediaFoundation() {
  static std::once_flag once;
  static MediaFoundation functions;
  static bool started = false;
  std::call_once(once, [] {
    HMODULE platform =
        LoadLibraryExW(L"mfplat.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    HMODULE readers = LoadLibraryExW(L"mfreadwrite.dll", nullptr,
                                     LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (platform == nullptr || readers == nullptr) return;
    const auto take = [](HMODULE module, const char* name, auto* function) {
      *function = reinterpret_cast<std::remove_pointer_t<decltype(function)>>(
          reinterpret_cast<void*>(GetProcAddress(module, name)));
      return *function != nullptr;
    };
    if (!take(platform, "MFStartup", &functions.startup) ||
        !take(platform, "MFCreateAttributes", &functions.createAttributes) ||
        !take(platform, "MFCreateMediaType", &functions.createMediaType) ||
        !take(readers, "MFCreateSourceReaderFromURL",
              &functions.createSourceReaderFromUrl)) {
      return;
    }
    started = SUCCEEDED(functions.startup(MF_VERSION, MFSTARTUP_LITE));
  });
  return started ? &functions : nullptr;
}

// Media Foundation's common failures by name; the rest by the system's
// words or the number.
CodecFailure MediaFailure(CodecStep step, HRESULT hr) {
  static constexpr NamedFailure kNamed[] = {
      {MF_E_UNSUPPORTED_BYTESTREAM_TYPE, CodecCause::kNotAVideo},
      {MF_E_INVALIDMEDIATYPE, CodecCause::kNoVideoDecoder},
      {MF_E_TOPO_CODEC_NOT_FOUND, CodecCause::kNoVideoDecoder},
      {MF_E_INVALID_FILE_FORMAT, CodecCause::kDamagedVideo},
      {MF_E_UNSUPPORTED_FORMAT, CodecCause::kDamagedVideo},
      {MF_E_NO_MORE_TYPES, CodecCause::kNoVideoDecoder},
      {MF_E_INVALIDSTREAMNUMBER, CodecCause::kNoVideoStream},
  };
  return DescribeFailure(step, hr, kNamed);
}

// One decoded frame, 32-bit BGRX rows top to bottom.
struct Frame {
  UINT width = 0;
  UINT height = 0;
  std::vector<BYTE> bytes;
};

// Copies the sample's pixels out, whatever way up and with whatever row
// pitch the decoder left them.
bool CopyFrame(IMFSample* sample, UINT width, UINT height, LONG default_stride,
               Frame* frame) {
  ComPointer<IMFMediaBuffer> buffer;
  if (FAILED(sample->ConvertToContiguousBuffer(buffer.Out()))) return false;
  frame->width = width;
  frame->height = height;
  frame->bytes.assign(size_t(width) * height * 4, 0);
  const size_t row = size_t(width) * 4;
  ComPointer<IMF2DBuffer> two_d;
  BYTE* first = nullptr;
  LONG pitch = 0;
  if (SUCCEEDED(buffer->QueryInterface(IID_IMF2DBuffer, two_d.OutVoid())) &&
      SUCCEEDED(two_d->Lock2D(&first, &pitch))) {
    for (UINT y = 0; y < height; ++y) {
      const BYTE* from = first + static_cast<ptrdiff_t>(y) * pitch;
      std::copy(from, from + row, &frame->bytes[y * row]);
    }
    two_d->Unlock2D();
    return true;
  }
  BYTE* data = nullptr;
  DWORD length = 0;
  if (FAILED(buffer->Lock(&data, nullptr, &length))) return false;
  const LONG stride =
      default_stride != 0 ? default_stride : static_cast<LONG>(row);
  const size_t magnitude = static_cast<size_t>(std::abs(stride));
  const bool fits =
      magnitude >= row && length >= magnitude * (height - 1) + row;
  if (fits) {
    for (UINT y = 0; y < height; ++y) {
      // A negative stride: the rows are stored bottom-up.
      const UINT stored = stride < 0 ? height - 1 - y : y;
      const BYTE* from = data + magnitude * stored;
      std::copy(from, from + row, &frame->bytes[y * row]);
    }
  }
  buffer->Unlock();
  return fits;
}

// NV12 (a luma plane, then interleaved half-size chroma) to BGRX, by the
// stream's matrix and range. Written here because neither WIC nor a
// reader without a video processor converts it.
bool CopyNv12Frame(IMFSample* sample, IMFMediaType* type, UINT width,
                   UINT height, LONG default_stride, Frame* frame) {
  ComPointer<IMFMediaBuffer> buffer;
  if (FAILED(sample->ConvertToContiguousBuffer(buffer.Out()))) return false;
  BYTE* data = nullptr;
  DWORD length = 0;
  if (FAILED(buffer->Lock(&data, nullptr, &length))) return false;
  const size_t pitch =
      default_stride > 0 ? static_cast<size_t>(default_stride) : width;
  const size_t chroma_rows = (height + 1) / 2;
  const bool fits = pitch >= width && length >= pitch * (height + chroma_rows);
  if (fits) {
    const UINT32 matrix =
        MFGetAttributeUINT32(type, MF_MT_YUV_MATRIX,
                             width >= 1280 ? MFVideoTransferMatrix_BT709
                                           : MFVideoTransferMatrix_BT601);
    const bool full =
        MFGetAttributeUINT32(type, MF_MT_VIDEO_NOMINAL_RANGE,
                             MFNominalRange_16_235) == MFNominalRange_0_255;
    // Red from V, blue from U, green from both: the 709 or 601 weights.
    const bool hd = matrix == MFVideoTransferMatrix_BT709;
    const double kr = hd ? 0.2126 : 0.299;
    const double kb = hd ? 0.0722 : 0.114;
    const double kg = 1.0 - kr - kb;
    const double luma_scale = full ? 1.0 : 255.0 / 219.0;
    const double chroma_scale = full ? 1.0 : 255.0 / 224.0;
    const double luma_floor = full ? 0.0 : 16.0;
    frame->width = width;
    frame->height = height;
    frame->bytes.assign(size_t(width) * height * 4, 0);
    const BYTE* chroma = data + pitch * height;
    const auto clamp = [](double v) {
      return static_cast<BYTE>(std::clamp(std::lround(v), 0L, 255L));
    };
    for (UINT y = 0; y < height; ++y) {
      const BYTE* luma_row = data + pitch * y;
      const BYTE* chroma_row = chroma + pitch * (y / 2);
      BYTE* out = &frame->bytes[size_t(y) * width * 4];
      for (UINT x = 0; x < width; ++x) {
        const double l = (luma_row[x] - luma_floor) * luma_scale;
        const double u = (chroma_row[(x / 2) * 2] - 128.0) * chroma_scale;
        const double v = (chroma_row[(x / 2) * 2 + 1] - 128.0) * chroma_scale;
        const double r = l + 2.0 * (1.0 - kr) * v;
        const double b = l + 2.0 * (1.0 - kb) * u;
        const double g = (l - kr * r - kb * b) / kg;
        out[x * 4] = clamp(b);
        out[x * 4 + 1] = clamp(g);
        out[x * 4 + 2] = clamp(r);
        out[x * 4 + 3] = 255;
      }
    }
  }
  buffer->Unlock();
  return fits;
}

WICBitmapTransformOptions Turn(int quarters) {
  switch (quarters) {
    case 1:
      return WICBitmapTransformRotate90;
    case 2:
      return WICBitmapTransformRotate180;
    case 3:
      return WICBitmapTransformRotate270;
    default:
      return WICBitmapTransformRotate0;
  }
}

// Scales (non-square pixels widened), cuts the centre for a cover
// request, turns clockwise by `quarters` and encodes.
bool EncodeFrame(IWICImagingFactory* factory, const Frame& frame,
                 double pixel_aspect, int quarters,
                 const ScaledImageRequest& request, std::string* jpeg,
                 CodecFailure* failure) {
  const bool swaps = quarters % 2 == 1;
  const double box_width = std::max(swaps ? request.height : request.width, 1);
  const double box_height = std::max(swaps ? request.width : request.height, 1);
  const double shown_width = frame.width * pixel_aspect;
  const double shown_height = frame.height;
  double scale =
      request.crop
          ? std::max(box_width / shown_width, box_height / shown_height)
          : std::min(box_width / shown_width, box_height / shown_height);
  scale = std::min(scale, 1.0);
  const UINT scaled_width =
      std::max<UINT>(1, static_cast<UINT>(std::lround(shown_width * scale)));
  const UINT scaled_height =
      std::max<UINT>(1, static_cast<UINT>(std::lround(shown_height * scale)));
  UINT kept_width = scaled_width;
  UINT kept_height = scaled_height;
  if (request.crop) {
    kept_width = std::min(kept_width, static_cast<UINT>(box_width));
    kept_height = std::min(kept_height, static_cast<UINT>(box_height));
  }

  ComPointer<IWICBitmap> bitmap;
  HRESULT hr = factory->CreateBitmapFromMemory(
      frame.width, frame.height, GUID_WICPixelFormat32bppBGR, frame.width * 4,
      static_cast<UINT>(frame.bytes.size()),
      const_cast<BYTE*>(frame.bytes.data()), bitmap.Out());
  ComPointer<IWICBitmapScaler> scaler;
  if (SUCCEEDED(hr)) hr = factory->CreateBitmapScaler(scaler.Out());
  if (SUCCEEDED(hr)) {
    hr = scaler->Initialize(bitmap.Get(), scaled_width, scaled_height,
                            WICBitmapInterpolationModeFant);
  }
  ComPointer<IWICBitmapClipper> clipper;
  if (SUCCEEDED(hr)) hr = factory->CreateBitmapClipper(clipper.Out());
  if (SUCCEEDED(hr)) {
    const WICRect kept = {static_cast<INT>((scaled_width - kept_width) / 2),
                          static_cast<INT>((scaled_height - kept_height) / 2),
                          static_cast<INT>(kept_width),
                          static_cast<INT>(kept_height)};
    hr = clipper->Initialize(scaler.Get(), &kept);
  }
  // The turn reads the whole source at once: a bitmap of the small cut,
  // not the chain back to the decoded frame.
  ComPointer<IWICBitmap> cut;
  if (SUCCEEDED(hr)) {
    hr = factory->CreateBitmapFromSource(clipper.Get(), WICBitmapCacheOnLoad,
                                         cut.Out());
  }
  ComPointer<IWICBitmapFlipRotator> turner;
  if (SUCCEEDED(hr)) hr = factory->CreateBitmapFlipRotator(turner.Out());
  if (SUCCEEDED(hr)) hr = turner->Initialize(cut.Get(), Turn(quarters));
  ComPointer<IWICFormatConverter> converter;
  if (SUCCEEDED(hr)) hr = factory->CreateFormatConverter(converter.Out());
  if (SUCCEEDED(hr)) {
    hr = converter->Initialize(turner.Get(), GUID_WICPixelFormat24bppBGR,
                               WICBitmapDitherTypeNone, nullptr, 0.0,
                               WICBitmapPaletteTypeCustom);
  }
  if (FAILED(hr)) {
    *failure = MediaFailure(CodecStep::kScaling, hr);
    return false;
  }
  const UINT width = swaps ? kept_height : kept_width;
  const UINT height = swaps ? kept_width : kept_height;
  hr = EncodeJpegInMemory(factory, converter.Get(), width, height,
                          request.quality, jpeg);
  if (FAILED(hr)) {
    *failure = MediaFailure(CodecStep::kEncodingJpeg, hr);
    return false;
  }
  return true;
}

class MediaFoundationVideoCodec final : public VideoCodec {
 public:
  explicit MediaFoundationVideoCodec(const MediaFoundation* mf) : mf_(*mf) {}
  bool EncodePosterJpeg(std::string_view source,
                        const ScaledImageRequest& request, VideoPoster* poster,
                        CodecFailure* failure) override;

 private:
  const MediaFoundation& mf_;
};

bool MediaFoundationVideoCodec::EncodePosterJpeg(
    std::string_view source, const ScaledImageRequest& request,
    VideoPoster* poster, CodecFailure* failure) {
  poster->jpeg.clear();
  poster->durationSeconds = -1;
  IWICImagingFactory* factory = ThisThreadFactory();
  if (factory == nullptr) {
    *failure = {CodecStep::kNone, CodecCause::kNoImaging, ""};
    return false;
  }
  // Only files: a device or a pipe named like a video would hold the
  // worker. The reader takes a plain path, not the \\?\ form.
  const DWORD attributes = GetFileAttributesW(LongPath(source).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0) {
    *failure = {CodecStep::kNone, CodecCause::kNotAFile, ""};
    return false;
  }
  const std::wstring wide = Widen(source);
  std::vector<wchar_t> full(32768);
  const DWORD full_length = GetFullPathNameW(
      wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  if (full_length == 0 || full_length >= full.size()) {
    *failure = {CodecStep::kNone, CodecCause::kNotAFile, ""};
    return false;
  }

  // One reader is opened at a time (decoding runs side by side): Wine's
  // readers, opened by four threads at once, never return.
  static std::mutex opening;
  std::unique_lock<std::mutex> open_lock(opening);
  ComPointer<IMFAttributes> settings;
  HRESULT hr = mf_.createAttributes(settings.Out(), 1);
  // The reader's own video processor turns any decoder's YUV into RGB.
  if (SUCCEEDED(hr)) {
    hr = settings->SetUINT32(MF_SOURCE_READER_ENABLE_VIDEO_PROCESSING, TRUE);
  }
  ComPointer<IMFSourceReader> reader;
  if (SUCCEEDED(hr)) {
    hr = mf_.createSourceReaderFromUrl(full.data(), settings.Get(),
                                       reader.Out());
  }
  if (FAILED(hr)) {
    *failure = MediaFailure(CodecStep::kOpening, hr);
    return false;
  }
  const DWORD video = static_cast<DWORD>(MF_SOURCE_READER_FIRST_VIDEO_STREAM);
  reader->SetStreamSelection(static_cast<DWORD>(MF_SOURCE_READER_ALL_STREAMS),
                             FALSE);
  hr = reader->SetStreamSelection(video, TRUE);
  if (FAILED(hr)) {
    *failure = MediaFailure(CodecStep::kOpening, hr);
    return false;
  }
  int quarters = 0;
  {
    ComPointer<IMFMediaType> native;
    if (SUCCEEDED(reader->GetNativeMediaType(video, 0, native.Out()))) {
      // The turn, clockwise, that shows the stored frames upright.
      const UINT32 degrees =
          MFGetAttributeUINT32(native.Get(), kVideoRotation, 0);
      quarters = static_cast<int>((degrees / 90) % 4);
    }
  }
  // RGB from the reader's video processor where the system has one; else
  // the decoders' own NV12 (Wine's reader has no processor).
  bool planar = false;
  for (const GUID& subtype : {MFVideoFormat_RGB32, MFVideoFormat_NV12}) {
    ComPointer<IMFMediaType> wanted;
    hr = mf_.createMediaType(wanted.Out());
    if (SUCCEEDED(hr)) {
      hr = wanted->SetGUID(MF_MT_MAJOR_TYPE, MFMediaType_Video);
    }
    if (SUCCEEDED(hr)) hr = wanted->SetGUID(MF_MT_SUBTYPE, subtype);
    if (SUCCEEDED(hr)) {
      hr = reader->SetCurrentMediaType(video, nullptr, wanted.Get());
    }
    if (SUCCEEDED(hr)) {
      planar = subtype == MFVideoFormat_NV12;
      break;
    }
  }
  if (FAILED(hr)) {
    *failure = MediaFailure(CodecStep::kDecoding, hr);
    return false;
  }

  open_lock.unlock();
  LONGLONG length = -1;
  {
    PROPVARIANT value;
    PropVariantInit(&value);
    if (SUCCEEDED(reader->GetPresentationAttribute(
            static_cast<DWORD>(MF_SOURCE_READER_MEDIASOURCE), MF_PD_DURATION,
            &value)) &&
        value.vt == VT_UI8) {
      length = static_cast<LONGLONG>(value.uhVal.QuadPart);
    }
    PropVariantClear(&value);
  }
  poster->durationSeconds =
      length > 0 ? static_cast<int64_t>((length + kSecond / 2) / kSecond) : -1;
  const LONGLONG moment =
      length > 0 ? std::min(kPosterMoment, length / 10) : kPosterMoment;
  if (moment > 0) {
    PROPVARIANT position;
    PropVariantInit(&position);
    position.vt = VT_I8;
    position.hVal.QuadPart = moment;
    // A reader that cannot seek decodes from the start instead.
    reader->SetCurrentPosition(GUID_NULL, position);
    PropVariantClear(&position);
  }

  ComPointer<IMFSample> taken;
  for (int read = 0; read < kMostFramesRead; ++read) {
    DWORD flags = 0;
    LONGLONG at = 0;
    ComPointer<IMFSample> sample;
    hr = reader->ReadSample(video, 0, nullptr, &flags, &at, sample.Out());
    if (FAILED(hr)) break;
    if (sample) taken = std::move(sample);
    if ((flags & MF_SOURCE_READERF_ENDOFSTREAM) != 0) break;
    if (taken && at >= moment) break;
  }
  if (!taken) {
    *failure = MediaFailure(CodecStep::kDecoding,
                            FAILED(hr) ? hr : MF_E_INVALID_FILE_FORMAT);
    return false;
  }

  ComPointer<IMFMediaType> current;
  UINT32 width = 0;
  UINT32 height = 0;
  hr = reader->GetCurrentMediaType(video, current.Out());
  if (SUCCEEDED(hr)) {
    hr = MFGetAttributeSize(current.Get(), MF_MT_FRAME_SIZE, &width, &height);
  }
  if (FAILED(hr) || width == 0 || height == 0 ||
      UINT64(width) * height > kLargestFrame) {
    *failure = MediaFailure(CodecStep::kDecoding,
                            FAILED(hr) ? hr : MF_E_INVALID_FILE_FORMAT);
    return false;
  }
  UINT32 aspect_numerator = 1;
  UINT32 aspect_denominator = 1;
  if (FAILED(MFGetAttributeRatio(current.Get(), MF_MT_PIXEL_ASPECT_RATIO,
                                 &aspect_numerator, &aspect_denominator)) ||
      aspect_numerator == 0 || aspect_denominator == 0) {
    aspect_numerator = aspect_denominator = 1;
  }
  const LONG stride = static_cast<LONG>(
      MFGetAttributeUINT32(current.Get(), MF_MT_DEFAULT_STRIDE, 0));
  Frame frame;
  const bool copied =
      planar ? CopyNv12Frame(taken.Get(), current.Get(), width, height, stride,
                             &frame)
             : CopyFrame(taken.Get(), width, height, stride, &frame);
  if (!copied) {
    *failure = {CodecStep::kDecoding, CodecCause::kFrameUnreadable, ""};
    return false;
  }
  if (!EncodeFrame(factory, frame,
                   static_cast<double>(aspect_numerator) / aspect_denominator,
                   quarters, request, &poster->jpeg, failure)) {
    poster->jpeg.clear();
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<VideoCodec> CreateSystemVideoCodec() {
  // Without Media Foundation the videos keep the browser's own frame.
  const MediaFoundation* mf = StartMediaFoundation();
  if (mf == nullptr) return nullptr;
  return std::make_unique<MediaFoundationVideoCodec>(mf);
}
