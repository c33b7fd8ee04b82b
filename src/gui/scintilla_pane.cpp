#include "gui/scintilla_pane.h"

#include "formats/line_layout/line_division.h"

#include <Qsci/qsciscintilla.h>

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace wrml::gui {
namespace {

// Scintilla lays out a 64 KiB line in about 50 ms; past that the pane shows
// a line cut short.
constexpr std::size_t kLongestShownLine = 65536;
constexpr int kTabWidth = 8;
// The most a pane reserves ahead of its text: what Scintilla's positions hold.
constexpr std::size_t kLargestReserve = std::numeric_limits<int>::max();

// Calls onLine(line) for each line of text (breaks CR, LF or both, not included).
template <typename OnLine> void forEachLine(std::string_view text, OnLine onLine) {
    std::size_t start = 0;
    while (start < text.size()) {
        const void* found = std::memchr(text.data() + start, '\n', text.size() - start);
        const std::size_t lf = found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data()) : text.size();
        std::string_view piece = text.substr(start, lf - start);
        // Lone CRs are rare: look for them only in a piece that has one.
        for (std::size_t cr; (cr = piece.find('\r')) != std::string_view::npos; piece.remove_prefix(cr + 1))
            if (cr > 0) onLine(piece.substr(0, cr));
        if (!piece.empty()) onLine(piece);
        start = lf + 1;
    }
}

std::size_t longestLine(std::string_view text) {
    std::size_t longest = 0;
    forEachLine(text, [&](std::string_view line) { longest = std::max(longest, line.size()); });
    return longest;
}

// Character cells of a line in a fixed-pitch font: one per UTF-8 character, tabs to the next stop.
std::size_t columnsOf(std::string_view line) {
    std::size_t columns = 0;
    for (const char c : line) {
        if (c == '\t')
            columns += kTabWidth - columns % kTabWidth;
        else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++columns;
    }
    return columns;
}

std::string shortenedForDisplay(std::string_view text) {
    std::string shown;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        if (end - start > kLongestShownLine) {
            std::size_t cut = start + kLongestShownLine;
            while (cut > start && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
            shown.append(text.substr(start, cut - start));
            shown += " \u2026 [shortened for display: the line has ";
            shown += std::to_string(end - start);
            shown += " bytes; Convert reads it whole]";
        } else {
            shown.append(text.substr(start, end - start));
        }
        // Keep the break as it stands.
        std::size_t next = end;
        while (next < text.size() && (text[next] == '\r' || text[next] == '\n') && next - end < 2) ++next;
        shown.append(text.substr(end, next - end));
        start = next;
    }
    return shown;
}

bool endsOpen(std::string_view text) { return !text.empty() && text.back() != '\n' && text.back() != '\r'; }

} // namespace

ScintillaPane::ScintillaPane(QsciScintilla& editor) : editor_(editor), editable_(!editor.isReadOnly()) {}

bool ScintillaPane::linesKnown() const {
    return editor_.SendScintilla(QsciScintillaBase::SCI_GETMODIFY) == 0;
}

void ScintillaPane::markLinesKnown() const { editor_.SendScintilla(QsciScintillaBase::SCI_SETSAVEPOINT); }

std::string_view ScintillaPane::editorText() const {
    const auto length = static_cast<std::size_t>(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    if (length == 0) return {};
    return {static_cast<const char*>(editor_.SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER)),
            length};
}

std::string_view ScintillaPane::text() const { return whole_ ? whole_->text() : editorText(); }

// Text set or added by the program is not part of the user's undo history,
// which would otherwise hold a second copy of it; and it goes in even where
// the user may not type.
class ScintillaPane::ProgramChange {
  public:
    explicit ProgramChange(ScintillaPane& pane)
        : pane_(pane), readOnly_(pane.editor_.SendScintilla(QsciScintillaBase::SCI_GETREADONLY) != 0) {
        pane_.editor_.SendScintilla(QsciScintillaBase::SCI_SETREADONLY, 0UL);
        pane_.editor_.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 0UL);
    }
    ~ProgramChange() {
        // The line view was brought up to date with the change.
        pane_.markLinesKnown();
        pane_.editor_.SendScintilla(QsciScintillaBase::SCI_SETUNDOCOLLECTION, 1UL);
        pane_.editor_.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        pane_.editor_.SendScintilla(QsciScintillaBase::SCI_SETREADONLY, readOnly_ ? 1UL : 0UL);
    }
    ProgramChange(const ProgramChange&) = delete;
    ProgramChange& operator=(const ProgramChange&) = delete;

  private:
    ScintillaPane& pane_;
    const bool readOnly_;
};

void ScintillaPane::makeRoom(std::size_t length, std::size_t more, Growth growth) {
    // Scintilla grows a buffer only once the gap is no larger than what goes
    // in, and the text's pointer takes one byte past its end: two bytes more
    // keep both from growing it again.
    const std::size_t needed = length + more + 2;
    if (needed <= reserved_) return;
    std::size_t wanted = needed;
    if (growth == Growth::Doubling) {
        wanted = std::max(needed, std::min(2 * reserved_, kLargestReserve));
        // Room for the whole expected text at once, but only once a part of
        // it has come: a run that writes little (a line layout without
        // shapes) then holds no more than doubling gives it.
        if (expected_ + 2 > wanted && needed >= expected_ / 16)
            wanted = std::max(needed, std::min(expected_ + 2, kLargestReserve));
    }
    // Scintilla reports a failed allocation in its status, not to the caller.
    const auto allocate = [this](std::size_t bytes) {
        editor_.SendScintilla(QsciScintillaBase::SCI_SETSTATUS, 0UL);
        editor_.SendScintilla(QsciScintillaBase::SCI_ALLOCATE, static_cast<unsigned long>(bytes));
        const bool done = editor_.SendScintilla(QsciScintillaBase::SCI_GETSTATUS) == QsciScintillaBase::SC_STATUS_OK;
        editor_.SendScintilla(QsciScintillaBase::SCI_SETSTATUS, 0UL);
        return done;
    };
    if (allocate(wanted)) {
        reserved_ = wanted;
    } else if (wanted > needed && allocate(needed)) {
        reserved_ = needed;
    } else {
        // Appending would fail as quietly and leave the text cut short.
        throw std::bad_alloc();
    }
}

