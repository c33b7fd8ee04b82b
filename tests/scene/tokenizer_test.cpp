/*
 * Pins down how the tokenizer turns VRML text into numbers, tokens and error messages. Each test
 * but the last puts a literal text into a Tokenizer and reads it front to back. Typed reads such
 * as readFloat and readIntList share one cursor with next(), so each result also depends on what
 * earlier reads consumed. Malformed input must raise a SceneError whose text, line and column
 * included, is compared word for word.
 */
#include "core/scene_error.h"
#include "formats/vrml/tokenizer.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace wrml::scene {
namespace {

TEST(Tokenizer, ReadsEveryVrmlNumberForm) {
    struct Case {
        const char* text;
        float value;
    };
    const Case cases[] = {{".5", 0.5f},     {"1e-3", 1e-3f},   {"-0", -0.0f},  {"+2", 2.0f},
                          {"1.", 1.0f},     {"-.5E+2", -50.0f}, {"3", 3.0f},    {"1e-40", 1e-40f},
                          {"0.1", 0.1f}};
    for (const Case& c : cases) {
        Tokenizer t(c.text);
        // No case expects 99, so a read that returns true without storing a value is noticed.
        float v = 99;
        ASSERT_TRUE(t.readFloat(v)) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        // -0.0f == 0.0f holds, so only the sign bit shows that "-0" kept its sign.
        EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << c.text;
        // End proves the whole text was taken: a read of "1." that left the point behind would
        // fail here.
        EXPECT_EQ(t.next().kind, TokenKind::End) << c.text;
    }
}

// Short decimals take a quicker way than the general conversion; both must
// give the same float for every digit count and point position.
TEST(Tokenizer, ShortDecimalsReadExactlyAsTheGeneralConversion) {
    // A fixed seed gives the same numbers on every run, so a failure can be repeated.
    std::uint32_t seed = 3;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    std::string text;
    // 16777217 is 2^24 + 1, the first whole number a float cannot hold; it rounds to 16777216.
    std::vector<std::string> numbers = {"16777216", "16777217", "1677721.7", "0.000000001", "0.0000000001",
                                        "99999999", "123456789", "-0.0", "0", "5.", ".5"};
    for (int i = 0; i < 20000; ++i) {
        const int digits = 1 + static_cast<int>(next() % 10);
        std::string n = next() % 2 ? "-" : "";
        // Runs from 0 to digits. With 3 digits, 0 gives ".ddd" and 3 gives "ddd" without a point,
        // as the loop ends before reaching it.
        const int point = static_cast<int>(next() % static_cast<std::uint32_t>(digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point) n += '.';
            n += static_cast<char>('0' + next() % 10);
        }
        numbers.push_back(n);
    }
    for (const std::string& n : numbers) text += n + " ";
    Tokenizer t(text);
    for (const std::string& n : numbers) {
        float expected = 0;
        const char* start = n.data();
        ASSERT_EQ(std::from_chars(start, start + n.size(), expected).ec, std::errc()) << n;
        float v = 0;
        ASSERT_TRUE(t.readFloat(v)) << n;
        // Comparing bits tells "-0.0" from "0", which == would not.
        ASSERT_EQ(std::bit_cast<std::uint32_t>(v), std::bit_cast<std::uint32_t>(expected)) << n;
    }
}

TEST(Tokenizer, ListsMixEveryNumberFormAndStopAtWhatIsNotOne) {
    // The list's opening bracket is taken as already read. The "]" in the comment does not end the
    // list; the one on the third line does, and is consumed, so 7 comes next.
    Tokenizer ints("1, 2 0x10,-3 # note ]\n +4\t5,\n]  7");
    std::vector<std::int32_t> got;
    ASSERT_TRUE(ints.readIntList(got));
    EXPECT_EQ(got, (std::vector<std::int32_t>{1, 2, 16, -3, 4, 5}));
    EXPECT_EQ(ints.position().line, 3u);
    ASSERT_TRUE(ints.readInt(got.emplace_back()));
    EXPECT_EQ(got.back(), 7);

    // A brace ends the list with false: the four values read so far stay, and the brace is left
    // for next().
    Tokenizer floats(".5 1e2, -0 3 } ]");
    std::vector<float> values;
    EXPECT_FALSE(floats.readFloatList(values));
    EXPECT_EQ(values, (std::vector<float>{0.5f, 100.0f, -0.0f, 3.0f}));
    EXPECT_EQ(floats.next().kind, TokenKind::CloseBrace);
}

TEST(Tokenizer, ReadsDecimalAndHexadecimalIntegers) {
    // Hexadecimal covers all 32 bits, so 0xFFFFFFFF wraps to -1, while decimal must fit the signed
    // range.
    Tokenizer t("0x1F -1 +7 0XfF 2147483647 -2147483648 0xFFFFFFFF");
    const std::int32_t expected[] = {31, -1, 7, 255, 2147483647, INT32_MIN, -1};
    for (std::int32_t e : expected) {
        std::int32_t v = 0;
        ASSERT_TRUE(t.readInt(v));
        EXPECT_EQ(v, e);
    }
}

TEST(Tokenizer, RejectsMalformedNumbersWithTheirPosition) {
    struct Case {
        const char* text;
        bool integer;
        const char* message;
    };
    // The whole word is judged: "12abc" is not read as 12 with a rest. The position is the word's
    // start, here after a line break and two blanks.
    const Case cases[] = {
        {"\n  1.2.3", false, "line 2, column 3: \"1.2.3\" is not a number"},
        {"12abc", false, "line 1, column 1: \"12abc\" is not a number"},
        {"-inf", false, "line 1, column 1: \"-inf\" is not a number"},
        {"1e99999", false, "line 1, column 1: \"1e99999\" is not a number"},
        {"1.5", true, "line 1, column 1: \"1.5\" is not an integer"},
        {"2147483648", true, "line 1, column 1: \"2147483648\" is not a 32-bit integer"},
        {"0x", true, "line 1, column 1: \"0x\" is not an integer"},
    };
    for (const Case& c : cases) {
        Tokenizer t(c.text);
        float f = 0;
        std::int32_t i = 0;
        try {
            if (c.integer) t.readInt(i);
            else t.readFloat(f);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const SceneError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(Tokenizer, TreatsCommasAndCommentsAsSpaceAndCountsLines) {
    Tokenizer t("#VRML V2.0 utf8\r\n  a,,b # c d\r\n\t[e]{f}\"x\"");
    const std::pair<TokenKind, std::uint32_t> expected[] = {
        {TokenKind::Identifier, 2}, {TokenKind::Identifier, 2}, {TokenKind::OpenBracket, 3},
        {TokenKind::Identifier, 3}, {TokenKind::CloseBracket, 3}, {TokenKind::OpenBrace, 3},
        {TokenKind::Identifier, 3}, {TokenKind::CloseBrace, 3}, {TokenKind::String, 3},
        {TokenKind::End, 3}};
    for (const auto& [kind, line] : expected) {
        const Token tok = t.next();
        EXPECT_EQ(tok.kind, kind) << tok.text;
        EXPECT_EQ(tok.line, line) << tok.text;
    }
}

TEST(Tokenizer, ReadsIdentifiersWithAnyLegalCharacter) {
    // Anything but the delimiters is part of a name, non-ASCII included.
    Tokenizer t("a-b+c'd_e:f|g Größe obj.001 x\xEF\xBF\xBDy");
    for (const char* name : {"a-b+c'd_e:f|g", "Größe", "obj.001", "x\xEF\xBF\xBDy"}) {
        const Token tok = t.next();
        EXPECT_EQ(tok.kind, TokenKind::Identifier);
        EXPECT_EQ(tok.text, name);
    }
}

TEST(Tokenizer, StringsKeepEscapesAndLineBreaks) {
    Tokenizer t("\"say \\\"hi\\\" \\\\ now\r\nnext\" after");
    const Token s = t.next();
    ASSERT_EQ(s.kind, TokenKind::String);
    // Unquoting drops the escaping backslashes but keeps the CR LF as it stands.
    EXPECT_EQ(Tokenizer::unquote(s.text), "say \"hi\" \\ now\r\nnext");
    EXPECT_EQ(t.next().line, 2u);
}

TEST(Tokenizer, UnterminatedStringNamesWhereItStarts) {
    Tokenizer t("a\r\n  \"never closed\r\n");
    t.next();
    EXPECT_THROW(
        {
            try {
                t.next();
            } catch (const SceneError& e) {
                EXPECT_STREQ(e.what(), "line 2, column 3: string without its closing quotation mark");
                // Thrown again so that EXPECT_THROW sees it; the inner catch is there only to
                // compare the message.
                throw;
            }
        },
        SceneError);
}

TEST(Tokenizer, ColumnsCountCharactersNotBytes) {
    // In UTF-8 é takes 2 bytes, the euro sign 3 and the blank 1, so byte offset 6 is the x, the
    // fourth character.
    EXPECT_EQ(Tokenizer::where("é\xE2\x82\xAC x", {6, 1}), "line 1, column 4");
}

} // namespace
} // namespace wrml::scene
