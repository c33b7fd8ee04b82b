// The conversion's panes and controls bound to the window's widgets.
#pragma once

#include "in_memory_panes.h"
#include "panes.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include <stdexcept>

class QAbstractButton;
class QLabel;
class QPlainTextEdit;
class QProgressBar;

namespace wrml::gui {

/// A text pane drawn by a QPlainTextEdit.
///
/// The text lives in memory: a hidden pane never touches its widget, and a
/// shown one hands the widget its whole text in one setPlainText when it is
/// set or when the pane is shown again. Pushing a large text through the
/// widget line by line costs tens of microseconds per line, so nothing here
/// does that. After the user edits the widget, the memory copy is rebuilt from
/// it the next time the pane's text is asked for.
class EditorPane final : public TextPane {
  public:
    explicit EditorPane(QPlainTextEdit& editor);
    ~EditorPane() override;
    EditorPane(const EditorPane&) = delete;
    EditorPane& operator=(const EditorPane&) = delete;

    std::string_view text() const override;
    void setText(std::string text) override;
    std::int32_t count() const override;
    std::string_view line(std::int32_t i) const override;
    void add(std::string_view line) override;
    void addLines(std::string_view block, std::int32_t lines) override;
    void clear() override;
    void setVisible(bool visible) override;
    bool visible() const override;

  private:
    void pull() const;
    void push();

    QPlainTextEdit& editor_;
    // Whether the user may edit the pane when it shows its whole text.
    const bool editable_;
    mutable InMemoryPane model_;
    // model_ holds the widget's text (or newer text the widget has not got yet).
    mutable bool modelCurrent_ = false;
    // The widget shows older text than model_ (set while the pane is hidden).
    bool widgetBehind_ = false;
    // Our own setPlainText is running; its change signal is not a user edit.
    bool pushing_ = false;
    QMetaObject::Connection edits_;
};

/// The widget's text in the pane's text view: blocks joined by CR LF.
std::string editorText(const QPlainTextEdit& editor);

/// Gives the widget `text` (UTF-8, any of CR LF / CR / LF breaks) in one call.
void setEditorText(QPlainTextEdit& editor, std::string_view text);

class ButtonOption final : public CheckOption {
  public:
    explicit ButtonOption(const QAbstractButton& button) : button_(button) {}
    bool checked() const override;

  private:
    const QAbstractButton& button_;
};

/// The progress bar. QProgressBar repaints synchronously on every change it
/// can show (about 0.1 ms offscreen, more on a real screen), so the widget
/// takes a new position at most once a frame; flush() hands it the last one.
class BarBinding final : public ProgressBar {
  public:
    explicit BarBinding(QProgressBar& bar);
    void setMax(std::int32_t max) override;
    void setPosition(std::int32_t position) override;
    void setVisible(bool visible) override;

    /// Gives the widget the last position set; the window calls it when a run ends.
    void flush();

  private:
    QProgressBar& bar_;
    std::int32_t position_;
    QElapsedTimer sinceShown_;
};

class LabelRowCounter final : public RowCounter {
  public:
    explicit LabelRowCounter(QLabel& label) : label_(label) {}
    void setCaption(std::string_view caption) override;
    void setColour(LabelColour colour) override;
    void setVisible(bool visible) override;

  private:
    QLabel& label_;
};

/// Thrown out of processMessages when the window closed during a run; it ends
/// the run through the passes' normal unwinding and is not reported.
class RunAbandoned : public std::exception {
  public:
    const char* what() const noexcept override { return "run abandoned"; }
};

/// `ProcessMessages`: QCoreApplication::processEvents once per call.
class QtEventPump final : public EventPump {
  public:
    explicit QtEventPump(const bool& abandon) : abandon_(abandon) {}
    void processMessages() override;

  private:
    const bool& abandon_;
};

} // namespace wrml::gui
