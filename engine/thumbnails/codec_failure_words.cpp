/*
 * Builds one line of text from a codec failure by looking up catalogue keys for its step and
 * cause, putting the step in front and any remaining detail in parentheses behind.
 */
#include "engine/thumbnails/codec_failure_words.h"

namespace {

Msg StepKey(CodecStep step) {
  switch (step) {
    case CodecStep::kOpening:
      return Msg::CodecStepOpening;
    case CodecStep::kDecoding:
      return Msg::CodecStepDecoding;
    case CodecStep::kTurningUpright:
      return Msg::CodecStepTurningUpright;
    case CodecStep::kConvertingPixels:
      return Msg::CodecStepConvertingPixels;
    case CodecStep::kScaling:
      return Msg::CodecStepScaling;
    case CodecStep::kEncodingJpeg:
      return Msg::CodecStepEncodingJpeg;
    case CodecStep::kNone:
      break;
  }
  // Never asked for: a failure at no step has no step's words.
  return Msg::CodecCauseFailed;
}

Msg CauseKey(CodecCause cause) {
  switch (cause) {
// The one name is pasted into both enums, so NotAFile maps CodecCause::kNotAFile to
// Msg::CodecCauseNotAFile; a cause whose two names differ needs a case written out.
#define VISTRANE_CAUSE(name) \
  case CodecCause::k##name:  \
    return Msg::CodecCause##name;
    VISTRANE_CAUSE(CannotDecode)
    VISTRANE_CAUSE(NotAFile)
    VISTRANE_CAUSE(EmptyFile)
    VISTRANE_CAUSE(LibraryMissing)
    VISTRANE_CAUSE(NoImaging)
    VISTRANE_CAUSE(NoJpegEncoder)
    VISTRANE_CAUSE(NoDecoder)
    VISTRANE_CAUSE(UnknownFormat)
    VISTRANE_CAUSE(BadHeader)
    VISTRANE_CAUSE(DamagedImage)
    VISTRANE_CAUSE(DamagedData)
    VISTRANE_CAUSE(ReadFailed)
    VISTRANE_CAUSE(NoPicture)
    VISTRANE_CAUSE(UnsupportedPixelFormat)
    VISTRANE_CAUSE(UnsupportedOperation)
    VISTRANE_CAUSE(ValueOutOfRange)
    VISTRANE_CAUSE(EmptySize)
    VISTRANE_CAUSE(OutOfMemory)
    VISTRANE_CAUSE(NotAVideo)
    VISTRANE_CAUSE(NoVideoDecoder)
    VISTRANE_CAUSE(DamagedVideo)
    VISTRANE_CAUSE(NoVideoStream)
    VISTRANE_CAUSE(FrameTooLarge)
    VISTRANE_CAUSE(NoFrame)
    VISTRANE_CAUSE(FrameUnreadable)
#undef VISTRANE_CAUSE
    case CodecCause::kFailed:
    // CodecFailureWords handles kNone itself and does not ask for its key.
    case CodecCause::kNone:
      break;
  }
  return Msg::CodecCauseFailed;
}

}  // namespace

std::string CodecFailureWords(const MessageCatalogue& texts,
                              const CodecFailure& failure) {
  std::string said;
  std::string detail = failure.detail;
  if (failure.cause != CodecCause::kNone) {
    said = texts[CauseKey(failure.cause)];
  } else {
    said = std::move(detail);
    // A moved-from string may still hold text; cleared, it cannot appear a second time in the
    // parentheses below.
    detail.clear();
  }
  // Reached with neither cause nor detail, or when the catalogue's text is empty. Without a step
  // the line stands alone, so it takes the cannot-decode words.
  if (said.empty()) {
    said = texts[failure.step == CodecStep::kNone ? Msg::CodecCauseCannotDecode
                                                  : Msg::CodecCauseFailed];
  }
  // With kScaling, no cause and the detail "bad size", this gives the scaling words, then ": bad
  // size".
  if (failure.step != CodecStep::kNone) {
    said = texts[StepKey(failure.step)] + ": " + said;
  }
  if (!detail.empty()) said += " (" + detail + ")";
  return said;
}
