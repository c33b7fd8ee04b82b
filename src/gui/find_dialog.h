// Ctrl+F in a pane: a small non-modal dialog that finds text in it, forward
// or back, wrapping around at either end.
#pragma once

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QsciScintilla;

namespace wrml::gui {

enum class FindDirection { Forward, Backward };

struct FindResult {
    bool found = false;
    bool wrapped = false; // the match lies past an end of the text, seen from the selection
};

/// Finds `what` in `editor` after (or before) its selection, wrapping around,
/// and selects the match, scrolling it into view. With `matchCase` off,
/// letters of any script match their other case.
FindResult findInEditor(QsciScintilla& editor, const QString& what, bool matchCase, FindDirection direction);

class FindDialog final : public QDialog {
    Q_OBJECT

  public:
    explicit FindDialog(QWidget* parent);

    /// Shows the dialog for `editor`, starting from its selected text when
    /// that is a single line.
    void findIn(QsciScintilla& editor);
    QsciScintilla* editor() const { return editor_; }

    QLineEdit* what() const { return what_; }
    QCheckBox* matchCase() const { return matchCase_; }
    QPushButton* findNext() const { return next_; }
    QPushButton* findPrevious() const { return previous_; }
    QLabel* status() const { return status_; }

  private:
    void find(FindDirection direction);

    QPointer<QsciScintilla> editor_;
    QLineEdit* what_;
    QCheckBox* matchCase_;
    QPushButton* next_;
    QPushButton* previous_;
    QLabel* status_;
};

} // namespace wrml::gui
