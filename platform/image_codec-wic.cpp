// Windows side of the picture codec seam: the Windows Imaging Component
// decodes, scales, colour-converts and encodes; this file only chains its
// pieces. Done by hand: the EXIF orientation, which WIC never applies (and
// Wine's WIC does not even read from a JPEG), and laying transparent pixels
// on white.
#include <windows.h>
// After windows.h: the WIC GUIDs are defined in this file, not in a library.
#include <initguid.h>
#include <objbase.h>
#include <wincodec.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "common/text.h"
#include "platform/embedded_preview.h"
#include "platform/exif_orientation.h"
#include "platform/image_codec.h"
#include "platform/jpeg_frame.h"
#include "platform/wic_support.h"
#include "platform/win32/com_pointer.h"
#include "platform/win32/long_path.h"
#include "platform/win32/scoped_handle.h"
#include "platform/win32/wide_text.h"

namespace {

// The decoder's own reduced-size decoding (a JPEG decoder decodes at 1/2,
// 1/4 or 1/8 size). mingw-w64's wincodec.h does not declare it; this is its
// documented layout: IUnknown, then these four methods in this order.
struct BitmapSourceTransform : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE CopyPixels(
      const WICRect* rect, UINT width, UINT height,
      WICPixelFormatGUID* pixel_format, WICBitmapTransformOptions transform,
      UINT stride, UINT buffer_size, BYTE* buffer) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetClosestSize(UINT* width,
                                                   UINT* height) = 0;
  virtual HRESULT STDMETHODCALLTYPE
  GetClosestPixelFormat(WICPixelFormatGUID* pixel_format) = 0;
  virtual HRESULT STDMETHODCALLTYPE DoesSupportTransform(
      WICBitmapTransformOptions transform, BOOL* supported) = 0;
};
// {3B16811B-6A43-4ec9-B713-3D5A0C13B940}
constexpr IID kIidBitmapSourceTransform = {
    0x3b16811b,
    0x6a43,
    0x4ec9,
    {0xb7, 0x13, 0x3d, 0x5a, 0x0c, 0x13, 0xb9, 0x40}};

// WIC's failures carry no system message text; its common ones are named
// here, everything else is shown by the system's words or its number.
CodecFailure WicFailure(CodecStep step, HRESULT hr) {
  static constexpr NamedFailure kNamed[] = {
      {WINCODEC_ERR_COMPONENTNOTFOUND, CodecCause::kNoDecoder},
      {WINCODEC_ERR_UNKNOWNIMAGEFORMAT, CodecCause::kUnknownFormat},
      {WINCODEC_ERR_BADHEADER, CodecCause::kBadHeader},
      {WINCODEC_ERR_BADIMAGE, CodecCause::kDamagedImage},
      {WINCODEC_ERR_BADSTREAMDATA, CodecCause::kDamagedData},
      {WINCODEC_ERR_STREAMREAD, CodecCause::kReadFailed},
      {WINCODEC_ERR_FRAMEMISSING, CodecCause::kNoPicture},
      {WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT,
       CodecCause::kUnsupportedPixelFormat},
      {WINCODEC_ERR_UNSUPPORTEDOPERATION, CodecCause::kUnsupportedOperation},
      {WINCODEC_ERR_VALUEOUTOFRANGE, CodecCause::kValueOutOfRange},
      {E_OUTOFMEMORY, CodecCause::kOutOfMemory},
  };
  return DescribeFailure(step, hr, kNamed);
}

// The first bytes of a file; empty when it cannot be read.
std::string ReadHead(const std::wstring& path, size_t limit) {
  AutoCloseFile file(
      CreateFileW(path.c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, 0, nullptr));
  std::string head(limit, '\0');
  DWORD got = 0;
  if (!file || !::ReadFile(file.Get(), head.data(), static_cast<DWORD>(limit),
                           &got, nullptr)) {
    got = 0;
  }
  head.resize(got);
  return head;
}

