#include "io/text_decoder.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wrml {
namespace {

using Byte = unsigned char;

constexpr char kReplacement[] = "\xEF\xBF\xBD"; // U+FFFD

char* putReplacement(char* o) {
    std::memcpy(o, kReplacement, 3);
    return o + 3;
}

char* putBreak(char* o) {
    o[0] = '\r';
    o[1] = '\n';
    return o + 2;
}

char* putCodePoint(char* o, char32_t cp) {
    if (cp < 0x80) {
        *o++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *o++ = static_cast<char>(0xC0 | (cp >> 6));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *o++ = static_cast<char>(0xE0 | (cp >> 12));
        *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *o++ = static_cast<char>(0xF0 | (cp >> 18));
        *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return o;
}

enum class Sequence { Valid, Invalid, Incomplete };

// The UTF-8 sequence whose lead byte (>= 0x80) is at `p`: Valid with its
// length; Invalid with the length of its maximal invalid prefix, which becomes
// one U+FFFD; Incomplete when [p, end) ends inside a valid prefix.
Sequence utf8Sequence(const Byte* p, const Byte* end, std::size_t& length) {
    const Byte lead = p[0];
    std::size_t needed;
    Byte low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 3;
        if (lead == 0xE0) low = 0xA0;  // no overlongs
        if (lead == 0xED) high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        length = 1;
        return Sequence::Invalid;
    }
    for (std::size_t i = 1; i < needed; ++i) {
        if (p + i == end) {
            length = i;
            return Sequence::Incomplete;
        }
        if (p[i] < low || p[i] > high) {
            length = i;
            return Sequence::Invalid;
        }
        low = 0x80;
        high = 0xBF;
    }
    length = needed;
    return Sequence::Valid;
}

// The end of the stretch from `p` that is copied as it is: everything up to a
// byte >= 0x80, a NUL, a lone CR or a lone LF. CR LF pairs stay in the
// stretch, so text with CR LF breaks is one copy. It may stop one byte short,
// before a lone LF, at a byte that then goes the slow way. `p` must not be the
// LF of a pair.
const Byte* plainStretchEnd(const Byte* p, const Byte* const end) {
    const Byte* q = p;
#if defined(__SSE2__)
    if (q < end && *q == '\n') return q;
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), nul = _mm_setzero_si128();
    // A byte is of interest when it is >= 0x80 (its top bit), a NUL, or one
    // half of "CR here, LF next" without the other: a lone CR, or the byte
    // before a lone LF.
    while (end - q >= 17) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 1));
        const __m128i unpaired = _mm_xor_si128(_mm_cmpeq_epi8(here, cr), _mm_cmpeq_epi8(next, lf));
        const int mask = _mm_movemask_epi8(
            _mm_or_si128(here, _mm_or_si128(unpaired, _mm_cmpeq_epi8(here, nul))));
        if (mask) {
            const Byte* const stop = q + __builtin_ctz(static_cast<unsigned>(mask));
            // The byte before a lone LF may be the LF of a pair, which is
            // part of the stretch.
            return *stop == '\n' ? stop + 1 : stop;
        }
        q += 16;
    }
    // An LF here was checked as the pair of the CR before it.
    if (q > p && *q == '\n') ++q;
#endif
    for (; q < end; ++q) {
        const Byte c = *q;
        if (c >= 0x80 || c == 0 || c == '\n') return q;
        if (c == '\r') {
            if (end - q < 2 || q[1] != '\n') return q;
            ++q;
        }
    }
    return end;
}

} // namespace

// What the first bytes say: the encoding, or Unknown while a mark may still be
// coming; `markSize` is the mark's length when there is one.
TextDecoder::Encoding TextDecoder::markOf(const Byte* b, std::size_t n, std::size_t& markSize) {
    markSize = 0;
    if (b[0] == 0xEF) {
        if (n >= 2 && b[1] != 0xBB) return Encoding::Utf8;
        if (n < 3) return Encoding::Unknown;
        if (b[2] == 0xBF) markSize = 3;
        return Encoding::Utf8;
    }
    if (b[0] == 0xFF || b[0] == 0xFE) {
        if (n < 2) return Encoding::Unknown;
        if (b[0] == 0xFF && b[1] == 0xFE) {
            markSize = 2;
            return Encoding::Utf16Le;
        }
        if (b[0] == 0xFE && b[1] == 0xFF) {
            markSize = 2;
            return Encoding::Utf16Be;
        }
    }
    return Encoding::Utf8;
}

void TextDecoder::decode(std::string_view bytes, ByteBuffer& out) {
    const auto* p = reinterpret_cast<const Byte*>(bytes.data());
    const auto* const end = p + bytes.size();
    if (encoding_ == Encoding::Unknown) {
        std::size_t markSize = 0;
        while (p < end && encoding_ == Encoding::Unknown) {
            held_[heldSize_++] = *p++;
            encoding_ = markOf(held_, heldSize_, markSize);
        }
        if (encoding_ == Encoding::Unknown) return;
        const std::size_t n = heldSize_;
        heldSize_ = 0;
        if (markSize == 0) {
            // No mark: the bytes held to look for one are text.
            Byte lead[sizeof held_];
            std::memcpy(lead, held_, n);
            decodeUtf8(lead, lead + n, out, false);
        }
    }
    if (encoding_ == Encoding::Utf8)
        decodeUtf8(p, end, out, false);
    else
        decodeUtf16(p, end, out);
}

