// The assertion the tests compare scripts with: it must fail on any
// difference and say where in a few lines, however large the texts.
#include "same_text.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wrml::test_support {
namespace {

// About 4 MB of script lines, the n-th of them saying n.
std::string script(std::size_t lines) {
    std::string s;
    for (std::size_t i = 1; i <= lines; ++i) s += "v " + std::to_string(i) + " 0 0 \r\n";
    return s;
}

TEST(SameText, EqualTextsPass) {
    const std::string large = script(300000);
    // The second argument is a fresh copy, so equal bytes in separate buffers must pass, not
    // merely one buffer compared with itself.
    EXPECT_TRUE(sameText("a", "b", large, std::string(large)));
    EXPECT_TRUE(sameText("a", "b", "", ""));
}

TEST(SameText, ADifferenceIsPlacedAndShownInAFewLines) {
    const std::string large = script(300000);
    std::string changed = large;
    // One byte changes and the length stays, so the message gives the same size twice and the line
    // number has to come from counting newlines.
    changed[large.find("v 123456 0 0")] = 'f';
    std::string longer = large + "obj.end\r\n";
    std::string oneLine(3'000'000, 'x');
    std::string oneLineChanged = oneLine;
    // The excerpt runs from 60 bytes before the difference up to, but not including, 60 bytes
    // after it: 60 x, the tab, then 59 x, with "..." at both cut ends.
    oneLineChanged[2'000'000] = '\t';
    // The reference members spare copies of the large strings. The literals of the last case
    // become temporaries that the braces keep alive as long as the array.
    const struct {
        const char* name;
        const std::string& expected;
        const std::string& actual;
        std::vector<std::string> parts; // each in the message
    } cases[] = {
        {"a byte changed", large, changed,
         {"sizes " + std::to_string(large.size()) + " and " + std::to_string(large.size()), ", line 123456:",
          "expected line: v 123456 0 0 \\r\\n", "actual line:   f 123456 0 0 \\r\\n"}},
        {"more at the end", large, longer,
         {"first difference at byte " + std::to_string(large.size()), "expected line: (end)",
          "actual line:   obj.end\\r\\n"}},
        {"less at the end", longer, large, {"expected line: obj.end\\r\\n", "actual line:   (end)"}},
        {"inside a line of MBs", oneLine, oneLineChanged,
         {"byte 2000000, line 1:", "actual line:   ..." + std::string(60, 'x') + "\\t" + std::string(59, 'x') + "..."}},
        {"from nothing", "", "a\rb\x01", {"sizes 0 and 4", "actual line:   a\\rb\\x01"}},
    };
    for (const auto& c : cases) {
        const ::testing::AssertionResult r = sameText("expected", "actual", c.expected, c.actual);
        ASSERT_FALSE(r) << c.name;
        const std::string message = r.message();
        EXPECT_LT(message.size(), 600u) << c.name;
        // A raw carriage return would let a terminal overwrite the line, so it may appear only in
        // its escaped form.
        EXPECT_EQ(message.find('\r'), std::string::npos) << c.name;
        for (const std::string& part : c.parts) EXPECT_NE(message.find(part), std::string::npos) << c.name << ": " << message;
    }
}

TEST(SameText, TheMacrosFailAsTheirGtestKinds) {
    EXPECT_NONFATAL_FAILURE(EXPECT_SAME_TEXT("script\r\n", "scrypt\r\n"), "first difference at byte 3, line 1");
    // The extra line starts at byte 8, where the expected text has ended, so the actual line is
    // just the second line break.
    EXPECT_FATAL_FAILURE(ASSERT_SAME_TEXT("script\r\n", "script\r\n\r\n"), "actual line:   \\r\\n");
}

} // namespace
} // namespace wrml::test_support
