/*
 * Feeds intermediate lines to the filtering pass in an in-memory form and compares the script left
 * in Memo3 with the expected text. Most tests go through filter(), which fills Memo2, calls
 * Button3Click and returns a copy of Memo3. Tests that set options, watch the window state or
 * expect an error pass their own form, because the other overload drops its form on return. Two
 * tests build pseudo-random lines and work out the expected script with a second, plain version of
 * the rule. GR lives outside the form, so a check on it belongs right after the run it describes.
 */
#include "core/errors.h"
#include "engine/convert_action.h"
#include "formats/line_layout/filtering_pass.h"
#include "engine/in_memory_panes.h"
#include "formats/line_layout/number_conversion.h"
#include "same_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wrml {
namespace {

// The two parts frame the csoport.add lines that stand at the end of a script. A hex escape takes
// in as many hex digits as follow it, so the bytes after \xC3 end properly here because "g" is no
// hex digit; a letter from a to f in that place would be swallowed.
const std::string kGroupOpen = "\r\nhely(0,0,0)\r\ncsoport() DEF PLANT\r\n";
const std::string kGroupEnd = "csoport.v\xC3\xA9ge\r\n";
// Built from the two constants above at start-up. Constants in one file are set in the order of
// their definition, so this line has to stay below them.
const std::string kGroupBlockEmpty = kGroupOpen + kGroupEnd;

// compare() cuts the range to the text's length, so a text shorter than the prefix gives false and
// does not throw.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Runs the filtering pass on intermediate lines given without their breaks.
std::string filter(InMemoryForm& form, const std::vector<std::string>& lines) {
    // The last line gets its CR LF too, so a text built here never ends in an open line. When the
    // pass throws, nothing is returned, and what was written so far can be read from the caller's
    // form.
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    form.Memo2.setText(text);
    auto panes = form.panes();
    Button3Click(panes, nullptr);
    return std::string(form.Memo3.text());
}

std::string filter(const std::vector<std::string>& lines) {
    InMemoryForm form;
    return filter(form, lines);
}

// One shape as the first pass would leave it: each keyword follows a single space, which makes it
// field 1. The colour gives 0.8 * 255 = 204 = CC, 0.4 * 255 = 102 = 66 and 00. The seven lines
// have the indices 0 to 6, on which the progress tests below rely.
const std::vector<std::string> kTriangle = {
    " appearance Appearance { material Material { diffuseColor 0.8 0.4 0 } }",
    " point [", " 0 0 0, 1 0 0, 0 1 0", " ]", " coordIndex [", " 0, 1, 2, -1", " ]"};

TEST(FilteringPass, OptionsChooseTheObjectStartForm) {
    struct Case {
        bool grouped, smoothNo;
        const char* start;
        const char* members;
    };
    // The two options act independently: cb1 adds the DEF name and the csoport.add line, ra1 turns
    // the 2 of obj.start into 1.
    const Case cases[] = {
        {true, false, "obj.start(2) DEF FACE_1", " csoport.add(FACE_1)\r\n"},
        {true, true, "obj.start(1) DEF FACE_1", " csoport.add(FACE_1)\r\n"},
        {false, false, "obj.start(2)", ""},
        {false, true, "obj.start(1)", ""},
    };
    for (const auto& c : cases) {
        InMemoryForm form;
        form.cb1.setChecked(c.grouped);
        form.ra1.setChecked(c.smoothNo);
        const std::string out = filter(form, kTriangle);
        EXPECT_SAME_TEXT(std::string("sz\xC3\xADn(#CC6600)\r\n") + c.start +
                             "\r\nv 0 0 0 \r\nv 1 0 0 \r\nv 0 1 0 \r\nf 1 2 3 \r\nobj.end\r\n\r\n"
                             "\r\nhely(0,0,0)\r\ncsoport() DEF PLANT\r\n" +
                             c.members + "csoport.v\xC3\xA9ge\r\n",
                         out);
    }
}

TEST(FilteringPass, TwoGroupedShapesAndGrAfterTheRun) {
    std::vector<std::string> lines = kTriangle;
    lines.insert(lines.end(), kTriangle.begin(), kTriangle.end());
    InMemoryForm form;
    const std::string out = filter(form, lines);
    EXPECT_NE(out.find("obj.start(2) DEF FACE_2\r\n"), std::string::npos);
    const std::string tail =
        "csoport() DEF PLANT\r\n csoport.add(FACE_1)\r\n csoport.add(FACE_2)\r\ncsoport.v\xC3\xA9ge\r\n";
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    // The numbering starts at 1 and moves on with each grouped object, so after FACE_1 and FACE_2
    // the next free number is 3.
    EXPECT_EQ(GR, 3);
    // Each shape writes 8 lines: colour, start, three vertices, one face, obj.end and an empty
    // line. The group block adds 6, its empty line and two csoport.add lines included: 2 * 8 + 6 =
    // 22.
    EXPECT_EQ(form.Memo3.count(), 22);
    // The same input again gives the same output: K, O and GR restart.
    EXPECT_SAME_TEXT(out, filter(form, lines));
    EXPECT_EQ(GR, 3);
}

TEST(FilteringPass, PartialCountCarriesIntoTheNextBlock) {
    const std::string out = filter({
        " point [", " 0 0 0, 1 0", // five fields: one vertex, two left over (O = 2)
        " coordIndex [", " 0, 1, 2, -1", // O reaches 4 after two fields
        " point [", " 5 6 7",     // O = 2 carried from the face block's "2, -1"
        " coordIndex [", " 0, 1, 2, -1, 3, 4, 5, -1"});
    // A new block restarts the line being built but not the count O. In the last face block O
    // enters at 2, left by the vertex fields 6 and 7, so 0 and 1 already fill "f 1 2 ". Then 2,
    // -1, 3 and 4 fill "f 3 4 5 ", and the last two fields stay unwritten.
    EXPECT_SAME_TEXT("obj.start(2) DEF FACE_1\r\nv 0 0 0 \r\n"
                     "f 1 2 \r\nobj.end\r\n\r\n"
                     "obj.start(2) DEF FACE_2\r\nv 5 \r\n"
                     "f 1 2 \r\nf 3 4 5 \r\nobj.end\r\n\r\n"
                     "\r\nhely(0,0,0)\r\ncsoport() DEF PLANT\r\n"
                     " csoport.add(FACE_1)\r\n csoport.add(FACE_2)\r\ncsoport.v\xC3\xA9ge\r\n",
                     out);
}

// Long vertex lines take the 16-byte path; build them from awkward pieces and
// compare with the rule applied literally.
TEST(FilteringPass, LongVertexLinesMatchTheLiteralRule) {
    // No piece holds a space, so fields are parted only by the space added per field below. Pieces
    // of commas alone or of nothing make empty fields, which still count as coordinates, and the
    // 24-digit number is longer than a 16-byte step.
    const char* pieces[] = {"0", "-1.25", ",", "1e-3,", "123456789012345678901234", ",,", "a,b", "7,", ""};
    // A fixed seed and unsigned arithmetic, which wraps by definition, give the same lines on each
    // run, so a failing round can be repeated.
    std::uint32_t seed = 7;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 200; ++round) {
        std::string line;
        const int fields = 1 + static_cast<int>(next() % 40);
        for (int f = 0; f < fields; ++f) {
            line += ' ';
            const int parts = static_cast<int>(next() % 3);
            for (int k = 0; k <= parts; ++k) line += pieces[next() % std::size(pieces)];
        }
        // The rule as written: drop the commas, split at spaces, skip field 0.
        std::string stripped;
        for (char c : line)
            if (c != ',') stripped += c;
        std::vector<std::string> split{""};
        for (char c : stripped) {
            if (c == ' ')
                split.emplace_back();
            else
                split.back() += c;
        }
        std::string expected = "obj.start(2) DEF FACE_1\r\n", W = "v ";
        int O = 0;
        // Each line begins with a space, so split[0] is empty here. Three fields fill a vertex
        // line; one or two left at the end are dropped, as W is never added to expected after the
        // loop.
        for (std::size_t i = 1; i < split.size(); ++i) {
            W += split[i] + " ";
            if (++O > 2) {
                expected += W + "\r\n";
                W = "v ";
                O = 0;
            }
        }
        const std::string out = filter({" point [", line});
        ASSERT_SAME_TEXT(expected, out.substr(0, expected.size())) << "line: " << line;
        // The prefix check above would also pass if the pass wrote a vertex too many. The text has
        // to go on with the empty line that opens the group block, which rules that out. The
        // ASSERT before it keeps substr() from starting past the end of a short output.
        ASSERT_EQ(out.substr(expected.size(), 2), "\r\n") << "line: " << line;
    }
}

