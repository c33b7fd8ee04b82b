// A progress line on standard error while a large input converts: percent,
// MB/s and time left, redrawn a few times a second and erased at the end.
#pragma once

#include "core/conversion_options.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace wrml {

class ProgressLine final : public TaskProgress {
  public:
    /// Inputs up to this size finish before a line would help.
    static constexpr std::int64_t kShownAbove = 8'000'000;

    /// Draws nothing unless `enabled`.
    explicit ProgressLine(bool enabled) : enabled_(enabled) {}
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
    using Clock = std::chrono::steady_clock;

    const bool enabled_;
    std::int64_t total_ = 0;
    Clock::time_point start_ = Clock::now();
    Clock::time_point drawn_{};
    std::size_t drawnWidth_ = 0;
};

} // namespace wrml
