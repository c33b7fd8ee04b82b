// A multi-line text the passes read and write: the window binds it to a
// pane, the command and the tests to text in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wrml {

/// Where the line layout keeps its intermediate text whole (the window's
/// Memo2): set once, then read line by line by the filtering pass.
class IntermediateText {
  public:
    virtual ~IntermediateText() = default;
    /// Replaces the whole text.
    virtual void setText(std::string text) = 0;
    /// Number of lines, divided as TextPane divides them.
    virtual std::int32_t count() const = 0;
    /// Line i (0 <= i < count()), without its break. Valid until the text next changes.
    virtual std::string_view line(std::int32_t i) const = 0;
};

/// A multi-line text holder with a whole-text view and a line view.
/// Lines are divided at CR LF, lone CR, lone LF and LF CR; a break at the very
/// end does not start another line; empty text has no lines.
class TextPane : public IntermediateText {
  public:
    /// The whole text, breaks as CR LF. Valid until the pane next changes.
    virtual std::string_view text() const = 0;
    /// Appends one line; afterwards the text ends in that line and CR LF.
    virtual void add(std::string_view line) = 0;
    /// The same as add() for each of `lines` lines given as one block, each
    /// line followed by CR LF, for writers that make many short lines.
    virtual void addLines(std::string_view block, std::int32_t lines);
    /// Empties the text.
    virtual void clear() = 0;
    /// A hint that about `bytes` more bytes are to be added, so that the pane
    /// can make room once instead of growing as they come. It may ignore it.
    virtual void expectMore(std::size_t bytes) { (void)bytes; }
    /// Whether the pane is drawn; a hidden pane keeps and accepts text alike.
    virtual void setVisible(bool visible) = 0;
    virtual bool visible() const = 0;
};

} // namespace wrml