// Face fields are read in place when they are plain; build lines from pieces
// that are and are not, and compare with the rule applied literally.
TEST(FilteringPass, FaceFieldsMatchTheLiteralRule) {
    // Spaces vanish before the fields are read, so neighbouring pieces grow together: "-" and "1
    // 2" become -12, and " -1" becomes the plain end mark.
    const char* pieces[] = {"0", "12", "-1", " ", "  ", "999999999", "0000000001", "2147483647",
                            "-", "+5", "$1F", "1 2", "x", "-1 ", " -1", "-12", "9", "199", "09", "-0"};
    std::uint32_t seed = 11;
    auto next = [&] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 400; ++round) {
        std::string line = " ";
        const int fields = 1 + static_cast<int>(next() % 12);
        for (int f = 0; f < fields; ++f) {
            if (f) line += ", ";
            const int parts = static_cast<int>(next() % 2);
            for (int k = 0; k <= parts; ++k) line += pieces[next() % std::size(pieces)];
        }
        // The rule as written: drop the spaces, split at ",", count every field.
        std::string stripped;
        for (char c : line)
            if (c != ' ') stripped += c;
        std::vector<std::string> split{""};
        for (char c : stripped) {
            if (c == ',')
                split.emplace_back();
            else
                split.back() += c;
        }
        std::string expected, W = "f ", error;
        int O = 0;
        for (const std::string& field : split) {
            // The end mark is compared as text, not as a number. "-0000000001" is therefore an
            // ordinary index and comes out as 0, while "-1" adds nothing to the line but still
            // counts as a field.
            if (field != "-1") {
                const auto value = parseInt32(field);
                if (!value) {
                    error = "\"" + field + "\" is an invalid integer";
                    break;
                }
                // Widened before the 1 is added, because 2147483647 is among the pieces and its
                // successor does not fit 32 bits.
                W += std::to_string(std::int64_t{*value} + 1) + " ";
            }
            if (++O > 3) {
                expected += W + "\r\n";
                W = "f ";
                O = 0;
            }
        }
        InMemoryForm form;
        try {
            filter(form, {" coordIndex [", line});
            EXPECT_EQ(error, "") << "line: " << line;
            // Reached only when the run did not throw. A failed run never gets to obj.end, so for
            // it expected holds just the face lines finished before the bad field.
            expected += "obj.end\r\n";
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.what(), error) << "line: " << line;
        }
        const std::string out(form.Memo3.text());
        ASSERT_SAME_TEXT(expected, out.substr(0, expected.size())) << "line: " << line;
    }
}

