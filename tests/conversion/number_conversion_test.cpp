/*
 * Pins down which texts the two number parsers accept and how values are written as hex and
 * decimal. A parser answers a bad text with an empty optional and leaves the error message to its
 * caller. The append functions add to the string they are given, so the loops here use a new one
 * for each value.
 */
#include "formats/line_layout/number_conversion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace wrml {
namespace {

TEST(NumberConversion, Int32AcceptsEveryRuntimeForm) {
    // $ and x mark hexadecimal, & octal (&17 = 8 + 7 = 15) and % binary (%101 = 5), each after an
    // optional sign. Blanks may lead but not follow. The last entry has 255 characters, the
    // longest text accepted here.
    const std::pair<std::string, std::int32_t> accepted[] = {
        {"0", 0},           {"7", 7},           {"-1", -1},         {"+12", 12},
        {"007", 7},         {" \t 42", 42},     {"$FF", 255},       {"$ff", 255},
        {"x10", 16},        {"X10", 16},        {"0x1F", 31},       {"0X1f", 31},
        {"-$10", -16},      {"&17", 15},        {"%101", 5},        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},       {"$7FFFFFFF", 2147483647},
        {"-0x80000000", -2147483647 - 1},       {std::string(254, '0') + "9", 9},
    };
    for (const auto& [text, value] : accepted) {
        const auto parsed = parseInt32(text);
        ASSERT_TRUE(parsed.has_value()) << text;
        EXPECT_EQ(*parsed, value) << text;
    }
}

TEST(NumberConversion, Int32RejectsEverythingElse) {
    // The range is checked with the sign: $80000000 is too large, though its negative is accepted
    // above. The text of 255 zeros and a 1 is worth just 1 and fails by its length of 256.
    const std::string rejected[] = {
        "",         " ",        "-",         "+",          "$",          "0x",
        "12 ",      "1.5",      "1e3",       "a",          "$G",         "&8",
        "%2",       "--1",      "+-1",       "2147483648", "-2147483649", "$80000000",
        "99999999999999999999", std::string(256, '1'), std::string(255, '0') + "1", "1,",
    };
    for (const auto& text : rejected) EXPECT_FALSE(parseInt32(text).has_value()) << text;
}

TEST(NumberConversion, ColourComponentsUnderAnySettings) {
    // Texts as the filtering pass sees them, after "." became ",".
    const std::pair<const char*, const char*> cases[] = {
        {"0,8", "CC"}, {"0,5", "7F"}, {"1", "FF"},   {"0", "00"},   {"2", "1FE"},
        {"-0,5", "FFFFFF81"}, {",5", "7F"}, {"5,", "4FB"}, {"+1", "FF"}, {"1e0", "FF"},
        {"1E-1", "19"}, {"2,5e-1", "3F"}, {"0,0627", "0F"}, {"0,06", "0F"},
        {"-0", "00"},   {"1e39", "00"},   {"1e400", "00"}, {"1e-400", "00"},
        {"16843009", "FFFFFFFF"},  // 255 * 16843009 = 2^32 - 1, low 32 bits
        {"3e16", "F3BD0000"},      // 7.65e18 fits 64 bits; its low 32 bits are kept
        {"4e16", "00"},            // 1.02e19 does not
    };
    for (const auto& [text, hex] : cases) {
        const auto value = parseCommaDecimal(text);
        ASSERT_TRUE(value.has_value()) << text;
        std::string out;
        appendHex(out, colourComponent(*value));
        EXPECT_EQ(out, hex) << text;
    }
}

TEST(NumberConversion, ColourRejectsWhatIsNotADecimalNumber) {
    // The point is refused, so a caller has to turn it into a comma first. At least one digit is
    // needed before an exponent and one within it, and unlike parseInt32() no leading blank is
    // allowed.
    for (const char* text : {"", ",", "-", "e5", "1e", "1e+", "0,8,1", "0.8", "1 ", " 1", "inf",
                             "nan", "0x1", "1f", "1,2e", "--1", "1e1,5"})
        EXPECT_FALSE(parseCommaDecimal(text).has_value()) << text;
}

TEST(NumberConversion, HexAndDecimalFormatting) {
    // Two digits are the minimum, not a fixed width, and negative values appear as their 32-bit
    // two's complement.
    const std::pair<std::int32_t, const char*> hex[] = {
        {0, "00"}, {15, "0F"}, {16, "10"}, {255, "FF"}, {256, "100"},
        {-1, "FFFFFFFF"}, {-2147483647 - 1, "80000000"}, {2147483647, "7FFFFFFF"}};
    for (const auto& [value, text] : hex) {
        std::string out;
        appendHex(out, value);
        EXPECT_EQ(out, text);
    }
    std::string out;
    // The decimal side takes 64 bits because a face index of 2147483647 is written one higher.
    appendDecimal(out, -2147483648LL);
    out += ' ';
    appendDecimal(out, 2147483648LL);
    EXPECT_EQ(out, "-2147483648 2147483648");
}

} // namespace
} // namespace wrml
