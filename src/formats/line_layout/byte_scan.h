// Finding the next byte of interest in long texts, 16 bytes at a time where
// the processor has SSE2 (every x86-64 one does).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// For the per-byte handlers of the scans below: a call per byte found would
// cost more than the handling.
#if defined(__GNUC__)
#define WRML_INLINE __attribute__((always_inline))
#else
#define WRML_INLINE
#endif

namespace wrml {

/// First position in [p, end) holding `a` or `b`, or `end`.
inline const char* findEither(const char* p, const char* end, char a, char b) {
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b);
    while (end - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(chunk, va), _mm_cmpeq_epi8(chunk, vb)));
        if (mask) return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    for (; p < end; ++p)
        if (*p == a || *p == b) return p;
    return end;
}

/// Calls `onByte(position)` for every `c` in `text`, in order. A 64-byte
/// window's positions are all known before the first call for it, so work on
/// one position does not wait on finding the next.
template <typename OnByte> void forEachByte(std::string_view text, char c, OnByte&& onByte) {
    const char* base = text.data();
    const char* const end = base + text.size();
#if defined(__SSE2__)
    const __m128i vc = _mm_set1_epi8(c);
    auto maskOf = [&](const char* p) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(
            _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), vc))));
    };
    for (; end - base >= 64; base += 64) {
        std::uint64_t mask = maskOf(base) | maskOf(base + 16) << 16 | maskOf(base + 32) << 32 | maskOf(base + 48) << 48;
        for (; mask; mask &= mask - 1) onByte(base + __builtin_ctzll(mask));
    }
#endif
    for (; base < end; ++base)
        if (*base == c) onByte(base);
}

} // namespace wrml