// The last line ends where the text's memory ends; reading its fields must
// not look past it (the sanitizer build checks).
TEST(FilteringPass, FieldsAtTheVeryEndOfTheTextAreReadInsideIt) {
    // In the third case three fields bring the count to 3, one short of a full line, so the face
    // is dropped and obj.end comes first.
    const std::pair<const char*, const char*> cases[] = {
        {"   7,  8,  9, -1", "f 8 9 10 \r\nobj.end\r\n"},
        {"   7,  8,  9,  1", "f 8 9 10 2 \r\nobj.end\r\n"},
        {" 1,   22222222,  3", "obj.end\r\n"},
    };
    for (const auto& [last, expected] : cases) {
        InMemoryForm form;
        // Set directly and not through filter(), which would put a CR LF after the last line and
        // so leave bytes to read behind it.
        form.Memo2.setText(std::string(" coordIndex [\r\n") + last);
        auto panes = form.panes();
        Button3Click(panes, nullptr);
        EXPECT_TRUE(startsWith(std::string(form.Memo3.text()), expected)) << form.Memo3.text();
    }
}

TEST(FilteringPass, FacesAreCutEveryFourFields) {
    const std::string out = filter({" coordIndex [", " 0, 1, 2, 3, -1, 4, 5, 6, -1"});
    EXPECT_SAME_TEXT("f 1 2 3 4 \r\nf 5 6 7 \r\nobj.end\r\n\r\n" + kGroupBlockEmpty, out);
}

