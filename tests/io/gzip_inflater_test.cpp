/*
 * Checks a streaming gzip decoder from the outside: the compressed bytes go in by feed, inflate is
 * called until it returns an empty view, and finish then closes the input. One test cuts valid,
 * truncated, damaged and concatenated inputs at each position and expects the same text or error
 * message wherever the cut falls. The other checks that the expansion limit is exact to the byte
 * and counts output across members.
 */
#include "io/gzip_inflater.h"

#include "core/errors.h"
#include "gzip_bytes.h"
#include "io/piece_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace wrml {
namespace {

using test_support::gzipOf;

constexpr std::uint64_t kNoLimit = ~std::uint64_t{0};

// The inflated text, or the message it was refused with.
std::string inflateCut(std::string_view bytes, std::size_t cut, std::size_t step) {
    try {
        GzipInflater inflater("m.gz", kNoLimit);
        std::string out;
        // A cut at 0 or at the full size makes one piece empty, so feeding nothing must be
        // harmless too.
        for (const std::string_view piece : {bytes.substr(0, cut), bytes.substr(cut)}) {
            inflater.feed(piece);
            // An empty result here means only that the fed bytes are used up, not that the text
            // has ended, so each piece is drained before the next is fed.
            for (auto o = inflater.inflate(step); !o.empty(); o = inflater.inflate(step)) {
                EXPECT_LE(o.size(), step);
                out.append(o);
            }
        }
        // Truncation can only be told once no more input will come; without this call a cut-off
        // member would pass as complete text.
        inflater.finish();
        return out;
    } catch (const FileError& e) {
        return std::string("error: ") + e.what();
    }
}

TEST(GzipInflater, SplitAtEveryPosition) {
    const std::string member = gzipOf("#VRML V2.0 utf8\nShape {}\n");
    const std::string second = gzipOf("Group {}\n");
    std::string corrupt = member;
    corrupt[member.size() / 2] ^= 0x55;
    const std::string refused = "error: Unable to decompress file \"m.gz\": the gzip data is ";
    const std::string truncated = refused + "truncated", damaged = refused + "corrupt";
    const std::string text = "#VRML V2.0 utf8\nShape {}\n";
    // Two bytes, 1F 8B, commit the decoder to another member: a lone 1F after a member is ignored,
    // but the pair with nothing after it is truncated.
    const std::pair<std::string, std::string> cases[] = {
        {member, text},
        {member + second, text + "Group {}\n"},
        {member + second + member, text + "Group {}\n" + text},
        // After the last member, bytes that do not start another are ignored.
        {member + "\x1F", text},
        {member + "\x1F" "A" + second, text},
        {member + "trailing" + second, text},
        {member + "\x1F\x8B", truncated},
        {member + "\x1F\x8B" "xyz", damaged},
        {member.substr(0, member.size() - 1), truncated},
        {member.substr(0, 2), truncated},
        {member + second.substr(0, 12), truncated},
        {corrupt, damaged},
    };
    for (const auto& [bytes, expected] : cases)
        for (const std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20})
            for (std::size_t cut = 0; cut <= bytes.size(); ++cut)
                ASSERT_EQ(inflateCut(bytes, cut, step), expected)
                    << ::testing::PrintToString(bytes) << " cut at " << cut << ", steps of "
                    << step;
}

TEST(GzipInflater, ExpansionLimitIsExact) {
    const std::string packed = gzipOf(std::string(100000, 'a')) + gzipOf(std::string(5, 'b'));
    struct Case {
        std::uint64_t limit;
        bool fits;
    };
    // The members expand to 100000 + 5 bytes, so 100004 is passed only in the second member and
    // 99999 already in the first.
    for (const Case c : {Case{100005, true}, Case{100004, false}, Case{99999, false}})
        for (const std::size_t step : {std::size_t{1024}, std::size_t{100005}, kReadPiece}) {
            GzipInflater inflater("big.gz", c.limit);
            inflater.feed(packed);
            std::uint64_t total = 0;
            try {
                for (auto o = inflater.inflate(step); !o.empty(); o = inflater.inflate(step))
                    total += o.size();
                inflater.finish();
                EXPECT_TRUE(c.fits) << c.limit;
                EXPECT_EQ(total, 100005u);
            } catch (const FileError& e) {
                EXPECT_FALSE(c.fits) << c.limit;
                EXPECT_EQ(std::string(e.what()), "File \"big.gz\" expands beyond the limit of " +
                                                     std::to_string(c.limit) +
                                                     " bytes when decompressed");
                // Output handed out before the refusal must itself stay within the limit.
                EXPECT_LE(total, c.limit);
            }
        }
}

} // namespace
} // namespace wrml
