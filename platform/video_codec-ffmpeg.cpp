// POSIX side of the video seam: FFmpeg's libraries, in-process. The
// container gives the length and the rotation; one frame is decoded near
// the poster's moment, scaled by libswscale (which also turns the video's
// YUV into RGB by the stream's own matrix and range), turned upright by
// hand and encoded by libavcodec's JPEG encoder.
//
// The libraries are loaded when the first codec is made, not linked: with
// the hundred libraries they bring, every run of the engine would pay for
// them at start-up, with or without videos. Only the functions below are
// taken from them.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
#include <libavutil/display.h>
#include <libswscale/swscale.h>
}

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "platform/video_codec.h"

#if !defined(VISTRANE_AVUTIL_LIBRARY) || !defined(VISTRANE_AVCODEC_LIBRARY) || \
    !defined(VISTRANE_AVFORMAT_LIBRARY) || !defined(VISTRANE_SWSCALE_LIBRARY)
#error "the four FFmpeg libraries' sonames must be defined by the build"
#endif

namespace {

// clang-format off
#define VISTRANE_AVUTIL_FUNCTIONS(X) \
  X(avutil_version) \
  X(av_log_set_level) \
  X(av_strerror) \
  X(av_frame_alloc) \
  X(av_frame_free) \
  X(av_frame_unref) \
  X(av_frame_move_ref) \
  X(av_rescale_q) \
  X(av_display_rotation_get) \
  X(av_dict_get) \
  X(av_dict_set) \
  X(av_dict_free)
#define VISTRANE_AVCODEC_FUNCTIONS(X) \
  X(avcodec_version) \
  X(avcodec_find_decoder) \
  X(avcodec_find_encoder) \
  X(avcodec_alloc_context3) \
  X(avcodec_free_context) \
  X(avcodec_parameters_to_context) \
  X(avcodec_open2) \
  X(avcodec_send_packet) \
  X(avcodec_receive_frame) \
  X(avcodec_send_frame) \
  X(avcodec_receive_packet) \
  X(avcodec_flush_buffers) \
  X(av_packet_alloc) \
  X(av_packet_free) \
  X(av_packet_unref)
#define VISTRANE_AVFORMAT_FUNCTIONS(X) \
  X(avformat_version) \
  X(avformat_open_input) \
  X(avformat_close_input) \
  X(avformat_find_stream_info) \
  X(av_find_best_stream) \
  X(av_read_frame) \
  X(av_seek_frame) \
  X(av_stream_get_side_data)
#define VISTRANE_SWSCALE_FUNCTIONS(X) \
  X(swscale_version) \
  X(sws_getContext) \
  X(sws_freeContext) \
  X(sws_scale) \
  X(sws_setColorspaceDetails) \
  X(sws_getCoefficients)
// clang-format on

struct FfmpegFunctions {
#define VISTRANE_DECLARE(name) decltype(&::name) name = nullptr;
  VISTRANE_AVUTIL_FUNCTIONS(VISTRANE_DECLARE)
  VISTRANE_AVCODEC_FUNCTIONS(VISTRANE_DECLARE)
  VISTRANE_AVFORMAT_FUNCTIONS(VISTRANE_DECLARE)
  VISTRANE_SWSCALE_FUNCTIONS(VISTRANE_DECLARE)
#undef VISTRANE_DECLARE
};

// Loads the four libraries once for the process; null when one is missing
// or is not the major version the headers describe (their structures'
// layouts differ between majors).
const FfmpegFunctions* LoadFfmpeg() {
  static std::once_flag once;
  static FfmpegFunctions functions;
  static bool loaded = false;
  std::call_once(once, [] {
    bool found = true;
    const auto open = [&found](const char* soname) {
      void* library = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
      found = found && library != nullptr;
      return library;
    };
    void* avutil = open(VISTRANE_AVUTIL_LIBRARY);
    void* swscale = open(VISTRANE_SWSCALE_LIBRARY);
    void* avcodec = open(VISTRANE_AVCODEC_LIBRARY);
    void* avformat = open(VISTRANE_AVFORMAT_LIBRARY);
    if (!found) return;
#define VISTRANE_RESOLVE_IN(library, name)                          \
  functions.name =                                                  \
      reinterpret_cast<decltype(&::name)>(::dlsym(library, #name)); \
  found = found && functions.name != nullptr;
#define VISTRANE_RESOLVE_AVUTIL(name) VISTRANE_RESOLVE_IN(avutil, name)
#define VISTRANE_RESOLVE_AVCODEC(name) VISTRANE_RESOLVE_IN(avcodec, name)
#define VISTRANE_RESOLVE_AVFORMAT(name) VISTRANE_RESOLVE_IN(avformat, name)
#define VISTRANE_RESOLVE_SWSCALE(name) VISTRANE_RESOLVE_IN(swscale, name)
    VISTRANE_AVUTIL_FUNCTIONS(VISTRANE_RESOLVE_AVUTIL)
    VISTRANE_AVCODEC_FUNCTIONS(VISTRANE_RESOLVE_AVCODEC)
    VISTRANE_AVFORMAT_FUNCTIONS(VISTRANE_RESOLVE_AVFORMAT)
    VISTRANE_SWSCALE_FUNCTIONS(VISTRANE_RESOLVE_SWSCALE)
#undef VISTRANE_RESOLVE_AVUTIL
#undef VISTRANE_RESOLVE_AVCODEC
#undef VISTRANE_RESOLVE_AVFORMAT
#undef VISTRANE_RESOLVE_SWSCALE
#undef VISTRANE_RESOLVE_IN
    if (!found ||
        AV_VERSION_MAJOR(functions.avutil_version()) !=
            LIBAVUTIL_VERSION_MAJOR ||
        AV_VERSION_MAJOR(functions.avcodec_version()) !=
            LIBAVCODEC_VERSION_MAJOR ||
        AV_VERSION_MAJOR(functions.avformat_version()) !=
            LIBAVFORMAT_VERSION_MAJOR ||
        AV_VERSION_MAJOR(functions.swscale_version()) !=
            LIBSWSCALE_VERSION_MAJOR) {
      return;
    }
    // Failures reach the caller with their cause; the libraries' own lines
    // on the error stream would only repeat it, once per damaged packet.
    functions.av_log_set_level(AV_LOG_QUIET);
    loaded = true;
  });
  return loaded ? &functions : nullptr;
}

// Past this a frame is no phone's or camera's: a hostile header asking for
// more would only make every worker hold gigabytes. 8K is 33 million.
constexpr int64_t kLargestFrame = 64LL * 1024 * 1024;

// Only the containers the engine takes videos from: anything else inside
// a file named like a video (a playlist, a concatenation list) could make
// the demuxer read other files than the one named.
constexpr char kContainers[] = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,ogg";

// The moment the poster shows: one second in, or a tenth of a short clip,
// so that a fade from black or a first frame still dark is passed.
constexpr int64_t kPosterMoment = AV_TIME_BASE;
// AV_TIME_BASE_Q, which is C's compound literal.
constexpr AVRational kMicroseconds{1, AV_TIME_BASE};

std::string Describe(const FfmpegFunctions& ff, int code) {
  char words[AV_ERROR_MAX_STRING_SIZE] = {};
  if (ff.av_strerror(code, words, sizeof words) != 0 || words[0] == '\0') {
    return "error " + std::to_string(code);
  }
  return words;
}

// Owners for the libraries' objects, each freed by its own function.
struct InputOwner {
  const FfmpegFunctions& ff;
  AVFormatContext* context = nullptr;
  ~InputOwner() {
    if (context != nullptr) ff.avformat_close_input(&context);
  }
};
struct CodecOwner {
  const FfmpegFunctions& ff;
  AVCodecContext* context = nullptr;
  ~CodecOwner() {
    if (context != nullptr) ff.avcodec_free_context(&context);
  }
};
struct FrameOwner {
  const FfmpegFunctions& ff;
  AVFrame* frame;
  explicit FrameOwner(const FfmpegFunctions& f)
      : ff(f), frame(f.av_frame_alloc()) {}
  ~FrameOwner() {
    if (frame != nullptr) ff.av_frame_free(&frame);
  }
};
struct PacketOwner {
  const FfmpegFunctions& ff;
  AVPacket* packet;
  explicit PacketOwner(const FfmpegFunctions& f)
      : ff(f), packet(f.av_packet_alloc()) {}
  ~PacketOwner() {
    if (packet != nullptr) ff.av_packet_free(&packet);
  }
};
struct ScalerOwner {
  const FfmpegFunctions& ff;
  SwsContext* context = nullptr;
  ~ScalerOwner() {
    if (context != nullptr) ff.sws_freeContext(context);
  }
};

// The clockwise turn, in quarter turns, that shows the stored frames
// upright: the display matrix of newer files, the "rotate" tag of older
// ones.
int QuarterTurns(const FfmpegFunctions& ff, const AVStream* stream) {
  double clockwise = 0;
  size_t size = 0;
  const uint8_t* matrix =
      ff.av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (matrix != nullptr && size >= 9 * sizeof(int32_t)) {
    const double counter_clockwise =
        ff.av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(counter_clockwise)) return 0;
    clockwise = -counter_clockwise;
  } else if (const AVDictionaryEntry* tag =
                 ff.av_dict_get(stream->metadata, "rotate", nullptr, 0)) {
    clockwise = std::atof(tag->value);
  }
  const long quarters = std::lround(clockwise / 90.0);
  return static_cast<int>(((quarters % 4) + 4) % 4);
}

int64_t LengthInSeconds(const AVFormatContext* input, const AVStream* stream) {
  double seconds = -1;
  if (input->duration != AV_NOPTS_VALUE && input->duration > 0) {
    seconds = static_cast<double>(input->duration) / AV_TIME_BASE;
  } else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0) {
    seconds = static_cast<double>(stream->duration) * av_q2d(stream->time_base);
  }
  return seconds < 0 ? -1 : static_cast<int64_t>(std::llround(seconds));
}

// 24-bit RGB rows, tightly packed.
struct Rgb {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bytes;
};

// The centre `width` x `height` of `image`.
Rgb CutCentre(const Rgb& image, int width, int height) {
  Rgb cut{width, height, std::vector<uint8_t>(size_t(width) * height * 3)};
  const int left = (image.width - width) / 2;
  const int top = (image.height - height) / 2;
  for (int y = 0; y < height; ++y) {
    const uint8_t* from =
        &image.bytes[(size_t(top + y) * image.width + left) * 3];
    std::copy(from, from + size_t(width) * 3,
              &cut.bytes[size_t(y) * width * 3]);
  }
  return cut;
}

// `image` turned clockwise by `quarters` quarter turns.
Rgb TurnClockwise(const Rgb& image, int quarters) {
  if (quarters == 0) return image;
  const bool swaps = quarters % 2 == 1;
  Rgb turned{swaps ? image.height : image.width,
             swaps ? image.width : image.height,
             std::vector<uint8_t>(image.bytes.size())};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      int tx = x;
      int ty = y;
      if (quarters == 1) {
        tx = image.height - 1 - y;
        ty = x;
      } else if (quarters == 2) {
        tx = image.width - 1 - x;
        ty = image.height - 1 - y;
      } else {
        tx = y;
        ty = image.width - 1 - x;
      }
      const uint8_t* from = &image.bytes[(size_t(y) * image.width + x) * 3];
      std::copy(from, from + 3,
                &turned.bytes[(size_t(ty) * turned.width + tx) * 3]);
    }
  }
  return turned;
}

