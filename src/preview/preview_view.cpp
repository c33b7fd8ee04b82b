#include "preview_view.h"

#include <QMouseEvent>
#include <QOpenGLFramebufferObject>
#include <QWheelEvent>

#include <algorithm>
#include <cstring>

namespace wrml::preview {
namespace {

const char* kVertexShader = R"(
attribute vec3 position;
attribute vec3 normal;
uniform mat4 view;
uniform mat4 projection;
varying vec3 eyePosition;
varying vec3 eyeNormal;
void main() {
    vec4 p = view * vec4(position, 1.0);
    eyePosition = p.xyz;
    eyeNormal = (view * vec4(normal, 0.0)).xyz;
    gl_Position = projection * p;
}
)";

// One light at the eye. A flat object's normal comes from the screen-space
// slope of its surface, so its triangles need no normals of their own.
const char* kShadedFragmentShader = R"(
#ifdef GL_ES
#extension GL_OES_standard_derivatives : enable
precision mediump float;
#endif
uniform vec3 colour;
uniform float smoothShading;
varying vec3 eyePosition;
varying vec3 eyeNormal;
void main() {
    vec3 toEye = normalize(-eyePosition);
    vec3 n;
    if (smoothShading > 0.5) {
        n = normalize(eyeNormal);
        if (!gl_FrontFacing) n = -n;
    } else {
        n = normalize(cross(dFdx(eyePosition), dFdy(eyePosition)));
    }
    float light = 0.25 + 0.75 * abs(dot(n, toEye));
    float side = gl_FrontFacing ? 1.0 : 0.55;
    gl_FragColor = vec4(colour * light * side, 1.0);
}
)";

const char* kFlatColourFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform vec3 colour;
void main() { gl_FragColor = vec4(colour, 1.0); }
)";

QColor kBackground(236, 238, 242);

// An object's number as a colour, for picking; 0 is the background.
QVector3D idColour(std::size_t i) {
    const auto n = static_cast<unsigned>(i + 1);
    return {static_cast<float>(n & 0xFF) / 255.0f, static_cast<float>((n >> 8) & 0xFF) / 255.0f,
            static_cast<float>((n >> 16) & 0xFF) / 255.0f};
}

QMatrix4x4 toQt(const Matrix& m) { return QMatrix4x4(m.data()).transposed(); }

} // namespace

PreviewView::PreviewView(QWidget* parent) : QOpenGLWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

PreviewView::~PreviewView() {
    makeCurrent();
    release();
    shaded_.reset();
    flatColour_.reset();
    doneCurrent();
}

void PreviewView::release() {
    buffers_.clear();
}

void PreviewView::setModel(PreviewModel model, bool fitView) {
    model_ = std::move(model);
    pending_ = true;
    if (fitView) camera_.fit(model_.bounds);
    update();
}

void PreviewView::fit() {
    camera_.fit(model_.bounds);
    update();
}

void PreviewView::viewFrom(ViewFrom from) {
    camera_.view(from);
    update();
}

void PreviewView::setWireframe(bool on) {
    wireframe_ = on;
    update();
}

void PreviewView::initializeGL() {
    initializeOpenGLFunctions();
    shaded_ = std::make_unique<QOpenGLShaderProgram>();
    flatColour_ = std::make_unique<QOpenGLShaderProgram>();
    const bool built = shaded_->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) &&
                       shaded_->addShaderFromSourceCode(QOpenGLShader::Fragment, kShadedFragmentShader) &&
                       shaded_->link() && flatColour_->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader) &&
                       flatColour_->addShaderFromSourceCode(QOpenGLShader::Fragment, kFlatColourFragmentShader) &&
                       flatColour_->link();
    if (!built) {
        failure_ = QStringLiteral("the OpenGL driver cannot build the preview's shaders: ") + shaded_->log() +
                   flatColour_->log();
        return;
    }
    ready_ = true;
}

// Copies the model into buffers and frees its arrays: the driver's copy is
// the one that counts from here on.
void PreviewView::upload() {
    release();
    for (PreviewObject& o : model_.objects) {
        auto b = std::make_unique<Buffers>();
        b->positions.create();
        b->positions.bind();
        b->positions.allocate(o.positions.data(), static_cast<int>(o.positions.size() * sizeof(float)));
        if (o.smooth) {
            b->normals.create();
            b->normals.bind();
            b->normals.allocate(o.normals.data(), static_cast<int>(o.normals.size() * sizeof(float)));
        }
        b->indices.create();
        b->indices.bind();
        b->indices.allocate(o.indices.data(), static_cast<int>(o.indices.size() * sizeof(std::uint32_t)));
        b->indexCount = static_cast<int>(o.indices.size());
        std::vector<std::uint32_t> edges;
        edges.reserve(2 * o.indices.size());
        for (std::size_t t = 0; t + 2 < o.indices.size(); t += 3) {
            const std::uint32_t a = o.indices[t], c = o.indices[t + 1], d = o.indices[t + 2];
            edges.insert(edges.end(), {a, c, c, d, d, a});
        }
        b->edges.create();
        b->edges.bind();
        b->edges.allocate(edges.data(), static_cast<int>(edges.size() * sizeof(std::uint32_t)));
        b->edgeCount = static_cast<int>(edges.size());
        buffers_.push_back(std::move(b));
        std::vector<float>().swap(o.positions);
        std::vector<float>().swap(o.normals);
        std::vector<std::uint32_t>().swap(o.indices);
    }
    QOpenGLBuffer::release(QOpenGLBuffer::VertexBuffer);
    QOpenGLBuffer::release(QOpenGLBuffer::IndexBuffer);
    pending_ = false;
}

