#include "preview_view.h"

#include <QMouseEvent>
#include <QOpenGLFramebufferObject>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cstring>

namespace wrml::preview {
namespace {

const char* kVertexShader = R"(
attribute vec3 position;
attribute vec3 normal;
attribute vec4 colour;
uniform mat4 view;
uniform mat4 projection;
varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec3 vertexColour;
void main() {
    vec4 p = view * vec4(position, 1.0);
    eyePosition = p.xyz;
    eyeNormal = (view * vec4(normal, 0.0)).xyz;
    vertexColour = colour.rgb;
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
uniform float smoothShading;
varying vec3 eyePosition;
varying vec3 eyeNormal;
varying vec3 vertexColour;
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
    gl_FragColor = vec4(vertexColour * light * side, 1.0);
}
)";

const char* kFlatColourFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform float scale;
varying vec3 vertexColour;
void main() { gl_FragColor = vec4(vertexColour * scale, 1.0); }
)";

QColor kBackground(236, 238, 242);

// An object's number as a colour, for picking; 0 is the background.
std::array<std::uint8_t, 4> idColour(std::size_t i) {
    const auto n = static_cast<unsigned>(i + 1);
    return {static_cast<std::uint8_t>(n & 0xFF), static_cast<std::uint8_t>((n >> 8) & 0xFF),
            static_cast<std::uint8_t>((n >> 16) & 0xFF), 255};
}

std::array<std::uint8_t, 4> bytesOf(const std::array<float, 3>& c) {
    auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return {byte(c[0]), byte(c[1]), byte(c[2]), 255};
}

template <typename T> void fill(QOpenGLBuffer& buffer, std::size_t count) {
    buffer.create();
    buffer.bind();
    buffer.allocate(static_cast<int>(count * sizeof(T)));
}

QMatrix4x4 toQt(const Matrix& m) { return QMatrix4x4(m.data()).transposed(); }

} // namespace

PreviewView::PreviewView(QWidget* parent) : QOpenGLWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

PreviewView::~PreviewView() {
    if (!isValid()) return;
    makeCurrent();
    release();
    shaded_.reset();
    flatColour_.reset();
    doneCurrent();
}

void PreviewView::release() { batches_.clear(); }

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

// Copies the model into the batches' buffers, an object at a time, freeing
// each object's arrays once copied: the driver's copy is the one that
// counts from here on.
void PreviewView::upload() {
    release();
    for (const bool smooth : {false, true}) {
        std::size_t vertices = 0, indices = 0;
        for (const PreviewObject& o : model_.objects)
            if (o.smooth == smooth) vertices += o.positions.size() / 3, indices += o.indices.size();
        if (indices == 0) continue;
        auto b = std::make_unique<Batch>();
        b->smooth = smooth;
        fill<float>(b->positions, 3 * vertices);
        if (smooth) fill<float>(b->normals, 3 * vertices);
        fill<std::uint8_t>(b->colours, 4 * vertices);
        fill<std::uint8_t>(b->ids, 4 * vertices);
        fill<std::uint32_t>(b->indices, indices);
        b->indexCount = static_cast<int>(indices);
        std::size_t vertexAt = 0, indexAt = 0;
        std::vector<std::uint8_t> perVertex;
        std::vector<std::uint32_t> shifted;
        for (std::size_t i = 0; i < model_.objects.size(); ++i) {
            PreviewObject& o = model_.objects[i];
            if (o.smooth != smooth) continue;
            const std::size_t n = o.positions.size() / 3;
            const auto write = [](QOpenGLBuffer& buffer, std::size_t at, const void* data, std::size_t bytes) {
                buffer.bind();
                buffer.write(static_cast<int>(at), data, static_cast<int>(bytes));
            };
            write(b->positions, 12 * vertexAt, o.positions.data(), 12 * n);
            if (smooth) write(b->normals, 12 * vertexAt, o.normals.data(), 12 * n);
            const auto repeat = [&](const std::array<std::uint8_t, 4>& bytes) {
                perVertex.resize(4 * n);
                for (std::size_t k = 0; k < n; ++k)
                    std::copy(bytes.begin(), bytes.end(), perVertex.begin() + static_cast<std::ptrdiff_t>(4 * k));
                return perVertex.data();
            };
            write(b->colours, 4 * vertexAt, repeat(bytesOf(o.colour)), 4 * n);
            write(b->ids, 4 * vertexAt, repeat(idColour(i)), 4 * n);
            shifted.resize(o.indices.size());
            for (std::size_t k = 0; k < o.indices.size(); ++k) shifted[k] = o.indices[k] + static_cast<std::uint32_t>(vertexAt);
            write(b->indices, 4 * indexAt, shifted.data(), 4 * shifted.size());
            if (context()->isOpenGLES()) b->kept.insert(b->kept.end(), shifted.begin(), shifted.end());
            vertexAt += n;
            indexAt += o.indices.size();
            std::vector<float>().swap(o.positions);
            std::vector<float>().swap(o.normals);
            std::vector<std::uint32_t>().swap(o.indices);
        }
        batches_.push_back(std::move(b));
    }
    QOpenGLBuffer::release(QOpenGLBuffer::VertexBuffer);
    QOpenGLBuffer::release(QOpenGLBuffer::IndexBuffer);
    pending_ = false;
}