void ScintillaPane::replaceEditorText(std::string_view text) {
    const ProgramChange change(*this);
    editor_.SendScintilla(QsciScintillaBase::SCI_CLEARALL);
    editor_.SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1UL);
    widest_ = 0;
    expected_ = 0;
    if (!text.empty()) {
        // An opened file's text is kept as it is: the exact room for it.
        makeRoom(0, text.size(), Growth::Exact);
        editor_.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(text.size()), text.data());
    }
    widenFor(text);
}

void ScintillaPane::appendToEditor(std::string_view text) {
    const ProgramChange change(*this);
    // A pass appends block after block: left to itself, Scintilla would grow
    // the buffer by a sixth each time, copying all the text so far.
    makeRoom(static_cast<std::size_t>(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH)), text.size(),
             Growth::Doubling);
    editor_.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(text.size()), text.data());
    widenFor(text);
}

bool ScintillaPane::editorEndsOpen() const {
    const long length = editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    if (length == 0) return false;
    const auto last = static_cast<char>(editor_.SendScintilla(QsciScintillaBase::SCI_GETCHARAT, length - 1));
    return last != '\n' && last != '\r';
}

void ScintillaPane::widenFor(std::string_view text) {
    std::size_t widest = widest_;
    // A line's cells never exceed its bytes: only longer lines need counting.
    forEachLine(text, [&](std::string_view line) {
        if (line.size() > widest) widest = std::max(widest, columnsOf(line));
    });
    if (widest == widest_) return;
    widest_ = widest;
    const long cell = editor_.SendScintilla(QsciScintillaBase::SCI_TEXTWIDTH, uintptr_t{0}, "0");
    const long pixels = static_cast<long>(std::min<std::size_t>(widest_, std::numeric_limits<int>::max() / 64)) * cell + cell;
    editor_.SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, static_cast<unsigned long>(pixels));
}

void ScintillaPane::shorten(std::string text) {
    whole_.emplace(std::move(text));
    replaceEditorText(shortenedForDisplay(whole_->text()));
    editor_.setReadOnly(true);
}

void ScintillaPane::setText(std::string text) {
    count_.reset();
    boundsValid_ = false;
    if (longestLine(text) > kLongestShownLine) {
        shorten(std::move(text));
        return;
    }
    if (whole_) {
        whole_.reset();
        editor_.setReadOnly(!editable_);
    }
    replaceEditorText(text);
}

std::int32_t ScintillaPane::count() const {
    if (whole_) return whole_->count();
    if (!linesKnown()) {
        count_.reset();
        boundsValid_ = false;
    }
    if (!count_) {
        const std::size_t lines = countLines(editorText());
        if (lines > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw std::length_error("the text has more lines than a pane can hold");
        count_ = static_cast<std::int32_t>(lines);
        markLinesKnown();
    }
    return *count_;
}

std::string_view ScintillaPane::line(std::int32_t i) const {
    if (whole_) return whole_->line(i);
    const std::string_view text = editorText();
    if (!linesKnown()) {
        count_.reset();
        boundsValid_ = false;
    }
    if (!boundsValid_) {
        bounds_.clear();
        divideLines(text, bounds_);
        boundsValid_ = true;
        markLinesKnown();
    }
    if (i < 0 || static_cast<std::size_t>(i) >= bounds_.size() / 2) throw std::out_of_range("line index out of range");
    const std::size_t begin = bounds_[2 * static_cast<std::size_t>(i)];
    return text.substr(begin, bounds_[2 * static_cast<std::size_t>(i) + 1] - begin);
}

void ScintillaPane::add(std::string_view line) {
    std::string block(line);
    block += "\r\n";
    append(block, 1);
}

void ScintillaPane::addLines(std::string_view block, std::int32_t lines) {
    if (block.empty()) return;
    append(block, lines);
}

void ScintillaPane::append(std::string_view block, std::int32_t lines) {
    if (!linesKnown()) count_.reset();
    boundsValid_ = false;
    if (whole_) {
        whole_->addLines(block, lines);
        std::string shown = editorEndsOpen() ? "\r\n" : "";
        shown += shortenedForDisplay(block);
        appendToEditor(shown);
        return;
    }
    if (longestLine(block) > kLongestShownLine) {
        std::string whole(editorText());
        if (endsOpen(whole)) whole += "\r\n";
        whole.append(block);
        count_.reset();
        shorten(std::move(whole));
        return;
    }
    // As a pane's Add does, text whose last line has no break gets one first.
    if (count_) *count_ += lines;
    if (editorEndsOpen()) appendToEditor("\r\n");
    appendToEditor(block);
}

void ScintillaPane::clear() { setText(std::string()); }

void ScintillaPane::expectMore(std::size_t bytes) {
    expected_ = static_cast<std::size_t>(editor_.SendScintilla(QsciScintillaBase::SCI_GETLENGTH)) + bytes;
}

void ScintillaPane::setVisible(bool visible) { editor_.setVisible(visible); }

bool ScintillaPane::visible() const { return !editor_.isHidden(); }

} // namespace wrml::gui
