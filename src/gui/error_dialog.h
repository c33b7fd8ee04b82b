// The application's one error handler. Every click and drop handler of the
// window runs through runHandler, so no exception ever unwinds through Qt's
// event loop, and every error reaches the user the same way.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace wrml::gui {

/// The program's name; it sets no title of its own, so this is also the
/// title of the error dialog.
inline constexpr char kApplicationName[] = "wrmltolumivex";

enum class ErrorChoice { Ignore, Abort };

/// The dialog's text for an error message: the message with a full stop added
/// when it does not end in one, an empty line, then the two button hints.
QString errorDialogText(const QString& message);

/// Asks the user what to do about an error. The default shows a QMessageBox
/// (critical icon, buttons OK and Abort); tests put in one that records the
/// text and answers without showing anything.
using ErrorPrompt =
    std::function<ErrorChoice(QWidget* parent, const QString& title, const QString& text)>;

/// Replaces the prompt; an empty function restores the message box.
void setErrorPrompt(ErrorPrompt prompt);

/// Runs one handler. An exception it throws ends the handler and is shown in
/// the error dialog, titled with QCoreApplication::applicationName(). OK
/// returns with everything as the handler left it; Abort ends the program at
/// once with exit code 1. A run whose task was cancelled (the window closed)
/// is not reported.
void runHandler(QWidget* parent, const std::function<void()>& handler) noexcept;

} // namespace wrml::gui
