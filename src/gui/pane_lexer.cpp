#include "gui/pane_lexer.h"

#include "gui/syntax_styling.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <array>

namespace wrml::gui {
namespace {

// More than any screenful of ordinary lines; a request longer than this
// comes from a jump.
constexpr int kStyledAtOnce = 256 * 1024;

constexpr std::array<QColor, 7> kVrmlColours{
    QColor(0, 0, 0),      // default
    QColor(0, 128, 0),    // comment
    QColor(163, 21, 21),  // string
    QColor(9, 110, 140),  // number
    QColor(0, 0, 220),    // DEF, USE, PROTO, field …
    QColor(128, 0, 128),  // node type
    QColor(120, 70, 0)};  // field name
constexpr std::array<const char*, 7> kVrmlNames{"Default", "Comment", "String", "Number", "Keyword",
                                                "Node type", "Field name"};
static_assert(kVrmlColours.size() == static_cast<std::size_t>(VrmlStyle::Count));

constexpr std::array<QColor, 4> kScriptColours{
    QColor(0, 0, 0),     // default
    QColor(0, 0, 220),   // statement word
    QColor(128, 0, 128), // DEF name
    QColor(9, 110, 140)};
constexpr std::array<const char*, 4> kScriptNames{"Default", "Statement", "Name", "Number"};
static_assert(kScriptColours.size() == static_cast<std::size_t>(ScriptStyle::Count));

} // namespace

const PaneSyntax& vrmlSyntax() {
    static const PaneSyntax syntax{"VRML", kVrmlColours, kVrmlNames, styleVrml};
    return syntax;
}

const PaneSyntax& scriptSyntax() {
    static const PaneSyntax syntax{"Lumivex", kScriptColours, kScriptNames, styleScript};
    return syntax;
}

PaneLexer::PaneLexer(const PaneSyntax& syntax, const QFont& font, const QColor& paper, QObject* parent)
    : QsciLexerCustom(parent), syntax_(syntax), font_(font), paper_(paper) {}

QString PaneLexer::description(int style) const {
    if (style < 0 || static_cast<std::size_t>(style) >= syntax_.names.size()) return {};
    return QString::fromLatin1(syntax_.names[static_cast<std::size_t>(style)]);
}

QColor PaneLexer::defaultColor(int style) const {
    if (style < 0 || static_cast<std::size_t>(style) >= syntax_.colours.size()) return syntax_.colours[0];
    return syntax_.colours[static_cast<std::size_t>(style)];
}

QColor PaneLexer::defaultPaper(int) const { return paper_; }

QFont PaneLexer::defaultFont(int) const { return font_; }

void PaneLexer::styleText(int start, int end) {
    QsciScintilla* sci = editor();
    if (sci == nullptr || end <= start) return;
    if (end - start > kStyledAtOnce) {
        const int nearLine = static_cast<int>(sci->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, end - kStyledAtOnce));
        const int from = static_cast<int>(sci->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, nearLine));
        if (from > start) {
            gaps_.push_back({start, from});
            start = from;
        }
    }
    styleRange(start, end);
}

void PaneLexer::styleRange(int begin, int end) {
    QsciScintilla* sci = editor();
    const auto length = static_cast<std::size_t>(end - begin);
    // A copy of the stretch: asking for a pointer into Scintilla's buffer
    // would move its gap, a copy of everything after it.
    text_.resize(length + 1);
    sci->SendScintilla(QsciScintillaBase::SCI_GETTEXTRANGE, static_cast<long>(begin), static_cast<long>(end),
                       text_.data());
    styles_.resize(length);
    syntax_.style(std::string_view(text_.data(), length), styles_);
    sci->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, begin);
    sci->SendScintilla(QsciScintillaBase::SCI_SETSTYLINGEX, static_cast<uintptr_t>(length),
                       reinterpret_cast<const char*>(styles_.data()));
}

void PaneLexer::styleGapsInView() {
    QsciScintilla* sci = editor();
    if (sci == nullptr || gaps_.empty()) return;
    // An edit sends Scintilla's styled end back to it, and everything after
    // it is asked for again: gaps there are no longer ours to fill.
    const int styledEnd = static_cast<int>(sci->SendScintilla(QsciScintillaBase::SCI_GETENDSTYLED));
    std::erase_if(gaps_, [&](Range& gap) {
        gap.end = std::min(gap.end, styledEnd);
        return gap.begin >= gap.end;
    });
    const long firstLine = sci->SendScintilla(QsciScintillaBase::SCI_DOCLINEFROMVISIBLE,
                                              sci->SendScintilla(QsciScintillaBase::SCI_GETFIRSTVISIBLELINE));
    const long lines = sci->SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN) + 1;
    const int viewBegin = static_cast<int>(sci->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, firstLine));
    const int viewEnd = static_cast<int>(sci->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, firstLine + lines));
    std::vector<Range> left;
    for (const Range& gap : gaps_) {
        const int begin = std::max(gap.begin, viewBegin);
        const int end = std::min(gap.end, viewEnd);
        if (begin >= end) {
            left.push_back(gap);
            continue;
        }
        // Both ends fall on line starts: the view begins at one, and the
        // text after the view's last line starts the next.
        const int lineEnd = end == gap.end ? end
                                           : static_cast<int>(sci->SendScintilla(
                                                 QsciScintillaBase::SCI_POSITIONFROMLINE,
                                                 sci->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, end) + 1));
        const int styledTo = std::min(lineEnd, gap.end);
        styleRange(begin, styledTo);
        if (gap.begin < begin) left.push_back({gap.begin, begin});
        if (styledTo < gap.end) left.push_back({styledTo, gap.end});
    }
    gaps_ = std::move(left);
    // Styling the gap moved the styled end back; put it where it was.
    sci->SendScintilla(QsciScintillaBase::SCI_STARTSTYLING, styledEnd);
}

} // namespace wrml::gui
