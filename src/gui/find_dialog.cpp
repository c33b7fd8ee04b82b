#include "gui/find_dialog.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace wrml::gui {
namespace {

long searchIn(QsciScintilla& editor, const QByteArray& what, long from, long to) {
    editor.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(from), to);
    editor.SendScintilla(QsciScintillaBase::SCI_SETSEARCHFLAGS, static_cast<unsigned long>(QsciScintillaBase::SCFIND_MATCHCASE));
    return editor.SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET, static_cast<uintptr_t>(what.size()),
                                what.constData());
}

// One character of UTF-8 text at `at`, moving past it; a byte that starts no
// valid character stands for itself.
char32_t decodeAt(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length <= 1 || at + static_cast<std::size_t>(length) > text.size()) {
        ++at;
        return lead;
    }
    char32_t c = lead & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(i)]);
        if ((next & 0xC0) != 0x80) {
            ++at;
            return lead;
        }
        c = (c << 6) | (next & 0x3F);
    }
    at += static_cast<std::size_t>(length);
    return c;
}

char32_t folded(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    return QChar::toCaseFolded(c);
}

// Where `needle` (case-folded) matches `text` at `at` ignoring case, the end of the match.
std::optional<std::size_t> matchFolded(std::string_view text, std::size_t at, const std::u32string& needle) {
    for (const char32_t wanted : needle) {
        if (at >= text.size() || folded(decodeAt(text, at)) != wanted) return std::nullopt;
    }
    return at;
}

// Scintilla folds only ASCII letters here; this folds every script's. It
// scans the text in Scintilla's buffer; a search runs far less often than
// a keystroke, so the gap it moves costs nothing that matters.
std::optional<std::pair<long, long>> searchIgnoringCase(QsciScintilla& editor, const QString& what, long from, long to) {
    std::u32string needle;
    for (const char32_t c : what.toUcs4()) needle += folded(c);
    const auto length = static_cast<std::size_t>(editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    if (length == 0) return std::nullopt;
    const std::string_view text(
        static_cast<const char*>(editor.SendScintillaPtrResult(QsciScintillaBase::SCI_GETCHARACTERPOINTER)), length);
    const auto tryAt = [&](std::size_t at) -> std::optional<std::pair<long, long>> {
        if ((static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) return std::nullopt;
        if (const auto end = matchFolded(text, at, needle)) return std::pair(static_cast<long>(at), static_cast<long>(*end));
        return std::nullopt;
    };
    if (from <= to) {
        for (auto at = static_cast<std::size_t>(from); at < static_cast<std::size_t>(to); ++at)
            if (auto found = tryAt(at)) return found;
    } else {
        for (auto at = static_cast<std::size_t>(from); at-- > static_cast<std::size_t>(to);)
            if (auto found = tryAt(at)) return found;
    }
    return std::nullopt;
}

} // namespace

FindResult findInEditor(QsciScintilla& editor, const QString& what, bool matchCase, FindDirection direction) {
    FindResult result;
    const QByteArray needle = what.toUtf8();
    if (needle.isEmpty()) return result;
    const long length = editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    const long selectionStart = editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long selectionEnd = editor.SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    // From `from` towards `to`: backwards when to < from.
    const auto search = [&](long from, long to) -> std::optional<std::pair<long, long>> {
        if (!matchCase) return searchIgnoringCase(editor, what, from, to);
        const long at = searchIn(editor, needle, from, to);
        if (at < 0) return std::nullopt;
        return std::pair(at, editor.SendScintilla(QsciScintillaBase::SCI_GETTARGETEND));
    };
    const bool forward = direction == FindDirection::Forward;
    std::optional<std::pair<long, long>> found =
        forward ? search(selectionEnd, length) : search(selectionStart, 0);
    if (!found) {
        result.wrapped = true;
        found = forward ? search(0, selectionEnd) : search(length, selectionStart);
    }
    if (!found) return FindResult{};
    result.found = true;
    editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(found->first), found->second);
    return result;
}

FindDialog::FindDialog(QWidget* parent)
    : QDialog(parent), what_(new QLineEdit(this)), matchCase_(new QCheckBox(QStringLiteral("Match &case"), this)),
      next_(new QPushButton(QStringLiteral("Find &Next"), this)),
      previous_(new QPushButton(QStringLiteral("Find &Previous"), this)), status_(new QLabel(this)) {
    setObjectName(QStringLiteral("FindDialog"));
    setWindowTitle(QStringLiteral("Find"));
    setModal(false);
    auto* label = new QLabel(QStringLiteral("Fi&nd what:"), this);
    label->setBuddy(what_);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    next_->setDefault(true);
    auto* layout = new QGridLayout(this);
    layout->addWidget(label, 0, 0);
    layout->addWidget(what_, 0, 1);
    layout->addWidget(next_, 0, 2);
    layout->addWidget(matchCase_, 1, 1);
    layout->addWidget(previous_, 1, 2);
    layout->addWidget(status_, 2, 1);
    layout->addWidget(close, 2, 2);
    what_->setMinimumWidth(220);
    connect(next_, &QPushButton::clicked, this, [this] { find(FindDirection::Forward); });
    connect(previous_, &QPushButton::clicked, this, [this] { find(FindDirection::Backward); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(what_, &QLineEdit::textEdited, status_, &QLabel::clear);
    auto* again = new QShortcut(QKeySequence::FindNext, this);
    connect(again, &QShortcut::activated, this, [this] { find(FindDirection::Forward); });
    auto* back = new QShortcut(QKeySequence::FindPrevious, this);
    connect(back, &QShortcut::activated, this, [this] { find(FindDirection::Backward); });
}

void FindDialog::findIn(QsciScintilla& editor) {
    editor_ = &editor;
    const QString selected = editor.selectedText();
    if (!selected.isEmpty() && !selected.contains(u'\n') && !selected.contains(u'\r')) what_->setText(selected);
    status_->clear();
    what_->selectAll();
    show();
    raise();
    activateWindow();
    what_->setFocus();
}

void FindDialog::find(FindDirection direction) {
    if (editor_ == nullptr || what_->text().isEmpty()) return;
    const FindResult result = findInEditor(*editor_, what_->text(), matchCase_->isChecked(), direction);
    status_->setText(!result.found    ? QStringLiteral("Not found")
                     : result.wrapped ? QStringLiteral("Wrapped around")
                                      : QString());
}

} // namespace wrml::gui