TEST(FilteringPass, OnlyFieldOneIsAKeyword) {
    // Unindented, tab-indented, wrong case, and a list opened on its keyword
    // line: none of these is a keyword, and the list's own numbers are never data.
    const std::string out = filter({"point [", "\tpoint [", " Point [", " 1 2 3", " point [ 9 9 9",
                                    " 0 0 0", "coordIndex [", " appearance"});
    // Only " point [ 9 9 9" opens an object, and its nines do not appear. The missing obj.end
    // shows that the unindented coordIndex line opened no face block.
    EXPECT_SAME_TEXT("obj.start(2) DEF FACE_1\r\nv 0 0 0 \r\n" + kGroupOpen +
                         " csoport.add(FACE_1)\r\n" + kGroupEnd,
                     out);
}

TEST(FilteringPass, VertexLineWithoutLeadingSpaceLosesItsFirstField) {
    // Field 0 is "1" here, so the vertices are made from 2 3 4 and 5 6 7.
    const std::string out = filter({" point [", "1 2 3, 4 5 6, 7"});
    EXPECT_TRUE(startsWith(out, "obj.start(2) DEF FACE_1\r\nv 2 3 4 \r\nv 5 6 7 \r\n\r\n")) << out;
}

TEST(FilteringPass, LinesWithoutFieldOneAndShortAppearanceLines) {
    // No field 1 (empty line, no space at all) is the empty command word; an
    // appearance line too short for a colour writes none and the run goes on.
    const std::string out = filter({"", "appearance", " appearance Appearance { material }",
                                    " point [", " 1 2 3"});
    EXPECT_SAME_TEXT("obj.start(2) DEF FACE_1\r\nv 1 2 3 \r\n\r\nhely(0,0,0)\r\ncsoport() DEF PLANT\r\n"
                     " csoport.add(FACE_1)\r\ncsoport.v\xC3\xA9ge\r\n",
                     out);
}

TEST(FilteringPass, FaceNumbersDoNotWrap) {
    // $10 is hexadecimal 16 and gives 17. The sums reach one past the 32-bit maximum, so they need
    // a wider type.
    const std::string out = filter({" coordIndex [", " 2147483647, $10, -2147483648, -1"});
    EXPECT_TRUE(startsWith(out, "f 2147483648 17 -2147483647 \r\nobj.end\r\n")) << out;
}

TEST(FilteringPass, EmptyInputGivesTheGroupBlockOnly) {
    InMemoryForm form;
    form.Memo1.setText("");
    auto panes = form.panes();
    // This handler starts from Memo1, whereas filter() starts from Memo2. With no lines the bar's
    // maximum, the last line index, is -1, and the events are never pumped. The four rows are the
    // group block with its empty line.
    BitBtn2Click(panes, nullptr);
    EXPECT_SAME_TEXT(kGroupBlockEmpty, form.Memo3.text());
    EXPECT_EQ(form.bar.max, -1);
    EXPECT_FALSE(form.bar.visible);
    EXPECT_EQ(form.Label1.caption, "ROWS: 4");
    EXPECT_EQ(form.Label1.colour, LabelColour::Black);
    EXPECT_TRUE(form.Label1.visible);
    EXPECT_TRUE(form.Memo3.visible());
    EXPECT_EQ(form.events.calls, 0);
}

TEST(FilteringPass, RowCounterTurnsRedAbove30000) {
    for (const auto& [objects, caption, colour] :
         {std::tuple{29996, "ROWS: 30000", LabelColour::Black},
          std::tuple{29997, "ROWS: 30001", LabelColour::Red}}) {
        InMemoryForm form;
        // Without grouping an object adds exactly one row, its start line. The group block adds 4,
        // so 29996 objects make 30000 rows, still black, and one more turns the label red.
        form.cb1.setChecked(false);
        std::vector<std::string> lines;
        for (int i = 0; i < objects; ++i) {
            lines.emplace_back(" point [");
            lines.emplace_back("-"); // no space: no vertices, one plain object start
        }
        filter(form, lines);
        EXPECT_EQ(form.Label1.caption, caption);
        EXPECT_EQ(form.Label1.colour, colour);
    }
}

