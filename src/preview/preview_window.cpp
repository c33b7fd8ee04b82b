/*
 * Shows a script as a 3D picture in a window with buttons, a progress bar and a status line.
 * load() stops the read under way and starts a new one, at once or when the view has its context.
 * The reading thread builds the scene and posts it to the GUI thread, where finished() hands it to
 * the view and emits loaded(). generation_ ties these posts together: it changes with each start
 * and stop, and a post carrying an older number is not shown. Where no OpenGL can be used, a
 * message takes the picture's place, but scripts are still read and counted.
 */
#include "preview/preview_window.h"

#include "preview/preview_view.h"

#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QThread>
#include <QVBoxLayout>

namespace wrml::preview {

// Goes from the cheapest test to the full one: the platform's name, then making a context, then
// making it current on an offscreen surface. The first that fails gives the text; an empty result
// means all passed.
QString openGlUnavailable() {
    // These platforms make no windows to draw into: Qt cannot show a
    // QOpenGLWidget there, even where it can make a context.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return QStringLiteral("the \"%1\" platform cannot show OpenGL in a window").arg(platform);
    QOpenGLContext context;
    if (!context.create())
        return QStringLiteral("no OpenGL context can be made on the \"%1\" platform").arg(QGuiApplication::platformName());
    QOffscreenSurface surface;
    // The format must be set before create() and comes from the context as it was made, so that
    // the two match in makeCurrent().
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface))
        return QStringLiteral("an OpenGL context was made but cannot be used on the \"%1\" platform")
            .arg(QGuiApplication::platformName());
    // Released before the locals go: the surface is destroyed first, and must not still be current
    // then.
    context.doneCurrent();
    return {};
}

