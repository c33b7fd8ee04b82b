// convert() choosing its reader (--reader auto, the window's Detect) and
// stopping at a cancel, whichever reader runs and however the text comes.
#include "engine/convert.h"
#include "engine/in_memory_panes.h"
#include "same_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace wrml {
namespace {

// The exporter's layout: keywords and numbers on lines of their own.
const std::string kLineLayoutShape =
    "Shape {\r\n  geometry IndexedFaceSet {\r\n    coord Coordinate {\r\n      point [\r\n"
    "        0 0 0, \r\n        1 0 0, \r\n        0 1 0\r\n      ]\r\n    }\r\n    coordIndex [\r\n"
    "      0, 1, 2, -1\r\n    ]\r\n  }\r\n}\r\n";

// `shape` repeated after a VRML97 header until the text passes `bytes`.
std::string repeated(const std::string& shape, std::size_t bytes) {
    std::string text = "#VRML V2.0 utf8\r\n";
    while (text.size() < bytes) text += shape;
    return text;
}

constexpr std::size_t kBlock = 64 * 1024;
// Several blocks, so a first block lost or handed over twice shows.
const std::string kLayoutText = repeated(kLineLayoutShape, 5 * kBlock);
const std::string kSceneText = repeated("Shape { geometry Box { size 1 2 3 } }\r\n", 5 * kBlock);

// A source read as a file or a pipe is: block by block, never whole.
class StreamedSource final : public TextSource {
  public:
    StreamedSource(std::string_view text, std::size_t block) : text_(text, block) {}
    std::string_view next() override { return text_.next(); }
    std::uint64_t bytesRead() const override { return text_.bytesRead(); }
    std::uint64_t totalBytes() const override { return text_.totalBytes(); }