void TextDecoder::finish(ByteBuffer& out) {
    if (encoding_ == Encoding::Unknown) {
        // Too short for a mark.
        Byte lead[sizeof held_];
        const std::size_t n = heldSize_;
        std::memcpy(lead, held_, n);
        heldSize_ = 0;
        encoding_ = Encoding::Utf8;
        decodeUtf8(lead, lead + n, out, true);
        return;
    }
    char* o = out.room(8);
    if (encoding_ == Encoding::Utf8) {
        if (heldSize_) o = putReplacement(o); // a sequence cut short by the end
    } else {
        if (highSurrogate_) o = putReplacement(o);
        if (heldSize_) o = putReplacement(o); // a lone last byte
        highSurrogate_ = 0;
    }
    heldSize_ = 0;
    out.setEnd(o);
}

void TextDecoder::decodeUtf8(const Byte* p, const Byte* const end, ByteBuffer& out, bool last) {
    // No byte becomes more than three (U+FFFD); a held sequence adds a few.
    char* o = out.room(3 * static_cast<std::size_t>(end - p) + 8);
    if (heldSize_) {
        // Complete the sequence the last piece began, a byte at a time.
        while (p < end) {
            held_[heldSize_++] = *p;
            std::size_t length;
            const Sequence s = utf8Sequence(held_, held_ + heldSize_, length);
            if (s == Sequence::Incomplete) {
                ++p;
                continue;
            }
            if (s == Sequence::Valid) {
                std::memcpy(o, held_, length);
                o += length;
                ++p;
            } else {
                // The new byte broke it and starts afresh.
                o = putReplacement(o);
            }
            heldSize_ = 0;
            break;
        }
        if (heldSize_) {
            out.setEnd(o);
            return;
        }
    }
    if (afterCr_ && p < end) {
        afterCr_ = false;
        if (*p == '\n') ++p;
    }
    while (p < end) {
        const Byte* const stretchEnd = plainStretchEnd(p, end);
        std::memcpy(o, p, static_cast<std::size_t>(stretchEnd - p));
        o += stretchEnd - p;
        p = stretchEnd;
        if (p == end) break;
        const Byte c = *p;
        if (c >= 0x80) {
            std::size_t length;
            switch (utf8Sequence(p, end, length)) {
            case Sequence::Valid:
                std::memcpy(o, p, length);
                o += length;
                break;
            case Sequence::Invalid:
                o = putReplacement(o);
                break;
            case Sequence::Incomplete:
                if (last) {
                    o = putReplacement(o);
                } else {
                    std::memcpy(held_, p, length);
                    heldSize_ = length;
                }
                break;
            }
            p += length;
        } else if (c == '\r') {
            o = putBreak(o);
            if (++p == end)
                afterCr_ = true;
            else if (*p == '\n')
                ++p;
        } else if (c == '\n') {
            o = putBreak(o);
            ++p;
        } else {
            if (c == 0) sawNul_ = true;
            *o++ = static_cast<char>(c);
            ++p;
        }
    }
    out.setEnd(o);
}

char* TextDecoder::putUnit(char16_t u, char* o) {
    if (afterCr_) {
        afterCr_ = false;
        if (u == u'\n') return o;
    }
    if (highSurrogate_) {
        const char32_t high = highSurrogate_;
        highSurrogate_ = 0;
        if (u >= 0xDC00 && u <= 0xDFFF)
            return putCodePoint(o, 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00));
        o = putReplacement(o);
    }
    if (u == u'\r') {
        afterCr_ = true;
        return putBreak(o);
    }
    if (u == u'\n') return putBreak(o);
    if (u >= 0xD800 && u <= 0xDBFF) {
        highSurrogate_ = u;
        return o;
    }
    if (u >= 0xDC00 && u <= 0xDFFF) return putReplacement(o);
    if (u == 0) sawNul_ = true;
    return putCodePoint(o, u);
}

void TextDecoder::decodeUtf16(const Byte* p, const Byte* const end, ByteBuffer& out) {
    const bool bigEndian = encoding_ == Encoding::Utf16Be;
    const auto unitAt = [bigEndian](const Byte* b) {
        return static_cast<char16_t>(bigEndian ? (b[0] << 8 | b[1]) : (b[1] << 8 | b[0]));
    };
    // No unit becomes more than three bytes; a waiting surrogate adds three.
    char* o = out.room(3 * (static_cast<std::size_t>(end - p) / 2 + 1) + 8);
    if (heldSize_ && p < end) {
        const Byte unit[2] = {held_[0], *p++};
        heldSize_ = 0;
        o = putUnit(unitAt(unit), o);
    }
    for (; end - p >= 2; p += 2) {
        const char16_t u = unitAt(p);
        if (u >= 0x20 && u < 0x80 && !afterCr_ && !highSurrogate_)
            *o++ = static_cast<char>(u);
        else
            o = putUnit(u, o);
    }
    if (p < end) {
        held_[0] = *p;
        heldSize_ = 1;
    }
    out.setEnd(o);
}

} // namespace wrml
