// A codec's failure on the drivers' error stream, in the engine's English
// words, as a warning line would give it.
#pragma once

#include <string>

#include "engine/core/catalogue.h"
#include "engine/thumbnails/codec_failure_words.h"

inline std::string FailureText(const CodecFailure& failure) {
  static const MessageCatalogue english = [] {
    MessageCatalogue texts;
    LoadCatalogue(&texts, "en", CatalogueReload::kAlways);
    return texts;
  }();
  return CodecFailureWords(english, failure);
}