TEST(FilteringPass, ProgressMovesBeforeEachLinesEvents) {
    InMemoryForm form;
    std::vector<std::int32_t> positions;
    // The hook runs inside filter(), once per input line, and sees the window as it is during a
    // run: bar shown, output and label hidden.
    form.events.hook = [&] {
        positions.push_back(form.bar.position);
        EXPECT_TRUE(form.bar.visible);
        EXPECT_FALSE(form.Memo3.visible());
        EXPECT_FALSE(form.Label1.visible);
    };
    filter(form, kTriangle);
    EXPECT_EQ(form.bar.max, 6);
    EXPECT_EQ(positions, (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6}));
}

TEST(FilteringPass, AddToGroupIsReadAtEveryObject) {
    InMemoryForm form;
    std::vector<std::string> lines = kTriangle;
    lines.insert(lines.end(), kTriangle.begin(), kTriangle.end());
    // Untick "Add to group" while the first object's faces are being read.
    form.events.hook = [&] {
        // Position 5 is the first shape's face line. Its object has started by then and keeps its
        // name, while the second start finds the box unticked and stays plain. GR therefore stops
        // at 2.
        if (form.bar.position == 5) form.cb1.setChecked(false);
    };
    const std::string out = filter(form, lines);
    EXPECT_NE(out.find("obj.start(2) DEF FACE_1\r\n"), std::string::npos);
    EXPECT_NE(out.find("obj.end\r\n\r\nsz\xC3\xADn(#CC6600)\r\nobj.start(2)\r\n"), std::string::npos);
    EXPECT_EQ(GR, 2);
}

struct FailureCase {
    std::vector<std::string> lines;
    const char* message;
    // Index of the rejected line, counted from 0; the bar still stands there after the error.
    std::int32_t failingLine;
    const char* writtenBefore;
};

TEST(FilteringPass, RejectedNumbersStopTheRunAndLeaveThePanesAsTheyWere) {
    // The float messages show commas because the points are replaced before the number is read. In
    // the second case the comma after -1 opens a fifth, empty field; the face was complete at the
    // fourth and is already written. A colour line appears only once its three parts are read, so
    // the last case leaves nothing.
    const FailureCase cases[] = {
        {{" point [", " 1 2 3", " appearance Appearance { material Material { diffuseColor 0.8x 0 0 } }"},
         "\"0,8x\" is an invalid float", 2, "obj.start(2) DEF FACE_1\r\nv 1 2 3 \r\n"},
        {{" point [", " 1 2 3", " coordIndex [", " 0, 1, 2, -1,"},
         "\"\" is an invalid integer", 3, "obj.start(2) DEF FACE_1\r\nv 1 2 3 \r\nf 1 2 3 \r\n"},
        {{" coordIndex [", " 0, 1.5, 2, -1"}, "\"1.5\" is an invalid integer", 1, ""},
        {{" appearance Appearance { material Material { diffuseColor 1 1.2.3 0 } }"},
         "\"1,2,3\" is an invalid float", 0, ""},
    };
    for (const auto& c : cases) {
        InMemoryForm form;
        try {
            filter(form, c.lines);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const ConversionError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // The exception leaves the window as it was in the middle of the run, with the label still
        // without its number.
        EXPECT_SAME_TEXT(c.writtenBefore, form.Memo3.text());
        EXPECT_FALSE(form.Memo3.visible());
        EXPECT_TRUE(form.bar.visible);
        EXPECT_EQ(form.bar.position, c.failingLine);
        EXPECT_FALSE(form.Label1.visible);
        EXPECT_EQ(form.Label1.caption, "ROWS:");
    }
}

TEST(FilteringPass, GrKeepsItsValueAfterAFailedRun) {
    InMemoryForm form;
    // Both vertex blocks are numbered before "x" is rejected, which leaves GR at 3 for the check
    // below.
    EXPECT_THROW(filter(form, {" point [", " 1 2 3", " point [", " 4 5 6", " coordIndex [", " x"}),
                 ConversionError);
    EXPECT_EQ(GR, 3);
    // The next run that completes shows the panes again.
    filter(form, kTriangle);
    EXPECT_TRUE(form.Memo3.visible());
    EXPECT_TRUE(form.Label1.visible);
    EXPECT_FALSE(form.bar.visible);
}

} // namespace
} // namespace wrml