// Makes either view_ or noDriver_, so the other stays null and later code must test view_ before
// using it. Qt::Window keeps this a top-level window even with a parent.
PreviewWindow::PreviewWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), status_(new QLabel(this)), progress_(new QProgressBar(this)),
      refresh_(new QPushButton(QStringLiteral("Refresh"), this)),
      wireframe_(new QPushButton(QStringLiteral("Wireframe"), this)) {
    setObjectName(QStringLiteral("PreviewWindow"));
    resize(800, 640);
    auto* fit = new QPushButton(QStringLiteral("Fit"), this);
    auto* front = new QPushButton(QStringLiteral("Front"), this);
    auto* top = new QPushButton(QStringLiteral("Top"), this);
    auto* side = new QPushButton(QStringLiteral("Side"), this);
    auto* save = new QPushButton(QStringLiteral("Save image\u2026"), this);
    wireframe_->setCheckable(true);
    refresh_->setToolTip(QStringLiteral("Read the output pane again (Ctrl+R)"));
    fit->setToolTip(QStringLiteral("Frame the whole model (F)"));
    wireframe_->setToolTip(QStringLiteral("Edges only (W)"));
    front->setToolTip(QStringLiteral("From the front (1)"));
    top->setToolTip(QStringLiteral("From the top (2)"));
    side->setToolTip(QStringLiteral("From the side (3)"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {refresh_, fit, wireframe_, front, top, side, save}) {
        // Without focus a button cannot take the keyboard, so Space, for one, does not press the
        // button last clicked.
        b->setFocusPolicy(Qt::NoFocus);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    // Thousandths of the whole: onStep() sets share * 1000, so a share of 0.25 puts the bar at
    // 250.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(12);
    // Its room stays when it hides, so the view keeps its size (and what it drew) after a read.
    QSizePolicy keep = progress_->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    progress_->setSizePolicy(keep);
    progress_->hide();

    stack_ = new QStackedLayout;
    const QString why = openGlUnavailable();
    if (why.isEmpty()) {
        view_ = new PreviewView(this);
        stack_->addWidget(view_);
        connect(
            view_, &PreviewView::initialized, this,
            [this] {
                if (!waiting_) return;
                const std::string_view script = *waiting_;
                // Cleared before the read starts, so that a later initialized() finds nothing
                // waiting and does not read the same script twice.
                waiting_.reset();
                startReading(script);
            },
            // Not inside initializeGL, where the view's context is current.
            Qt::QueuedConnection);
        connect(view_, &PreviewView::hovered, this, [this](const QString& text) {
            // An empty text means nothing is hovered: the counts come back in place of the
            // object's text.
            if (text.isEmpty())
                showCounts();
            else
                status_->setText(text);
        });
    } else {
        noDriver_ = new QLabel(QStringLiteral("The 3D preview cannot be shown: ") + why + QStringLiteral("."), this);
        noDriver_->setObjectName(QStringLiteral("noDriver"));
        noDriver_->setAlignment(Qt::AlignCenter);
        noDriver_->setWordWrap(true);
        stack_->addWidget(noDriver_);
        // Refresh is left enabled, since a script can be read and its counts shown without a view.
        for (QPushButton* b : {fit, wireframe_, front, top, side, save}) b->setEnabled(false);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(progress_);
    layout->addLayout(stack_, 1);
    layout->addWidget(status_);

    // Wraps an action on the view as a slot without arguments. view_ is tested at the click, not
    // when connecting, so the slot does nothing where there is no view.
    const auto onView = [this](auto action) {
        return [this, action] {
            if (view_) action(*view_);
        };
    };
    connect(refresh_, &QPushButton::clicked, this, &PreviewWindow::refreshRequested);
    connect(fit, &QPushButton::clicked, this, onView([](PreviewView& v) { v.fit(); }));
    connect(wireframe_, &QPushButton::toggled, this, [this](bool on) {
        if (view_) view_->setWireframe(on);
    });
    connect(front, &QPushButton::clicked, this, onView([](PreviewView& v) { v.viewFrom(ViewFrom::Front); }));
    connect(top, &QPushButton::clicked, this, onView([](PreviewView& v) { v.viewFrom(ViewFrom::Top); }));
    connect(side, &QPushButton::clicked, this, onView([](PreviewView& v) { v.viewFrom(ViewFrom::Side); }));
    connect(save, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getSaveFileName(this, QStringLiteral("Save image"), QString(),
                                                          QStringLiteral("PNG image (*.png)"));
        if (path.isEmpty()) return;
        QString why;
        if (!saveImage(path, why)) QMessageBox::warning(this, windowTitle(), why);
    });
    const auto key = [this](QKeySequence sequence, auto action) {
        connect(new QShortcut(sequence, this), &QShortcut::activated, this, action);
    };
    // The keys go through click(), which does nothing on a disabled button, so a key follows its
    // button's state. W uses toggle(), which works even on a disabled one; the test of view_ in
    // the toggled slot covers that.
    key(QKeySequence(QStringLiteral("Ctrl+R")), [this] { refresh_->click(); });
    key(QKeySequence(Qt::Key_F5), [this] { refresh_->click(); });
    key(QKeySequence(Qt::Key_F), [fit] { fit->click(); });
    key(QKeySequence(Qt::Key_W), [this] { wireframe_->toggle(); });
    key(QKeySequence(Qt::Key_1), [front] { front->click(); });
    key(QKeySequence(Qt::Key_2), [top] { top->click(); });
    key(QKeySequence(Qt::Key_3), [side] { side->click(); });
}

// The reading thread's task: its steps move the bar, on the GUI thread.
class PreviewWindow::ReadingTask final : public TaskProgress {
  public:
    ReadingTask(QPointer<PreviewWindow> window, std::int64_t generation)
        : window_(std::move(window)), generation_(generation) {}

  protected:
    // Posts the bar's new value to the GUI thread without waiting for it. The target is qApp and
    // the window is looked up only when the call runs, as it may be gone by then; a step of an
    // older read is dropped by its generation. A total of 0 gives 0 instead of a division by zero.
    // Halfway through, the bar stands at 500 * kReadShare.
    void onStep(std::int64_t done) override {
        const double share = total() > 0 ? kReadShare * static_cast<double>(done) / static_cast<double>(total()) : 0;
        QMetaObject::invokeMethod(qApp, [window = window_, generation = generation_, share] {
            if (window && window->generation_ == generation) window->progress_->setValue(static_cast<int>(share * 1000));
        });
    }

  private:
    QPointer<PreviewWindow> window_;
    std::int64_t generation_;
};

// Runs while the members and child widgets still exist: the thread uses uploadSurface_, and
// stopReading() hides the bar and emits loaded().
PreviewWindow::~PreviewWindow() { stopReading(); }

// The cancel comes before the wait, or the GUI thread would block for the whole read. The thread's
// posts are queued, so waiting here cannot deadlock with them.
void PreviewWindow::stopReading() {
    if (task_) task_->requestCancel();
    if (reader_) {
        reader_->wait();
        reader_.reset();
    }
    waiting_.reset();
    // A scene the thread finished before it saw the stop is not shown.
    ++generation_;
    // Also true for a script still waiting for the context, so its caller gets loaded() as well.
    // Nothing is emitted when no read was under way.
    if (reading_) {
        reading_ = false;
        progress_->hide();
        emit loaded();
    }
}

void PreviewWindow::load(std::string_view script, const QString& fileName) {
    stopReading();
    setWindowTitle(QStringLiteral("3D Preview \u2014 ") + (fileName.isEmpty() ? QStringLiteral("untitled") : fileName));
    // Set before the choice below, so reading() holds while the script waits for the context too.
    reading_ = true;
    progress_->setValue(0);
    progress_->show();
    status_->setText(QStringLiteral("Reading the script\u2026"));
    // The chunks go straight to the driver, into buffers the view shares:
    // until it has its context there is nothing to share them with.
    if (view_ && !view_->isValid())
        waiting_ = script;
    else
        startReading(script);
}

void PreviewWindow::startReading(std::string_view script) {
    const std::int64_t generation = ++generation_;
    // Only the first scene shown is framed; later ones keep the camera where the user left it. A
    // first read that was stopped does not count, since finished() sets shownOnce_.
    const bool first = !shownOnce_;
    QPointer<PreviewWindow> self(this);
    task_ = std::make_shared<ReadingTask>(self, generation);
    auto task = task_;
    const bool draw = view_ != nullptr;
    std::shared_ptr<QOpenGLContext> upload;
    if (view_ && QOpenGLContext::supportsThreadedOpenGL()) upload = view_->uploadContext();
    // Made once and kept for later reads. The thread gets a plain pointer to it, which holds
    // because the thread is waited for before the window's members go.
    if (upload && !uploadSurface_) {
        uploadSurface_ = std::make_unique<QOffscreenSurface>();
        uploadSurface_->setFormat(upload->format());
        uploadSurface_->create();
    }
    QOffscreenSurface* surface = uploadSurface_ && uploadSurface_->isValid() ? uploadSurface_.get() : nullptr;
    reader_.reset(QThread::create([self, script, task, generation, first, draw, surface, upload]() mutable {
        std::shared_ptr<PreviewScene> scene = readPreviewScene(script, draw, upload.get(), surface, *task);
        upload.reset(); // here, on the thread the context lives in
        if (!scene) return;
        // Decides on the GUI thread, where generation_ changes. Example: the first load() stops
        // (1) and starts (2); a second load() before this call runs makes it 3, then 4. The call
        // carrying 2 then finds 4 and gives its scene to discard(), which frees the buffers.
        QMetaObject::invokeMethod(qApp, [self, scene, generation, first] {
            if (self && self->generation_ == generation)
                self->finished(std::make_unique<PreviewScene>(std::move(*scene)), first);
            else if (self && self->view_)
                self->view_->discard(*scene);
        });
    }));
    // The context is used, and then destroyed, on the reading thread.
    if (upload) upload->moveToThread(reader_.get());
    reader_->start();
}

void PreviewWindow::finished(std::unique_ptr<PreviewScene> scene, bool first) {
    if (reader_) {
        // The thread posted this call as its last work, so the wait is short; it must have ended
        // before its QThread is deleted.
        reader_->wait();
        reader_.reset();
    }
    reading_ = false;
    progress_->hide();
    shownOnce_ = true;
    // Copied before the scene is moved into the view, and kept because showCounts() needs them
    // again after each hover. The order follows the fields of Counts.
    counts_ = {static_cast<std::int64_t>(scene->objects.size()), scene->triangles, scene->counts.unknownLines,
               scene->counts.firstUnknownLine, scene->counts.droppedFaces};
    if (view_) view_->setScene(std::move(scene), first);
    showCounts();
    emit loaded();
}

void PreviewWindow::showCounts() {
    // Before the first scene there are no counts, so the reading message stays.
    if (!shownOnce_) return;
    const Counts& c = counts_;
    QString text = QStringLiteral("%1 objects, %2 triangles").arg(c.objects).arg(c.triangles);
    if (c.unknownLines > 0)
        text += QStringLiteral("; %1 lines not understood (the first is line %2)").arg(c.unknownLines).arg(c.firstUnknownLine);
    if (c.droppedFaces > 0) text += QStringLiteral("; %1 faces dropped: they name vertices their object does not have").arg(c.droppedFaces);
    status_->setText(text);
}

bool PreviewWindow::saveImage(const QString& path, QString& why) {
    if (!view_) {
        why = QStringLiteral("there is no picture to save");
        return false;
    }
    const QImage image = view_->grabFramebuffer();
    // The format is named, so the file is a PNG whatever its suffix. A null image is caught before
    // any file is written.
    if (image.isNull() || !image.save(path, "PNG")) {
        why = QStringLiteral("Unable to save the image \"%1\"").arg(path);
        return false;
    }
    return true;
}

} // namespace wrml::preview
