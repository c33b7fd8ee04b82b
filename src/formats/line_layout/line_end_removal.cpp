#include "formats/line_layout/line_end_removal.h"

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

std::uint64_t spacesLeftOf(std::uint64_t run) {
    return (run + (std::uint64_t{1} << kHalvingPasses) - 1) >> kHalvingPasses;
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

// The output of a stretch is never longer than the stretch; this much more
// room lets the copies work 16 bytes at a time.
constexpr std::size_t kSlack = 64;

// First byte in [p, end) that is not a space, or end.
const char* skipSpaces(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i space = _mm_set1_epi8(' ');
    while (end - p >= 16) {
        const auto other = static_cast<unsigned>(maskOf(p, space)) ^ 0xFFFFu;
        if (other) return p + __builtin_ctz(other);
        p += 16;
    }
#endif
    while (p < end && *p == ' ') ++p;
    return p;
}

// Writes the pass's result for [p, end) at `dst`; returns its end. No run of
// spaces and no join may cross either end of the stretch.
char* removeStretch(const char* p, const char* const end, char* dst) {
    // The join pattern ", " CR LF cannot overlap itself, and replacing it by ","
    // never joins two runs of spaces, so both steps fit in one scan.
    auto spaceRun = [&] {
        const char* runEnd = skipSpaces(p + 1, end);
        const std::uint64_t kept = spacesLeftOf(static_cast<std::uint64_t>(runEnd - p));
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
    return dst;
}

} // namespace

std::size_t LineEndRemoval::maxOutput(std::size_t size) const {
    // What is waiting comes out with this piece: the kept spaces of a run, or " " CR.
    return size + static_cast<std::size_t>(spacesLeftOf(run_)) + 2 + kSlack;
}

// One byte of the text by the rules as written: the pieces' edges are rare,
// so their bytes may cost more.
char* LineEndRemoval::step(char c, char* dst) {
    switch (state_) {
    case State::Comma:
        if (c == ' ') {
            state_ = State::CommaSpace;
            return dst;
        }
        break;
    case State::CommaSpace:
        if (c == '\r') {
            state_ = State::CommaSpaceCr;
            return dst;
        }
        if (c == ' ') {
            state_ = State::Spaces;
            run_ = 2;
            return dst;
        }
        *dst++ = ' ';
        break;
    case State::CommaSpaceCr:
        state_ = State::Plain;
        if (c == '\n') return dst; // the join: its comma is written already
        *dst++ = ' ';
        *dst++ = '\r';
        break;
    case State::Spaces:
        if (c == ' ') {
            ++run_;
            return dst;
        }
        dst = static_cast<char*>(std::memset(dst, ' ', spacesLeftOf(run_))) + spacesLeftOf(run_);
        run_ = 0;
        break;
    case State::Plain:
        break;
    }
    state_ = State::Plain;
    if (c == ',') state_ = State::Comma;
    if (c == ' ') {
        state_ = State::Spaces;
        run_ = 1;
        return dst;
    }
    *dst++ = c;
    return dst;
}

const char* LineEndRemoval::carry(const char* p, const char* end, char*& dst) {
    while (p < end && state_ != State::Plain) {
        if (state_ == State::Spaces) {
            const char* runEnd = skipSpaces(p, end);
            run_ += static_cast<std::uint64_t>(runEnd - p);
            p = runEnd;
            if (p == end) break;
        }
        dst = step(*p++, dst);
    }
    return p;
}

char* LineEndRemoval::feed(std::string_view text, char* dst) {
    const char* p = carry(text.data(), text.data() + text.size(), dst);
    const char* const end = text.data() + text.size();
    if (p == end) return dst;
    // The piece's own end may hold the start of a run or a join: those bytes
    // go by the rules one at a time, the rest in one scan.
    const char* tail = end;
    if (end - p >= 3 && end[-3] == ',' && end[-2] == ' ' && end[-1] == '\r') {
        tail = end - 3;
    } else {
        while (tail > p && tail[-1] == ' ') --tail;
        if (tail > p && tail[-1] == ',') --tail;
    }
    dst = removeStretch(p, tail, dst);
    for (p = tail; p < end;) {
        dst = step(*p++, dst);
        p = carry(p, end, dst);
    }
    return dst;
}

char* LineEndRemoval::finish(char* dst) {
    switch (state_) {
    case State::CommaSpace:
        *dst++ = ' ';
        break;
    case State::CommaSpaceCr:
        *dst++ = ' ';
        *dst++ = '\r';
        break;
    case State::Spaces:
        dst = static_cast<char*>(std::memset(dst, ' ', spacesLeftOf(run_))) + spacesLeftOf(run_);
        break;
    case State::Plain:
    case State::Comma:
        break;
    }
    state_ = State::Plain;
    run_ = 0;
    return dst;
}

void LineEndRemoval::feed(std::string_view text, ByteBuffer& out) {
    out.setEnd(feed(text, out.room(maxOutput(text.size()))));
}

void LineEndRemoval::finish(ByteBuffer& out) { out.setEnd(finish(out.room(maxOutput(0)))); }

std::string removeLineEnds(std::string_view text) {
    LineEndRemoval pass;
    const std::size_t room = pass.maxOutput(text.size());
    auto write = [&](char* buffer) { return static_cast<std::size_t>(pass.finish(pass.feed(text, buffer)) - buffer); };
    std::string out;
#if defined(__cpp_lib_string_resize_and_overwrite)
    // Written once, not zeroed first: the zeroing alone costs a tenth of the pass.
    out.resize_and_overwrite(room, [&](char* buffer, std::size_t) { return write(buffer); });
#else
    out.resize(room);
    out.resize(write(out.data()));
#endif
    return out;
}

} // namespace wrml
