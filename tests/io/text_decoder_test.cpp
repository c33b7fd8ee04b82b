/*
 * Checks that TextDecoder gives the same text however its input is cut into pieces. A decoder
 * takes bytes through repeated decode calls that append to one buffer, and finish then settles
 * what was still open at the end, so state carried between calls is what these tests strain.
 * Generated samples are cut evenly and at random, short inputs in every possible way, and line
 * breaks are moved across the offsets of the 16-byte scan. The last test covers the report of NUL
 * characters.
 */
#include "io/text_decoder.h"

#include "samples.h"
#include "same_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace wrml {
namespace {

using test_support::kFFFD;
using test_support::randomPieces;
using test_support::Sample;

// Feeds the pieces in order to one decoder, then whatever they leave over. The sizes may sum to
// less than the input, and an empty list means one call with everything.
std::string decodeInPieces(std::string_view bytes, const std::vector<std::size_t>& pieces) {
    TextDecoder decoder;
    ByteBuffer out;
    for (const std::size_t n : pieces) {
        decoder.decode(bytes.substr(0, n), out);
        bytes.remove_prefix(n);
    }
    // When the pieces used up all the bytes, this passes an empty view, which must change nothing.
    decoder.decode(bytes, out);
    // Needed before the text is compared: a sequence cut short by the end of input, such as a last
    // C3, can only be judged once no more bytes can follow.
    decoder.finish(out);
    return std::string(out.view());
}

// Leaves out the remainder, which decodeInPieces passes in its last call: 700 bytes in pieces of
// 300 give {300, 300}, then 100. The piece size must not be zero.
std::vector<std::size_t> evenPieces(std::size_t size, std::size_t piece) {
    return std::vector<std::size_t>(size / piece, piece);
}

// Every piece size up to 300 and random cuts give the text of the whole input.
void expectSameWhereverCut(const Sample& sample, std::mt19937& rng) {
    // The uncut input comes first, so a plain decoding error shows up apart from one caused by a
    // cut.
    ASSERT_SAME_TEXT(sample.text, decodeInPieces(sample.bytes, {}));
    for (std::size_t piece = 1; piece <= 300; ++piece)
        ASSERT_SAME_TEXT(sample.text, decodeInPieces(sample.bytes, evenPieces(sample.bytes.size(), piece)))
            << "pieces of " << piece;
    for (int round = 0; round < 200; ++round) {
        const auto pieces = randomPieces(sample.bytes.size(), rng);
        ASSERT_SAME_TEXT(sample.text, decodeInPieces(sample.bytes, pieces))
            << "pieces " << ::testing::PrintToString(pieces);
    }
}

TEST(TextDecoder, Utf8IsTheSameWhereverPiecesEnd) {
    // A fixed start value makes a failure repeatable. The generator is carried on through the
    // loop, so each round still gets a different sample and different cuts.
    std::mt19937 rng(1);
    for (int seed = 0; seed < 8; ++seed) {
        const Sample sample = test_support::utf8Sample(rng, 400);
        SCOPED_TRACE(::testing::PrintToString(sample.bytes));
        expectSameWhereverCut(sample, rng);
    }
}

TEST(TextDecoder, Utf16IsTheSameWhereverPiecesEnd) {
    std::mt19937 rng(2);
    for (const bool bigEndian : {false, true})
        for (const bool oddEnd : {false, true})
            for (int seed = 0; seed < 3; ++seed) {
                // Twelve samples in all: two byte orders, with and without a lone last byte, three
                // of each.
                const Sample sample = test_support::utf16Sample(rng, 300, bigEndian, oddEnd);
                SCOPED_TRACE(::testing::PrintToString(sample.bytes));
                expectSameWhereverCut(sample, rng);
            }
}

// Short inputs, where marks and held bytes meet the start and the end, cut in
// every possible way.
TEST(TextDecoder, ShortInputsCutEveryWay) {
    const std::string F = kFFFD;
    // Many inputs begin like a byte-order mark and then turn out otherwise. EF BB followed by "a"
    // must give back the held bytes as one replacement character, and FF FF as two. A second mark
    // after the first is text. In CR CR LF the first CR is a break of its own and only the second
    // pairs with the LF.
    const Sample cases[] = {
        {"\xEF\xBB\xBF", ""},
        {"\xEF\xBB\xBF" "ab", "ab"},
        {"\xEF\xBB", F},
        {"\xEF\xBB" "a", F + "a"},
        {"\xEF" "a", F + "a"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF"},
        {"\xFF", F},
        {"\xFE", F},
        {"\xFF" "a", F + "a"},
        {"\xFF\xFF", F + F},
        {"\xFE\xFE\r", F + F + "\r\n"},
        {"\xFF\xFE", ""},
        {std::string("\xFF\xFE" "a\0", 4), "a"},
        {std::string("\xFE\xFF\0a", 4), "a"},
        {"\xFF\xFE\xFF\xFE", "\xEF\xBB\xBF"},
        {std::string("\xFF\xFE\r\0\n\0", 6), "\r\n"},
        {std::string("\xFF\xFE\n\0\r\0", 6), "\r\n\r\n"},
        {std::string("\xFE\xFF\0\r", 4), "\r\n"},
        {std::string("\xFE\xFF\xD8\x3D\xDE\x00", 6), "\xF0\x9F\x98\x80"},
        {"\xFE\xFF\xD8\x3D", F},
        {std::string("\xFE\xFF\xD8\x3D\0", 5), F + F},
        {std::string("\xFF\xFE\x3D\xD8\x3D\xD8\0\xDE", 8), F + "\xF0\x9F\x98\x80"},
        {std::string("\xFF\xFE\0\xDC" "a\0", 6), F + "a"},
        {"\r", "\r\n"},
        {"\n\r", "\r\n\r\n"},
        {"\r\r\n", "\r\n\r\n"},
        {"a\r\nb", "a\r\nb"},
        {"\xEF\xBB\xBF\r\n\n", "\r\n\r\n"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xF0\x9F\x98", F},
        {"\xF0\x9F\x98" "a", F + "a"},
        {"\xE2\x82\xAC\xC3\xA9\xC3", "\xE2\x82\xAC\xC3\xA9" + F},
        {"\xE0\x80\x80", F + F + F},
        {"\xED\xA0\x80", F + F + F},
        {"\xC3\r\n", F + "\r\n"},
        {"\xC3\xC3\xA9", F + "\xC3\xA9"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        // An input of n bytes has n - 1 inner edges. The test for size guards the unsigned
        // subtraction, which would wrap for an empty input.
        const std::size_t edges = c.bytes.size() > 1 ? c.bytes.size() - 1 : 0;
        // Keeps the number of cuttings, 2 to the power of edges, small. The longest input here has
        // 8 bytes, so 7 edges and 128 cuttings.
        ASSERT_LT(edges, 16u);
        // Bit i of `cuts` set: a piece ends after byte i.
        for (unsigned cuts = 0; cuts < (1u << edges); ++cuts) {
            std::vector<std::size_t> pieces;
            std::size_t start = 0;
            for (std::size_t i = 0; i < edges; ++i)
                if (cuts >> i & 1) {
                    // For 4 bytes and cuts = 101 in binary, bit 0 gives a piece of 1 and bit 2 a
                    // piece of 2 + 1 - 1 = 2. The last byte is left to the final call in
                    // decodeInPieces.
                    pieces.push_back(i + 1 - start);
                    start = i + 1;
                }
            EXPECT_EQ(decodeInPieces(c.bytes, pieces), c.text) << ::testing::PrintToString(pieces);
        }
    }
}

// Each kind of break, and runs of them, at every offset of the 16-byte scan
// and of its end.
TEST(TextDecoder, BreaksAtEveryOffsetOfTheScan) {
    // Each break becomes one CR LF, so the long pattern, CR LF twice, LF twice and CR twice,
    // expects six.
    const std::pair<std::string, std::string> patterns[] = {
        {"\r\n", "\r\n"},
        {"\n", "\r\n"},
        {"\r", "\r\n"},
        {"\r\n\n", "\r\n\r\n"},
        {"\n\r\n", "\r\n\r\n"},
        {"\r\r\n", "\r\n\r\n"},
        {"\r\n\r", "\r\n\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"\r\r", "\r\n\r\n"},
        {"\n\r", "\r\n\r\n"},
        {"\r\n\r\n\n\n\r\r", "\r\n\r\n\r\n\r\n\r\n\r\n"},
        {"\xC3\xA9\n", "\xC3\xA9\r\n"},
        {"\r\n\xC3", "\r\n" + kFFFD},
    };
    for (const auto& [bytes, text] : patterns)
        for (std::size_t before = 0; before <= 40; ++before)
            for (const std::size_t after : {std::size_t{0}, std::size_t{1}, std::size_t{20}}) {
                // The padding holds no breaks, so it only shifts the pattern. Up to 40 bytes
                // before it pass two whole 16-byte blocks, and the tails of 0, 1 and 20 bytes put
                // it at the very end, just before it, and more than a block away.
                const std::string pad(before, 'x'), tail(after, 'y');
                EXPECT_EQ(decodeInPieces(pad + bytes + tail, {}), pad + text + tail)
                    << ::testing::PrintToString(bytes) << " after " << before;
            }
}

TEST(TextDecoder, NulIsDecodedAndReported) {
    const std::pair<std::string, bool> cases[] = {
        {"plain text\r\n", false},
        {std::string("a\0", 2), true},
        {std::string("\xFF\xFE" "a\0b\0", 6), false},
        {std::string("\xFF\xFE" "a\0\0\0", 6), true},
        {std::string("\xFE\xFF\0\0", 4), true},
        {std::string(40, 'x') + std::string(1, '\0'), true}, // found by the 16-byte scan
    };
    for (const auto& [bytes, nul] : cases) {
        TextDecoder decoder;
        ByteBuffer out;
        decoder.decode(bytes, out);
        // The flag follows decoded characters, not raw bytes: in UTF-16 the zero bytes of "a" and
        // "b" are halves of characters and must not set it.
        EXPECT_EQ(decoder.sawNul(), nul) << ::testing::PrintToString(bytes);
        // A NUL is reported but also kept in the output, so the flag and the text have to agree.
        EXPECT_EQ(out.view().find('\0') != std::string_view::npos, nul);
    }
}

} // namespace
} // namespace wrml