// Opens a picture for reading. The check is made on the opened handle, so
// that a name swapped for something else in between cannot slip through: a
// folder does not open as a file, and a pipe or a device is no disk file.
// The open does not wait for a pipe's other end (overlapped), and every read
// of a disk file through the decoder completes at once.
AutoCloseFile OpenRegularFile(const std::wstring& path, bool* regular,
                              CodecFailure* failure) {
  *regular = true;
  AutoCloseFile file(CreateFileW(
      path.c_str(), GENERIC_READ,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN,
      nullptr));
  if (!file) {
    *failure =
        WicFailure(CodecStep::kOpening, HRESULT_FROM_WIN32(GetLastError()));
    return file;
  }
  BY_HANDLE_FILE_INFORMATION info = {};
  if (GetFileType(file.Get()) != FILE_TYPE_DISK ||
      !GetFileInformationByHandle(file.Get(), &info) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *regular = false;
    *failure = {CodecStep::kNone, CodecCause::kNotAFile, ""};
    return AutoCloseFile();
  }
  // Said plainly, as the system's words for it differ from one decoder to
  // the next.
  if (info.nFileSizeHigh == 0 && info.nFileSizeLow == 0) {
    *failure = {CodecStep::kNone, CodecCause::kEmptyFile, ""};
    return AutoCloseFile();
  }
  return file;
}

// The EXIF orientation (1 to 8) of the first frame; 1 when it has none.
// HEIF keeps its own rotation apart from the EXIF block, and it is the only
// one that describes the coded pixels there.
int ReadOrientation(IWICBitmapDecoder* decoder, IWICBitmapFrameDecode* frame,
                    const std::wstring& path) {
  GUID container = {};
  if (FAILED(decoder->GetContainerFormat(&container))) return 1;
  const wchar_t* query = nullptr;
  bool jpeg = container == GUID_ContainerFormatJpeg;
  if (jpeg) {
    query = L"/app1/ifd/{ushort=274}";
  } else if (container == GUID_ContainerFormatTiff) {
    query = L"/ifd/{ushort=274}";
  } else if (container == GUID_ContainerFormatHeif) {
    query = L"/heifProps/{ushort=1}";
  } else {
    return 1;
  }
  int orientation = 0;
  ComPointer<IWICMetadataQueryReader> reader;
  if (SUCCEEDED(frame->GetMetadataQueryReader(reader.Out()))) {
    PROPVARIANT value;
    PropVariantInit(&value);
    if (SUCCEEDED(reader->GetMetadataByName(query, &value))) {
      if (value.vt == VT_UI2) orientation = value.uiVal;
      if (value.vt == VT_UI4) orientation = static_cast<int>(value.ulVal);
    }
    PropVariantClear(&value);
  }
  // Wine's JPEG decoder reads no metadata at all: the block is read here.
  if (orientation == 0 && jpeg) {
    orientation =
        JpegExifOrientation(ReadHead(path, kExifOrientationHeadBytes));
  }
  return orientation >= 1 && orientation <= 8 ? orientation : 1;
}

bool SwapsSides(int orientation) { return orientation >= 5; }

// Sizes of one scaled copy, in upright pixels: the whole picture scaled, and
// the part of it that is kept (all of it when fitting).
struct ScaledGeometry {
  UINT scaled_width = 0, scaled_height = 0;
  UINT kept_x = 0, kept_y = 0, kept_width = 0, kept_height = 0;
};

ScaledGeometry PlanScaledCopy(UINT width, UINT height,
                              const ScaledImageRequest& request) {
  double across = static_cast<double>(request.width) / width;
  double down = static_cast<double>(request.height) / height;
  double scale = std::min(
      1.0, request.crop ? std::max(across, down) : std::min(across, down));
  auto side = [scale](UINT length) {
    return std::max<UINT>(1, static_cast<UINT>(std::lround(length * scale)));
  };
  ScaledGeometry plan;
  plan.scaled_width = side(width);
  plan.scaled_height = side(height);
  plan.kept_width = plan.scaled_width;
  plan.kept_height = plan.scaled_height;
  if (request.crop) {
    plan.kept_width = std::min<UINT>(plan.kept_width, request.width);
    plan.kept_height = std::min<UINT>(plan.kept_height, request.height);
    plan.kept_x = (plan.scaled_width - plan.kept_width) / 2;
    plan.kept_y = (plan.scaled_height - plan.kept_height) / 2;
  }
  return plan;
}

UINT BitsPerPixel(IWICImagingFactory* factory,
                  const WICPixelFormatGUID& format) {
  ComPointer<IWICComponentInfo> info;
  ComPointer<IWICPixelFormatInfo> pixel_info;
  UINT bits = 0;
  if (SUCCEEDED(factory->CreateComponentInfo(format, info.Out())) &&
      SUCCEEDED(info->QueryInterface(IID_IWICPixelFormatInfo,
                                     pixel_info.OutVoid()))) {
    pixel_info->GetBitsPerPixel(&bits);
  }
  return bits;
}

