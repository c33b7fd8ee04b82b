#include "gui/error_dialog.h"

#include "core/task.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace wrml::gui {
namespace {

ErrorChoice showMessageBox(QWidget* parent, const QString& title, const QString& text) {
    const auto button = QMessageBox::critical(parent, title, text,
                                              QMessageBox::Ok | QMessageBox::Abort, QMessageBox::Ok);
    return button == QMessageBox::Abort ? ErrorChoice::Abort : ErrorChoice::Ignore;
}

ErrorPrompt& prompt() {
    static ErrorPrompt current = showMessageBox;
    return current;
}

void report(QWidget* parent, const QString& message) {
    const ErrorChoice choice =
        prompt()(parent, QCoreApplication::applicationName(), errorDialogText(message));
    if (choice == ErrorChoice::Abort) {
        // "At once": no event loop, no destructors of a window in an unknown state.
        std::fflush(nullptr);
        std::_Exit(EXIT_FAILURE);
    }
}

} // namespace

QString errorDialogText(const QString& message) {
    QString text = message;
    if (!text.endsWith(u'.')) text += u'.';
    text += QStringLiteral("\n\nPress OK to ignore and risk data corruption.\n"
                           "Press Abort to kill the program.");
    return text;
}

void setErrorPrompt(ErrorPrompt replacement) {
    prompt() = replacement ? std::move(replacement) : ErrorPrompt(showMessageBox);
}

void runHandler(QWidget* parent, const std::function<void()>& handler) noexcept {
    try {
        try {
            handler();
        } catch (const TaskCancelled&) {
        } catch (const std::exception& error) {
            report(parent, QString::fromUtf8(error.what()));
        } catch (...) {
            report(parent, QStringLiteral("Unknown error"));
        }
    } catch (...) {
        // The dialog itself failed (out of memory, most likely): nothing sensible is left.
        std::_Exit(EXIT_FAILURE);
    }
}

} // namespace wrml::gui
