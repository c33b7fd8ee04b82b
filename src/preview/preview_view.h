// Draws a preview model with OpenGL 2.1 / OpenGL ES 2 (Mesa's llvmpipe
// included): each object in its colour, flat or smooth shaded, lit from the
// eye, both sides (the back darker), or its edges only.
#pragma once

#include "camera.h"
#include "preview_model.h"

#include <QOpenGLBuffer>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QOpenGLWidget>

#include <memory>
#include <optional>
#include <vector>

namespace wrml::preview {

class PreviewView final : public QOpenGLWidget, protected QOpenGLFunctions {
    Q_OBJECT

  public:
    explicit PreviewView(QWidget* parent = nullptr);
    ~PreviewView() override;

    /// Takes the model to draw; the buffers are filled on the next frame and
    /// the model's arrays are then freed.
    void setModel(PreviewModel model, bool fit);
    void fit();
    void viewFrom(ViewFrom from);
    void setWireframe(bool on);
    bool wireframe() const { return wireframe_; }
    Camera& camera() { return camera_; }

    /// The object drawn at a point of the widget, if any.
    std::optional<std::size_t> objectAt(QPoint at);
    const PreviewModel& model() const { return model_; }
    /// Why no picture can be drawn (no OpenGL context), empty when it can.
    QString failure() const { return failure_; }

  signals:
    void hovered(QString text);
    void drawn();

  protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    // All flat objects in one batch, all smooth ones in another: one draw
    // call each, whatever the number of objects. Colours and picking numbers
    // go per vertex.
    struct Batch {
        QOpenGLBuffer positions{QOpenGLBuffer::VertexBuffer};
        QOpenGLBuffer normals{QOpenGLBuffer::VertexBuffer};
        QOpenGLBuffer colours{QOpenGLBuffer::VertexBuffer};
        QOpenGLBuffer ids{QOpenGLBuffer::VertexBuffer};
        QOpenGLBuffer indices{QOpenGLBuffer::IndexBuffer};
        QOpenGLBuffer edges{QOpenGLBuffer::IndexBuffer}; // made when the wireframe is first asked for
        bool smooth = false;
        int indexCount = 0, edgeCount = 0;
        // OpenGL ES cannot read a buffer back: there the indices stay here for the edges.
        std::vector<std::uint32_t> kept;
    };
    void upload();
    void release();
    void drawBatches(QOpenGLShaderProgram& program, bool picking);
    void makeEdges(Batch& batch);

    Camera camera_;
    PreviewModel model_;
    bool pending_ = false; // model_ not yet in the buffers
    std::vector<std::unique_ptr<Batch>> batches_;
    std::unique_ptr<QOpenGLShaderProgram> shaded_, flatColour_;
    bool wireframe_ = false;
    bool ready_ = false;
    QString failure_;
    QPoint last_;
};

} // namespace wrml::preview
