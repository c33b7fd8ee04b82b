// How long an editor set up like the window's panes freezes on one long line:
// the figure behind the panes' cut of lines longer than 64 KiB.
//
//   long_line_timing [BYTES...]     (default 65536 1000000 10000000)
//
// For each size: one line of numbers that long, drawn in a shown editor, then
// scrolled sideways, the caret moved to its end, a character typed, and back
// to the start; prints the longest of these, each with its repaint.

#include "gui/pane_editor.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::vector<std::size_t> sizes;
    for (int i = 1; i < argc; ++i) sizes.push_back(std::strtoull(argv[i], nullptr, 10));
    if (sizes.empty()) sizes = {65536, 1'000'000, 10'000'000};
    for (const std::size_t size : sizes) {
        QsciScintilla editor;
        QFont font(QStringLiteral("Courier New"));
        font.setPixelSize(12);
        font.setStyleHint(QFont::TypeWriter);
        wrml::gui::setUpPaneEditor(editor, font, QColor(247, 247, 240), wrml::gui::vrmlSyntax());
        editor.resize(479, 248);
        std::string text;
        for (std::size_t i = 0; text.size() < size; ++i) text += std::to_string(i % 1000) + ".5, ";
        text.resize(size);
        text += "\r\nnext line\r\n";
        editor.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(text.size()), text.data());
        editor.show();
        const auto timed = [&](auto step) {
            QElapsedTimer clock;
            clock.start();
            step();
            editor.repaint();
            QCoreApplication::processEvents();
            return static_cast<double>(clock.nsecsElapsed()) * 1e-9;
        };
        const double first = timed([] {});
        const double scroll = timed([&] { editor.horizontalScrollBar()->setValue(editor.horizontalScrollBar()->value() + 2000); });
        const double toEnd = timed([&] { editor.SendScintilla(QsciScintillaBase::SCI_LINEEND); });
        const double typed = timed([&] { editor.SendScintilla(QsciScintillaBase::SCI_ADDTEXT, 1UL, "x"); });
        const double back = timed([&] { editor.SendScintilla(QsciScintillaBase::SCI_DOCUMENTSTART); });
        std::printf("line of %zu bytes: first draw %.3f s, scroll %.3f s, to its end %.3f s, typing %.3f s, back %.3f s\n",
                    size, first, scroll, toEnd, typed, back);
    }
    return 0;
}
