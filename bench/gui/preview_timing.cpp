// The 3D preview as a user sees it, on the X server it is started on
// (bench/gui/preview_speed.sh runs it under Xvfb with Mesa's llvmpipe):
//
//   preview_timing FILE.wrl [lines|scene]
//
// Opens and converts FILE in the real window, then presses 3D Preview and
// times, with the view at 800 x 600:
//   - the first frame: from the press to the model's pixels swapped to the window;
//   - orbiting: a left-button drag of 40 steps, each mouse move waited on
//     until its frame is on the window, as a user drags;
//   - held still: 10 frames of the whole model;
// and the memory the preview added: the peak resident set over what the
// window held before the press, and at the first frame its anonymous part
// apart from pages of libraries and files. Prints key=value figures.

#include "gui/error_dialog.h"
#include "preview/preview_view.h"
#include "preview/preview_window.h"
#include "unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMouseEvent>
#include <QTimer>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Resident memory now or at its peak, in bytes (Linux).
long long residentBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    long long kib = 0;
    while (status >> key) {
        if (key == field) {
            status >> kib;
            return kib * 1024;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

// Runs the event loop until `view` has put a frame on the window.
bool waitForFrame(wrml::preview::PreviewView* view, int timeoutMs) {
    QEventLoop loop;
    bool swapped = false;
    const auto c = QObject::connect(view, &QOpenGLWidget::frameSwapped, &loop, [&] {
        swapped = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(c);
    return swapped;
}

void settle(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(wrml::gui::kApplicationName));
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: preview_timing FILE.wrl [lines|scene]\n");
        return 2;
    }
    wrml::gui::setErrorPrompt([](QWidget*, const QString&, const QString& text) {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
        std::exit(1);
        return wrml::gui::ErrorChoice::Ignore;
    });
    TForm1 form;
    Form1 = &form;
    form.show();
    form.openFromOutside(QString::fromLocal8Bit(argv[1]));
    if (argc == 3 && std::string(argv[2]) == "scene") form.ra4->setChecked(true);
    form.BitBtn2->click();
    settle(500);
    // The peak so far is the conversion's: start it again from here (Linux 4.0 on).
    std::ofstream("/proc/self/clear_refs") << "5";
    const long long before = residentBytes("VmRSS:");
    const long long anonBefore = residentBytes("RssAnon:"), fileBefore = residentBytes("RssFile:") + residentBytes("RssShmem:");
    if (residentBytes("VmHWM:") > before + (1 << 20)) std::fprintf(stderr, "warning: the peak could not be reset\n");

    QElapsedTimer clock;
    clock.start();
    form.BitBtn4->click();
    wrml::preview::PreviewWindow* preview = form.previewWindow();
    wrml::preview::PreviewView* view = preview->view();
    if (!view) {
        std::fprintf(stderr, "no OpenGL: %s\n", qPrintable(preview->noDriver()->text()));
        return 1;
    }
    // The view at 800 x 600, before the model is there to draw.
    for (int i = 0; i < 20 && view->size() != QSize(800, 600); ++i) {
        preview->resize(preview->width() + 800 - view->width(), preview->height() + 600 - view->height());
        QCoreApplication::processEvents();
    }
    double firstFrame = -1;
    QObject::connect(view, &QOpenGLWidget::frameSwapped, [&] {
        if (firstFrame < 0 && view->scene()) firstFrame = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
    });
    while (firstFrame < 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (clock.elapsed() > 120000) {
            std::fprintf(stderr, "no frame of the model within 120 s\n");
            return 1;
        }
    }
    const long long peak = residentBytes("VmHWM:");
    const long long anonAtFrame = residentBytes("RssAnon:");
    const long long fileAtFrame = residentBytes("RssFile:") + residentBytes("RssShmem:");
    const std::int64_t triangles = view->scene()->triangles;
    std::int64_t coarseTriangles = 0;
    for (const auto& c : view->scene()->coarse) coarseTriangles += c.indexCount / 3;
    const QSize size = view->size();
    settle(300);

    // A drag, as the mouse sends it: each move is drawn before the next.
    constexpr int kSteps = 40;
    const QPointF centre(view->width() / 2.0, view->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, centre, view->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);
    int coarseFrames = 0;
    QElapsedTimer orbit;
    orbit.start();
    for (int i = 1; i <= kSteps; ++i) {
        const QPointF at = centre + QPointF(4.0 * i, 1.0 * (i % 5));
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view, &move);
        if (!waitForFrame(view, 10000)) {
            std::fprintf(stderr, "a move was not drawn within 10 s\n");
            return 1;
        }
        coarseFrames += view->drewCoarse();
    }
    const double orbitFps = kSteps / (static_cast<double>(orbit.nsecsElapsed()) * 1e-9);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, view->mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(view, &release);
    settle(500);

    constexpr int kStill = 10;
    QElapsedTimer still;
    still.start();
    for (int i = 0; i < kStill; ++i) {
        view->update();
        if (!waitForFrame(view, 10000)) {
            std::fprintf(stderr, "a frame was not drawn within 10 s\n");
            return 1;
        }
    }
    const double stillFps = kStill / (static_cast<double>(still.nsecsElapsed()) * 1e-9);
    const long long peakAfter = residentBytes("VmHWM:");

    std::printf("anon_at_first_frame_MiB=%.1f file_at_first_frame_MiB=%.1f ", static_cast<double>(anonAtFrame - anonBefore) / (1 << 20),
                static_cast<double>(fileAtFrame - fileBefore) / (1 << 20));
    std::printf("triangles=%lld first_frame_s=%.3f orbit_fps=%.1f coarse_frames=%d/%d coarse_triangles=%lld still_fps=%.1f view=%dx%d "
                "added_MiB=%.1f after_drawing_MiB=%.1f\n",
                static_cast<long long>(triangles), firstFrame, orbitFps, coarseFrames, kSteps, static_cast<long long>(coarseTriangles), stillFps, size.width(),
                size.height(), static_cast<double>(peak - before) / (1 << 20), static_cast<double>(peakAfter - before) / (1 << 20));
    return 0;
}
