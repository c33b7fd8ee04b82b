// The output pane as the script's sink: hidden and cleared when a run
// starts, so a large script is not drawn line by line.
#pragma once

#include "engine/panes.h"
#include "script/script_sink.h"

namespace wrml {

class PaneSink final : public ScriptSink {
  public:
    explicit PaneSink(TextPane& pane) : pane_(pane) {}
    void begin() override {
        pane_.setVisible(false);
        pane_.clear();
    }
    void write(std::string_view block, std::int64_t lines) override {
        pane_.addLines(block, static_cast<std::int32_t>(lines));
    }

  private:
    TextPane& pane_;
};

} // namespace wrml