// The frame decoded by the decoder itself at the smallest of its own sizes
// that still covers `width` x `height`; empty when it offers none smaller
// than the whole picture.
ComPointer<IWICBitmapSource> DecodeReduced(IWICImagingFactory* factory,
                                           IWICBitmapFrameDecode* frame,
                                           UINT width, UINT height) {
  ComPointer<IWICBitmapSource> none;
  ComPointer<BitmapSourceTransform> transform;
  if (FAILED(frame->QueryInterface(kIidBitmapSourceTransform,
                                   transform.OutVoid()))) {
    return none;
  }
  UINT full_width = 0, full_height = 0;
  if (FAILED(frame->GetSize(&full_width, &full_height))) return none;
  UINT reduced_width = width, reduced_height = height;
  if (FAILED(transform->GetClosestSize(&reduced_width, &reduced_height)) ||
      reduced_width < width || reduced_height < height ||
      reduced_width >= full_width) {
    return none;
  }
  WICPixelFormatGUID format = {};
  if (FAILED(frame->GetPixelFormat(&format)) ||
      FAILED(transform->GetClosestPixelFormat(&format))) {
    return none;
  }
  UINT bits = BitsPerPixel(factory, format);
  if (bits == 0) return none;
  UINT stride = (reduced_width * bits + 7) / 8;
  std::vector<BYTE> pixels(static_cast<size_t>(stride) * reduced_height);
  if (FAILED(transform->CopyPixels(nullptr, reduced_width, reduced_height,
                                   &format, WICBitmapTransformRotate0, stride,
                                   static_cast<UINT>(pixels.size()),
                                   pixels.data()))) {
    return none;
  }
  ComPointer<IWICBitmap> bitmap;
  if (FAILED(factory->CreateBitmapFromMemory(
          reduced_width, reduced_height, format, stride,
          static_cast<UINT>(pixels.size()), pixels.data(), bitmap.Out()))) {
    return none;
  }
  ComPointer<IWICBitmapSource> source;
  bitmap->QueryInterface(IID_IWICBitmapSource, source.OutVoid());
  return source;
}

// The frame's pixels in sRGB, when it carries a colour profile and the
// system can apply it; empty otherwise (the pixels are then taken as sRGB).
ComPointer<IWICBitmapSource> ToSrgb(IWICImagingFactory* factory,
                                    IWICBitmapFrameDecode* frame,
                                    IWICBitmapSource* pixels,
                                    const WICPixelFormatGUID& target) {
  ComPointer<IWICBitmapSource> none;
  UINT count = 0;
  if (FAILED(frame->GetColorContexts(0, nullptr, &count)) || count == 0) {
    return none;
  }
  std::vector<ComPointer<IWICColorContext>> owned(count);
  std::vector<IWICColorContext*> contexts(count);
  for (UINT i = 0; i < count; ++i) {
    if (FAILED(factory->CreateColorContext(owned[i].Out()))) return none;
    contexts[i] = owned[i].Get();
  }
  if (FAILED(frame->GetColorContexts(count, contexts.data(), &count))) {
    return none;
  }
  IWICColorContext* profile = nullptr;
  for (UINT i = 0; i < count && profile == nullptr; ++i) {
    WICColorContextType type = WICColorContextUninitialized;
    if (SUCCEEDED(contexts[i]->GetType(&type)) &&
        type == WICColorContextProfile) {
      profile = contexts[i];
    }
  }
  ComPointer<IWICColorContext> srgb;
  ComPointer<IWICColorTransform> transform;
  if (profile == nullptr || FAILED(factory->CreateColorContext(srgb.Out())) ||
      FAILED(srgb->InitializeFromExifColorSpace(1)) ||
      FAILED(factory->CreateColorTransformer(transform.Out())) ||
      FAILED(transform->Initialize(pixels, profile, srgb.Get(), target))) {
    return none;
  }
  ComPointer<IWICBitmapSource> source;
  transform->QueryInterface(IID_IWICBitmapSource, source.OutVoid());
  return source;
}

// Each WIC stage is a source the next one pulls from; this keeps the
// current end of the chain.
struct Chain {
  ComPointer<IWICBitmapSource> end;
  template <typename Stage>
  void Extend(ComPointer<Stage>& stage) {
    stage->QueryInterface(IID_IWICBitmapSource, end.OutVoid());
  }
};

