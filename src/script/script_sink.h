// Where the script goes: the output pane, a file, standard output, a buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wrml {

class ScriptSink {
  public:
    virtual ~ScriptSink() = default;
    /// Before the first line of a run.
    virtual void begin() {}
    /// `lines` whole lines, each followed by CR LF.
    virtual void write(std::string_view block, std::int64_t lines) = 0;
    /// After the last line, when the run has succeeded; a failed run never
    /// gets here, so a file sink can keep its target as it was.
    virtual void finish() {}
};

/// The script collected in memory.
class StringSink final : public ScriptSink {
  public:
    void begin() override {
        text.clear();
        lines = 0;
    }
    void write(std::string_view block, std::int64_t count) override {
        text.append(block);
        lines += count;
    }

    std::string text;
    std::int64_t lines = 0;
};

} // namespace wrml
