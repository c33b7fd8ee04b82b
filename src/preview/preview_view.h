// Draws a preview scene with OpenGL 2.1 / OpenGL ES 2 (Mesa's llvmpipe
// included): each object in its colour, flat or smooth shaded, lit from the
// eye, both sides (the back darker), or its edges only. While the view
// moves, a model too large to draw fast is drawn from its coarse copy.
#pragma once

#include "preview/camera.h"
#include "preview/preview_scene.h"

#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QTimer>

#include <memory>
#include <optional>

class QOpenGLFramebufferObject;
class QOpenGLShaderProgram;

namespace wrml::preview {

class PreviewView final : public QOpenGLWidget, protected QOpenGLFunctions {
    Q_OBJECT

  public:
    explicit PreviewView(QWidget* parent = nullptr);
    ~PreviewView() override;

    /// Takes the scene to draw; chunks it still holds are uploaded on the
    /// next frame. Frames it when `fit`.
    void setScene(std::unique_ptr<PreviewScene> scene, bool fit);
    /// The scene drawn, or null before the first.
    const PreviewScene* scene() const { return scene_.get(); }
    void fit();
    void viewFrom(ViewFrom from);
    void setWireframe(bool on);
    bool wireframe() const { return wireframe_; }
    Camera& camera() { return camera_; }

    /// The object drawn at a point of the widget, if any.
    std::optional<std::size_t> objectAt(QPoint at);
    /// Why no picture can be drawn (no OpenGL context), empty when it can.
    QString failure() const { return failure_; }
    /// A context for another thread to upload chunks in, sharing this
    /// view's buffers; null before initialized() or where none can be made.
    /// It is made here, on the GUI thread, for the caller to move.
    std::unique_ptr<QOpenGLContext> uploadContext();
    /// Frees the buffers of a scene that will not be drawn.
    void discard(PreviewScene& scene);
    /// Whether the last frame was drawn from the coarse copy.
    bool drewCoarse() const { return drewCoarse_; }
    /// While the view moves, the coarse copy is drawn when a frame of the
    /// whole model took longer than this (1/20 s unless set).
    void setMovingFrameLimit(double seconds) { movingFrameLimit_ = seconds; }

  signals:
    void hovered(QString text);
    void drawn();
    /// The view has its context (its first initializeGL is done).
    void initialized();

  protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    enum class Pass { Shaded, Edges, Picking };
    void drawChunks(std::vector<GpuChunk>& chunks, Pass pass, const QMatrix4x4& view, const QMatrix4x4& projection);
    void uploadWaiting();
    void moved();
    void showHovered();

    Camera camera_;
    std::unique_ptr<PreviewScene> scene_;
    std::unique_ptr<QOpenGLShaderProgram> flat_, smooth_, plain_;
    std::unique_ptr<QOpenGLFramebufferObject> pickTarget_;
    bool wireframe_ = false;
    bool ready_ = false;
    QString failure_;
    QPoint last_, hoverAt_;
    // Moving: from a drag or wheel step until the view has held still a moment.
    QTimer settle_, hover_;
    bool moving_ = false;
    bool drewCoarse_ = false;
    double wholeFrameSeconds_ = 0; // the last frame of the whole model, finished
    double movingFrameLimit_;
};

} // namespace wrml::preview
