/*
 * Fills the message slots from a built-in language text and finds slots by name. LoadCatalogue
 * picks the text, ParseLanguageResource cuts it into lines, and ParseEntry unquotes each entry and
 * stores its value in the slot FindMessageKey returns. Parsing replaces only the slots a text
 * names, so a key absent from the new language keeps its earlier value.
 */
#include "engine/core/catalogue.h"

#include "common/text.h"
#include "engine/core/engine_state.h"
#include "engine/resources/embedded.h"
#include "platform/platform.h"

VISTRANE_EMBEDDED(res_lang_en)
VISTRANE_EMBEDDED(res_lang_ko)

namespace {

// Expanded from the same list as the Msg enum, so a key's value is also its index here; both
// lookups rely on that.
constexpr std::string_view kKeyNames[] = {
#define VISTRANE_KEY_NAME(name) #name,
    VISTRANE_MESSAGE_KEYS(VISTRANE_KEY_NAME)
#undef VISTRANE_KEY_NAME
};
static_assert(std::size(kKeyNames) == kMessageCount);

constexpr std::string_view kEntryPrefix = "Data.s ";

void ParseEntry(std::string_view rest, MessageCatalogue* catalogue) {
  // One quote goes from each end before the doubled ones are halved: "Init=say ""hi""" becomes
  // Init=say "hi". Halving first would merge a quote that belongs to the value with the closing
  // one.
  if (!rest.empty() && rest.front() == '"') rest.remove_prefix(1);
  if (!rest.empty() && rest.back() == '"') rest.remove_suffix(1);
  std::string entry = ReplaceAll(rest, "\"\"", "\"");
  // Only the first "=" separates, so a value may contain more. Without one, the whole entry is the
  // key and its slot is set to empty text.
  size_t equals = entry.find('=');
  std::string_view key = std::string_view(entry).substr(0, equals);
  if (key.empty()) return;
  Msg slot;
  // A name that is not in the table is dropped without an error.
  if (!FindMessageKey(key, &slot)) return;
  std::string value =
      equals == std::string::npos ? std::string() : entry.substr(equals + 1);
  catalogue->texts[static_cast<int>(slot)] =
      ReplaceAll(value, "{version}", kVersionText);
}

}  // namespace

std::string_view MessageKeyName(Msg key) {
  return kKeyNames[static_cast<int>(key)];
}

bool FindMessageKey(std::string_view name, Msg* key) {
  for (int i = 0; i < kMessageCount; ++i) {
    if (kKeyNames[i] == name) {
      *key = static_cast<Msg>(i);
      return true;
    }
  }
  return false;
}

void ParseLanguageResource(std::string_view text, MessageCatalogue* catalogue) {
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (StartsWith(text, kBom)) text.remove_prefix(kBom.size());
  std::string normalised = ReplaceAll(text, "\r\n", "\n");
  std::string_view rest = normalised;
  while (!rest.empty()) {
    // Trimming removes indentation around an entry; spaces inside its quotes are part of the value
    // and stay.
    std::string_view line = TrimSpaces(SplitOff(&rest, '\n'));
    if (line.empty() || line.front() == ';') continue;
    // Section markers and labels fall out here with every other line that
    // is not an entry.
    if (!StartsWith(line, kEntryPrefix)) continue;
    ParseEntry(line.substr(kEntryPrefix.size()), catalogue);
  }
}

std::string_view EnglishResourceText() { return EMBEDDED_TEXT(res_lang_en); }
std::string_view KoreanResourceText() { return EMBEDDED_TEXT(res_lang_ko); }

void LoadCatalogue(MessageCatalogue* catalogue, std::string_view language,
                   CatalogueReload reload) {
  if (reload == CatalogueReload::kUnlessLoaded && catalogue->loaded &&
      language == catalogue->language) {
    return;
  }
  catalogue->loaded = true;
  if (language == "ko") {
    catalogue->language = "ko";
    ParseLanguageResource(KoreanResourceText(), catalogue);
  } else {
    catalogue->language = "en";
    ParseLanguageResource(EnglishResourceText(), catalogue);
  }
}

std::string DetectLanguage(uint16_t ui_language_id) {
  return IsKoreanLanguageId(ui_language_id) ? "ko" : "en";
}