// The frame scaled to `width` x `height` (still as stored, not turned) in
// premultiplied BGRA: the decoder's own reduced decoding where it has one,
// the colour profile applied when `manage_colour` and the system can (then
// *managed is set), the scaler for the rest.
bool PullScaledPixels(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame,
                      bool manage_colour, UINT width, UINT height,
                      PixelGrid* stored, bool* managed, CodecFailure* failure) {
  *managed = false;
  // Premultiplied 8-bit BGRA is the one form every converter reaches from
  // every format (Wine's gets no further than this from indexed and
  // greyscale pixels), and the scaler weighs transparent pixels right in it.
  const WICPixelFormatGUID& working = GUID_WICPixelFormat32bppPBGRA;
  const UINT working_bytes = 4;

  Chain chain;
  chain.end = DecodeReduced(factory, frame, width, height);
  if (!chain.end) {
    frame->QueryInterface(IID_IWICBitmapSource, chain.end.OutVoid());
  }
  // The colour transform hands over straight alpha; the converter below
  // premultiplies it.
  if (manage_colour) {
    if (ComPointer<IWICBitmapSource> srgb = ToSrgb(
            factory, frame, chain.end.Get(), GUID_WICPixelFormat32bppBGRA)) {
      chain.end = std::move(srgb);
      *managed = true;
    }
  }
  // Every later stage gets the working form: greyscale, CMYK, indexed and
  // 16-bit pixels do not survive every scaler and encoder.
  ComPointer<IWICFormatConverter> converter;
  HRESULT hr = factory->CreateFormatConverter(converter.Out());
  if (SUCCEEDED(hr)) {
    hr =
        converter->Initialize(chain.end.Get(), working, WICBitmapDitherTypeNone,
                              nullptr, 0.0, WICBitmapPaletteTypeCustom);
  }
  if (FAILED(hr)) {
    *failure = WicFailure(CodecStep::kConvertingPixels, hr);
    return false;
  }
  chain.Extend(converter);

  UINT current_width = 0, current_height = 0;
  chain.end->GetSize(&current_width, &current_height);
  if (current_width != width || current_height != height) {
    ComPointer<IWICBitmapScaler> scaler;
    hr = factory->CreateBitmapScaler(scaler.Out());
    if (SUCCEEDED(hr)) {
      hr = scaler->Initialize(chain.end.Get(), width, height,
                              WICBitmapInterpolationModeFant);
    }
    if (FAILED(hr)) {
      *failure = WicFailure(CodecStep::kScaling, hr);
      return false;
    }
    chain.Extend(scaler);
  }
  stored->width = width;
  stored->height = height;
  stored->pixel_bytes = working_bytes;
  stored->bytes.assign(static_cast<size_t>(width) * height * working_bytes,
                       '\0');
  hr = chain.end->CopyPixels(nullptr, width * working_bytes,
                             static_cast<UINT>(stored->bytes.size()),
                             reinterpret_cast<BYTE*>(stored->bytes.data()));
  if (FAILED(hr)) {
    *failure = WicFailure(CodecStep::kDecoding, hr);
    return false;
  }
  return true;
}

// The kept part of the upright copy (premultiplied BGRA) as 24-bit BGR.
// Transparent pixels are laid on white: a JPEG has no alpha, and what a
// transparent pixel's colour channels hold is arbitrary.
std::string KeptBgr(const PixelGrid& upright, const ScaledGeometry& plan) {
  if (upright.pixel_bytes != 4 || upright.width != plan.scaled_width ||
      upright.height != plan.scaled_height) {
    return {};
  }
  std::string bgr(static_cast<size_t>(plan.kept_width) * plan.kept_height * 3,
                  '\0');
  BYTE* out = reinterpret_cast<BYTE*>(bgr.data());
  const unsigned n = upright.pixel_bytes;
  for (UINT y = 0; y < plan.kept_height; ++y) {
    const BYTE* in =
        reinterpret_cast<const BYTE*>(upright.bytes.data()) +
        ((static_cast<size_t>(plan.kept_y) + y) * upright.width + plan.kept_x) *
            n;
    for (UINT x = 0; x < plan.kept_width; ++x, in += n, out += 3) {
      // Premultiplied: the colour is already weighed by its alpha, white
      // fills the rest (a scaler's rounding may leave a channel just above
      // the alpha).
      int lift = 255 - in[3];
      for (int c = 0; c < 3; ++c) {
        out[c] = static_cast<BYTE>(std::min(255, in[c] + lift));
      }
    }
  }
  return bgr;
}

