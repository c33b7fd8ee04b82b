// How the window's shown panes are set up on QScintilla: the look of a plain
// multi-line edit (no margins, no wrapping, scroll bars only when needed),
// CR LF line ends, UTF-8, and colouring drawn as it is needed.
#pragma once

#include "gui/pane_lexer.h"

#include <QColor>
#include <QFont>

class QsciScintilla;

namespace wrml::gui {

/// `font` may be given in pixels, as the window's design gives it.
void setUpPaneEditor(QsciScintilla& editor, const QFont& font, const QColor& paper, const PaneSyntax& syntax);

/// The pane's colouring, as set up above.
PaneLexer* paneLexer(QsciScintilla& editor);

} // namespace wrml::gui
