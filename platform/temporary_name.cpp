/*
 * Builds temporary file names and recognises them again, from the text alone. A target's name is
 * hashed into a fixed-length prefix, and a process id and serial follow it. Each recogniser checks
 * the front it expects, then leaves the rest to one shared parser. The mark and digit count are
 * written out separately in builder and recognisers, so they must change together.
 */
#include "platform/temporary_name.h"

namespace {

// Digits as a number; one too long for 64 bits reads as the largest.
bool TakeNumber(std::string_view& text, uint64_t* value) {
  size_t n = 0;
  uint64_t number = 0;
  for (; n < text.size() && text[n] >= '0' && text[n] <= '9'; ++n) {
    const uint64_t digit = static_cast<uint64_t>(text[n] - '0');
    // Once at the largest value it stays there: 18446744073709551615 still fits, a final 6 instead
    // saturates.
    number =
        number > (UINT64_MAX - digit) / 10 ? UINT64_MAX : number * 10 + digit;
  }
  text.remove_prefix(n);
  *value = number;
  return n > 0;
}

// "<process id>-<serial>.tmp", the end of both forms.
bool IsProcessAndSerial(std::string_view text, uint64_t* process_id) {
  uint64_t serial = 0;
  // *process_id may already be written when the result is false.
  if (!TakeNumber(text, process_id) || text.empty() || text.front() != '-') {
    return false;
  }
  text.remove_prefix(1);
  return TakeNumber(text, &serial) && text == ".tmp";
}

}  // namespace

std::string TemporaryNamePrefix(std::string_view target_name) {
  // FNV-1a: stable across builds and platforms, which a later run of
  // another build needs to find the leftovers.
  uint64_t hash = 0xcbf29ce484222325ull;
  // Unsigned, so bytes above 0x7F hash alike whether or not plain char is signed.
  for (unsigned char c : target_name) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  std::string prefix = ".vistrane-";
  // Highest four bits first, leading zeros kept, so there are always 16 digits.
  for (int shift = 60; shift >= 0; shift -= 4) {
    prefix.push_back("0123456789abcdef"[(hash >> shift) & 0xF]);
  }
  prefix.push_back('-');
  return prefix;
}

std::string TemporaryName(std::string_view prefix, uint64_t process_id,
                          uint64_t serial) {
  return std::string(prefix) + std::to_string(process_id) + "-" +
         std::to_string(serial) + ".tmp";
}

bool IsTemporaryName(std::string_view prefix, std::string_view name,
                     uint64_t* process_id) {
  uint64_t writer = 0;
  // The prefix must match first: substr throws when the name is shorter than it.
  return name.substr(0, prefix.size()) == prefix &&
         IsProcessAndSerial(name.substr(prefix.size()),
                            process_id != nullptr ? process_id : &writer);
}

bool IsAnyTemporaryName(std::string_view name, uint64_t* process_id) {
  constexpr std::string_view kMark = ".vistrane-";
  constexpr size_t kHashDigits = 16;
  if (name.substr(0, kMark.size()) != kMark) return false;
  name.remove_prefix(kMark.size());
  if (name.size() <= kHashDigits || name[kHashDigits] != '-') return false;
  for (size_t i = 0; i < kHashDigits; ++i) {
    if (!((name[i] >= '0' && name[i] <= '9') ||
          (name[i] >= 'a' && name[i] <= 'f'))) {
      return false;
    }
  }
  uint64_t writer = 0;
  return IsProcessAndSerial(name.substr(kHashDigits + 1),
                            process_id != nullptr ? process_id : &writer);
}

bool IsOlderTemporaryName(std::string_view target_name, std::string_view name,
                          uint64_t* process_id) {
  constexpr std::string_view kMark = ".vistrane-";
  // An empty target would otherwise match names that begin with the mark itself.
  if (target_name.empty() ||
      name.substr(0, target_name.size()) != target_name) {
    return false;
  }
  name.remove_prefix(target_name.size());
  if (name.substr(0, kMark.size()) != kMark) return false;
  return IsProcessAndSerial(name.substr(kMark.size()), process_id);
}
