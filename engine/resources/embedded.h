// Access to the files that the build turns into byte arrays (see
// cmake/Embed.cmake). Declare a resource once with VISTRANE_EMBEDDED(name),
// then read it with EMBEDDED_TEXT(name).
#pragma once

#include <cstddef>
#include <string_view>

#define VISTRANE_EMBEDDED(symbol)             \
  extern const unsigned char symbol##_data[]; \
  extern const std::size_t symbol##_size;

#define EMBEDDED_TEXT(symbol) \
  std::string_view(reinterpret_cast<const char*>(symbol##_data), symbol##_size)