bool EncodeJpeg(IWICImagingFactory* factory, IWICBitmapSource* pixels,
                UINT width, UINT height, int quality, std::string* jpeg,
                CodecFailure* failure) {
  const HRESULT hr =
      EncodeJpegInMemory(factory, pixels, width, height, quality, jpeg);
  if (FAILED(hr)) {
    *failure = WicFailure(CodecStep::kEncodingJpeg, hr);
    return false;
  }
  return true;
}

class WicImageCodec final : public ImageCodec {
 public:
  bool MeasureDecode(std::string_view source, DecodeCost* cost,
                     CodecFailure* failure) override;
  bool EncodeScaledJpegs(std::string_view source,
                         const std::vector<ScaledImageRequest>& requests,
                         std::vector<std::string>* jpegs,
                         CodecFailure* failure) override;
  bool CanDecode(std::string_view extension) const override;

 private:
  // The copies made from the opened photo's embedded preview where one
  // serves them all; a preview that cannot be decoded leaves the photo to
  // be decoded instead.
  bool EncodeFromPreview(IWICImagingFactory* factory, const AutoCloseFile& file,
                         const std::vector<ScaledImageRequest>& requests,
                         std::vector<std::string>* jpegs);
  bool EncodeFromFrame(IWICImagingFactory* factory,
                       IWICBitmapFrameDecode* frame, UINT stored_width,
                       UINT stored_height, int orientation,
                       const std::vector<ScaledImageRequest>& requests,
                       std::vector<std::string>* jpegs, CodecFailure* failure);
  mutable std::once_flag extensions_listed_;
  mutable std::set<std::string, std::less<>> extensions_;
};

// One copy from the stored pixels at its scaled size: turned upright, cut
// and encoded.
bool EncodeStored(IWICImagingFactory* factory, const PixelGrid& stored,
                  int orientation, const ScaledGeometry& plan, int quality,
                  std::string* jpeg, CodecFailure* failure) {
  std::string pixels = KeptBgr(TurnUpright(stored, orientation), plan);
  if (pixels.empty()) {
    *failure = WicFailure(CodecStep::kTurningUpright, E_UNEXPECTED);
    return false;
  }
  ComPointer<IWICBitmap> bitmap;
  HRESULT hr = factory->CreateBitmapFromMemory(
      plan.kept_width, plan.kept_height, GUID_WICPixelFormat24bppBGR,
      plan.kept_width * 3, static_cast<UINT>(pixels.size()),
      reinterpret_cast<BYTE*>(pixels.data()), bitmap.Out());
  if (FAILED(hr)) {
    *failure = WicFailure(CodecStep::kDecoding, hr);
    return false;
  }
  return EncodeJpeg(factory, bitmap.Get(), plan.kept_width, plan.kept_height,
                    quality, jpeg, failure);
}

// Stored pixels (premultiplied BGRA) scaled down to `width` x `height`.
bool ScaleStored(IWICImagingFactory* factory, const PixelGrid& from, UINT width,
                 UINT height, PixelGrid* to, CodecFailure* failure) {
  ComPointer<IWICBitmap> bitmap;
  ComPointer<IWICBitmapScaler> scaler;
  HRESULT hr = factory->CreateBitmapFromMemory(
      from.width, from.height, GUID_WICPixelFormat32bppPBGRA,
      from.width * from.pixel_bytes, static_cast<UINT>(from.bytes.size()),
      reinterpret_cast<BYTE*>(const_cast<char*>(from.bytes.data())),
      bitmap.Out());
  if (SUCCEEDED(hr)) hr = factory->CreateBitmapScaler(scaler.Out());
  if (SUCCEEDED(hr)) {
    hr = scaler->Initialize(bitmap.Get(), width, height,
                            WICBitmapInterpolationModeFant);
  }
  if (SUCCEEDED(hr)) {
    to->width = width;
    to->height = height;
    to->pixel_bytes = from.pixel_bytes;
    to->bytes.assign(static_cast<size_t>(width) * height * from.pixel_bytes,
                     '\0');
    hr = scaler->CopyPixels(nullptr, width * from.pixel_bytes,
                            static_cast<UINT>(to->bytes.size()),
                            reinterpret_cast<BYTE*>(to->bytes.data()));
  }
  if (FAILED(hr)) {
    *failure = WicFailure(CodecStep::kScaling, hr);
    return false;
  }
  return true;
}

