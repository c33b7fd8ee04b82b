// The task object every reader reports to: its binding's calls, cancels
// across threads and parts, and the warnings it keeps.
#include "core/task.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace wrml {
namespace {

// Writes each hook call into calls as text, in order, so a test can compare the whole sequence at
// once. The vector has no lock, so a test reads it only after joining the threads it started.
class Recorded final : public TaskProgress {
  public:
    using TaskProgress::TaskProgress;
    std::vector<std::string> calls;

  protected:
    void onBegin(std::int64_t total) override { calls.push_back("begin " + std::to_string(total)); }
    void onStep(std::int64_t done) override { calls.push_back("step " + std::to_string(done)); }
};

TEST(TaskProgress, StepTellsTheBindingBeforeItStopsACancelledRun) {
    Recorded task;
    task.begin(100);
    task.step(40);
    EXPECT_EQ(task.total(), 100);
    EXPECT_EQ(task.done(), 40);
    // The request itself adds nothing to calls. The next step(60) stores its count and reaches
    // onStep before it throws, which is why done() is 60 afterwards.
    task.requestCancel();
    // The binding still sees the last step, so a bar shows where it stopped.
    EXPECT_THROW(task.step(60), TaskCancelled);
    EXPECT_EQ(task.done(), 60);
    EXPECT_EQ(task.calls, (std::vector<std::string>{"begin 100", "step 40", "step 60"}));
    // A new stage starts from nothing.
    task.begin(7);
    EXPECT_EQ(task.done(), 0);
    EXPECT_EQ(task.total(), 7);
}

TEST(TaskProgress, AdvanceFromAnotherThreadLeavesTheBindingAlone) {
    Recorded task;
    task.begin(10);
    std::thread worker([&] { task.advance(9); });
    worker.join();
    EXPECT_EQ(task.done(), 9);
    // Only begin is in the log: advance(9) moved done() to 9 without calling onStep.
    EXPECT_EQ(task.calls, std::vector<std::string>{"begin 10"});

    task.requestCancel();
    bool stopped = false;
    // An exception that leaves a thread's function ends the whole program, so TaskCancelled is
    // caught inside the lambda and carried out by a flag, which is read only after join.
    std::thread cancelled([&] {
        try {
            task.advance(10);
        } catch (const TaskCancelled&) {
            stopped = true;
        }
    });
    cancelled.join();
    EXPECT_TRUE(stopped);
}

TEST(TaskProgress, APartIsCancelledWithItsWholeButNotTheOtherWayRound) {
    TaskProgress whole;
    // Each part is given a pointer to its whole, so the request made on whole has to reach
    // partOfPart through two links. The whole is declared first and so outlives its parts.
    Recorded part(&whole);
    TaskProgress partOfPart(&part);
    EXPECT_NO_THROW(part.step(1));
    whole.requestCancel();
    EXPECT_TRUE(part.cancelRequested());
    EXPECT_TRUE(partOfPart.cancelRequested());
    EXPECT_THROW(part.advance(2), TaskCancelled);
    EXPECT_THROW(partOfPart.throwIfCancelled(), TaskCancelled);

    TaskProgress other;
    TaskProgress itsPart(&other);
    itsPart.requestCancel();
    EXPECT_FALSE(other.cancelRequested());
    EXPECT_NO_THROW(other.step(1));
}

Warning numbered(int i) { return {{"f.wrl", i + 1, 3}, "warning " + std::to_string(i)}; }
// Warning's own == is unusable while ErrorPlace has none.
std::vector<std::string> textsOf(const std::vector<Warning>& warnings) { return warningTexts(warnings); }

TEST(TaskProgress, KeepsAThousandWarningsAndCountsTheRest) {
    const struct {
        int given;
        std::size_t kept;
        const char* last; // nullptr: the last one given
    } cases[] = {
        {0, 0, nullptr},
        {1, 1, nullptr},
        {1000, 1000, nullptr},
        {1001, 1001, "and 1 more warning"},
        {1002, 1001, "and 2 more warnings"},
        {5000, 1001, "and 4000 more warnings"},
    };
    // With 1002 given, 1000 are kept and the other 2 become one closing entry, 1001 in all. Giving
    // 1001 yields the same size, so only the last text tells the two apart.
    for (const auto& c : cases) {
        TaskProgress task;
        for (int i = 0; i < c.given; ++i) task.warn(numbered(i));
        const std::vector<Warning> got = task.takeWarnings();
        ASSERT_EQ(got.size(), c.kept) << c.given;
        // back() on an empty vector is undefined, so the case of no warnings ends here.
        if (c.kept == 0) continue;
        // The first thousand in full and in order.
        const std::size_t full = std::min<std::size_t>(got.size(), TaskProgress::kMaxWarnings);
        for (std::size_t i = 0; i < full; ++i) ASSERT_EQ(got[i].text(), numbered(static_cast<int>(i)).text()) << c.given;
        if (c.last) {
            EXPECT_EQ(got.back().text(), c.last) << c.given;
            EXPECT_FALSE(got.back().place.line) << c.given;
        }
        // Taken means gone, the count with them.
        EXPECT_TRUE(task.takeWarnings().empty()) << c.given;
        // A count left over from the first take would show up here as a second entry.
        task.warn(numbered(0));
        EXPECT_EQ(textsOf(task.takeWarnings()), std::vector<std::string>{numbered(0).text()}) << c.given;
    }
}

TEST(TaskProgress, WarningsFromManyThreadsAreAllKeptOrCounted) {
    TaskProgress task;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 300; ++i) task.warn(numbered(i));
        });
    for (auto& t : threads) t.join();
    const std::vector<Warning> got = task.takeWarnings();
    // Four threads give 1200 warnings: 1000 kept and 200 counted in the closing entry. The order
    // of the kept ones depends on timing, so it is not compared.
    ASSERT_EQ(got.size(), TaskProgress::kMaxWarnings + 1);
    EXPECT_EQ(got.back().message, "and 200 more warnings");
}

TEST(Warning, TextNamesTheFileAndPlaceItHas) {
    const struct {
        ErrorPlace place;
        const char* text;
    } cases[] = {
        {{"part.wrl", 4, 2}, "part.wrl: line 4, column 2: m"},
        {{std::nullopt, 4, 2}, "line 4, column 2: m"},
        {{std::nullopt, 4, std::nullopt}, "line 4: m"},
        // Without a line the message stands alone, as a file's own errors do.
        {{"part.wrl", std::nullopt, std::nullopt}, "m"},
        {{}, "m"},
    };
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    for (const auto& c : cases) EXPECT_EQ((Warning{c.place, "m"}.text()), c.text);
    EXPECT_EQ(warningTexts({{{"a.wrl", 1, 1}, "x"}, {{}, "y"}}), (std::vector<std::string>{"a.wrl: line 1, column 1: x", "y"}));
}

} // namespace
} // namespace wrml
