/*
 * Checks how InMemoryPane divides a text into lines and how clear(), add() and setText() change
 * the text and the count. The division cases read the pane back through count() and line().
 */
#include "engine/in_memory_panes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wrml {
namespace {

// The lines are copied into strings because the pane is gone when the function returns.
std::vector<std::string> lines(const std::string& text) {
    InMemoryPane pane(text);
    std::vector<std::string> out;
    for (std::int32_t i = 0; i < pane.count(); ++i) out.emplace_back(pane.line(i));
    return out;
}

struct DivisionCase {
    const char* text;
    std::vector<std::string> expected;
};

TEST(LineDivision, BreaksOfEveryKind) {
    // A break ends a line and does not open another, so "a\r\n" is one line and an empty text has
    // none. Pairs are taken from the left: in "a\n\r\nb" the LF takes the CR, and the second LF
    // ends an empty line.
    const std::vector<DivisionCase> cases = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\rb", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\n\rb", {"a", "b"}},        // LF CR is one break
        {"a\n\r\nb", {"a", "", "b"}},  // LF CR, then a lone LF
        {"a\r\rb", {"a", "", "b"}},    // two lone CRs
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"a\r\nb\n", {"a", "b"}},
        {"x y\tz", {"x y\tz"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lines(c.text), c.expected) << "text: " << ::testing::PrintToString(c.text);
    }
}

TEST(InMemoryPane, AddAfterClearEndsEveryLineWithCrLf) {
    InMemoryPane pane("old text\r\nwithout final break");
    pane.clear();
    EXPECT_EQ(pane.count(), 0);
    pane.add("obj.end");
    pane.add("");
    EXPECT_EQ(pane.count(), 2);
    EXPECT_EQ(pane.text(), "obj.end\r\n\r\n");
    EXPECT_EQ(pane.line(1), "");
}

TEST(InMemoryPane, AddToTextWithoutFinalBreakStartsANewLine) {
    InMemoryPane pane("a\r\nb");
    // The open line "b" is closed first; otherwise the two texts would merge into "bc".
    pane.add("c");
    EXPECT_EQ(pane.text(), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(pane.count(), 3);
    EXPECT_EQ(pane.line(2), "c");
}

TEST(InMemoryPane, LineViewFollowsSetText) {
    InMemoryPane pane("one\r\ntwo");
    // Reading a line before setText() shows that no earlier division of the text is kept.
    EXPECT_EQ(pane.line(1), "two");
    pane.setText("x\ny\nz");
    EXPECT_EQ(pane.count(), 3);
    EXPECT_EQ(pane.line(2), "z");
    EXPECT_THROW((void)pane.line(3), std::out_of_range);
}

} // namespace
} // namespace wrml
