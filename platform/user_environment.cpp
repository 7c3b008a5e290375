/*
 * Both functions ask the lookup for variables in order of priority and return at the first one
 * that decides, so later ones are not read.
 */
#include "platform/user_environment.h"

#include <string_view>

#include "common/text.h"

namespace {

// "ko_KR.UTF-8@euro" -> "ko".
std::string PrimaryLanguage(std::string_view locale) {
  return std::string(locale.substr(0, locale.find_first_of("_.@")));
}

}  // namespace

std::string MessagesLanguage(const EnvironmentLookup& lookup) {
  if (const char* list = lookup("LANGUAGE"); list != nullptr) {
    std::string_view rest = list;
    while (!rest.empty()) {
      const std::string_view entry = SplitOff(&rest, ':');
      // Empty entries are skipped: ":ko:en" gives "ko", and a list of colons alone falls through
      // to the locale variables.
      if (!entry.empty()) return PrimaryLanguage(entry);
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = lookup(name);
    if (value != nullptr && *value != '\0') return PrimaryLanguage(value);
  }
  return std::string();
}

bool WantsColour(bool is_terminal, const EnvironmentLookup& lookup) {
  if (!is_terminal) return false;
  if (lookup("NO_COLOR") != nullptr) return false;
  const char* term = lookup("TERM");
  // An unset TERM leaves colour on.
  return term == nullptr || std::string_view(term) != "dumb";
}
