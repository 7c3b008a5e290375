// The page's per-byte encoders (script strings, image addresses) spend
// almost all their time on bytes they copy unchanged. SkipPlainBytes finds
// the next byte that needs a look, sixteen bytes at a time where the
// machine has SSE2 (every x86-64), one table test per byte elsewhere.
#pragma once

#include <cstddef>
#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Besides its single values, an encoder may stop at every control byte
// (below 0x20), or at those and every byte from 0x80 on.
enum class StopRange { kNone, kControls, kControlsAndHigh };

// The bytes an encoder stops at: up to eight single values and a range.
// `table` says the same per byte.
struct ByteStops {
  bool table[256] = {};
  unsigned char values[8] = {};
  int count = 0;
  StopRange range = StopRange::kNone;

  constexpr ByteStops(std::initializer_list<unsigned char> stops,
                      StopRange stop_range) {
    for (unsigned char c : stops) {
      values[count++] = c;
      table[c] = true;
    }
    range = stop_range;
    if (range != StopRange::kNone) {
      for (int c = 0; c < 0x20; ++c) table[c] = true;
    }
    if (range == StopRange::kControlsAndHigh) {
      for (int c = 0x80; c < 0x100; ++c) table[c] = true;
    }
  }
};

#if defined(__SSE2__)
// One bit per byte of the sixteen at `at` that `stops` names.
inline int StopMask(const ByteStops& stops, const char* at) {
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  // Signed compare: below 0x20 and from 0x80 on are both "less than";
  // the bytes from 0x80 on are the negative ones.
  __m128i hit = _mm_setzero_si128();
  if (stops.range != StopRange::kNone) {
    hit = _mm_cmplt_epi8(block, _mm_set1_epi8(0x20));
    if (stops.range == StopRange::kControls) {
      hit = _mm_andnot_si128(_mm_cmplt_epi8(block, _mm_setzero_si128()), hit);
    }
  }
  for (int k = 0; k < stops.count; ++k) {
    hit = _mm_or_si128(
        hit, _mm_cmpeq_epi8(block,
                            _mm_set1_epi8(static_cast<char>(stops.values[k]))));
  }
  return _mm_movemask_epi8(hit);
}
#endif

// Position of the first byte in data[i, n) that `stops` names, n if none.
inline size_t SkipPlainBytes(const ByteStops& stops, const char* data, size_t i,
                             size_t n) {
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    const int mask = StopMask(stops, data + i);
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(mask));
  }
  if (i < n && n >= 16) {
    // The last bytes as the block that ends at n, with the lanes already
    // looked at masked off.
    const int seen = 16 - static_cast<int>(n - i);
    const int mask = StopMask(stops, data + n - 16) & ~((1 << seen) - 1);
    return mask != 0 ? n - 16 + static_cast<size_t>(__builtin_ctz(mask)) : n;
  }
#endif
  while (i < n && !stops.table[static_cast<unsigned char>(data[i])]) ++i;
  return i;
}
