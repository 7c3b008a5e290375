// The language resource reader on any text, onto an empty catalogue and onto
// a loaded one. A text only overwrites the slots it names, so reading it a
// second time changes nothing.
#include "engine/core/catalogue.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = FuzzText(data, size);

  MessageCatalogue fresh;
  ParseLanguageResource(text, &fresh);
  MessageCatalogue again = fresh;
  ParseLanguageResource(text, &again);
  FUZZ_CHECK(again.texts == fresh.texts);

  MessageCatalogue loaded;
  LoadCatalogue(&loaded, "ko", CatalogueReload::kAlways);
  const MessageCatalogue before = loaded;
  ParseLanguageResource(text, &loaded);
  for (int i = 0; i < kMessageCount; ++i) {
    // A slot the text leaves alone keeps its Korean text.
    FUZZ_CHECK(loaded.texts[i] == before.texts[i] ||
               loaded.texts[i] == fresh.texts[i]);
  }
  return 0;
}
