// The 3D preview drawn by a real OpenGL driver (Mesa's llvmpipe under Xvfb):
// small scripts whose pictures are checked within a tolerance, since drivers
// differ in their last bit.

#include "preview/preview_view.h"
#include "preview/preview_window.h"

#include "engine/scene_reader.h"
#include "script/script_sink.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <array>
#include <cmath>
#include <cstring>

using wrml::preview::PreviewView;
using wrml::preview::PreviewWindow;
using wrml::preview::ViewFrom;

namespace {

const QColor kBackground(236, 238, 242);

std::string triangle(const char* colour, const char* a, const char* b, const char* c) {
    return std::string("sz\xC3\xADn(#") + colour + ")\r\nobj.start(1) DEF FACE_1\r\nv " + a + " \r\nv " + b + " \r\nv " + c +
           " \r\nf 1 2 3 \r\nobj.end\r\n\r\n";
}

// The pixel of the framebuffer where a point of the model is drawn.
QPoint project(PreviewView& view, const QImage& image, double x, double y, double z) {
    const double aspect = static_cast<double>(view.width()) / view.height();
    const auto v = view.camera().viewMatrix();
    const auto p = view.camera().projection(aspect);
    double e[4], c[4];
    for (int r = 0; r < 4; ++r) e[r] = v[r] * x + v[4 + r] * y + v[8 + r] * z + v[12 + r];
    for (int r = 0; r < 4; ++r) c[r] = p[r] * e[0] + p[4 + r] * e[1] + p[8 + r] * e[2] + p[12 + r] * e[3];
    const double nx = c[0] / c[3], ny = c[1] / c[3];
    return {static_cast<int>((nx + 1) / 2 * image.width()), static_cast<int>((1 - ny) / 2 * image.height())};
}

bool nearColour(QColor a, QColor b, int tolerance = 12) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string sphereScript(bool smooth) {
    wrml::StringSink sink;
    wrml::ConversionOptions options;
    options.smoothFaces = smooth;
    wrml::scene::readScene("#VRML V2.0 utf8\nShape { appearance Appearance { material Material { diffuseColor 0.2 0.6 1 } }"
                           " geometry Sphere { } }\n",
                           options, sink);
    return sink.text;
}

// The largest step between neighbouring pixels along the row through the
// picture's middle, over the object only.
int largestStep(const QImage& image) {
    const int y = image.height() / 2;
    int largest = 0;
    for (int x = 1; x < image.width(); ++x) {
        const QColor a = image.pixelColor(x - 1, y), b = image.pixelColor(x, y);
        if (nearColour(a, kBackground, 2) || nearColour(b, kBackground, 2)) continue;
        largest = std::max(largest, std::abs(a.blue() - b.blue()) + std::abs(a.green() - b.green()));
    }
    return largest;
}

// The box around every pixel that is not the background: left, top, right, bottom.
std::array<int, 4> drawnBox(const QImage& image) {
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!nearColour(image.pixelColor(x, y), kBackground, 20)) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    return {left, top, right, bottom};
}

// A flat grid of n x n vertices in the plane z = 0, over 0..1, as one smooth object.
std::string gridScript(int n) {
    std::string s = "sz\xC3\xADn(#3366CC)\r\nobj.start(2) DEF FACE_1\r\n";
    s.reserve(std::size_t(n) * std::size_t(n) * 60);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            s += "v " + std::to_string(double(i) / (n - 1)) + " " + std::to_string(double(j) / (n - 1)) + " 0 \r\n";
    for (int j = 0; j + 1 < n; ++j)
        for (int i = 0; i + 1 < n; ++i) {
            const int a = j * n + i + 1, b = a + 1, c = a + n, d = c + 1;
            s += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(d) + " \r\nf " + std::to_string(a) +
                 " " + std::to_string(d) + " " + std::to_string(c) + " \r\n";
        }
    return s + "obj.end\r\n";
}

int childNoDriver() {
    PreviewWindow window(nullptr);
    window.show();
    std::printf("%s\n", window.noDriver() ? qPrintable(window.noDriver()->text()) : "drawn");
    return window.noDriver() && !window.view() ? 0 : 3;
}

} // namespace

class PreviewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PreviewWindow> window;
    std::string script; // the text being drawn must outlive the read

    QImage draw(std::string text, std::optional<ViewFrom> from = ViewFrom::Front) {
        window->stopReading();
        script = std::move(text);
        QSignalSpy loaded(window.get(), &PreviewWindow::loaded);
        window->load(script, QStringLiteral("test.wrl"));
        if (loaded.isEmpty()) [&] { QVERIFY(loaded.wait(20000)); }();
        if (from) window->view()->viewFrom(*from);
        return window->view()->grabFramebuffer();
    }

  private slots:
    void init() {
        window = std::make_unique<PreviewWindow>(nullptr);
        window->resize(800, 640);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY2(window->view(), window->noDriver() ? qPrintable(window->noDriver()->text()) : "no view");
    }
    void cleanup() { window.reset(); }

    void test_redTriangleWhereItShouldBe() {
        const QImage image = draw(triangle("FF0000", "0 0 0", "1 0 0", "0 1 0"));
        QVERIFY(!image.isNull());
        const QColor inside = image.pixelColor(project(*window->view(), image, 0.25, 0.25, 0));
        QVERIFY2(inside.red() > 150 && inside.green() < 60 && inside.blue() < 60, qPrintable(inside.name()));
        for (const QPoint corner : {QPoint(2, 2), QPoint(image.width() - 3, image.height() - 3)})
            QVERIFY2(nearColour(image.pixelColor(corner), kBackground), qPrintable(image.pixelColor(corner).name()));
        // Outside the triangle, beyond its long edge.
        QVERIFY(nearColour(image.pixelColor(project(*window->view(), image, 0.8, 0.8, 0)), kBackground));
        QCOMPARE(window->windowTitle(), QStringLiteral("3D Preview \u2014 test.wrl"));
        QCOMPARE(window->status()->text(), QStringLiteral("1 objects, 1 triangles"));
    }

    void test_backFaceDarker() {
        const QImage front = draw(triangle("FF0000", "0 0 0", "1 0 0", "0 1 0"));
        const int lit = front.pixelColor(project(*window->view(), front, 0.25, 0.25, 0)).red();
        const QImage back = draw(triangle("FF0000", "0 0 0", "0 1 0", "1 0 0"));
        const int behind = back.pixelColor(project(*window->view(), back, 0.25, 0.25, 0)).red();
        QVERIFY2(behind > 40 && behind < lit * 3 / 4, qPrintable(QStringLiteral("%1 vs %2").arg(behind).arg(lit)));
    }

    void test_flatAgainstSmoothShading() {
        const int flat = largestStep(draw(sphereScript(false)));
        const int smooth = largestStep(draw(sphereScript(true)));
        // Facets show as steps between their colours; averaged normals leave only gradients.
        QVERIFY2(flat > 2 * smooth && flat > 8, qPrintable(QStringLiteral("flat %1, smooth %2").arg(flat).arg(smooth)));
    }

    void test_wireframeDrawsEdgesOnly() {
        window->wireframeButton()->setChecked(true);
        const QImage image = draw(triangle("FF0000", "0 0 0", "1 0 0", "0 1 0"));
        QVERIFY(nearColour(image.pixelColor(project(*window->view(), image, 0.25, 0.25, 0)), kBackground));
        // Along the bottom edge, within a pixel of it.
        const QPoint edge = project(*window->view(), image, 0.5, 0, 0);
        bool drawn = false;
        for (int dy = -1; dy <= 1; ++dy) drawn = drawn || !nearColour(image.pixelColor(edge + QPoint(0, dy)), kBackground);
        QVERIFY(drawn);
    }

    void test_fitFramesAModelFarFromTheOrigin() {
        const QImage image = draw(triangle("00FF00", "1000 2000 3000", "1010 2000 3000", "1000 2010 3000"), std::nullopt);
        const auto [left, top, right, bottom] = drawnBox(image);
        QVERIFY2(right > left && bottom > top, "nothing drawn");
        // Whole, near the middle, and filling a good part of the view.
        QVERIFY(left > 0 && top > 0 && right < image.width() - 1 && bottom < image.height() - 1);
        QVERIFY(std::abs((left + right) / 2 - image.width() / 2) < image.width() / 6);
        QVERIFY(std::abs((top + bottom) / 2 - image.height() / 2) < image.height() / 6);
        QVERIFY(bottom - top > image.height() / 4);
    }

    void test_zUpModelsStandUp() {
        // A post tall along Z: after Fit it stands taller than it is wide.
        std::string post = "obj.start(1)\r\n";
        for (const char* v : {"0 0 0", "1 0 0", "1 1 0", "0 1 0", "0 0 6", "1 0 6", "1 1 6", "0 1 6"})
            post += std::string("v ") + v + " \r\n";
        for (const char* f : {"1 2 6", "1 6 5", "2 3 7", "2 7 6", "3 4 8", "3 8 7", "4 1 5", "4 5 8"})
            post += std::string("f ") + f + " \r\n";
        post += "obj.end\r\n";
        const QImage image = draw(post, std::nullopt);
        QVERIFY(window->view()->camera().zUp());
        const auto [left, top, right, bottom] = drawnBox(image);
        QVERIFY2(bottom - top > 2 * (right - left), qPrintable(QStringLiteral("%1 x %2").arg(right - left).arg(bottom - top)));
    }

    void test_hoverNamesTheObject() {
        const QImage image = draw(triangle("FF0000", "0 0 0", "1 0 0", "0 1 0"));
        const QPoint at = project(*window->view(), image, 0.25, 0.25, 0) / window->view()->devicePixelRatioF();
        QCOMPARE(window->view()->objectAt(at), std::optional<std::size_t>(0));
        // The move as the view receives it. QTest::mouseMove goes through the
        // platform's cursor, which Wine on a loaded machine may hand to no
        // window at all (it then never reaches the view).
        QMouseEvent move(QEvent::MouseMove, at, window->view()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(window->view(), &move);
        QTRY_COMPARE(window->status()->text(), QStringLiteral("FACE_1: 1 triangles"));
        QCOMPARE(window->view()->objectAt(QPoint(2, 2)), std::optional<std::size_t>());
    }

    void test_hoverNamesEachObject() {
        std::string two = triangle("FF0000", "0 0 0", "1 0 0", "0 1 0");
        two += std::string("obj.start(1) DEF FACE_2\r\nv 3 0 0 \r\nv 4 0 0 \r\nv 3 1 0 \r\nf 1 2 3 \r\nobj.end\r\n");
        const QImage image = draw(two);
        const qreal dpr = window->view()->devicePixelRatioF();
        QCOMPARE(window->view()->objectAt(project(*window->view(), image, 0.25, 0.25, 0) / dpr), std::optional<std::size_t>(0));
        QCOMPARE(window->view()->objectAt(project(*window->view(), image, 3.25, 0.25, 0) / dpr), std::optional<std::size_t>(1));
        QCOMPARE(window->view()->objectAt(project(*window->view(), image, 2, 0.25, 0) / dpr), std::optional<std::size_t>());
    }

    void test_buffersAreFilledOffTheGuiThread() {
        // The scene arrives with its chunks in the driver already: the GUI
        // thread has nothing left to upload when it draws.
        window->stopReading();
        script = triangle("FF0000", "0 0 0", "1 0 0", "0 1 0");
        QSignalSpy loaded(window.get(), &PreviewWindow::loaded);
        window->load(script, QStringLiteral("test.wrl"));
        QVERIFY(loaded.wait(20000));
        const wrml::preview::PreviewScene* scene = window->view()->scene();
        QVERIFY(scene);
        QCOMPARE(scene->fine.size(), std::size_t{1});
        QVERIFY(scene->fineToUpload.empty());
        const QImage threaded = window->view()->grabFramebuffer();

        // Where no context can be made on the reading thread, the first
        // frame uploads them: the same picture.
        wrml::TaskProgress task;
        auto kept = wrml::preview::readPreviewScene(script, true, nullptr, nullptr, task);
        QVERIFY(kept && kept->fine.empty() && kept->fineToUpload.size() == 1);
        window->view()->setScene(std::move(kept), false);
        QCOMPARE(window->view()->grabFramebuffer(), threaded);
        QVERIFY(window->view()->scene()->fineToUpload.empty());
        QCOMPARE(window->view()->scene()->fine.size(), std::size_t{1});
    }

    void test_aReadWaitsForTheViewsContext() {
        // Pressed before the window is first drawn: the read starts once the
        // view has the context its buffers are shared with.
        PreviewWindow fresh(nullptr);
        const std::string text = triangle("FF0000", "0 0 0", "1 0 0", "0 1 0");
        QSignalSpy loaded(&fresh, &PreviewWindow::loaded);
        fresh.load(text, QStringLiteral("early.wrl"));
        QVERIFY(fresh.reading());
        QVERIFY(!fresh.view()->isValid());
        fresh.resize(400, 300);
        fresh.show();
        QVERIFY(loaded.wait(20000));
        QVERIFY(!fresh.reading());
        QCOMPARE(fresh.status()->text(), QStringLiteral("1 objects, 1 triangles"));
        QCOMPARE(fresh.view()->scene()->fine.size(), std::size_t{1});
    }

    void test_movingDrawsTheCoarseCopyThenTheWholeModel() {
        const QImage whole = draw(gridScript(420), std::nullopt); // 351 k triangles
        PreviewView& view = *window->view();
        QVERIFY(!view.scene()->coarse.empty());
        QVERIFY(!view.drewCoarse());
        view.setMovingFrameLimit(0); // however fast this machine draws the whole model
        const QPoint centre(view.width() / 2, view.height() / 2);
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseMove(&view, centre + QPoint(1, 0));
        const QImage moving = view.grabFramebuffer(); // drawn now, while the view moves
        QVERIFY(view.drewCoarse());
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, centre + QPoint(1, 0));
        // The coarse copy covers the same place, to a pixel or two.
        const auto a = drawnBox(whole), b = drawnBox(moving);
        for (int k = 0; k < 4; ++k) QVERIFY2(std::abs(a[k] - b[k]) <= 4, qPrintable(QStringLiteral("%1 vs %2").arg(a[k]).arg(b[k])));
        // Held still, the whole model again.
        QTRY_VERIFY(!view.drewCoarse());
    }

    void test_saveImage() {
        draw(triangle("FF0000", "0 0 0", "1 0 0", "0 1 0"));
        const QString path = QDir::temp().filePath(QStringLiteral("wrml-preview-test.png"));
        QString why;
        QVERIFY2(window->saveImage(path, why), qPrintable(why));
        const QImage saved(path);
        QCOMPARE(saved.size(), window->view()->grabFramebuffer().size());
        QFile::remove(path);
        QVERIFY(!window->saveImage(QStringLiteral("/nonexistent/dir/x.png"), why));
        QVERIFY(why.contains(QStringLiteral("/nonexistent/dir/x.png")));
    }

    void test_noDriverSaysSo() {
        // Mesa without its drivers can make no context: the window says why.
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LIBGL_DRIVERS_PATH"), QStringLiteral("/nonexistent"));
        env.insert(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"), QStringLiteral("1"));
        // On Windows, Qt loads OpenGL from the library this names.
        env.insert(QStringLiteral("QT_OPENGL_DLL"), QStringLiteral("no-such-opengl32.dll"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child=no-driver")});
        QVERIFY(child.waitForFinished(60000));
        const QByteArray out = child.readAllStandardOutput();
        QVERIFY2(child.exitCode() == 0, out.constData());
        QVERIFY2(out.startsWith("The 3D preview cannot be shown: no OpenGL context can be made"), out.constData());
    }
};

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "--child=no-driver") == 0) return childNoDriver();
    PreviewTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "preview_test.moc"
