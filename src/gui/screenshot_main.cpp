// Shows the real window, opens a sample, converts it and saves what the
// screen shows of the window: the picture in the README. With a third
// argument, also presses 3D Preview and saves the preview window there.

#include "gui/error_dialog.h"
#include "unit1.h"
#include "preview/preview_window.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(wrml::gui::kApplicationName));
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s SAMPLE.wrl OUT.png [PREVIEW.png]\n", argv[0]);
        return 2;
    }
    const QString sample = QString::fromLocal8Bit(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);

    TForm1 form;
    Form1 = &form;
    form.show();
    int status = 1;
    QTimer::singleShot(300, &form, [&] {
        form.openFromOutside(sample);
        form.BitBtn2->click();
        // Let the shown output pane lay out and paint before the picture is taken.
        QTimer::singleShot(500, &form, [&] {
            const QPixmap shot = form.screen()->grabWindow(form.winId());
            status = shot.save(out) ? 0 : 1;
            if (status != 0) std::fprintf(stderr, "cannot write %s\n", argv[2]);
            if (argc == 3) {
                form.close();
                return;
            }
            form.BitBtn4->click();
            QTimer::singleShot(1500, &form, [&] {
                QWidget* preview = form.previewWindow();
                if (!preview || !preview->grab().save(QString::fromLocal8Bit(argv[3]))) {
                    std::fprintf(stderr, "cannot write %s\n", argv[3]);
                    status = 1;
                }
                form.close();
            });
        });
    });
    QApplication::exec();
    Form1 = nullptr;
    return status;
}
