// The 3D preview: a window of its own that reads a script (off the GUI
// thread) and draws it, with its controls, a progress bar and a status line.
#pragma once

#include "preview/preview_scene.h"

#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>
#include <string_view>

class QLabel;
class QOffscreenSurface;
class QProgressBar;
class QPushButton;
class QStackedLayout;
class QThread;

namespace wrml::preview {

class PreviewView;

class PreviewWindow final : public QWidget {
    Q_OBJECT

  public:
    /// `parent` owns the window; it stays a window of its own.
    explicit PreviewWindow(QWidget* parent);
    ~PreviewWindow() override;

    /// Reads `script` on a thread of its own and draws it. The text must
    /// stay as it is until loaded() or stopReading(). A load under way is
    /// stopped first, so a second press starts over.
    void load(std::string_view script, const QString& fileName);
    /// Stops a read under way and waits for its thread.
    void stopReading();
    bool reading() const { return reading_; }

    PreviewView* view() const { return view_; }
    QLabel* status() const { return status_; }
    QProgressBar* progress() const { return progress_; }
    QPushButton* refreshButton() const { return refresh_; }
    QPushButton* wireframeButton() const { return wireframe_; }
    /// The message shown instead of the picture when no OpenGL context can be made.
    QLabel* noDriver() const { return noDriver_; }

    /// Saves the view as a PNG; false with `why` set when it cannot.
    bool saveImage(const QString& path, QString& why);

  signals:
    /// The read is over (done, failed or stopped): the text may change again.
    void loaded();
    /// Refresh asks for Memo3's text again.
    void refreshRequested();

  private:
    void startReading(std::string_view script);
    void finished(std::unique_ptr<PreviewScene> scene, bool first);
    void showCounts();

    PreviewView* view_ = nullptr;
    QLabel* noDriver_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    QLabel* status_;
    QProgressBar* progress_;
    QPushButton* refresh_;
    QPushButton* wireframe_;
    // Where the reading thread uploads, when the platform lets a thread of
    // ours have a context (made on the GUI thread, as surfaces must be).
    std::unique_ptr<QOffscreenSurface> uploadSurface_;
    std::unique_ptr<QThread> reader_;
    // A script to read once the view has its context.
    std::optional<std::string_view> waiting_;
    class ReadingTask;
    std::shared_ptr<ReadingTask> task_;
    bool reading_ = false;
    bool shownOnce_ = false;
    std::int64_t generation_ = 0;
    struct Counts {
        std::int64_t objects = 0, triangles = 0, unknownLines = 0, firstUnknownLine = 0, droppedFaces = 0;
    } counts_;
};

/// Why this machine cannot draw the preview (no OpenGL context can be made),
/// or empty when it can.
QString openGlUnavailable();

} // namespace wrml::preview