void PreviewView::drawObjects(QOpenGLShaderProgram& program, bool picking) {
    program.bind();
    const double aspect = static_cast<double>(std::max(1, width())) / std::max(1, height());
    program.setUniformValue("view", toQt(camera_.viewMatrix()));
    program.setUniformValue("projection", toQt(camera_.projection(aspect)));
    const int position = program.attributeLocation("position");
    const int normal = program.attributeLocation("normal");
    for (std::size_t i = 0; i < buffers_.size(); ++i) {
        Buffers& b = *buffers_[i];
        const PreviewObject& o = model_.objects[i];
        const QVector3D colour(o.colour[0], o.colour[1], o.colour[2]);
        program.setUniformValue("colour", picking ? idColour(i) : wireframe_ ? colour * 0.8f : colour);
        if (!picking && !wireframe_) program.setUniformValue("smoothShading", o.smooth ? 1.0f : 0.0f);
        b.positions.bind();
        program.enableAttributeArray(position);
        program.setAttributeBuffer(position, GL_FLOAT, 0, 3);
        if (normal >= 0) {
            if (o.smooth) {
                b.normals.bind();
                program.enableAttributeArray(normal);
                program.setAttributeBuffer(normal, GL_FLOAT, 0, 3);
            } else {
                program.disableAttributeArray(normal);
                program.setAttributeValue(normal, 0.0f, 0.0f, 1.0f);
            }
        }
        if (wireframe_ && !picking) {
            b.edges.bind();
            glDrawElements(GL_LINES, b.edgeCount, GL_UNSIGNED_INT, nullptr);
        } else {
            b.indices.bind();
            glDrawElements(GL_TRIANGLES, b.indexCount, GL_UNSIGNED_INT, nullptr);
        }
    }
    QOpenGLBuffer::release(QOpenGLBuffer::VertexBuffer);
    QOpenGLBuffer::release(QOpenGLBuffer::IndexBuffer);
    program.release();
}

void PreviewView::paintGL() {
    glClearColor(kBackground.redF(), kBackground.greenF(), kBackground.blueF(), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!ready_) return;
    if (pending_) upload();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    drawObjects(wireframe_ ? *flatColour_ : *shaded_, false);
    emit drawn();
}

std::optional<std::size_t> PreviewView::objectAt(QPoint at) {
    if (!ready_ || buffers_.empty()) return std::nullopt;
    makeCurrent();
    const qreal scale = devicePixelRatioF();
    const QSize size(static_cast<int>(width() * scale), static_cast<int>(height() * scale));
    QOpenGLFramebufferObject target(size, QOpenGLFramebufferObject::Depth);
    target.bind();
    glViewport(0, 0, size.width(), size.height());
    const int x = static_cast<int>(at.x() * scale), y = size.height() - 1 - static_cast<int>(at.y() * scale);
    // Only the pixel asked about is drawn.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, 1, 1);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    const bool wire = wireframe_;
    wireframe_ = false;
    drawObjects(*flatColour_, true);
    wireframe_ = wire;
    unsigned char pixel[4] = {0, 0, 0, 0};
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glDisable(GL_SCISSOR_TEST);
    target.release();
    doneCurrent();
    const unsigned id = pixel[0] | (pixel[1] << 8) | (pixel[2] << 16);
    if (id == 0 || id > model_.objects.size()) return std::nullopt;
    return id - 1;
}

void PreviewView::mousePressEvent(QMouseEvent* event) { last_ = event->position().toPoint(); }

void PreviewView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const QPoint d = at - last_;
    last_ = at;
    if (event->buttons() & Qt::LeftButton) {
        camera_.orbit(d.x(), d.y());
        update();
    } else if (event->buttons() & (Qt::RightButton | Qt::MiddleButton)) {
        camera_.pan(d.x(), d.y(), height());
        update();
    } else if (const auto object = objectAt(at)) {
        const PreviewObject& o = model_.objects[*object];
        emit hovered(QStringLiteral("%1: %2 triangles")
                         .arg(o.name.empty() ? QStringLiteral("object %1").arg(*object + 1) : QString::fromStdString(o.name))
                         .arg(o.triangles()));
    } else {
        emit hovered(QString());
    }
}

void PreviewView::wheelEvent(QWheelEvent* event) {
    const double steps = event->angleDelta().y() / 120.0;
    const QPointF at = event->position();
    const double x = 2 * at.x() / std::max(1, width()) - 1, y = 1 - 2 * at.y() / std::max(1, height());
    camera_.zoom(std::pow(0.85, steps), x, y, static_cast<double>(std::max(1, width())) / std::max(1, height()));
    update();
}

void PreviewView::leaveEvent(QEvent*) { emit hovered(QString()); }

} // namespace wrml::preview