// The edges of each triangle as lines, read back from the index buffer the
// first time the wireframe is drawn.
void PreviewView::makeEdges(Batch& b) {
    std::vector<std::uint32_t> triangles = std::move(b.kept);
    if (triangles.empty()) {
        triangles.resize(static_cast<std::size_t>(b.indexCount));
        b.indices.bind();
        b.indices.read(0, triangles.data(), static_cast<int>(triangles.size() * sizeof(std::uint32_t)));
    }
    std::vector<std::uint32_t> edges;
    edges.reserve(2 * triangles.size());
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const std::uint32_t a = triangles[t], c = triangles[t + 1], d = triangles[t + 2];
        edges.insert(edges.end(), {a, c, c, d, d, a});
    }
    b.edges.create();
    b.edges.bind();
    b.edges.allocate(edges.data(), static_cast<int>(edges.size() * sizeof(std::uint32_t)));
    b.edgeCount = static_cast<int>(edges.size());
}

void PreviewView::drawBatches(QOpenGLShaderProgram& program, bool picking) {
    program.bind();
    const double aspect = static_cast<double>(std::max(1, width())) / std::max(1, height());
    program.setUniformValue("view", toQt(camera_.viewMatrix()));
    program.setUniformValue("projection", toQt(camera_.projection(aspect)));
    const int position = program.attributeLocation("position");
    const int normal = program.attributeLocation("normal");
    const int colour = program.attributeLocation("colour");
    const bool lines = wireframe_ && !picking;
    if (&program == flatColour_.get()) program.setUniformValue("scale", picking ? 1.0f : 0.8f);
    for (const auto& batch : batches_) {
        Batch& b = *batch;
        if (&program == shaded_.get()) program.setUniformValue("smoothShading", b.smooth ? 1.0f : 0.0f);
        b.positions.bind();
        program.enableAttributeArray(position);
        program.setAttributeBuffer(position, GL_FLOAT, 0, 3);
        if (normal >= 0) {
            if (b.smooth) {
                b.normals.bind();
                program.enableAttributeArray(normal);
                program.setAttributeBuffer(normal, GL_FLOAT, 0, 3);
            } else {
                program.disableAttributeArray(normal);
                program.setAttributeValue(normal, 0.0f, 0.0f, 1.0f);
            }
        }
        (picking ? b.ids : b.colours).bind();
        program.enableAttributeArray(colour);
        glVertexAttribPointer(static_cast<GLuint>(colour), 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, nullptr);
        if (lines) {
            if (b.edgeCount == 0) makeEdges(b);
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
    drawBatches(wireframe_ ? *flatColour_ : *shaded_, false);
    emit drawn();
}

std::optional<std::size_t> PreviewView::objectAt(QPoint at) {
    if (!ready_ || batches_.empty() || !isValid()) return std::nullopt;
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
    drawBatches(*flatColour_, true);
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
