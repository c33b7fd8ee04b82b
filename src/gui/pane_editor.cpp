#include "gui/pane_editor.h"

#include <Qsci/qsciscintilla.h>

namespace wrml::gui {
namespace {

// Scintilla sizes its fonts in points only.
QFont inPoints(const QFont& font, const QWidget& widget) {
    QFont points = font;
    if (font.pixelSize() > 0) points.setPointSizeF(font.pixelSize() * 72.0 / widget.logicalDpiY());
    return points;
}

} // namespace

void setUpPaneEditor(QsciScintilla& editor, const QFont& font, const QColor& paper, const PaneSyntax& syntax) {
    // The widget's own font stays the one asked for; Scintilla draws with the lexer's.
    static_cast<QWidget&>(editor).setFont(font);
    editor.setUtf8(true);
    editor.setEolMode(QsciScintilla::EolWindows);
    editor.SendScintilla(QsciScintillaBase::SCI_SETPASTECONVERTENDINGS, 1);
    editor.setWrapMode(QsciScintilla::WrapNone);
    for (int margin = 0; margin < editor.margins(); ++margin) editor.setMarginWidth(margin, 0);
    editor.SendScintilla(QsciScintillaBase::SCI_SETMARGINLEFT, 0, 2L);
    editor.setCaretLineVisible(false);
    editor.setBraceMatching(QsciScintilla::NoBraceMatch);
    editor.setAutoIndent(false);
    // The horizontal bar only when a line is wider than the pane: the pane
    // sets the width from its text and Scintilla widens it as lines are drawn.
    editor.SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1);
    editor.SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1);
    editor.SendScintilla(QsciScintillaBase::SCI_SETENDATLASTLINE, 1);

    auto* lexer = new PaneLexer(syntax, inPoints(font, editor), paper, &editor);
    editor.setLexer(lexer);
    editor.setPaper(paper);
    editor.setColor(syntax.colours[0]);
    QObject::connect(&editor, &QsciScintillaBase::SCN_UPDATEUI, lexer, [lexer](int) { lexer->styleGapsInView(); });
    // QScintilla answers each change notification with work that counts the
    // characters from the start of the text: 0.1-0.2 s per keystroke near
    // the end of a 36 MB text, and most of a run's time when the passes
    // append their lines. Nothing here needs the notification.
    editor.SendScintilla(QsciScintillaBase::SCI_SETMODEVENTMASK, 0UL);
}

PaneLexer* paneLexer(QsciScintilla& editor) { return qobject_cast<PaneLexer*>(editor.lexer()); }

} // namespace wrml::gui