class FfmpegVideoCodec final : public VideoCodec {
 public:
  explicit FfmpegVideoCodec(const FfmpegFunctions* ff) : ff_(*ff) {}

  bool EncodePosterJpeg(std::string_view source,
                        const ScaledImageRequest& request, VideoPoster* poster,
                        CodecFailure* why) override;

 private:
  bool DecodeFrameAt(AVFormatContext* input, int stream_index,
                     AVCodecContext* decoder, int64_t moment, AVFrame* out,
                     CodecFailure* why) const;
  bool ScaleToRgb(const AVFrame* frame, int width, int height, Rgb* out) const;
  bool EncodeJpeg(const Rgb& image, int quality, std::string* jpeg,
                  CodecFailure* why) const;

  const FfmpegFunctions& ff_;
};

// Reads and decodes from the current place until a frame at or past
// `moment` (in the stream's time base); at the end of the stream, the last
// frame decoded.
bool FfmpegVideoCodec::DecodeFrameAt(AVFormatContext* input, int stream_index,
                                     AVCodecContext* decoder, int64_t moment,
                                     AVFrame* out, CodecFailure* why) const {
  PacketOwner packet(ff_);
  FrameOwner frame(ff_);
  if (packet.packet == nullptr || frame.frame == nullptr) {
    *why = {CodecStep::kNone, CodecCause::kOutOfMemory, ""};
    return false;
  }
  bool have = false;
  bool draining = false;
  int failure = 0;
  for (;;) {
    if (!draining) {
      const int read = ff_.av_read_frame(input, packet.packet);
      if (read < 0) {
        draining = true;
        ff_.avcodec_send_packet(decoder, nullptr);
      } else {
        const bool ours = packet.packet->stream_index == stream_index;
        const int sent =
            ours ? ff_.avcodec_send_packet(decoder, packet.packet) : 0;
        ff_.av_packet_unref(packet.packet);
        // One damaged packet is passed; the next keyframe may still decode.
        if (sent < 0 && sent != AVERROR(EAGAIN)) failure = sent;
        if (!ours) continue;
      }
    }
    for (;;) {
      const int got = ff_.avcodec_receive_frame(decoder, frame.frame);
      if (got == AVERROR(EAGAIN) && !draining) break;
      // Drained, or a decoder that fails while draining: nothing more
      // will come.
      if (got == AVERROR_EOF || (got < 0 && draining)) {
        if (got != AVERROR_EOF && got != AVERROR(EAGAIN)) failure = got;
        if (!have) {
          *why = failure != 0
                     ? CodecFailure{CodecStep::kDecoding, CodecCause::kNone,
                                    Describe(ff_, failure)}
                     : CodecFailure{CodecStep::kDecoding, CodecCause::kNoFrame,
                                    ""};
        }
        return have;
      }
      if (got < 0) {
        failure = got;
        break;
      }
      ff_.av_frame_unref(out);
      ff_.av_frame_move_ref(out, frame.frame);
      have = true;
      const int64_t at = out->best_effort_timestamp;
      if (at == AV_NOPTS_VALUE || at >= moment) return true;
    }
  }
}

