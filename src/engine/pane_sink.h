// The output pane as the script's sink: hidden and cleared when a run
// starts, so a large script is not drawn line by line.
#pragma once

#include "engine/panes.h"
#include "script/script_sink.h"

#include <cstddef>

namespace wrml {

class PaneSink final : public ScriptSink {
  public:
    /// `expectedBytes`: about how long the script will be, where that is
    /// known (0 where not), for the pane to make room once.
    explicit PaneSink(TextPane& pane, std::size_t expectedBytes = 0) : pane_(pane), expected_(expectedBytes) {}
    void begin() override {
        pane_.setVisible(false);
        pane_.clear();
        if (expected_ > 0) pane_.expectMore(expected_);
    }
    void write(std::string_view block, std::int64_t lines) override {
        pane_.addLines(block, static_cast<std::int32_t>(lines));
    }

  private:
    TextPane& pane_;
    const std::size_t expected_;
};

} // namespace wrml
