// Why a codec made nothing of a file, in parts: the step it was at and the
// cause as the codec names it, which the engine words in the reader's
// language, and the system's or the library's own words (a message, an
// error code), which are shown as they are.
#pragma once

#include <string>

enum class CodecStep {
  kNone,
  kOpening,
  kDecoding,
  kTurningUpright,
  kConvertingPixels,
  kScaling,
  kEncodingJpeg,
};

enum class CodecCause {
  kNone,  // the detail alone says it, or nothing does
  kFailed,
  kCannotDecode,
  kNotAFile,
  kEmptyFile,
  kLibraryMissing,  // the detail names the library
  kNoImaging,
  kNoJpegEncoder,
  kNoDecoder,
  kUnknownFormat,
  kBadHeader,
  kDamagedImage,
  kDamagedData,
  kReadFailed,
  kNoPicture,
  kUnsupportedPixelFormat,
  kUnsupportedOperation,
  kValueOutOfRange,
  kEmptySize,
  kOutOfMemory,
  kNotAVideo,
  kNoVideoDecoder,
  kDamagedVideo,
  kNoVideoStream,
  kFrameTooLarge,
  kNoFrame,
  kFrameUnreadable,
};

struct CodecFailure {
  CodecStep step = CodecStep::kNone;
  CodecCause cause = CodecCause::kNone;
  std::string detail;

  bool Empty() const {
    return step == CodecStep::kNone && cause == CodecCause::kNone &&
           detail.empty();
  }
};