bool FfmpegVideoCodec::ScaleToRgb(const AVFrame* frame, int width, int height,
                                  Rgb* out) const {
  ScalerOwner scaler{ff_};
  scaler.context = ff_.sws_getContext(
      frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
      width, height, AV_PIX_FMT_RGB24, SWS_BICUBIC | SWS_ACCURATE_RND, nullptr,
      nullptr, nullptr);
  if (scaler.context == nullptr) return false;
  // The stream's own matrix and range; a stream that names none is taken
  // as the 601 matrix in video range, as players take it.
  const AVPixelFormat format = static_cast<AVPixelFormat>(frame->format);
  const bool full_range =
      frame->color_range == AVCOL_RANGE_JPEG || format == AV_PIX_FMT_YUVJ420P ||
      format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P;
  const int space = frame->colorspace == AVCOL_SPC_UNSPECIFIED
                        ? SWS_CS_DEFAULT
                        : static_cast<int>(frame->colorspace);
  ff_.sws_setColorspaceDetails(
      scaler.context, ff_.sws_getCoefficients(space), full_range ? 1 : 0,
      ff_.sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
  out->width = width;
  out->height = height;
  out->bytes.assign(size_t(width) * height * 3, 0);
  uint8_t* planes[4] = {out->bytes.data(), nullptr, nullptr, nullptr};
  int strides[4] = {width * 3, 0, 0, 0};
  return ff_.sws_scale(scaler.context, frame->data, frame->linesize, 0,
                       frame->height, planes, strides) == height;
}

bool FfmpegVideoCodec::EncodeJpeg(const Rgb& image, int quality,
                                  std::string* jpeg, CodecFailure* why) const {
  const AVCodec* encoder = ff_.avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (encoder == nullptr) {
    *why = {CodecStep::kEncodingJpeg, CodecCause::kNoJpegEncoder, ""};
    return false;
  }
  CodecOwner context{ff_};
  context.context = ff_.avcodec_alloc_context3(encoder);
  FrameOwner frame(ff_);
  PacketOwner packet(ff_);
  if (context.context == nullptr || frame.frame == nullptr ||
      packet.packet == nullptr) {
    *why = {CodecStep::kNone, CodecCause::kOutOfMemory, ""};
    return false;
  }
  // JPEG's own YUV: full range, the 601 matrix, chroma halved both ways.
  const int width = image.width;
  const int height = image.height;
  const int chroma_width = (width + 1) / 2;
  const int chroma_height = (height + 1) / 2;
  std::vector<uint8_t> luma(size_t(width) * height);
  std::vector<uint8_t> blue(size_t(chroma_width) * chroma_height);
  std::vector<uint8_t> red(blue.size());
  {
    ScalerOwner converter{ff_};
    converter.context = ff_.sws_getContext(
        width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUVJ420P,
        SWS_BICUBIC | SWS_ACCURATE_RND, nullptr, nullptr, nullptr);
    if (converter.context == nullptr) {
      *why = {CodecStep::kConvertingPixels, CodecCause::kFailed, ""};
      return false;
    }
    const uint8_t* from[4] = {image.bytes.data(), nullptr, nullptr, nullptr};
    const int from_strides[4] = {width * 3, 0, 0, 0};
    uint8_t* to[4] = {luma.data(), blue.data(), red.data(), nullptr};
    const int to_strides[4] = {width, chroma_width, chroma_width, 0};
    ff_.sws_scale(converter.context, from, from_strides, 0, height, to,
                  to_strides);
  }
  AVCodecContext* c = context.context;
  c->width = width;
  c->height = height;
  c->pix_fmt = AV_PIX_FMT_YUVJ420P;
  c->color_range = AVCOL_RANGE_JPEG;
  c->time_base = AVRational{1, 25};
  c->thread_count = 1;
  // The encoder's scale: 2 is near-lossless, 31 the coarsest. Quality 80
  // gives 5, about the file size libjpeg gives at 80.
  const int scale =
      std::clamp((100 - std::clamp(quality, 1, 100)) / 5 + 1, 2, 31);
  // Bit-exact: the same frame gives the same bytes, without the encoder
  // naming itself in a comment.
  c->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_BITEXACT;
  c->global_quality = FF_QP2LAMBDA * scale;
  int rc = ff_.avcodec_open2(c, encoder, nullptr);
  if (rc < 0) {
    *why = {CodecStep::kEncodingJpeg, CodecCause::kNone, Describe(ff_, rc)};
    return false;
  }
  AVFrame* f = frame.frame;
  f->width = width;
  f->height = height;
  f->format = AV_PIX_FMT_YUVJ420P;
  f->quality = c->global_quality;
  f->data[0] = luma.data();
  f->data[1] = blue.data();
  f->data[2] = red.data();
  f->linesize[0] = width;
  f->linesize[1] = chroma_width;
  f->linesize[2] = chroma_width;
  rc = ff_.avcodec_send_frame(c, f);
  if (rc >= 0) rc = ff_.avcodec_receive_packet(c, packet.packet);
  // The planes are this function's; the frame only borrowed them.
  for (uint8_t*& plane : f->data) plane = nullptr;
  if (rc < 0) {
    *why = {CodecStep::kEncodingJpeg, CodecCause::kNone, Describe(ff_, rc)};
    return false;
  }
  jpeg->assign(reinterpret_cast<const char*>(packet.packet->data),
               static_cast<size_t>(packet.packet->size));
  return true;
}

bool FfmpegVideoCodec::EncodePosterJpeg(std::string_view source,
                                        const ScaledImageRequest& request,
                                        VideoPoster* poster,
                                        CodecFailure* why) {
  poster->jpeg.clear();
  poster->durationSeconds = -1;
  const std::string path(source);
  // A pipe or a device named like a video would hold the worker until
  // someone writes to it; only files are read.
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) {
    *why = {CodecStep::kNone, CodecCause::kNotAFile, ""};
    return false;
  }
  AVDictionary* options = nullptr;
  ff_.av_dict_set(&options, "protocol_whitelist", "file", 0);
  ff_.av_dict_set(&options, "format_whitelist", kContainers, 0);
  InputOwner input{ff_};
  // "file:" first: a name holding a colon is never taken for a protocol.
  int rc = ff_.avformat_open_input(&input.context, ("file:" + path).c_str(),
                                   nullptr, &options);
  ff_.av_dict_free(&options);
  if (rc < 0) {
    input.context = nullptr;
    *why = {CodecStep::kOpening, CodecCause::kNone, Describe(ff_, rc)};
    return false;
  }
  int index = ff_.av_find_best_stream(input.context, AVMEDIA_TYPE_VIDEO, -1, -1,
                                      nullptr, 0);
  // Most containers name the codec and the frame size in their header;
  // the others need a look at their first packets.
  if (index < 0 || input.context->streams[index]->codecpar->width <= 0) {
    rc = ff_.avformat_find_stream_info(input.context, nullptr);
    if (rc < 0) {
      *why = {CodecStep::kOpening, CodecCause::kNone, Describe(ff_, rc)};
      return false;
    }
    index = ff_.av_find_best_stream(input.context, AVMEDIA_TYPE_VIDEO, -1, -1,
                                    nullptr, 0);
  }
  if (index < 0) {
    *why = {CodecStep::kOpening, CodecCause::kNoVideoStream, ""};
    return false;
  }
  AVStream* stream = input.context->streams[index];
  // The other streams' packets (sound, subtitles) are not even read out.
  for (unsigned i = 0; i < input.context->nb_streams; ++i) {
    if (static_cast<int>(i) != index) {
      input.context->streams[i]->discard = AVDISCARD_ALL;
    }
  }
  const AVCodecParameters* parameters = stream->codecpar;
  if (int64_t(parameters->width) * parameters->height > kLargestFrame) {
    *why = {CodecStep::kNone, CodecCause::kFrameTooLarge, ""};
    return false;
  }
  const AVCodec* codec = ff_.avcodec_find_decoder(parameters->codec_id);
  if (codec == nullptr) {
    *why = {CodecStep::kOpening, CodecCause::kNoVideoDecoder, ""};
    return false;
  }
  CodecOwner decoder{ff_};
  decoder.context = ff_.avcodec_alloc_context3(codec);
  if (decoder.context == nullptr ||
      ff_.avcodec_parameters_to_context(decoder.context, parameters) < 0) {
    *why = {CodecStep::kNone, CodecCause::kOutOfMemory, ""};
    return false;
  }
  // The engine runs one video per core already.
  decoder.context->thread_count = 1;
  decoder.context->max_pixels = kLargestFrame;
  rc = ff_.avcodec_open2(decoder.context, codec, nullptr);
  if (rc < 0) {
    *why = {CodecStep::kDecoding, CodecCause::kNone, Describe(ff_, rc)};
    return false;
  }

  const int64_t length = LengthInSeconds(input.context, stream);
  const int64_t whole = input.context->duration;
  const int64_t moment_us = whole != AV_NOPTS_VALUE && whole > 0
                                ? std::min(kPosterMoment, whole / 10)
                                : kPosterMoment;
  const int64_t start =
      stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  const int64_t moment =
      start + ff_.av_rescale_q(moment_us, kMicroseconds, stream->time_base);
  // The first keyframe from the moment on costs one frame's decoding, where
  // the frame exactly at the moment costs all since the keyframe before
  // it. It is taken unless it lies far past the moment (a long group of
  // pictures), in the second half of the clip.
  const int64_t latest =
      start + ff_.av_rescale_q(whole != AV_NOPTS_VALUE && whole > 0
                                   ? std::max(moment_us, whole / 2)
                                   : moment_us + 4 * AV_TIME_BASE,
                               kMicroseconds, stream->time_base);
  FrameOwner frame(ff_);
  if (frame.frame == nullptr) {
    *why = {CodecStep::kNone, CodecCause::kOutOfMemory, ""};
    return false;
  }
  bool decoded = false;
  CodecFailure decode_error;
  if (moment > start &&
      ff_.av_seek_frame(input.context, index, moment, 0) >= 0) {
    decoded = DecodeFrameAt(input.context, index, decoder.context, moment,
                            frame.frame, &decode_error) &&
              frame.frame->best_effort_timestamp != AV_NOPTS_VALUE &&
              frame.frame->best_effort_timestamp <= latest;
  }
  if (!decoded) {
    ff_.avcodec_flush_buffers(decoder.context);
    if (ff_.av_seek_frame(input.context, index, moment, AVSEEK_FLAG_BACKWARD) <
        0) {
      ff_.av_seek_frame(input.context, index, start, AVSEEK_FLAG_BACKWARD);
    }
    decode_error = CodecFailure();
    decoded = DecodeFrameAt(input.context, index, decoder.context, moment,
                            frame.frame, &decode_error);
  }
  if (!decoded) {
    *why = decode_error;
    return false;
  }

  const AVFrame* picture = frame.frame;
  if (picture->width <= 0 || picture->height <= 0) {
    *why = {CodecStep::kDecoding, CodecCause::kNoFrame, ""};
    return false;
  }
  // Sizes as shown: non-square pixels widened, then turned.
  const int quarters = QuarterTurns(ff_, stream);
  const AVRational aspect = picture->sample_aspect_ratio;
  double shown_width = picture->width;
  if (aspect.num > 0 && aspect.den > 0) shown_width *= av_q2d(aspect);
  double shown_height = picture->height;
  // The box in the stored frame's orientation.
  const bool swaps = quarters % 2 == 1;
  const double box_width = std::max(swaps ? request.height : request.width, 1);
  const double box_height = std::max(swaps ? request.width : request.height, 1);
  double scale =
      request.crop
          ? std::max(box_width / shown_width, box_height / shown_height)
          : std::min(box_width / shown_width, box_height / shown_height);
  scale = std::min(scale, 1.0);
  const int scaled_width =
      std::max(1, static_cast<int>(std::lround(shown_width * scale)));
  const int scaled_height =
      std::max(1, static_cast<int>(std::lround(shown_height * scale)));
  // The whole widened frame is scaled before its centre is cut: a header
  // whose pixels are a thousand times wider than tall would have it
  // millions of pixels across.
  if (int64_t(scaled_width) * scaled_height > kLargestFrame) {
    *why = {CodecStep::kNone, CodecCause::kFrameTooLarge, ""};
    return false;
  }
  Rgb scaled;
  if (!ScaleToRgb(picture, scaled_width, scaled_height, &scaled)) {
    *why = {CodecStep::kScaling, CodecCause::kFailed, ""};
    return false;
  }
  if (request.crop) {
    scaled =
        CutCentre(scaled, std::min(scaled_width, static_cast<int>(box_width)),
                  std::min(scaled_height, static_cast<int>(box_height)));
  }
  const Rgb upright = TurnClockwise(scaled, quarters);
  if (!EncodeJpeg(upright, request.quality, &poster->jpeg, why)) {
    poster->jpeg.clear();
    return false;
  }
  poster->durationSeconds = length;
  return true;
}

}  // namespace

std::unique_ptr<VideoCodec> CreateSystemVideoCodec() {
  const FfmpegFunctions* ff = LoadFfmpeg();
  if (ff == nullptr) return nullptr;
  return std::make_unique<FfmpegVideoCodec>(ff);
}