  private:
    TextViewSource text_;
};

class CountingSink final : public ScriptSink {
  public:
    void write(std::string_view block, std::int64_t count) override {
        text.append(block);
        lines += count;
    }
    void finish() override { finished = true; }
    std::string text;
    std::int64_t lines = 0;
    bool finished = false;
};

std::string scriptBy(Reader reader, const std::string& text) {
    ConversionOptions options;
    options.reader = reader;
    TextViewSource source(text);
    StringSink sink;
    TaskProgress task;
    convert(source, options, sink, task);
    return sink.text;
}

TEST(ConvertAuto, GivesTheScriptOfTheReaderTheFirstBlockChooses) {
    const struct {
        const char* name;
        const std::string& text;
        Reader reader;
    } cases[] = {{"line layout", kLayoutText, Reader::LineLayout}, {"scene", kSceneText, Reader::Scene}};
    for (const auto& c : cases) {
        const std::string expected = scriptBy(c.reader, c.text);
        // Otherwise the case could not tell the readers apart.
        ASSERT_NE(expected, scriptBy(c.reader == Reader::Scene ? Reader::LineLayout : Reader::Scene, c.text)) << c.name;
        for (const bool streamed : {false, true})
            for (const bool pipelined : {false, true}) {
                ConversionOptions options;
                options.reader = Reader::Auto;
                options.pipelined = pipelined;
                TextViewSource whole(c.text);
                StreamedSource stream(c.text, kBlock);
                TextSource& source = streamed ? static_cast<TextSource&>(stream) : whole;
                CountingSink sink;
                TaskProgress task;
                const ConversionCounts counts = convert(source, options, sink, task);
                const std::string how = std::string(c.name) + (streamed ? ", streamed" : ", whole") +
                                        (pipelined ? ", pipelined" : "");
                EXPECT_SAME_TEXT(expected, sink.text) << how;
                EXPECT_EQ(counts.rows, sink.lines) << how;
                EXPECT_TRUE(sink.finished) << how;
            }
    }
}

// Asks for a cancel when the binding first hears of the run's progress.
class CancelAtFirstStep final : public TaskProgress {
  protected:
    void onStep(std::int64_t) override { requestCancel(); }
};

TEST(ConvertCancel, EveryReaderStopsAndLeavesTheSinkUnfinished) {
    const struct {
        const char* name;
        const std::string& text;
        Reader reader;
        bool streamed, pipelined, intermediate;
        bool stopsReading; // the source is left unread: nothing reads ahead of the cancel
    } cases[] = {
        {"line layout, streamed", kLayoutText, Reader::LineLayout, true, false, false, true},
        {"line layout, pipelined", kLayoutText, Reader::LineLayout, true, true, false, false},
        {"line layout, whole", kLayoutText, Reader::LineLayout, false, true, false, false},
        {"line layout into a pane", kLayoutText, Reader::LineLayout, false, true, true, false},
        {"line layout streamed into a pane", kLayoutText, Reader::LineLayout, true, true, true, true},
        {"scene, whole", kSceneText, Reader::Scene, false, true, false, false},
        {"scene, streamed", kSceneText, Reader::Scene, true, true, false, true},
        {"auto, line layout", kLayoutText, Reader::Auto, true, true, false, false},
        {"auto, line layout into a pane", kLayoutText, Reader::Auto, false, true, true, false},
        {"auto, scene", kSceneText, Reader::Auto, false, true, false, false},
        {"auto, scene streamed", kSceneText, Reader::Auto, true, true, false, true},
    };
    for (const auto& c : cases) {
        ConversionOptions options;
        options.reader = c.reader;
        options.pipelined = c.pipelined;
        TextViewSource whole(c.text);
        StreamedSource stream(c.text, kBlock);
        TextSource& source = c.streamed ? static_cast<TextSource&>(stream) : whole;
        InMemoryPane pane;
        CountingSink sink;
        CancelAtFirstStep task;
        EXPECT_THROW(convert(source, options, sink, task, c.intermediate ? &pane : nullptr), TaskCancelled) << c.name;
        EXPECT_FALSE(sink.finished) << c.name;
        // Stopped early, not at the end.
        const Reader ran = c.reader != Reader::Auto ? c.reader : &c.text == &kSceneText ? Reader::Scene : Reader::LineLayout;
        EXPECT_LT(sink.text.size(), scriptBy(ran, c.text).size()) << c.name;
        if (c.stopsReading) {
            EXPECT_LT(stream.bytesRead(), stream.totalBytes()) << c.name;
        }
    }
}

// Asks for a cancel as soon as the run begins.
class CancelAtBegin final : public TaskProgress {
  protected:
    void onBegin(std::int64_t) override { requestCancel(); }
};

TEST(ConvertCancel, TheSceneReadersOwnThreadStopsToo) {
    // Many points, one face: parsing is nearly all of the run. When the
    // reading thread missed the cancel, convert() would wait for its parse.
    std::string text = "#VRML V2.0 utf8\nShape { geometry IndexedFaceSet { coord Coordinate { point [\n";
    for (int i = 0; i < 2'000'000; ++i) text += "0.125 0.5 " + std::to_string(i % 1000) + ",\n";
    text += "] } coordIndex [0 1 2 -1] } }\n";
    ConversionOptions options;
    options.reader = Reader::Scene;
    using Clock = std::chrono::steady_clock;
    auto timed = [&](TaskProgress& task) {
        TextViewSource source(text);
        CountingSink sink;
        const Clock::time_point start = Clock::now();
        bool cancelled = false;
        try {
            convert(source, options, sink, task);
        } catch (const TaskCancelled&) {
            cancelled = true;
        }
        return std::make_pair(cancelled, Clock::now() - start);
    };
    TaskProgress uncancelled;
    const auto [fullCancelled, full] = timed(uncancelled);
    ASSERT_FALSE(fullCancelled);
    CancelAtBegin cancelling;
    const auto [stopped, cancelledRun] = timed(cancelling);
    EXPECT_TRUE(stopped);
    // Measured here: the full run 220-370 ms, the cancelled one about 1 ms,
    // one whose reading thread misses the cancel 140-190 ms.
    EXPECT_LT(cancelledRun, full / 4) << "full run "
                                      << std::chrono::duration<double, std::milli>(full).count() << " ms, cancelled "
                                      << std::chrono::duration<double, std::milli>(cancelledRun).count() << " ms";
}

} // namespace
} // namespace wrml
