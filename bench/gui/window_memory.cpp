// The real window, offscreen, opening one model file and converting it with
// one reader: peak memory, and the longest the event loop went without a turn
// during each action (a 1 ms timer stamps every turn; any event the user
// causes waits at most that long).
//
//   QT_QPA_PLATFORM=offscreen ./window_memory lines|scene FILE [--parts]
//
// Prints one line of key=value figures. --parts then times, outside the
// window and after the peak was taken, the pieces a long freeze is made of.

#include "convert_action.h"
#include "gui/error_dialog.h"
#include "gui/widget_panes.h"
#include "in_memory_panes.h"
#include "line_end_removal.h"
#include "model_loading.h"
#include "scene_reader.h"
#include "unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QTimer>

#include <sys/resource.h>

#include <ctime>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Longest gap between event-loop turns while `action` runs from the loop,
// and how long the action itself took, both in seconds.
struct Stall {
    double longest = 0;
    double action = 0;
    double after = 0; // from the action's return to the loop's next turn
    double cpu = 0;   // the action's CPU time: steadier than wall time on a shared machine
};

Stall measure(const std::function<void()>& action) {
    QElapsedTimer clock;
    clock.start();
    qint64 lastTurn = clock.nsecsElapsed();
    qint64 longest = 0;
    qint64 actionEnd = -1, firstTurnAfter = -1;
    QTimer turns;
    turns.setTimerType(Qt::PreciseTimer);
    turns.setInterval(1);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - lastTurn);
        lastTurn = now;
        if (actionEnd >= 0 && firstTurnAfter < 0) firstTurnAfter = now;
    });
    turns.start();
    qint64 actionNs = 0;
    double cpu = 0;
    QEventLoop loop;
    QTimer::singleShot(0, [&] {
        const qint64 start = clock.nsecsElapsed();
        const double cpuStart = cpuSeconds();
        action();
        cpu = cpuSeconds() - cpuStart;
        actionEnd = clock.nsecsElapsed();
        actionNs = actionEnd - start;
        // The layout and paint Qt leaves for later belong to the action too:
        // keep stamping until the loop has had half a second of quiet turns.
        QTimer::singleShot(500, &loop, &QEventLoop::quit);
    });
    loop.exec();
    return {static_cast<double>(longest) * 1e-9, static_cast<double>(actionNs) * 1e-9,
            static_cast<double>(firstTurnAfter - actionEnd) * 1e-9, cpu};
}

// Names every event that takes 100 ms or more to handle (with
// WRML_SLOW_EVENTS=1), to tell which part of Qt a stall is spent in.
class TimingApplication : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (!report_) return QApplication::notify(receiver, event);
        QElapsedTimer clock;
        clock.start();
        const QEvent::Type type = event->type();
        const bool handled = QApplication::notify(receiver, event);
        if (clock.elapsed() >= 100)
            std::fprintf(stderr, "slow event: %d to %s %s: %.2f s\n", int(type),
                         receiver->metaObject()->className(), qPrintable(receiver->objectName()),
                         double(clock.elapsed()) / 1000);
        return handled;
    }
    bool report_ = qEnvironmentVariableIsSet("WRML_SLOW_EVENTS");
};

double seconds(const std::function<void()>& piece) {
    QElapsedTimer clock;
    clock.start();
    piece();
    return static_cast<double>(clock.nsecsElapsed()) * 1e-9;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(wrml::gui::kApplicationName));
    if (argc < 3 || (std::strcmp(argv[1], "lines") != 0 && std::strcmp(argv[1], "scene") != 0)) {
        std::fprintf(stderr, "usage: window_memory lines|scene FILE [--parts]\n");
        return 2;
    }
    const bool scene = std::strcmp(argv[1], "scene") == 0;
    const QString path = QString::fromLocal8Bit(argv[2]);
    const bool parts = argc > 3 && std::strcmp(argv[3], "--parts") == 0;
    bool failed = false;
    wrml::gui::setErrorPrompt([&](QWidget*, const QString&, const QString& text) {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
        failed = true;
        return wrml::gui::ErrorChoice::Ignore;
    });

    auto form = std::make_unique<TForm1>();
    form->show();
    QCoreApplication::processEvents();
    const double idle = peakMiB();
    form->setFileChooser([&](QFileDialog&) { return path; });
    if (qEnvironmentVariableIsSet("WRML_EXPERIMENT"))
        for (QPlainTextEdit* e : {form->Memo1, form->Memo3}) {
            e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        }
    (scene ? form->ra4 : form->ra3)->setChecked(true);

    const Stall open = measure([&] { form->BitBtn1->click(); });
    const double afterOpen = peakMiB();
    const Stall convert = measure([&] { form->BitBtn2->click(); });
    const double afterConvert = peakMiB();
    const double inputMiB = static_cast<double>(QFileInfo(path).size()) / (1 << 20);
    const double outputMiB = static_cast<double>(form->outputPane().text().size()) / (1 << 20);
    std::printf("reader=%s input_MiB=%.1f output_MiB=%.1f idle_MiB=%.0f peak_open_MiB=%.0f "
                "peak_MiB=%.0f x_input=%.2f open_s=%.2f open_cpu_s=%.2f open_stall_s=%.2f "
                "open_after_s=%.2f convert_s=%.2f convert_cpu_s=%.2f convert_stall_s=%.2f "
                "convert_after_s=%.2f\n",
                argv[1], inputMiB, outputMiB, idle, afterOpen, afterConvert,
                afterConvert / inputMiB, open.action, open.cpu, open.longest, open.after,
                convert.action, convert.cpu, convert.longest, convert.after);
    if (failed) return 1;
    if (!parts) return 0;

    // The pieces, each alone, with the window gone.
    const std::string output(form->outputPane().text());
    form.reset();
    std::string text;
    const double load = seconds([&] { text = wrml::loadModelFile(QFile::encodeName(path).toStdString()); });
    QPlainTextEdit editor;
    editor.setLineWrapMode(QPlainTextEdit::NoWrap);
    editor.show();
    const double showInput = seconds([&] { wrml::gui::setEditorText(editor, text); });
    editor.clear();
    wrml::StringSink script;
    const double read = scene ? seconds([&] { wrml::scene::readScene(text, {}, script); }) : 0;
    script = {};
    std::string layout;
    const double join = scene ? 0 : seconds([&] { layout = wrml::removeLineEnds(text); });
    text.clear();
    text.shrink_to_fit();
    layout.clear();
    layout.shrink_to_fit();
    const double showOutput = seconds([&] { wrml::gui::setEditorText(editor, output); });
    std::printf("parts: load_s=%.2f set_input_s=%.2f read_scene_to_script_s=%.2f line_end_removal_s=%.2f "
                "set_output_s=%.2f\n",
                load, showInput, read, join, showOutput);
    return 0;
}
