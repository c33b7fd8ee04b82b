#include "gui/widget_panes.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

namespace wrml::gui {
namespace {

// More lines than a pane shows at once: a text this long needs the vertical
// scroll bar whatever the pane's size.
constexpr int kManyLines = 1000;

bool hasManyLines(std::string_view text) {
    int found = 0;
    for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1))
        if (++found >= kManyLines) return true;
    return false;
}

// Qt lays out and paints a line as one piece: a line of millions of
// characters costs seconds at every repaint, down to the cursor's blink, and
// wrapping it is slower still. The widget shows such a line cut short; the
// pane keeps the whole text, and the widget is read-only meanwhile so no edit
// can be made to text it does not hold.
constexpr std::size_t kLongestShownLine = 65536;

bool hasHugeLine(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        if (end - start > kLongestShownLine) return true;
        start = end + 1;
    }
    return false;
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

} // namespace

std::string editorText(const QPlainTextEdit& editor) {
    // toRawText, not toPlainText: the latter turns non-breaking spaces into
    // plain ones, which would change the user's text behind their back.
    QString raw = editor.document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
    return raw.toStdString();
}

void setEditorText(QPlainTextEdit& editor, std::string_view text) {
    // QTextCursor::insertText already takes CR LF, CR and LF as one block break each.
    editor.setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

EditorPane::EditorPane(QPlainTextEdit& editor) : editor_(editor), editable_(!editor.isReadOnly()) {
    edits_ = QObject::connect(editor_.document(), &QTextDocument::contentsChanged, [this] {
        if (pushing_) return;
        modelCurrent_ = false;
        widgetBehind_ = false;
        // The user cut a long text short: the bar goes back to "when needed",
        // once the edit is done.
        if (editor_.verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn &&
            editor_.document()->blockCount() < kManyLines)
            QMetaObject::invokeMethod(
                &editor_, [editor = &editor_] { editor->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded); },
                Qt::QueuedConnection);
    });
}

EditorPane::~EditorPane() { QObject::disconnect(edits_); }

void EditorPane::pull() const {
    if (modelCurrent_) return;
    model_.setText(editorText(editor_));
    modelCurrent_ = true;
}

void EditorPane::push() {
    // When the vertical scroll bar comes in, the viewport narrows and
    // QPlainTextEdit lays out every block again for the new width, creating
    // a QTextLayout for each: for a large text, seconds and as much memory
    // again as the document itself. Showing the bar before a long text
    // arrives leaves that relayout to the short one it replaces; it looks the
    // same, as the long text needs the bar anyway.
    const bool many = hasManyLines(model_.text());
    const bool huge = hasHugeLine(model_.text());
    pushing_ = true;
    if (many) editor_.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor_.setReadOnly(huge || !editable_);
    setEditorText(editor_, huge ? shortenedForDisplay(model_.text()) : model_.text());
    if (!many) editor_.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pushing_ = false;
    widgetBehind_ = false;
}

std::string_view EditorPane::text() const {
    pull();
    return model_.text();
}

void EditorPane::setText(std::string text) {
    model_.setText(std::move(text));
    modelCurrent_ = true;
    if (visible())
        push();
    else
        widgetBehind_ = true;
}

std::int32_t EditorPane::count() const {
    pull();
    return model_.count();
}

std::string_view EditorPane::line(std::int32_t i) const {
    pull();
    return model_.line(i);
}

void EditorPane::add(std::string_view line) {
    pull();
    const bool endsInBreak =
        model_.text().empty() || model_.text().back() == '\n' || model_.text().back() == '\r';
    model_.add(line);
    if (!visible() || widgetBehind_) {
        widgetBehind_ = true;
        return;
    }
    // A shown pane gets just the new line, appended where the text ends.
    QString appended = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    appended.append(u'\n');
    if (!endsInBreak) appended.prepend(u'\n');
    pushing_ = true;
    QTextCursor end(editor_.document());
    end.movePosition(QTextCursor::End);
    end.insertText(appended);
    pushing_ = false;
}

void EditorPane::addLines(std::string_view block, std::int32_t lines) {
    // A shown pane takes the lines one by one, as from add().
    if (visible() && !widgetBehind_) {
        TextPane::addLines(block, lines);
        return;
    }
    pull();
    model_.addLines(block, lines);
    widgetBehind_ = true;
}

void EditorPane::clear() { setText(std::string()); }

void EditorPane::setVisible(bool visible) {
    // Shown before it gets its text, so the scroll bar settles on screen; a
    // hidden editor would redo its layout, over the new text, when shown.
    editor_.setVisible(visible);
    if (visible && widgetBehind_) push();
}

bool EditorPane::visible() const { return !editor_.isHidden(); }

bool ButtonOption::checked() const { return button_.isChecked(); }

BarBinding::BarBinding(QProgressBar& bar) : bar_(bar), position_(bar.value()) {}

void BarBinding::setMax(std::int32_t max) {
    // QProgressBar shows a busy animation for an empty range; a bar with no
    // line to walk (Max 0 or -1) stays empty instead.
    bar_.setRange(0, max < 1 ? 1 : max);
}

void BarBinding::setPosition(std::int32_t position) {
    position_ = position;
    constexpr qint64 kFrameMs = 16;
    if (!sinceShown_.isValid() || sinceShown_.elapsed() >= kFrameMs) flush();
}

void BarBinding::flush() {
    bar_.setValue(position_);
    sinceShown_.start();
}

void BarBinding::setVisible(bool visible) { bar_.setVisible(visible); }

void LabelRowCounter::setCaption(std::string_view caption) {
    label_.setText(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
    label_.adjustSize();
}

void LabelRowCounter::setColour(LabelColour colour) {
    QPalette palette = label_.palette();
    palette.setColor(QPalette::WindowText,
                     colour == LabelColour::Red ? QColor(255, 0, 0) : QColor(0, 0, 0));
    label_.setPalette(palette);
}

void LabelRowCounter::setVisible(bool visible) { label_.setVisible(visible); }

void QtEventPump::processMessages() {
    QCoreApplication::processEvents();
    if (abandon_) throw RunAbandoned();
}

} // namespace wrml::gui
