// Start-up: the command line, DPI scaling, the application object, Form1, the
// event loop.

#include "core/version.h"
#include "gui/error_dialog.h"
#include "unit1.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QIcon>

#include <cstring>

namespace {

void nameApplication() {
    QCoreApplication::setApplicationName(QString::fromLatin1(wrml::gui::kApplicationName));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(wrml::kVersion));
}

void describeCommandLine(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Opens a VRML97 (.wrl), VRML 1.0 or X3D (.x3d, .x3dv) model in a window that converts it\n"
        "into Lumivex scene script, shows the script and its 3D preview, and copies it to\n"
        "the clipboard."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("file"),
        QStringLiteral("A model to open into the input pane (plain or gzip)."),
        QStringLiteral("[file]"));
}

// -h, --help, -v or --version before any "--". --help-all is left to Qt's
// own parsing, as only the GUI application knows the platform options.
bool asksForHelpOrVersion(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (std::strcmp(a, "--") == 0) return false;
        for (const char* flag : {"-h", "--help", "-?", "-v", "--version"})
            if (std::strcmp(a, flag) == 0) return true;
    }
    return false;
}

// Answered before the window's platform is loaded, so that they work with no
// display (over ssh, or help2man making the manual at build time).
void answerHelpOrVersion(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    nameApplication();
    QCommandLineParser parser;
    describeCommandLine(parser);
    // Qt's own options (-platform ...) are unknown here: help still wins.
    (void)parser.parse(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("help"))) parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version"))) parser.showVersion();
}

} // namespace

int main(int argc, char* argv[]) {
    if (asksForHelpOrVersion(argc, argv)) answerHelpOrVersion(argc, argv);

    // Qt 6 scales per monitor on its own; keep fractional factors such as 1.25
    // instead of rounding them, so the window is as large as the monitor asks.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    nameApplication();
    // Wayland and the desktops match the window to its entry, and its icon, by this.
    QGuiApplication::setDesktopFileName(QString::fromLatin1(wrml::gui::kApplicationName));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/wrmltolumivex.png")));

    QCommandLineParser parser;
    describeCommandLine(parser);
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
