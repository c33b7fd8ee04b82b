// A text pane drawn by QScintilla, which keeps the text as UTF-8 in a gap
// buffer and lays out only the lines it draws.
#pragma once

#include "engine/in_memory_panes.h"
#include "engine/panes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QsciScintilla;

namespace wrml::gui {

/// The pane's text lives in the editor itself: the text view points into
/// Scintilla's buffer, and the passes append to it in blocks. Setting or
/// adding text is not an edit the user can undo.
///
/// A line longer than the editor can lay out in reasonable time (it measures
/// a whole line at every repaint: a 1 MB line costs about a second, a 10 MB
/// one ten) is shown cut short. The pane then keeps its whole text beside the
/// editor, and the editor is read-only, so no edit can be made to text it
/// does not hold.
class ScintillaPane final : public TextPane {
  public:
    explicit ScintillaPane(QsciScintilla& editor);
    ScintillaPane(const ScintillaPane&) = delete;
    ScintillaPane& operator=(const ScintillaPane&) = delete;

    std::string_view text() const override;
    void setText(std::string text) override;
    std::int32_t count() const override;
    std::string_view line(std::int32_t i) const override;
    void add(std::string_view line) override;
    void addLines(std::string_view block, std::int32_t lines) override;
    void clear() override;
    void expectMore(std::size_t bytes) override;
    void setVisible(bool visible) override;
    bool visible() const override;

    /// Whether the editor shows the text cut short.
    bool shortened() const { return whole_.has_value(); }

  private:
    class ProgramChange;
    std::string_view editorText() const;
    bool editorEndsOpen() const;
    enum class Growth { Exact, Doubling };
    // Makes room in the editor's buffer for `more` bytes after `length`;
    // throws std::bad_alloc when there is none.
    void makeRoom(std::size_t length, std::size_t more, Growth growth);
    void replaceEditorText(std::string_view text);
    void appendToEditor(std::string_view text);
    void append(std::string_view block, std::int32_t lines);
    void shorten(std::string text);
    void widenFor(std::string_view text);
    // The cached line view holds while the editor is at its save point: the
    // pane sets one after each change it makes and each count it takes, so
    // any edit since (the user's, or a program's through the editor) moves
    // the editor off it. Scintilla's per-change notification is switched off
    // (see pane_editor.cpp), so this is how an edit is noticed.
    bool linesKnown() const;
    void markLinesKnown() const;

    QsciScintilla& editor_;
    // Whether the user may edit the pane while it shows its whole text.
    const bool editable_;
    // The whole text while the editor shows it shortened.
    std::optional<InMemoryPane> whole_;
    // The line view of the editor's text, counted and divided when asked for.
    mutable std::optional<std::int32_t> count_;
    mutable std::vector<std::size_t> bounds_;
    mutable bool boundsValid_ = false;
    // Bytes the editor's buffer holds at least, text and gap: it never shrinks.
    std::size_t reserved_ = 0;
    // How long the text is expected to get (expectMore), until it is next set.
    std::size_t expected_ = 0;
    // The widest line set or added so far, in character cells.
    std::size_t widest_ = 0;
};

} // namespace wrml::gui
