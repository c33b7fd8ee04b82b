// A progress line on standard error while a large input converts: percent,
// MB/s and time left, redrawn a few times a second and erased at the end.
#pragma once

#include "core/conversion_options.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace wrml {

class ProgressLine final : public TaskProgress {
  public:
    using Clock = std::chrono::steady_clock;
    /// Where the line's bytes go, and the time: tests give their own.
    using Writer = std::function<void(std::string_view)>;
    using Now = std::function<Clock::time_point()>;

    /// Inputs up to this size finish before a line would help.
    static constexpr std::int64_t kShownAbove = 8'000'000;
    /// The line is redrawn at most this often, and first drawn this long after begin().
    static constexpr std::chrono::milliseconds kInterval{250};

    /// Draws nothing unless `enabled`; draws on standard error by the steady clock.
    explicit ProgressLine(bool enabled);
    ProgressLine(bool enabled, Writer write, Now now);
    ~ProgressLine() override { erase(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void onBegin(std::int64_t total) override;
    void onStep(std::int64_t done) override;
    /// Clears the line, before a message is printed or at the end.
    void erase();

    /// The line's text for `done` of `total` bytes (total 0: not known) after `seconds`.
    static std::string text(std::int64_t done, std::int64_t total, double seconds);

  private:
    const bool enabled_;
    const Writer write_;
    const Now now_;
    std::int64_t total_ = 0;
    Clock::time_point start_;
    Clock::time_point drawn_{};
    std::size_t drawnWidth_ = 0;
};

} // namespace wrml
