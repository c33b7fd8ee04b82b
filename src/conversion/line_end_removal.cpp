#include "line_end_removal.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wrml {
namespace {

// A run of n spaces after 21 passes of "  " -> " ": each pass makes it
// ceil(n / 2), and 21 of them make ceil(n / 2^21).
constexpr std::size_t kHalvingPasses = 21;

std::size_t spacesLeftOf(std::size_t run) {
    return (run + (std::size_t{1} << kHalvingPasses) - 1) >> kHalvingPasses;
}

#if defined(__SSE2__)
// Bit i set where p[i] == c, for the 16 bytes at p.
inline std::uint64_t maskOf(const char* p, __m128i c) {
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), c)));
}

inline std::uint64_t maskOf64(const char* p, __m128i c) {
    return maskOf(p, c) | maskOf(p + 16, c) << 16 | maskOf(p + 32, c) << 32 | maskOf(p + 48, c) << 48;
}

// Copies n bytes 16 at a time; both sides have 15 bytes to spare.
inline void copyChunks(char* dst, const char* src, std::size_t n) {
    for (std::size_t k = 0; k < n; k += 16)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + k), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k)));
}
#endif

bool isJoin(const char* p) {
    return p[0] == ',' && p[1] == ' ' && p[2] == '\r' && p[3] == '\n';
}

// The output is never longer than the input; this much more room lets the
// copies work 16 bytes at a time.
constexpr std::size_t kSlack = 64;

// Writes the text without its line ends to `out` (text.size() + kSlack
// bytes); returns its size.
std::size_t removeInto(std::string_view text, char* const out) {
    char* dst = out;
    const char* p = text.data();
    const char* const end = p + text.size();
    // The join pattern ", " CR LF cannot overlap itself, and replacing it by ","
    // never joins two runs of spaces, so both steps fit in one scan.
    auto spaceRun = [&] {
        const char* runEnd = p + 1;
        while (runEnd < end && *runEnd == ' ') ++runEnd;
        const std::size_t kept = spacesLeftOf(static_cast<std::size_t>(runEnd - p));
        std::memset(dst, ' ', kept);
        dst += kept;
        p = runEnd;
    };
#if defined(__SSE2__)
    // Most of a model is digits and single spaces between line ends. Each
    // 64-byte window's runs of spaces and line ends are found before any is
    // handled, so handling one never waits on finding the next.
    const __m128i space = _mm_set1_epi8(' '), cr = _mm_set1_epi8('\r');
    while (end - p >= 80) {
        const std::uint64_t spaces = maskOf64(p, space);
        const std::uint64_t spacesAfter = maskOf(p + 64, space);
        const std::uint64_t doubled = spaces & (spaces >> 1 | spacesAfter << 63);
        // A join starts two bytes before its CR.
        const std::uint64_t joinCandidates = maskOf64(p, cr) >> 2 | maskOf(p + 64, cr) << 62;
        std::uint64_t events = doubled | joinCandidates;
        const char* copied = p; // bytes before this are written
        const char* next = p + 64;
        while (events) {
            const auto at = static_cast<unsigned>(__builtin_ctzll(events));
            const char* const event = p + at;
            if ((doubled >> at) & 1) {
                copyChunks(dst, copied, static_cast<std::size_t>(event - copied));
                dst += event - copied;
                const std::uint64_t past = ~(spaces >> at);
                const auto run = past ? static_cast<unsigned>(__builtin_ctzll(past)) : 64u;
                if (at + run >= 64) {
                    // The run may go on past the window: count it all.
                    p = event;
                    spaceRun();
                    copied = next = p;
                    break;
                }
                *dst++ = ' ';
                copied = event + run;
                events &= ~std::uint64_t{0} << (at + run);
            } else if (isJoin(event)) {
                copyChunks(dst, copied, static_cast<std::size_t>(event - copied));
                dst += event - copied;
                *dst++ = ',';
                copied = event + 4;
                if (at + 4 >= 64) {
                    next = copied;
                    break;
                }
                events &= ~std::uint64_t{0} << (at + 4);
            } else {
                events &= events - 1;
            }
        }
        if (copied < next) {
            copyChunks(dst, copied, static_cast<std::size_t>(next - copied));
            dst += next - copied;
        }
        p = next;
    }
#endif
    while (p < end) {
        if (*p == ' ' && end - p >= 2 && p[1] == ' ') {
            spaceRun();
        } else if (end - p >= 4 && isJoin(p)) {
            *dst++ = ',';
            p += 4;
        } else {
            *dst++ = *p++;
        }
    }
    return static_cast<std::size_t>(dst - out);
}

} // namespace

std::string removeLineEnds(std::string_view text) {
    std::string out;
#if defined(__cpp_lib_string_resize_and_overwrite)
    // Written once, not zeroed first: the zeroing alone costs a tenth of the pass.
    out.resize_and_overwrite(text.size() + kSlack,
                             [&](char* buffer, std::size_t) { return removeInto(text, buffer); });
#else
    out.resize(text.size() + kSlack);
    out.resize(removeInto(text, out.data()));
#endif
    return out;
}

void Button2Click(ConversionPanes& panes, Sender) {
    panes.intermediate.setText(removeLineEnds(panes.input.text()));
}

} // namespace wrml
