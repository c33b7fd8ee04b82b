// Panes and controls held in memory, for the command, tests and benchmarks.
#pragma once

#include "engine/panes.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wrml {

/// A text pane holding one UTF-8 string; its line view is built on demand.
class InMemoryPane final : public TextPane {
  public:
    InMemoryPane() = default;
    explicit InMemoryPane(std::string text) { setText(std::move(text)); }

    std::string_view text() const override { return text_; }
    void setText(std::string text) override;
    std::int32_t count() const override;
    std::string_view line(std::int32_t i) const override;
    void add(std::string_view line) override;
    void addLines(std::string_view block, std::int32_t lines) override;
    void clear() override;
    void expectMore(std::size_t bytes) override { text_.reserve(text_.size() + bytes); }
    void setVisible(bool visible) override { visible_ = visible; }
    bool visible() const override { return visible_; }

    /// Gives the text away and empties the pane.
    std::string takeText();

  private:
    void buildLineIndex() const;

    std::string text_;
    bool visible_ = true;
    // Line starts and ends, built when the line view is first asked for after a
    // change; panes filled by add() only keep the count.
    mutable std::vector<std::size_t> lineBounds_;
    mutable bool indexValid_ = false;
    mutable std::int32_t count_ = 0;
    mutable bool countValid_ = true;
};

class InMemoryOption final : public CheckOption {
  public:
    explicit InMemoryOption(bool checked) : checked_(checked) {}
    bool checked() const override { return checked_; }
    void setChecked(bool checked) { checked_ = checked; }

  private:
    bool checked_;
};

class InMemoryBar final : public ProgressBar {
  public:
    void setMax(std::int32_t value) override { max = value; }
    void setPosition(std::int32_t value) override { position = value; }
    void setVisible(bool value) override { visible = value; }

    std::int32_t max = 100;
    std::int32_t position = 0;
    bool visible = false;
};

class InMemoryRowCounter final : public RowCounter {
  public:
    void setCaption(std::string_view value) override { caption = value; }
    void setColour(LabelColour value) override { colour = value; }
    void setVisible(bool value) override { visible = value; }

    std::string caption = "ROWS:";
    LabelColour colour = LabelColour::Black;
    bool visible = false;
};

/// Calls an optional hook once per ProcessMessages, so tests can act "during" a run.
class InMemoryEventPump final : public EventPump {
  public:
    void processMessages() override {
        ++calls;
        if (hook) hook();
    }
    std::int64_t calls = 0;
    std::function<void()> hook;
};

/// The whole window's conversion state in memory, with the window's start values:
/// Memo2 holds "Memo1", "Add to group" ticked, "Smooth faces" YES.
struct InMemoryForm {
    InMemoryPane Memo1;
    InMemoryPane Memo2{"Memo1"};
    InMemoryPane Memo3;
    InMemoryOption cb1{true};
    InMemoryOption ra1{false};
    InMemoryBar bar;
    InMemoryRowCounter Label1;
    InMemoryEventPump events;

    ConversionPanes panes() {
        return ConversionPanes{Memo1, Memo2, Memo3, cb1, ra1, bar, Label1, events};
    }
};

} // namespace wrml
