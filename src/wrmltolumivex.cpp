// Start-up: DPI scaling, the application object, Form1, the event loop.

#include "gui/error_dialog.h"
#include "unit1.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

int main(int argc, char* argv[]) {
    // Qt 6 scales per monitor on its own; keep fractional factors such as 1.25
    // instead of rounding them, so the window is as large as the monitor asks.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(wrml::gui::kApplicationName));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/wrmltolumivex.png")));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Converts VRML97 .wrl text into Lumivex scene script."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("file"),
                                 QStringLiteral("A .wrl file to open into the input pane."),
                                 QStringLiteral("[file]"));
    parser.process(app);

    TForm1 form;
    Form1 = &form;
    form.show();
    if (!parser.positionalArguments().isEmpty())
        form.openFromOutside(parser.positionalArguments().constFirst());
    const int status = QApplication::exec();
    Form1 = nullptr;
    return status;
}
