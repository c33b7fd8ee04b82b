/*
 * Passes the conversion's progress, caption and event calls on to Qt widgets. The bar keeps the
 * latest position itself and hands it to the widget through flush(), which also restarts the clock
 * that setPosition() checks.
 */
#include "gui/widget_panes.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>

namespace wrml::gui {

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
    // The timer is invalid until the first flush, so the first position shows at once; one that
    // comes 5 ms after a flush is only kept.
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

// Handlers of waiting events run inside this call, so widgets may have changed by the time it
// returns.
void QtEventPump::processMessages() {
    QCoreApplication::processEvents();
}

} // namespace wrml::gui
