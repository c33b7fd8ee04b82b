// The passes fed in pieces: a run of spaces, a join, a line break, a field or
// a keyword cut anywhere must come out as if the text had come whole.
#include "engine/convert.h"
#include "engine/convert_action.h"
#include "core/errors.h"
#include "formats/line_layout/filtering_pass.h"
#include "engine/in_memory_panes.h"
#include "formats/line_layout/line_end_removal.h"
#include "literal_line_end_removal.h"
#include "same_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wrml {
namespace {

// Cuts `text` into pieces of `size` bytes, or at random points when size is 0.
std::vector<std::string_view> cut(std::string_view text, std::size_t size, std::uint32_t seed = 1) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        std::size_t n = size;
        if (n == 0) n = 1 + ((seed = seed * 1103515245u + 12345u) >> 16) % 40;
        pieces.push_back(text.substr(0, n));
        text.remove_prefix(pieces.back().size());
    }
    return pieces;
}

std::string removedInPieces(const std::vector<std::string_view>& pieces) {
    LineEndRemoval pass;
    ByteBuffer out;
    for (const std::string_view piece : pieces) pass.feed(piece, out);
    pass.finish(out);
    return std::string(out.view());
}

// Texts whose runs, joins and breaks fall on every kind of edge.
std::vector<std::string> removalTexts() {
    std::vector<std::string> texts = {
        "        0 0 0, \r\n        1 0 0, \r\n        0 1 0\r\n",
        "a, \r\n, \r\n, \r\nb",
        ", \r\n \r\n",          // a join whose result looks like another: not joined again
        "x,  \r\ny, \ry, \n",  // near misses
        "end, ", "end,", "end, \r", " ", "  ", "a   ",
        "\"a    b\" # c   d\r\n\t\tpoint [",
    };
    const char* parts[] = {" ", "  ", "     ", ", \r\n", ",", ", ", "\r", "\n", "\r\n", "0.5", "-1", "a"};
    std::uint32_t seed = 3;
    for (int t = 0; t < 40; ++t) {
        std::string text;
        while (text.size() < 300) text += parts[((seed = seed * 1103515245u + 12345u) >> 8) % std::size(parts)];
        texts.push_back(text);
    }
    return texts;
}

TEST(BlockEdges, RemovalPassGivesTheWholeTextsResult) {
    for (const std::string& text : removalTexts()) {
        const std::string whole = reference::literalPass(text);
        ASSERT_SAME_TEXT(whole, removeLineEnds(text));
        for (std::size_t size = 0; size <= 300; ++size)
            ASSERT_SAME_TEXT(whole, removedInPieces(cut(text, size, static_cast<std::uint32_t>(text.size()))))
                << "pieces of " << size << " in: " << ::testing::PrintToString(text);
    }
}

TEST(BlockEdges, RemovalPassCountsARunAcrossManyPieces) {
    // Past 2^21 spaces a run keeps more than one: the count must survive the edges.
    const std::size_t p = std::size_t{1} << 21;
    for (const std::size_t n : {p, p + 1, 3 * p + 5}) {
        const std::string text = "a," + std::string(n, ' ') + "b, \r\n" + std::string(n, ' ') + ", ";
        for (const std::size_t size : {std::size_t{1} << 16, std::size_t{4093}})
            ASSERT_SAME_TEXT(removeLineEnds(text), removedInPieces(cut(text, size))) << n << " in pieces of " << size;
    }
    EXPECT_SAME_TEXT("  ", removedInPieces(cut(std::string(p + 1, ' '), 1000)));
}

// The filtering pass's script for text fed in pieces, or the error it stops with.
struct Filtered {
    std::string script;
    std::string error;
};

Filtered filteredInPieces(const std::vector<std::string_view>& pieces, bool addToGroup = true) {
    StringSink sink;
    ScriptWriter writer(sink, true);
    FilteringPass pass(writer, addToGroup);
    Filtered out;
    try {
        for (const std::string_view piece : pieces) pass.feed(piece);
        pass.finish();
    } catch (const ConversionError& e) {
        out.error = e.what();
    }
    writer.flush();
    out.script = std::move(sink.text);
    return out;
}

// The window's run over the same text kept whole in Memo2.
Filtered filteredWhole(const std::string& text) {
    InMemoryForm form;
    form.Memo2.setText(text);
    auto panes = form.panes();
    Filtered out;
    try {
        Button3Click(panes, nullptr);
    } catch (const ConversionError& e) {
        out.error = e.what();
    }
    out.script = std::string(form.Memo3.text());
    return out;
}

