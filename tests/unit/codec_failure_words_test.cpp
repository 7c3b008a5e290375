/*
 * Checks how a codec failure, made of a step, a cause and a detail string, is turned into one line
 * of text in English and Korean. Both tests load a catalogue per language and pass it to
 * CodecFailureWords with hand-built failures. The first compares exact sentences, the second walks
 * the enum ranges and asks only that the wordings differ.
 */
#include "engine/thumbnails/codec_failure_words.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The label must be "en" or "ko": LoadCatalogue leaves the catalogue as it was for other labels.
MessageCatalogue Catalogue(const char* language) {
  MessageCatalogue texts;
  LoadCatalogue(&texts, language, CatalogueReload::kAlways);
  return texts;
}

}  // namespace

// The engine's own words follow the catalogue; the system's and the
// library's words (and error numbers) stay as they came.
TEST(CodecFailureWords, TheEnginesWordsFollowTheLanguageTheSystemsStay) {
  // The full form is "step: cause (detail)". Without a cause the detail stands bare after the
  // step, as in "opening: ..."; with a step alone the line ends in "failed", and with nothing set
  // it is "cannot be decoded".
  struct Case {
    CodecFailure failure;
    const char* english;
    const char* korean;
  } cases[] = {
      {{CodecStep::kDecoding, CodecCause::kDamagedImage, "0x88982F60"},
       "decoding: damaged image (0x88982F60)",
       "디코딩: 손상된 이미지입니다 (0x88982F60)"},
      {{CodecStep::kOpening, CodecCause::kNone,
        "액세스가 거부되었습니다 (0x80070005)"},
       "opening: 액세스가 거부되었습니다 (0x80070005)",
       "열기: 액세스가 거부되었습니다 (0x80070005)"},
      {{CodecStep::kNone, CodecCause::kNone,
        "VipsJpeg: Premature end of input file"},
       "VipsJpeg: Premature end of input file",
       "VipsJpeg: Premature end of input file"},
      {{CodecStep::kScaling, CodecCause::kFailed, "0x80004005"},
       "scaling: failed (0x80004005)",
       "크기 조정: 실패 (0x80004005)"},
      {{CodecStep::kEncodingJpeg, CodecCause::kNone, ""},
       "JPEG encoding: failed",
       "JPEG 인코딩: 실패"},
      {{CodecStep::kNone, CodecCause::kNotAFile, ""},
       "not a regular file",
       "일반 파일이 아닙니다"},
      {{CodecStep::kNone, CodecCause::kLibraryMissing, "libvips.so.42"},
       "could not be loaded (libvips.so.42)",
       "불러올 수 없습니다 (libvips.so.42)"},
      {{CodecStep::kOpening, CodecCause::kNoVideoDecoder, "0xC00D5212"},
       "opening: no decoder on this system for its codec (0xC00D5212)",
       "열기: 이 시스템에 해당 코덱의 디코더가 없습니다 (0xC00D5212)"},
      {{CodecStep::kNone, CodecCause::kNone, ""},
       "cannot be decoded",
       "디코딩할 수 없습니다"},
  };
  const MessageCatalogue english = Catalogue("en");
  const MessageCatalogue korean = Catalogue("ko");
  for (const Case& c : cases) {
    EXPECT_EQ(CodecFailureWords(english, c.failure), c.english) << c.english;
    // The English words label this check too, so a Korean mismatch can be found in the table.
    EXPECT_EQ(CodecFailureWords(korean, c.failure), c.korean) << c.english;
  }
}

// Every cause and step a codec can give has words of its own in both
// languages, so that no reason falls back to another's words.
TEST(CodecFailureWords, EveryCauseAndStepIsWorded) {
  for (const char* language : {"en", "ko"}) {
    const MessageCatalogue texts = Catalogue(language);
    // Shared by both loops below, so a step's line may not repeat a cause's either; it starts
    // afresh for each language.
    std::set<std::string> seen;
    // The bounds are the first and last enumerators to check; one added outside them is not
    // covered.
    for (int cause = static_cast<int>(CodecCause::kFailed);
         cause <= static_cast<int>(CodecCause::kFrameUnreadable); ++cause) {
      const std::string words = CodecFailureWords(
          texts, {CodecStep::kNone, static_cast<CodecCause>(cause), ""});
      // Needed beside the set, which would accept the first empty string.
      EXPECT_FALSE(words.empty()) << language << " cause " << cause;
      EXPECT_TRUE(seen.insert(words).second)
          << language << " cause " << cause << ": " << words;
    }
    for (int step = static_cast<int>(CodecStep::kOpening);
         step <= static_cast<int>(CodecStep::kEncodingJpeg); ++step) {
      // The detail is the same for every step, so only the step's own words can make the lines
      // differ.
      const std::string words = CodecFailureWords(
          texts, {static_cast<CodecStep>(step), CodecCause::kNone, "x"});
      EXPECT_TRUE(seen.insert(words).second)
          << language << " step " << step << ": " << words;
    }
  }
}