// The decoder of an opened picture and its first frame, with the frame's
// stored size.
bool OpenFrame(IWICImagingFactory* factory, const AutoCloseFile& file,
               ComPointer<IWICBitmapDecoder>* decoder,
               ComPointer<IWICBitmapFrameDecode>* frame, UINT* width,
               UINT* height, CodecFailure* failure) {
  HRESULT hr = E_FAIL;
  // Wine's JPEG decoder puts a large progressive picture's coefficients in
  // a temporary file, and making it fails now and then while other threads
  // do the same (E_FAIL, "Failed to create temporary file"); a new try
  // succeeds. A file that is really broken fails every try.
  for (int attempt = 0; attempt < 3 && hr == E_FAIL; ++attempt) {
    LARGE_INTEGER start = {};
    SetFilePointerEx(file.Get(), start, nullptr, FILE_BEGIN);
    hr = factory->CreateDecoderFromFileHandle(
        reinterpret_cast<ULONG_PTR>(file.Get()), nullptr,
        WICDecodeMetadataCacheOnDemand, decoder->Out());
  }
  if (FAILED(hr)) {
    *failure = WicFailure(CodecStep::kOpening, hr);
    return false;
  }
  WICPixelFormatGUID format = {};
  hr = (*decoder)->GetFrame(0, frame->Out());
  if (SUCCEEDED(hr)) hr = (*frame)->GetSize(width, height);
  if (SUCCEEDED(hr)) hr = (*frame)->GetPixelFormat(&format);
  if (SUCCEEDED(hr) && (*width == 0 || *height == 0)) {
    hr = WINCODEC_ERR_BADIMAGE;
  }
  if (FAILED(hr)) {
    *failure = WicFailure(CodecStep::kDecoding, hr);
    return false;
  }
  return true;
}

// The opened file's bytes at any offset, whatever its handle's position.
PhotoByteReader ReaderOf(const AutoCloseFile& file) {
  return [&file](uint64_t offset, size_t length, std::string* into) {
    into->assign(length, '\0');
    size_t done = 0;
    while (done < length) {
      OVERLAPPED at = {};
      at.Offset = static_cast<DWORD>((offset + done) & 0xFFFFFFFFu);
      at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
      DWORD got = 0;
      const DWORD want =
          static_cast<DWORD>(std::min<size_t>(length - done, 1u << 30));
      if (!::ReadFile(file.Get(), into->data() + done, want, &got, &at) ||
          got == 0) {
        break;
      }
      done += got;
    }
    into->resize(done);
    return true;
  };
}

// WIC's decoders hold the whole frame once its pixels are pulled (the
// reduced decoding, where there is one, less): four bytes a pixel in the
// working form, and as much again for the decoder's own buffer.
bool WicImageCodec::MeasureDecode(std::string_view source, DecodeCost* cost,
                                  CodecFailure* failure) {
  *cost = DecodeCost();
  *failure = CodecFailure();
  IWICImagingFactory* factory = ThisThreadFactory();
  if (factory == nullptr) {
    *failure = {CodecStep::kNone, CodecCause::kNoImaging, ""};
    return false;
  }
  bool regular = true;
  const std::wstring path = LongPath(source);
  AutoCloseFile file = OpenRegularFile(path, &regular, failure);
  cost->regularFile = regular;
  constexpr uint64_t kOverhead = 4 << 20;
  // Read here rather than by WIC: Wine's JPEG decoder decodes the whole
  // frame as soon as it is opened, whatever the header claims.
  JpegFrame jpeg;
  if (file && FindJpegFrame(ReaderOf(file), &jpeg)) {
    // The decoded frame, and a progressive one's coefficients beside it.
    cost->bytes = kOverhead + jpeg.width * jpeg.height * 8 +
                  (jpeg.progressive ? ProgressiveCoefficientBytes(jpeg) : 0);
    return true;
  }
  ComPointer<IWICBitmapDecoder> decoder;
  ComPointer<IWICBitmapFrameDecode> frame;
  UINT width = 0, height = 0;
  if (!file ||
      !OpenFrame(factory, file, &decoder, &frame, &width, &height, failure)) {
    return false;
  }
  cost->bytes = kOverhead + uint64_t{width} * height * 8;
  return true;
}

