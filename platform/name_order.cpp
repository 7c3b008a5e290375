#include "platform/name_order.h"

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"

namespace {

constexpr uint32_t kNotUtf8 = UINT32_MAX;

struct SortKeys {
  std::u16string units;           // every key, packed
  std::vector<uint32_t> offsets;  // per entry; kNotUtf8 when it has no key
  std::vector<uint32_t> lengths;

  std::u16string_view Key(size_t i) const {
    return std::u16string_view(units).substr(offsets[i], lengths[i]);
  }
};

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
  SortKeys keys;
  keys.units.reserve(listing->names.size());
  keys.offsets.resize(count);
  keys.lengths.resize(count);
  const char16_t* table = nullptr;
  for (size_t i = 0; i < count; ++i) {
    const size_t start = keys.units.size();
    if (AppendKey(listing->Name(i), upcase, &table, &keys.units)) {
      keys.offsets[i] = static_cast<uint32_t>(start);
      keys.lengths[i] = static_cast<uint32_t>(keys.units.size() - start);
    } else {
      keys.units.resize(start);
      keys.offsets[i] = kNotUtf8;
      keys.lengths[i] = 0;
    }
  }

  std::vector<uint32_t> order(count);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const bool a_text = keys.offsets[a] != kNotUtf8;
    const bool b_text = keys.offsets[b] != kNotUtf8;
    if (a_text != b_text) return a_text;
    if (a_text) {
      const int by_key = keys.Key(a).compare(keys.Key(b));
      if (by_key != 0) return by_key < 0;
    }
    return listing->Name(a) < listing->Name(b);
  });

  std::vector<FolderListing::Entry> sorted;
  sorted.reserve(count);
  for (uint32_t i : order) sorted.push_back(listing->entries[i]);
  listing->entries.swap(sorted);
}
