// What the conversion passes may ask of the window's panes and controls.
// The window binds these to widgets; tests, benchmarks and the command bind
// them to the in-memory versions in in_memory_panes.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wrml {

/// A multi-line text holder with a whole-text view and a line view.
/// Lines are divided at CR LF, lone CR, lone LF and LF CR; a break at the very
/// end does not start another line; empty text has no lines.
class TextPane {
  public:
    virtual ~TextPane() = default;

    /// The whole text, breaks as CR LF. Valid until the pane next changes.
    virtual std::string_view text() const = 0;
    /// Replaces the whole text.
    virtual void setText(std::string text) = 0;
    /// Number of lines of the line view.
    virtual std::int32_t count() const = 0;
    /// Line i (0 <= i < count()), without its break. Valid until the pane next changes.
    virtual std::string_view line(std::int32_t i) const = 0;
    /// Appends one line; afterwards the text ends in that line and CR LF.
    virtual void add(std::string_view line) = 0;
    /// The same as add() for each of `lines` lines given as one block, each
    /// line followed by CR LF, for writers that make many short lines.
    virtual void addLines(std::string_view block, std::int32_t lines);
    /// Empties the text.
    virtual void clear() = 0;
    /// Whether the pane is drawn; a hidden pane keeps and accepts text alike.
    virtual void setVisible(bool visible) = 0;
    virtual bool visible() const = 0;
};

/// A tick box or radio button the passes read.
class CheckOption {
  public:
    virtual ~CheckOption() = default;
    virtual bool checked() const = 0;
};

/// The horizontal progress bar `bar`: range 0..Max, Max may be -1.
class ProgressBar {
  public:
    virtual ~ProgressBar() = default;
    virtual void setMax(std::int32_t max) = 0;
    virtual void setPosition(std::int32_t position) = 0;
    virtual void setVisible(bool visible) = 0;
};

enum class LabelColour { Black, Red };

/// The row counter `Label1`.
class RowCounter {
  public:
    virtual ~RowCounter() = default;
    virtual void setCaption(std::string_view caption) = 0;
    virtual void setColour(LabelColour colour) = 0;
    virtual void setVisible(bool visible) = 0;
};

/// `ProcessMessages`: handles every pending window event and returns.
class EventPump {
  public:
    virtual ~EventPump() = default;
    virtual void processMessages() = 0;
};

/// Everything the Convert action works on, as the window binds it.
struct ConversionPanes {
    TextPane& input;        // Memo1
    TextPane& intermediate; // Memo2
    TextPane& output;       // Memo3
    CheckOption& addToGroup; // cb1
    CheckOption& smoothNo;   // ra1 "NO"
    ProgressBar& bar;
    RowCounter& rowCounter; // Label1
    EventPump& events;
};

/// The clicked control, passed through unchanged; the passes never read it.
using Sender = const void*;

} // namespace wrml