bool WicImageCodec::EncodeScaledJpegs(
    std::string_view source, const std::vector<ScaledImageRequest>& requests,
    std::vector<std::string>* jpegs, CodecFailure* failure) {
  jpegs->clear();
  *failure = CodecFailure();
  if (requests.empty()) return true;
  IWICImagingFactory* factory = ThisThreadFactory();
  if (factory == nullptr) {
    *failure = {CodecStep::kNone, CodecCause::kNoImaging, ""};
    return false;
  }
  for (const ScaledImageRequest& request : requests) {
    if (request.width <= 0 || request.height <= 0) {
      *failure = {CodecStep::kNone, CodecCause::kEmptySize, ""};
      return false;
    }
  }
  std::wstring path = LongPath(source);
  bool regular = true;
  AutoCloseFile file = OpenRegularFile(path, &regular, failure);
  ComPointer<IWICBitmapDecoder> decoder;
  ComPointer<IWICBitmapFrameDecode> frame;
  UINT stored_width = 0, stored_height = 0;
  if (file && EncodeFromPreview(factory, file, requests, jpegs)) return true;
  if (!file || !OpenFrame(factory, file, &decoder, &frame, &stored_width,
                          &stored_height, failure)) {
    return false;
  }
  return EncodeFromFrame(factory, frame.Get(), stored_width, stored_height,
                         ReadOrientation(decoder.Get(), frame.Get(), path),
                         requests, jpegs, failure);
}

// The bytes of the preview the opened photo carries that serves every
// request; empty when none does or a request wants the photo itself.
std::string ReadServingPreview(const AutoCloseFile& file,
                               const std::vector<ScaledImageRequest>& requests,
                               int* orientation) {
  *orientation = 0;
  LARGE_INTEGER size = {};
  if (std::any_of(requests.begin(), requests.end(),
                  [](const ScaledImageRequest& request) {
                    return !request.allowPreview;
                  }) ||
      !GetFileSizeEx(file.Get(), &size)) {
    return {};
  }
  return ServingPreviewBytes(ReaderOf(file),
                             static_cast<uint64_t>(size.QuadPart), requests,
                             orientation);
}

bool WicImageCodec::EncodeFromPreview(
    IWICImagingFactory* factory, const AutoCloseFile& file,
    const std::vector<ScaledImageRequest>& requests,
    std::vector<std::string>* jpegs) {
  int turn = 0;
  std::string preview = ReadServingPreview(file, requests, &turn);
  if (preview.empty()) return false;
  // The preview's pixels need the turn it inherits, or the one its own
  // EXIF block names; WIC applies neither.
  const int orientation =
      turn > 0 ? turn : std::max(1, JpegExifOrientation(preview));
  ComPointer<IWICStream> stream;
  ComPointer<IWICBitmapDecoder> decoder;
  ComPointer<IWICBitmapFrameDecode> frame;
  UINT width = 0, height = 0;
  HRESULT hr = factory->CreateStream(stream.Out());
  if (SUCCEEDED(hr)) {
    hr = stream->InitializeFromMemory(reinterpret_cast<BYTE*>(preview.data()),
                                      static_cast<DWORD>(preview.size()));
  }
  if (SUCCEEDED(hr)) {
    hr = factory->CreateDecoderFromStream(
        stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, decoder.Out());
  }
  if (SUCCEEDED(hr)) hr = decoder->GetFrame(0, frame.Out());
  if (SUCCEEDED(hr)) hr = frame->GetSize(&width, &height);
  CodecFailure ignored;
  if (SUCCEEDED(hr) && width > 0 && height > 0 &&
      EncodeFromFrame(factory, frame.Get(), width, height, orientation,
                      requests, jpegs, &ignored)) {
    return true;
  }
  jpegs->clear();
  return false;
}

