// The conversion's controls bound to the window's widgets (the text panes are
// in scintilla_pane.h).
#pragma once

#include "engine/panes.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include <stdexcept>

class QAbstractButton;
class QLabel;
class QProgressBar;

namespace wrml::gui {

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

/// `ProcessMessages`: QCoreApplication::processEvents once per call.
class QtEventPump final : public EventPump {
  public:
    void processMessages() override;
};

} // namespace wrml::gui
