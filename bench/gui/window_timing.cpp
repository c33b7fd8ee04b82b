// The real window on the X server it is started on, timed as a user sees it.
//
//   WRML_START_NS=$(date +%s%N) window_timing open FILE
//       from the program's start (the caller's clock just before starting it)
//       to FILE's text drawn in Memo1, started as `wrmltolumivex FILE` starts;
//   window_timing convert FILE [lines|scene]
//       opens FILE, waits until the window is idle, then times from the click
//       on Convert to the script drawn in Memo3 and the row counter drawn;
//   window_timing close FILE SECONDS
//       opens FILE, clicks Convert with the scene reader, and closes the
//       window SECONDS after the click; prints close_ns=, the realtime clock
//       at the close, for the caller to time the program's end against.
//
// "Drawn" is the first event-loop turn after the widget's paint, when Qt has
// handed the picture to the X server. Prints one line of key=value figures:
// seconds, peak memory, the longest the event loop went without a turn, and
// how often the progress bar was repainted during the run.
//
// bench/gui/window_speed.sh runs it under Xvfb next to gzip -1. With
// WRML_PLAIN_PANES=1 the panes draw without their colouring, to measure what
// the colouring costs.

#include "gui/error_dialog.h"
#include "unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>

#include <Qsci/qsciscintilla.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>

namespace {

long long realtimeNs() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<long long>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
}

double peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// Counts a widget's paints once armed, and calls `then` on the first loop
// turn after each.
class PaintWatch : public QObject {
  public:
    PaintWatch(QWidget& widget, std::function<void()> then) : then_(std::move(then)) {
        widget.installEventFilter(this);
    }
    void arm() {
        armed_ = true;
        paints = 0;
    }
    int paints = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (armed_ && event->type() == QEvent::Paint) {
            ++paints;
            QTimer::singleShot(0, this, [this] { then_(); });
        }
        return false;
    }

  private:
    std::function<void()> then_;
    bool armed_ = false;
};

// The longest gap between event-loop turns while running (a 1 ms timer stamps each turn).
class StallWatch {
  public:
    StallWatch() {
        turns_.setTimerType(Qt::PreciseTimer);
        turns_.setInterval(1);
        QObject::connect(&turns_, &QTimer::timeout, [this] { turn(); });
    }
    void start() {
        clock_.start();
        last_ = 0;
        longest_ = 0;
        turns_.start();
    }
    double longestSeconds() {
        turn();
        return static_cast<double>(longest_) * 1e-9;
    }

  private:
    void turn() {
        const qint64 now = clock_.nsecsElapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }
    QTimer turns_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

int usage() {
    std::fprintf(stderr, "usage: WRML_START_NS=NS window_timing open FILE\n"
                         "       window_timing convert FILE [lines|scene]\n"
                         "       window_timing close FILE SECONDS\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const long long startNs = std::getenv("WRML_START_NS") ? std::atoll(std::getenv("WRML_START_NS")) : realtimeNs();
    if (argc < 3) return usage();
    const bool open = std::strcmp(argv[1], "open") == 0;
    const bool close = std::strcmp(argv[1], "close") == 0;
    if (!open && !close && std::strcmp(argv[1], "convert") != 0) return usage();
    if (close && argc < 4) return usage();
    const bool scene = close || (argc > 3 && std::strcmp(argv[3], "scene") == 0);

    // As the program starts (src/wrmltolumivex.cpp).
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(wrml::gui::kApplicationName));
    int status = 0;
    wrml::gui::setErrorPrompt([&](QWidget*, const QString&, const QString& text) {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
        status = 1;
        QTimer::singleShot(0, [] { QCoreApplication::exit(1); });
        return wrml::gui::ErrorChoice::Ignore;
    });
    const QString path = QString::fromLocal8Bit(argv[2]);
    const double inputMiB = static_cast<double>(QFileInfo(path).size()) / (1 << 20);

    TForm1 form;
    Form1 = &form;
    if (qEnvironmentVariableIsSet("WRML_PLAIN_PANES"))
        for (QsciScintilla* pane : {form.Memo1, form.Memo3}) pane->setLexer(nullptr);
    bool opened = false;
    PaintWatch input(*form.Memo1->viewport(), [&] {
        if (opened) return;
        opened = true;
        const double seconds = static_cast<double>(realtimeNs() - startNs) * 1e-9;
        if (open) {
            std::printf("action=open input_MiB=%.1f open_s=%.3f peak_MiB=%.0f x_input=%.2f\n", inputMiB, seconds,
                        peakMiB(), peakMiB() / inputMiB);
            QCoreApplication::quit();
        }
    });
    input.arm();
    form.show();
    form.openFromOutside(path);
    if (open) return status ? status : QApplication::exec();

    // Convert, once the opened text is drawn and the window has been idle a moment.
    (scene ? form.ra4 : form.ra3)->setChecked(true);
    QElapsedTimer clock;
    StallWatch stalls;
    bool clicked = false, outputDrawn = false, counterDrawn = false, reported = false;
    PaintWatch bar(*form.bar, [] {});
    std::function<void()> done = [&] {
        if (!clicked || form.converting() || !outputDrawn || !counterDrawn || reported) return;
        reported = true;
        const double seconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
        std::printf("action=convert reader=%s input_MiB=%.1f output_MiB=%.1f convert_s=%.3f stall_s=%.3f "
                    "bar_paints=%d rows=%d peak_MiB=%.0f x_input=%.2f\n",
                    scene ? "scene" : "lines", inputMiB,
                    static_cast<double>(form.outputPane().text().size()) / (1 << 20), seconds,
                    stalls.longestSeconds(), bar.paints, form.outputPane().count(), peakMiB(), peakMiB() / inputMiB);
        QCoreApplication::quit();
    };
    PaintWatch output(*form.Memo3->viewport(), [&] {
        outputDrawn = clicked && !form.converting() && form.Memo3->isVisible();
        done();
    });
    PaintWatch counter(*form.Label1, [&] {
        counterDrawn = clicked && !form.converting() && form.Label1->isVisible();
        done();
    });
    if (close) {
        const int closeAfterMs = static_cast<int>(std::atof(argv[3]) * 1000);
        QTimer::singleShot(1000, [&] {
            QTimer::singleShot(closeAfterMs, [&] {
                std::printf("close_ns=%lld converting=%d\n", realtimeNs(), form.converting() ? 1 : 0);
                std::fflush(stdout);
                form.close();
            });
            form.BitBtn2->click();
        });
        return QApplication::exec();
    }
    QTimer::singleShot(1000, [&] {
        output.arm();
        counter.arm();
        bar.arm();
        stalls.start();
        clock.start();
        clicked = true;
        form.BitBtn2->click();
    });
    const int loop = QApplication::exec();
    return status ? status : loop;
}
