/*
 * Compares removeLineEnds() with reference::literalPass() on short runs, very long runs and random
 * texts, then pins single cases and the button handler. The pass first joins lines at comma,
 * space, CR LF and then shrinks runs of spaces, and that order decides several of the results.
 */
#include "engine/convert_action.h"
#include "engine/in_memory_panes.h"
#include "formats/line_layout/line_end_removal.h"
#include "literal_line_end_removal.h"
#include "same_text.h"

#include <gtest/gtest.h>

#include <string>

namespace wrml {
namespace {

TEST(LineEndRemoval, MatchesTheLiteralPassOnEveryRunUpTo70) {
    for (std::size_t n = 0; n <= 70; ++n) {
        const std::string run(n, ' ');
        // The texts place the run alone, between letters, around a break and around joins. In the
        // third one a run of exactly one space completes the join pattern, while other lengths
        // leave the break in place.
        for (const std::string& text :
             {run, "a" + run + "b", "x," + run + "\r\n" + run + "y", ", \r\n" + run + "z" + run,
              run + ", \r\n, \r\n" + run + ",  \r\n" + run}) {
            EXPECT_SAME_TEXT(reference::literalPass(text), removeLineEnds(text)) << "run of " << n;
        }
    }
}

TEST(LineEndRemoval, MatchesTheLiteralPassAroundTwoToThe21) {
    const std::size_t p = std::size_t{1} << 21;
    // Each halving turns n spaces into n / 2, rounded up. After 21 of them p gives 1, p + 1 gives
    // 2 and 3 * p + 5 gives 4, so the lengths sit on both sides of the steps.
    for (const std::size_t n : {p - 1, p, p + 1, 2 * p, 2 * p + 1, 3 * p + 5}) {
        const std::string text = "a" + std::string(n, ' ') + "b, \r\n" + std::string(n, ' ');
        const std::string fast = removeLineEnds(text);
        EXPECT_SAME_TEXT(reference::literalPass(text), fast) << "run of " << n;
    }
    // Past 2^21 spaces, 21 halvings leave more than one.
    EXPECT_SAME_TEXT("  ", removeLineEnds(std::string(p + 1, ' ')));
}

// The scan works on 64-byte windows: random texts put runs, joins and near
// misses across every window boundary.
TEST(LineEndRemoval, MatchesTheLiteralPassOnRandomTexts) {
    const char* pieces[] = {" ", "  ", "   ", "        ", ", \r\n", ",", ", ", "\r", "\n", "\r\n",
                            "0.5", "-12", "a", ""};
    const std::string longRun(70, ' ');
    // Takes the place of the empty last piece. The array keeps only the pointer, so longRun has to
    // outlive it and stay unchanged. Its 70 spaces are more than one window holds.
    pieces[std::size(pieces) - 1] = longRun.c_str();
    std::uint32_t seed = 5;
    // The low bits of such a generator repeat after a few steps, which is why the piece is chosen
    // from the bits above the lowest eight.
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::size_t size = next() % 600;
        while (text.size() < size) text += pieces[(next() >> 8) % std::size(pieces)];
        ASSERT_SAME_TEXT(reference::literalPass(text), removeLineEnds(text)) << "round " << round;
    }
}

struct RemovalCase {
    const char* input;
    const char* expected;
};

TEST(LineEndRemoval, JoinsOnlyCommaSpaceCrLf) {
    // The last case shows that quotes and # mean nothing to the pass: spaces shrink inside them as
    // well.
    const RemovalCase cases[] = {
        {"", ""},
        {"        0 0 0, \r\n        1 0 0, \r\n        0 1 0\r\n", " 0 0 0, 1 0 0, 0 1 0\r\n"},
        {"a,\r\nb", "a,\r\nb"},          // no space after the comma
        {"a,  \r\nb", "a, \r\nb"},       // two spaces: not joined, then shrunk
        {"a,\t\r\nb", "a,\t\r\nb"},      // a tab: not joined
        {"a, \nb", "a, \nb"},            // a lone LF is not the pattern
        {"end, ", "end, "},              // no break after the comma and space
        {"\t\tpoint [", "\t\tpoint ["},  // tabs are never touched
        {" one", " one"},
        {"none", "none"},
        {"\"a    b\" # c   d", "\"a b\" # c d"},
    };
    for (const auto& c : cases) EXPECT_EQ(removeLineEnds(c.input), c.expected) << c.input;
}

TEST(LineEndRemoval, Button2ClickWritesTheIntermediatePane) {
    InMemoryForm form;
    // The pane starts with a text of its own, so the empty result below proves that the click
    // replaces the content and does not add to it.
    EXPECT_EQ(form.Memo2.text(), "Memo1");
    auto panes = form.panes();
    Button2Click(panes, nullptr);
    EXPECT_EQ(form.Memo2.text(), "");
    EXPECT_EQ(form.Memo2.count(), 0);
    form.Memo1.setText("  a, \r\n  b");
    Button2Click(panes, nullptr);
    EXPECT_EQ(form.Memo2.text(), " a, b");
    EXPECT_EQ(form.Memo1.text(), "  a, \r\n  b");
}

} // namespace
} // namespace wrml
