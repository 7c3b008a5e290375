// The message catalogue: one named text slot per key below, filled from one
// of the two language resource texts built into the engine.
// The message catalogue: one named text slot per key below, filled from one
// of the two language resource texts built into the engine.
#pragma once

#include <array>
#include <string>
#include <string_view>

// In resource order; the order is also the order of the resource lines.
// HTMLGalleryTitle, HTMLTableHeaderIndex, HTMLPathCopyButton,
// HTMLFilePreviewLink and the three HTMLLightbox keys are loaded and never
// shown: the table's first heading is "#", and the fixed texts of the
// viewer, the search and the footer are the page's English ones in both
// languages. Their slots stay, as every key of the resource texts has one.
// The Reason texts are the engine's own words on its error stream; in them
// {path}, {reason} (the system's own text, never translated here) and
// {code} are filled in. The CodecStep and CodecCause texts word why a
// codec made no copy of a file.
// clang-format off
#define VISTRANE_MESSAGE_KEYS(X) \
  X(ConsoleTitle) \
  X(Init) \
  X(ScanStart) \
  X(ScanFolder) \
  X(ScanComplete) \
  X(ExtensionStats) \
  X(TotalFiles) \
  X(GenStart) \
  X(GenSuccess) \
  X(GenFail) \
  X(PressEnter) \
  X(ErrorInvalidOption) \
  X(ErrorPathNotFound) \
  X(ErrorFileCreateFail) \
  X(ErrorNoImages) \
  X(ErrorXPSupported) \
  X(CommandLineOptions) \
  X(ConsoleBuild) \
  X(ConsoleDetectedLang) \
  X(ConsoleSelectedLang) \
  X(PaginationInfo) \
  X(ExitCodeSuccess) \
  X(ExitCodeParamError) \
  X(ExitCodePathError) \
  X(ExitCodeOutputError) \
  X(HTMLTitle) \
  X(HTMLGalleryTitle) \
  X(HTMLCreateDate) \
  X(HTMLFolder) \
  X(HTMLTotalFiles) \
  X(HTMLTableHeaderIndex) \
  X(HTMLTableHeaderPath) \
  X(HTMLTableHeaderFilename) \
  X(HTMLPathCopyButton) \
  X(HTMLFilePreviewLink) \
  X(HTMLLightboxClose) \
  X(HTMLLightboxPrev) \
  X(HTMLLightboxNext) \
  X(HTMLPaginationPrev) \
  X(HTMLPaginationNext) \
  X(HTMLPaginationPage) \
  X(HTMLPaginationOf) \
  X(TestHarnessTitle) \
  X(TestHarnessUID) \
  X(TestHarnessExpected) \
  X(TestHarnessActual) \
  X(TestHarnessResult) \
  X(TestHarnessPass) \
  X(TestHarnessFail) \
  X(TestHarnessTotal) \
  X(TestHarnessVerdictStable) \
  X(TestHarnessVerdictFailed) \
  X(HelpDescription) \
  X(HelpUsage) \
  X(HelpMainOptions) \
  X(HelpSystemOptions) \
  X(HelpExitCode) \
  X(HelpExamples) \
  X(ThumbnailProgress) \
  X(ThumbnailFailed) \
  X(ThumbnailNoDecoder) \
  X(UnshowableFiles) \
  X(ReasonCannotWrite) \
  X(ReasonErrorCode) \
  X(ReasonPageIsAnImage) \
  X(ReasonNoCodec) \
  X(PosterFailed) \
  X(ThumbnailNoFolder) \
  X(CopiesFolderNotOurs) \
  X(CopiesFolderLinkToNowhere) \
  X(ThumbnailNotAFile) \
  X(ThumbnailTooLarge) \
  X(CodecStepOpening) \
  X(CodecStepDecoding) \
  X(CodecStepTurningUpright) \
  X(CodecStepConvertingPixels) \
  X(CodecStepScaling) \
  X(CodecStepEncodingJpeg) \
  X(CodecCauseFailed) \
  X(CodecCauseCannotDecode) \
  X(CodecCauseNotAFile) \
  X(CodecCauseEmptyFile) \
  X(CodecCauseLibraryMissing) \
  X(CodecCauseNoImaging) \
  X(CodecCauseNoJpegEncoder) \
  X(CodecCauseNoDecoder) \
  X(CodecCauseUnknownFormat) \
  X(CodecCauseBadHeader) \
  X(CodecCauseDamagedImage) \
  X(CodecCauseDamagedData) \
  X(CodecCauseReadFailed) \
  X(CodecCauseNoPicture) \
  X(CodecCauseUnsupportedPixelFormat) \
  X(CodecCauseUnsupportedOperation) \
  X(CodecCauseValueOutOfRange) \
  X(CodecCauseEmptySize) \
  X(CodecCauseOutOfMemory) \
  X(CodecCauseNotAVideo) \
  X(CodecCauseNoVideoDecoder) \
  X(CodecCauseDamagedVideo) \
  X(CodecCauseNoVideoStream) \
  X(CodecCauseFrameTooLarge) \
  X(CodecCauseNoFrame) \
  X(CodecCauseFrameUnreadable)
// clang-format on

enum class Msg : int {
#define VISTRANE_KEY_ENUM(name) name,
  VISTRANE_MESSAGE_KEYS(VISTRANE_KEY_ENUM)
#undef VISTRANE_KEY_ENUM
      kCount
};

constexpr int kMessageCount = static_cast<int>(Msg::kCount);

struct MessageCatalogue {
  std::array<std::string, kMessageCount> texts;
  std::string language = "en";  // "en" or "ko": the text loaded last
  bool loaded = false;

  const std::string& operator[](Msg key) const {
    return texts[static_cast<int>(key)];
  }
};

// The key name of a slot, as written in the resource texts.
std::string_view MessageKeyName(Msg key);
// Slot of a key name compared exactly; false for a name not in the table.
bool FindMessageKey(std::string_view name, Msg* key);

// Applies the resource-text rules to one text (BOM, CR LF, comments,
// "Data.s " entries, doubled quotes, {version}) and overwrites the slots it
// names. Other slots stay as they were.
void ParseLanguageResource(std::string_view text, MessageCatalogue* catalogue);

enum class CatalogueReload {
  kAlways,
  kUnlessLoaded,  // a load of the language already loaded is skipped
};

// Loads "ko" for exactly "ko", English for anything else.
void LoadCatalogue(MessageCatalogue* catalogue, std::string_view language,
                   CatalogueReload reload);

// "ko" when the primary language of the id is Korean, else "en".
std::string DetectLanguage(uint16_t ui_language_id);

// The built-in resource texts, byte for byte.
std::string_view EnglishResourceText();
std::string_view KoreanResourceText();
