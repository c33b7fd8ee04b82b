// Inputs for the loading tests whose decoded text is known without decoding
// them: they are built from pieces that each decode on their own, chosen so no
// piece changes how its neighbour decodes.
#pragma once

#include <cstddef>
#include <random>
#include <string>
#include <vector>

namespace wrml::test_support {

struct Sample {
    std::string bytes;
    std::string text;
};

inline const std::string kFFFD = "\xEF\xBF\xBD";

/// UTF-8 text with every kind of break, 2-, 3- and 4-byte sequences and invalid
/// ones, and plain stretches of many lengths (so the 16-byte scans meet breaks
/// at every offset).
inline Sample utf8Sample(std::mt19937& rng, std::size_t atoms) {
    struct Atom {
        std::string bytes, text;
        bool noLfAfter = false;           // a lone CR: an LF next would pair with it
        bool noContinuationAfter = false; // a cut-short sequence: a continuation would complete it
    };
    const std::string F = kFFFD;
    const std::vector<Atom> kinds = {
        {"\r\n", "\r\n"},
        {"\n", "\r\n"},
        {"\r", "\r\n", true},
        {"\xC3\xAD", "\xC3\xAD"},
        {"\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xEF\xBB\xBF", "\xEF\xBB\xBF"}, // not at the start: text, not a mark
        {"\x80", F},
        {"\xC0\xAF", F + F},                 // overlong
        {"\xE0\x80\x80", F + F + F},         // overlong
        {"\xED\xA0\x80", F + F + F},         // surrogate
        {"\xF4\x90\x80\x80", F + F + F + F}, // beyond U+10FFFF
        {"\xFF", F},
        {"\xC3", F, false, true},
        {"\xE2\x82", F, false, true},
        {"\xF0\x9F\x98", F, false, true},
    };
    Sample s{"#VRML V2.0 utf8", "#VRML V2.0 utf8"};
    bool noLf = false, noContinuation = false;
    std::uniform_int_distribution<int> pick(0, static_cast<int>(kinds.size()) * 2);
    std::uniform_int_distribution<int> runLength(1, 70);
    for (std::size_t i = 0; i < atoms; ++i) {
        const int k = pick(rng);
        if (k >= static_cast<int>(kinds.size())) {
            // Half of the atoms are plain stretches.
            std::string run;
            for (int n = runLength(rng); n > 0; --n) run += static_cast<char>('!' + rng() % 90);
            s.bytes += run;
            s.text += run;
            noLf = noContinuation = false;
            continue;
        }
        const Atom& a = kinds[static_cast<std::size_t>(k)];
        const auto first = static_cast<unsigned char>(a.bytes[0]);
        if ((noLf && first == '\n') || (noContinuation && first >= 0x80 && first <= 0xBF)) {
            --i;
            continue;
        }
        s.bytes += a.bytes;
        s.text += a.text;
        noLf = a.noLfAfter;
        noContinuation = a.noContinuationAfter;
    }
    return s;
}

/// UTF-16 text with its byte-order mark: BMP characters, surrogate pairs, lone
/// surrogates, every kind of break, and a lone last byte when `oddEnd`.
inline Sample utf16Sample(std::mt19937& rng, std::size_t atoms, bool bigEndian, bool oddEnd) {
    struct Atom {
        std::u16string units;
        std::string text;
        bool noLfAfter = false;
        bool noLowAfter = false; // a lone high surrogate: a low one next would pair with it
    };
    const std::string F = kFFFD;
    const std::vector<Atom> kinds = {
        {u"a", "a"},
        {u"VRML 2", "VRML 2"},
        {u"\u00E9", "\xC3\xA9"},
        {u"\u20AC", "\xE2\x82\xAC"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        {u"\r\n", "\r\n"},
        {u"\n", "\r\n"},
        {u"\r", "\r\n", true},
        {std::u16string(1, char16_t{0xD800}), F, false, true},
        {std::u16string(1, char16_t{0xDC00}), F},
        {u"\uFEFF", "\xEF\xBB\xBF"},
    };
    Sample s;
    std::u16string units;
    bool noLf = false, noLow = false;
    std::uniform_int_distribution<std::size_t> pick(0, kinds.size() - 1);
    for (std::size_t i = 0; i < atoms; ++i) {
        const Atom& a = kinds[pick(rng)];
        const char16_t first = a.units[0];
        if ((noLf && first == u'\n') || (noLow && first >= 0xDC00 && first <= 0xDFFF)) {
            --i;
            continue;
        }
        units += a.units;
        s.text += a.text;
        noLf = a.noLfAfter;
        noLow = a.noLowAfter;
    }
    s.bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t u : units) {
        const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
        s.bytes += bigEndian ? high : low;
        s.bytes += bigEndian ? low : high;
    }
    if (oddEnd) {
        s.bytes += 'x';
        s.text += F; // a lone last byte
    }
    return s;
}

/// Random sizes of the pieces `size` bytes are cut into, summing to `size`;
/// mostly small, so edges fall close together.
inline std::vector<std::size_t> randomPieces(std::size_t size, std::mt19937& rng) {
    std::vector<std::size_t> pieces;
    std::uniform_int_distribution<std::size_t> small(1, 5), large(1, 200);
    while (size) {
        const std::size_t n = std::min(size, rng() % 2 ? small(rng) : large(rng));
        pieces.push_back(n);
        size -= n;
    }
    return pieces;
}

} // namespace wrml::test_support
