#include "platform/temporary_name.h"

namespace {

bool TakeDigits(std::string_view& text) {
  size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  text.remove_prefix(n);
  return n > 0;
}

}  // namespace

std::string TemporaryNamePrefix(std::string_view target_name) {
  // FNV-1a: stable across builds and platforms, which a later run of
  // another build needs to find the leftovers.
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : target_name) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  std::string prefix = ".vistrane-";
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

bool IsTemporaryName(std::string_view prefix, std::string_view name) {
  if (name.substr(0, prefix.size()) != prefix) return false;
  name.remove_prefix(prefix.size());
  if (!TakeDigits(name) || name.empty() || name.front() != '-') return false;
  name.remove_prefix(1);
  return TakeDigits(name) && name == ".tmp";
}
