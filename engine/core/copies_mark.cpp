#include "engine/core/copies_mark.h"

#include "common/text.h"
#include "platform/temporary_name.h"

namespace {

constexpr size_t kHashDigits = 16;
constexpr std::string_view kCopySuffix = ".jpg";

}  // namespace

bool IsCopyName(std::string_view name) {
  if (name.size() != 1 + kHashDigits + kCopySuffix.size()) return false;
  if (name[0] != 'g' && name[0] != 'v' && name[0] != 'p') return false;
  for (size_t i = 1; i <= kHashDigits; ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return name.substr(1 + kHashDigits) == kCopySuffix;
}

CopiesFolderKind KindOfCopiesFolder(const FolderListing& listing) {
  bool only_copies = true;
  for (size_t i = 0; i < listing.entries.size(); ++i) {
    const std::string_view name = listing.Name(i);
    if (name == "." || name == "..") continue;
    const bool is_folder = listing.entries[i].is_folder;
    if (!is_folder && name == kCopiesMarkerName)
      return CopiesFolderKind::kMarked;
    // What a killed run leaves is the engine's too.
    if (!is_folder && (IsCopyName(name) || name == kCopiesLockName ||
                       IsAnyTemporaryName(name))) {
      continue;
    }
    only_copies = false;
  }
  return only_copies ? CopiesFolderKind::kOnlyCopies : CopiesFolderKind::kOther;
}

bool IsCopiesFolder(std::string_view name, bool is_link,
                    const FolderListing& listing) {
  if (name.size() <= kCopiesFolderSuffix.size() ||
      AsciiLower(name.substr(name.size() - kCopiesFolderSuffix.size())) !=
          kCopiesFolderSuffix) {
    // A link of any name into a page's copies leads to copies all the
    // same, which a run would list as pictures and then remove as stale.
    return is_link && KindOfCopiesFolder(listing) == CopiesFolderKind::kMarked;
  }
  // An empty folder holds no picture either way.
  return listing.entries.size() > 0 &&
         KindOfCopiesFolder(listing) != CopiesFolderKind::kOther;
}
