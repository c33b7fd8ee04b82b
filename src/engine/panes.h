// What the conversion passes may ask of the window's panes and controls.
// The window binds these to widgets; tests, benchmarks and the command bind
// them to the in-memory versions in in_memory_panes.h.
#pragma once

#include "core/text_pane.h"

#include <cstdint>
#include <string_view>

namespace wrml {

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
