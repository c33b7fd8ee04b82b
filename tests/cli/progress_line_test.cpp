// The progress line on a terminal that the test plays itself: its clock and
// what it would show.
#include "cli/progress_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wrml {
namespace {

using namespace std::chrono_literals;
using Clock = ProgressLine::Clock;
constexpr auto kInterval = ProgressLine::kInterval;
constexpr std::int64_t kLarge = 100'000'000;

// A terminal's one line: a CR goes back to its start, other bytes overwrite.
struct Terminal {
    std::vector<std::string> writes;
    std::string line;
    std::size_t column = 0;
    Clock::time_point now{};

    void write(std::string_view bytes) {
        writes.emplace_back(bytes);
        for (const char c : bytes) {
            if (c == '\r') {
                column = 0;
                continue;
            }
            if (column < line.size())
                line[column] = c;
            else
                line.push_back(c);
            ++column;
        }
    }
    // What a reader sees: trailing blanks are nothing.
    std::string shown() const { return line.substr(0, line.find_last_not_of(' ') + 1); }
    void at(Clock::duration since) { now = Clock::time_point{} + since; }
};

ProgressLine on(Terminal& t, bool enabled = true) {
    return ProgressLine(enabled, [&t](std::string_view bytes) { t.write(bytes); }, [&t] { return t.now; });
}

TEST(ProgressLine, DrawsOnlyWhenEnabledAndTheInputIsLarge) {
    const struct {
        const char* name;
        bool enabled;
        std::int64_t total, done;
        bool drawn;
    } cases[] = {
        {"turned off", false, kLarge, kLarge / 2, false},
        {"at the size shown above", true, ProgressLine::kShownAbove, ProgressLine::kShownAbove, false},
        {"just larger, little done yet", true, ProgressLine::kShownAbove + 1, 1, true},
        {"size not known, little done", true, 0, ProgressLine::kShownAbove, false},
        {"size not known, much done", true, 0, ProgressLine::kShownAbove + 1, true},
    };
    for (const auto& c : cases) {
        Terminal t;
        {
            ProgressLine line = on(t, c.enabled);
            line.begin(c.total);
            t.at(1s);
            line.step(c.done);
            EXPECT_EQ(!t.writes.empty(), c.drawn) << c.name;
            if (c.drawn) {
                EXPECT_EQ(t.shown(), ProgressLine::text(c.done, c.total, 1.0)) << c.name;
            }
        }
        // Gone with the object: nothing left on the terminal.
        EXPECT_EQ(t.shown(), "") << c.name;
        EXPECT_EQ(t.column, 0u) << c.name;
        EXPECT_EQ(t.writes.size(), c.drawn ? 2u : 0u) << c.name;
    }
}

TEST(ProgressLine, RedrawsNoMoreOftenThanItsInterval) {
    Terminal t;
    ProgressLine line = on(t);
    // The wait for the first line counts from begin(), not from construction.
    const Clock::duration start = 10s;
    t.at(start);
    line.begin(kLarge);
    const struct {
        Clock::duration after; // since begin()
        bool drawn;
    } steps[] = {
        {0ms, false},
        {kInterval - 1ms, false},
        {kInterval, true},
        {kInterval + 1ms, false},
        {2 * kInterval - 1ms, false},
        {2 * kInterval, true},
        {10 * kInterval + 3ms, true},  // a long gap: at once
        {11 * kInterval + 2ms, false}, // counted from the last line, not from a grid
        {11 * kInterval + 3ms, true},
    };
    std::int64_t done = 0;
    for (const auto& s : steps) {
        const std::size_t before = t.writes.size();
        t.at(start + s.after);
        line.step(done += 1'000'000);
        const std::string when = std::to_string(std::chrono::duration<double, std::milli>(s.after).count()) + " ms";
        EXPECT_EQ(t.writes.size(), before + (s.drawn ? 1 : 0)) << when;
        if (s.drawn) {
            EXPECT_EQ(t.shown(), ProgressLine::text(done, kLarge, std::chrono::duration<double>(s.after).count()))
                << when;
        }
    }
}

TEST(ProgressLine, AShorterLineLeavesNothingOfALongerOne) {
    // Size not known: the MB and MB/s fields set the width, as they change.
    const struct {
        Clock::duration at;
        std::int64_t done;
    } steps[] = {
        {1s, 900'000'000},         // 900 MB at 900 MB/s
        {100s, 901'000'000},       // 9 MB/s: two narrower
        {200s, 1'500'000'000},     // 1500 MB at 8 MB/s: wider than the last, narrower than the first
        {20000s, 1'500'000'001},   // 0 MB/s: as wide
        {20001s, 123'456'789'000}, // the widest
    };
    Terminal t;
    ProgressLine line = on(t);
    line.begin(0);
    std::size_t widest = 0;
    for (const auto& s : steps) {
        t.at(s.at);
        line.step(s.done);
        const std::string expected =
            ProgressLine::text(s.done, 0, std::chrono::duration<double>(s.at).count());
        widest = std::max(widest, expected.size());
        EXPECT_EQ(t.shown(), expected);
        ASSERT_FALSE(t.writes.empty());
        EXPECT_EQ(t.writes.back().front(), '\r') << "a line starts where the last one did";
        EXPECT_EQ(t.writes.back().find('\n'), std::string::npos);
        EXPECT_LE(t.writes.back().size(), widest + 1) << "padded beyond the widest line drawn";
    }
}

TEST(ProgressLine, EraseClearsTheLineAndTheNextStepDrawsItAgain) {
    Terminal t;
    ProgressLine line = on(t);
    line.begin(kLarge);
    t.at(kInterval);
    line.step(kLarge / 10);
    ASSERT_EQ(t.writes.size(), 1u);
    const std::size_t width = t.line.size();

    line.erase();
    EXPECT_EQ(t.writes.size(), 2u);
    EXPECT_EQ(t.shown(), "");
    EXPECT_EQ(t.column, 0u) << "a message printed now starts at the line's start";
    EXPECT_EQ(t.line.size(), width) << "the blanks cover just the line";
    line.erase();
    EXPECT_EQ(t.writes.size(), 2u) << "nothing to clear twice";

    // A message was printed: the line comes back at the next step, not an interval later.
    t.at(kInterval + 1ms);
    line.step(kLarge / 5);
    ASSERT_EQ(t.writes.size(), 3u);
    EXPECT_EQ(t.shown(), ProgressLine::text(kLarge / 5, kLarge, std::chrono::duration<double>(kInterval + 1ms).count()));
    line.erase();
    EXPECT_EQ(t.shown(), "");
    EXPECT_EQ(t.column, 0u);
}

TEST(ProgressLine, TextShowsPercentRateAndTimeLeft) {
    const struct {
        std::int64_t done, total;
        double seconds;
        const char* text;
    } cases[] = {
        {50'000'000, 100'000'000, 2, "wrml2lumivex:  50%  25 MB/s  0:02 left"},
        {25'000'000, 100'000'000, 30, "wrml2lumivex:  25%  1 MB/s  1:30 left"},
        {50'000'000, 100'000'000, 59.6, "wrml2lumivex:  50%  1 MB/s  1:00 left"}, // 59.6 s left rounds up a minute
        {1'000'000, 100'000'000, 100, "wrml2lumivex:   1%  0 MB/s  165:00 left"},
        {100'000'000, 100'000'000, 4, "wrml2lumivex: 100%  25 MB/s  0:00 left"},
        {0, 100'000'000, 0, "wrml2lumivex:   0%  0 MB/s  0:00 left"},
        {12'000'000, 0, 3, "wrml2lumivex: 12 MB  4 MB/s"},
        {0, 0, 0, "wrml2lumivex: 0 MB  0 MB/s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressLine::text(c.done, c.total, c.seconds), c.text) << c.done << " of " << c.total;
}

} // namespace
} // namespace wrml
