#include "cli/progress_line.h"

#include "cli/console.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace wrml {

ProgressLine::ProgressLine(bool enabled) : ProgressLine(enabled, writeStandardError, Clock::now) {}

ProgressLine::ProgressLine(bool enabled, Writer write, Now now)
    : enabled_(enabled), write_(std::move(write)), now_(std::move(now)), start_(now_()) {}

std::string ProgressLine::text(std::int64_t done, std::int64_t total, double seconds) {
    char line[96];
    const double megabytes = static_cast<double>(done) / 1e6;
    const double rate = seconds > 0 ? megabytes / seconds : 0;
    if (total > 0) {
        const double fraction = static_cast<double>(done) / static_cast<double>(total);
        const double left = fraction > 0 ? seconds * (1 - fraction) / fraction : 0;
        const auto secondsLeft = static_cast<long long>(left + 0.5);
        std::snprintf(line, sizeof line, "wrml2lumivex: %3.0f%%  %.0f MB/s  %lld:%02lld left", 100 * fraction, rate,
                      secondsLeft / 60, secondsLeft % 60);
    } else {
        std::snprintf(line, sizeof line, "wrml2lumivex: %.0f MB  %.0f MB/s", megabytes, rate);
    }
    return line;
}

void ProgressLine::onBegin(std::int64_t total) {
    total_ = total;
    start_ = now_();
}

void ProgressLine::onStep(std::int64_t done) {
    if (!enabled_ || (total_ > 0 ? total_ : done) <= kShownAbove) return;
    const Clock::time_point now = now_();
    // A few times a second: more only costs, and flickers.
    if (drawnWidth_ && now - drawn_ < kInterval) return;
    if (!drawnWidth_ && now - start_ < kInterval) return;
    drawn_ = now;
    const std::string line = text(done, total_, std::chrono::duration<double>(now - start_).count());
    const std::size_t width = line.size();
    write_("\r" + line + std::string(drawnWidth_ > width ? drawnWidth_ - width : 0, ' '));
    drawnWidth_ = std::max(drawnWidth_, width);
}

void ProgressLine::erase() {
    if (!drawnWidth_) return;
    write_("\r" + std::string(drawnWidth_, ' ') + "\r");
    drawnWidth_ = 0;
}

} // namespace wrml
