// The 3D preview as a user sees it, on the X server it is started on
// (bench/gui/preview_speed.sh runs it under Xvfb with Mesa's llvmpipe):
//
//   preview_timing FILE.wrl [lines|scene]
//
// Opens and converts FILE in the real window, then presses 3D Preview and
// times the first frame drawn from the press, then 30 frames of orbiting at
// 800 x 600. Prints key=value figures, with the memory the preview added
// (peak resident set over what the window held before the press) per triangle.

#include "gui/error_dialog.h"
#include "preview/preview_view.h"
#include "preview/preview_window.h"
#include "unit1.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Resident memory now and at its peak, in bytes (Linux).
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
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const long long before = residentBytes("VmRSS:");

    QElapsedTimer clock;
    clock.start();
    form.BitBtn4->click();
    wrml::preview::PreviewWindow* preview = form.previewWindow();
    if (!preview->view()) {
        std::fprintf(stderr, "no OpenGL: %s\n", qPrintable(preview->noDriver()->text()));
        return 1;
    }
    preview->view()->resize(800, 600);
    preview->resize(preview->width() + 800 - preview->view()->width(), preview->height() + 600 - preview->view()->height());
    double firstFrame = -1;
    QEventLoop waiting;
    QObject::connect(preview->view(), &wrml::preview::PreviewView::drawn, [&] {
        if (firstFrame >= 0 || preview->reading()) return;
        QTimer::singleShot(0, [&] {
            if (firstFrame < 0) firstFrame = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
            waiting.quit();
        });
    });
    QTimer::singleShot(60000, &waiting, &QEventLoop::quit);
    waiting.exec();
    const long long peak = residentBytes("VmHWM:");
    const std::int64_t triangles = preview->view()->model().triangles;

    constexpr int kFrames = 30;
    QElapsedTimer orbit;
    orbit.start();
    for (int i = 0; i < kFrames; ++i) {
        preview->view()->camera().orbit(6, 1);
        preview->view()->repaint();
        QCoreApplication::processEvents();
    }
    const double fps = kFrames / (static_cast<double>(orbit.nsecsElapsed()) * 1e-9);
    std::printf("triangles=%lld first_frame_s=%.3f orbit_fps=%.1f view=%dx%d added_MiB=%.0f bytes_per_triangle=%.1f\n",
                static_cast<long long>(triangles), firstFrame, fps, preview->view()->width(), preview->view()->height(),
                static_cast<double>(peak - before) / (1 << 20),
                triangles > 0 ? static_cast<double>(peak - before) / static_cast<double>(triangles) : 0.0);
    return firstFrame >= 0 ? 0 : 1;
}