std::vector<std::string> filterTexts() {
    const std::string triangle =
        " appearance Appearance { material Material { diffuseColor 0.8 0.4 0 } }\r\n"
        " point [\r\n 0 0 0, 1 0 0, 0 1 0\r\n ]\r\n coordIndex [\r\n 0, 1, 2, -1\r\n ]\r\n";
    return {
        triangle + triangle,
        // Breaks of every kind, also a CR at one piece's end and LF at the next's start.
        " point [\r 1 2 3\n coordIndex [\n\r 0, 1, 2, -1\r\n\r\n",
        // Keyword lines that are data lines, and an appearance line that is one.
        " point [\r\n point [\r\n coordIndex [\r\n appearance a b c d e f 0.5 1 0 tail\r\n",
        " coordIndex [\r\n appearance a b c d e f 0 0.5 1, 7, 8, -1\r\n",
        // Unindented and long command words, lines without spaces, empty lines.
        "point [\r\n coordIndexAndMore\r\n\r\n-\r\n point [\r\nnospace\r\n point [\r\n1 2 3, 4 5 6, 7\r\n",
        // Awkward fields: commas in vertex fields, spaces and signs in face fields.
        " point [\r\n 1,2 3, ,, 4e-3 a,b 7,\r\n coordIndex [\r\n  1 2, +5, $1F, 2147483647, -1, 9 ,99,-1\r\n",
        // Partial counts carried between blocks.
        " point [\r\n 0 0 0, 1 0\r\n coordIndex [\r\n 0, 1, 2, -1\r\n point [\r\n 5 6 7\r\n",
        // Faces cut every four fields, and errors at the end of a line.
        " coordIndex [\r\n 0, 1, 2, 3, -1, 4, 5, 6, -1\r\n coordIndex [\r\n 0, 1, 2, -1,\r\n",
        " coordIndex [\r\n 0, 1, x2, -1\r\n",
        " appearance Appearance { material Material { diffuseColor 0.8x 0 0 } }\r\n",
        // The last line without a break.
        " point [\r\n 1 2 3",
        "",
    };
}

TEST(BlockEdges, FilteringPassGivesTheWholeTextsResult) {
    for (const std::string& text : filterTexts()) {
        const Filtered whole = filteredWhole(text);
        for (std::size_t size = 0; size <= 200; ++size) {
            const Filtered pieces = filteredInPieces(cut(text, size, static_cast<std::uint32_t>(size + 7)));
            ASSERT_EQ(pieces.error, whole.error) << "pieces of " << size << " in: " << ::testing::PrintToString(text);
            ASSERT_SAME_TEXT(whole.script, pieces.script) << "pieces of " << size << " in: " << ::testing::PrintToString(text);
        }
    }
}

TEST(BlockEdges, LongLinesAreReadFieldByField) {
    // A vertex and a face line of a few MB, fed in pieces that cut fields and
    // numbers, against the same lines read whole.
    std::string text = " point [\r\n";
    for (int i = 0; i < 300000; ++i) text += " " + std::to_string(i % 1000) + ".25 -" + std::to_string(i % 7) + " 1e-3,";
    text += "\r\n coordIndex [\r\n";
    for (int i = 0; i < 300000; ++i) text += " " + std::to_string(i) + ", " + std::to_string(i + 1) + ", 0, -1,";
    text += " 5\r\n";
    const Filtered whole = filteredWhole(text);
    ASSERT_EQ(whole.error, "");
    for (const std::size_t size : {std::size_t{1} << 16, std::size_t{65521}, std::size_t{4099}, std::size_t{0}})
        ASSERT_SAME_TEXT(whole.script, filteredInPieces(cut(text, size)).script) << "pieces of " << size;
}

TEST(BlockEdges, ConvertStreamsWhatTheWindowWrites) {
    // The whole Convert action: the window's run keeps its intermediate text,
    // the streamed one passes it on in pieces, on one thread or two.
    const std::vector<std::string> texts = {
        "#VRML V2.0 utf8\r\nShape {\r\n  appearance Appearance { material Material { diffuseColor 0.8 0.4 0 } }\r\n"
        "  geometry IndexedFaceSet {\r\n    coord Coordinate {\r\n      point [\r\n        0 0 0, \r\n"
        "        1 0 0, \r\n        0 1 0\r\n      ]\r\n    }\r\n    coordIndex [\r\n      0, 1, 2, -1\r\n"
        "    ]\r\n  }\r\n}\r\n",
        "      point [\r\n        1 2 3, \r\n        4 5 6 \r\n    coordIndex [\r\n  0, 1, \r\n  2, -1\r\n",
        // An error: what was written before it is the same.
        "      point [\r\n        1 2 3\r\n    coordIndex [\r\n  0, 1, \r\n  2, -1, \r\n",
    };
    for (const std::string& text : texts) {
        InMemoryForm form;
        form.Memo1.setText(text);
        auto panes = form.panes();
        ConversionCounts window;
        std::string windowError;
        try {
            window = BitBtn2Click(panes, nullptr);
        } catch (const ConversionError& e) {
            windowError = e.what();
        }
        for (const bool pipelined : {false, true}) {
            for (std::size_t size = 1; size <= 120; ++size) {
                TextViewSource source(text, size);
                ConversionOptions options;
                options.pipelined = pipelined;
                StringSink sink;
                TaskProgress progress;
                ConversionCounts streamed;
                std::string streamedError;
                try {
                    streamed = convert(source, options, sink, progress);
                } catch (const ConversionError& e) {
                    streamedError = e.what();
                }
                ASSERT_EQ(streamedError, windowError) << "pieces of " << size;
                ASSERT_SAME_TEXT(form.Memo3.text(), sink.text) << "pieces of " << size;
                EXPECT_EQ(streamed.rows, window.rows);
                EXPECT_EQ(streamed.faces, window.faces);
                EXPECT_EQ(streamed.objects, window.objects);
            }
        }
    }
}

} // namespace
} // namespace wrml
