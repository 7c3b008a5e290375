// What every fuzz target shares: the input as text or as fields, and a
// property check that stops the run with a message libFuzzer reports along
// with the input that broke it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

inline std::string_view FuzzText(const uint8_t* data, size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}

// The input cut at NUL bytes, so a seed file can spell out several values;
// missing fields are empty.
inline std::vector<std::string_view> FuzzFields(const uint8_t* data,
                                                size_t size, size_t count) {
  std::vector<std::string_view> fields(count);
  std::string_view rest = FuzzText(data, size);
  for (size_t i = 0; i < count && !rest.empty(); ++i) {
    const size_t cut = rest.find('\0');
    fields[i] = rest.substr(0, cut);
    rest = cut == std::string_view::npos ? std::string_view()
                                         : rest.substr(cut + 1);
  }
  return fields;
}

[[noreturn]] inline void FuzzPropertyFailed(const char* property,
                                            const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line,
               property);
  std::abort();
}

#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : FuzzPropertyFailed(#condition, __FILE__, __LINE__))