bool WicImageCodec::EncodeFromFrame(
    IWICImagingFactory* factory, IWICBitmapFrameDecode* frame,
    UINT stored_width, UINT stored_height, int orientation,
    const std::vector<ScaledImageRequest>& requests,
    std::vector<std::string>* jpegs, CodecFailure* failure) {
  bool swapped = SwapsSides(orientation);
  UINT upright_width = swapped ? stored_height : stored_width;
  UINT upright_height = swapped ? stored_width : stored_height;
  std::vector<ScaledGeometry> plans;
  size_t largest = 0;
  for (const ScaledImageRequest& request : requests) {
    plans.push_back(PlanScaledCopy(upright_width, upright_height, request));
    const ScaledGeometry& plan = plans.back();
    if (static_cast<uint64_t>(plan.scaled_width) * plan.scaled_height >
        static_cast<uint64_t>(plans[largest].scaled_width) *
            plans[largest].scaled_height) {
      largest = plans.size() - 1;
    }
  }
  // The scaler works before the turn, on the stored sides.
  const auto stored_sides = [swapped](const ScaledGeometry& plan, UINT* width,
                                      UINT* height) {
    *width = swapped ? plan.scaled_height : plan.scaled_width;
    *height = swapped ? plan.scaled_width : plan.scaled_height;
  };
  UINT scaled_width = 0, scaled_height = 0;
  stored_sides(plans[largest], &scaled_width, &scaled_height);

  // The picture is decoded once, for the copy that keeps the most of it;
  // the other copies are scaled from those pixels.
  PixelGrid stored;
  bool managed = false;
  if (!PullScaledPixels(factory, frame, true, scaled_width, scaled_height,
                        &stored, &managed, failure)) {
    // A profile the system accepts but then cannot apply to these pixels
    // must not cost the picture: it is then taken as sRGB.
    if (!managed ||
        !PullScaledPixels(factory, frame, false, scaled_width, scaled_height,
                          &stored, &managed, failure)) {
      return false;
    }
  }
  std::vector<std::string> made(requests.size());
  for (size_t i = 0; i < requests.size(); ++i) {
    UINT width = 0, height = 0;
    stored_sides(plans[i], &width, &height);
    PixelGrid smaller;
    const PixelGrid* pixels = &stored;
    if (width != stored.width || height != stored.height) {
      if (!ScaleStored(factory, stored, width, height, &smaller, failure)) {
        return false;
      }
      pixels = &smaller;
    }
    if (!EncodeStored(factory, *pixels, orientation, plans[i],
                      requests[i].quality, &made[i], failure)) {
      return false;
    }
  }
  *jpegs = std::move(made);
  return true;
}

// The decoders installed on this system, asked once: on Windows the HEIF
// and WebP decoders are extensions that may be missing.
bool WicImageCodec::CanDecode(std::string_view extension) const {
  std::call_once(extensions_listed_, [this] {
    // Asked on the engine's main thread: a factory kept for that thread
    // would be released at process exit, after COM may have let go of the
    // imaging library (a crash at exit seen under load), so this one lives
    // only for the question.
    ThreadImaging imaging;
    IWICImagingFactory* factory = imaging.factory.Get();
    ComPointer<IEnumUnknown> decoders;
    if (factory == nullptr ||
        FAILED(factory->CreateComponentEnumerator(
            WICDecoder, WICComponentEnumerateDefault, decoders.Out()))) {
      return;
    }
    ComPointer<IUnknown> item;
    while (decoders->Next(1, item.Out(), nullptr) == S_OK) {
      ComPointer<IWICBitmapCodecInfo> info;
      UINT length = 0;
      if (FAILED(
              item->QueryInterface(IID_IWICBitmapCodecInfo, info.OutVoid())) ||
          FAILED(info->GetFileExtensions(0, nullptr, &length)) || length == 0) {
        continue;
      }
      std::wstring list(length, L'\0');
      if (FAILED(info->GetFileExtensions(length, list.data(), &length))) {
        continue;
      }
      list.resize(wcsnlen(list.c_str(), list.size()));
      // ".jpeg,.jpe,.jpg" (Wine: ".jpg;.jpeg"): dots, any letter case.
      std::string names = Narrow(list);
      std::replace(names.begin(), names.end(), ';', ',');
      std::string_view rest = names;
      while (!rest.empty()) {
        std::string_view name = TrimSpaces(SplitOff(&rest, ','));
        if (StartsWith(name, ".")) name.remove_prefix(1);
        if (!name.empty()) extensions_.insert(AsciiLower(name));
      }
    }
  });
  return extensions_.find(extension) != extensions_.end();
}

}  // namespace

std::unique_ptr<ImageCodec> CreateSystemImageCodec() {
  return std::make_unique<WicImageCodec>();
}
