#include "platform/name_order.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace {

// One entry as the sort sees it. Most comparisons end at the prefix (the
// first key units packed big-endian), so the keys themselves are touched
// only for names that share their start.
struct SortItem {
  uint64_t prefix;
  uint32_t offset;  // of the key in the packed key buffer
  uint32_t length;
  uint32_t index;  // of the entry in the listing
  bool not_utf8;
};

template <typename Unit>
uint64_t PrefixOf(std::basic_string_view<Unit> key) {
  constexpr size_t kUnits = sizeof(uint64_t) / sizeof(Unit);
  uint64_t prefix = 0;
  for (size_t i = 0; i < kUnits; ++i) {
    // Names hold no NUL, so padding with zero keeps shorter keys first.
    const uint64_t unit = i < key.size() ? static_cast<uint64_t>(key[i]) : 0;
    prefix = (prefix << (8 * sizeof(Unit))) | unit;
  }
  return prefix;
}

// Sorts by the keys (ordinal code units), then by the names' bytes; names
// without a key last.
template <typename Unit>
void SortByKeys(FolderListing* listing, const std::basic_string<Unit>& keys,
                std::vector<SortItem>* items) {
  const std::basic_string_view<Unit> all(keys);
  for (SortItem& item : *items) {
    item.prefix = PrefixOf(all.substr(item.offset, item.length));
  }
  std::sort(items->begin(), items->end(),
            [&](const SortItem& a, const SortItem& b) {
              if (a.not_utf8 != b.not_utf8) return b.not_utf8;
              if (a.prefix != b.prefix) return a.prefix < b.prefix;
              const int by_key = all.substr(a.offset, a.length)
                                     .compare(all.substr(b.offset, b.length));
              if (by_key != 0) return by_key < 0;
              return listing->Name(a.index) < listing->Name(b.index);
            });
  std::vector<FolderListing::Entry> sorted;
  sorted.reserve(items->size());
  for (const SortItem& item : *items) {
    sorted.push_back(listing->entries[item.index]);
  }
  listing->entries.swap(sorted);
}

// Appends the upper-cased UTF-16 form of name; false when it is not UTF-8.
bool AppendKey(std::string_view name, const UpcaseTableSource& upcase,
               const char16_t** table, std::u16string* units) {
  size_t i = 0;
  while (i < name.size()) {
    const unsigned char byte = static_cast<unsigned char>(name[i]);
    if (byte < 0x80) {
      units->push_back(static_cast<char16_t>(
          byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte));
      ++i;
      continue;
    }
    char32_t cp;
    if (!ReadCodePoint(name, &i, &cp)) return false;
    if (cp > 0xFFFF) {
      cp -= 0x10000;
      units->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      units->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
      continue;
    }
    if (*table == nullptr) *table = upcase();
    units->push_back((*table)[cp]);
  }
  return true;
}

}  // namespace

void SortInNtfsOrder(FolderListing* listing, const UpcaseTableSource& upcase) {
  const size_t count = listing->entries.size();
  if (count < 2) return;
  std::vector<SortItem> items(count);

  // Most folders hold only ASCII names. Their UTF-16 units are their bytes,
  // so the upper-cased names buffer is the key buffer, entry for entry.
  if (IsAscii(listing->names)) {
    const std::string keys = AsciiUpper(listing->names);
    for (size_t i = 0; i < count; ++i) {
      const FolderListing::Entry& entry = listing->entries[i];
      items[i] = {0, entry.offset, entry.length, static_cast<uint32_t>(i),
                  false};
    }
    SortByKeys(listing, keys, &items);
    return;
  }

  std::u16string keys;
  keys.reserve(listing->names.size());
  const char16_t* table = nullptr;
  for (size_t i = 0; i < count; ++i) {
    const size_t start = keys.size();
    const bool utf8 = AppendKey(listing->Name(i), upcase, &table, &keys);
    if (!utf8) keys.resize(start);
    items[i] = {0, static_cast<uint32_t>(start),
                static_cast<uint32_t>(keys.size() - start),
                static_cast<uint32_t>(i), !utf8};
  }
  SortByKeys(listing, keys, &items);
}
