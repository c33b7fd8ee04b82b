/*
 * Shows a PreviewScene and answers which object lies under the pointer. Painting, wireframe and
 * picking share drawChunks, which skips chunks out of sight, chooses a shader program by pass and
 * feeds the driver in bounded parts. Mouse and wheel input changes the camera through moved(),
 * which marks the view as moving and restarts the settle timer; while moving, paintGL may draw the
 * coarse copy, judged by how long the last whole frame took. Picking draws the whole model into a
 * single pixel, with object numbers in place of colours. Nothing is drawn before initializeGL has
 * built the programs.
 */
#include "preview/preview_view.h"

#include <QElapsedTimer>
#include <QOpenGLContext>
#include <QMatrix4x4>
#include <QMouseEvent>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLShaderProgram>
#include <QWheelEvent>

#include <algorithm>
#include <array>
#include <cmath>

namespace wrml::preview {
namespace {

// The programs share these locations, so drawChunks can set up a chunk's attributes without asking
// which program is bound.
enum Attribute : GLuint { kPosition = 0, kNormal = 1, kColour = 2 };

// Positions go on in eye space, where the eye is the origin; the fragment shader can then take
// -eyePosition as the direction to the light.
const char* kFlatVertexShader = R"(
attribute vec3 position;
attribute vec4 colour;
uniform mat4 view;
uniform mat4 projection;
varying vec3 eyePosition;
varying vec3 vertexColour;
void main() {
    vec4 p = view * vec4(position, 1.0);
    eyePosition = p.xyz;
    vertexColour = colour.rgb;
    gl_Position = projection * p;
}
)";

// A flat object's normal comes from the screen-space slope of its surface,
// so its triangles need no normals of their own. One light at the eye.
const char* kFlatFragmentShader = R"(
#ifdef GL_ES
#extension GL_OES_standard_derivatives : enable
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
#endif
varying vec3 eyePosition;
varying vec3 vertexColour;
void main() {
    vec3 n = normalize(cross(dFdx(eyePosition), dFdy(eyePosition)));
    float light = 0.25 + 0.75 * abs(dot(n, normalize(-eyePosition)));
    gl_FragColor = vec4(vertexColour * light * (gl_FrontFacing ? 1.0 : 0.55), 1.0);
}
)";

// Lit at the vertices and blended across each triangle: one value for the
// rasterizer to carry instead of a position and a normal, which on a
// software renderer is most of the cost of a small triangle.
const char* kSmoothVertexShader = R"(
attribute vec3 position;
attribute vec4 normal;
attribute vec4 colour;
uniform mat4 view;
uniform mat4 projection;
varying vec3 litColour;
void main() {
    vec4 p = view * vec4(position, 1.0);
    vec3 n = (view * vec4(normal.xyz, 0.0)).xyz;
    float facing = length(n) > 0.0 && length(p.xyz) > 0.0 ? abs(dot(normalize(n), normalize(-p.xyz))) : 1.0;
    litColour = colour.rgb * (0.25 + 0.75 * facing);
    gl_Position = projection * p;
}
)";

// Both sides of a triangle are drawn, and the one facing away is darkened so that inside and
// outside can be told apart.
const char* kSmoothFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec3 litColour;
void main() { gl_FragColor = vec4(litColour * (gl_FrontFacing ? 1.0 : 0.55), 1.0); }
)";

// Edges, and object numbers for picking.
const char* kPlainVertexShader = R"(
attribute vec3 position;
attribute vec4 colour;
uniform mat4 view;
uniform mat4 projection;
varying vec3 vertexColour;
void main() {
    vertexColour = colour.rgb;
    gl_Position = projection * view * vec4(position, 1.0);
}
)";

// The scale darkens edges against the object's colour. Picking needs it at 1, or the bytes of the
// object number would come out changed.
const char* kPlainFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
uniform float scale;
varying vec3 vertexColour;
void main() { gl_FragColor = vec4(vertexColour * scale, 1.0); }
)";

const QColor kBackground(236, 238, 242);

// Triangles handed to the driver between flushes: a software renderer bins
// what it is given before it draws, so this bounds its memory and lets its
// threads draw one part while the next is binned.
constexpr int kTrianglesPerFlush = 16384;
// Parts in flight at once: more would only queue, binned, in memory.
constexpr std::size_t kPartsInFlight = 4;

// The whole model is drawn while the view moves if it takes less than this.
constexpr double kMovingFrameSeconds = 1.0 / 20;

constexpr int kSettleMilliseconds = 250;
constexpr int kHoverMilliseconds = 30;

// QMatrix4x4 reads an array row by row; the transpose makes the first four values of m the first
// column.
QMatrix4x4 toQt(const Matrix& m) { return QMatrix4x4(m.data()).transposed(); }

// Flushes the parts of a frame and, where the driver has fences, waits for
// the part kPartsInFlight before the one just flushed.
class PartFlusher {
  public:
    // Fences are core from OpenGL ES 3.0 and desktop OpenGL 3.2, and an extension on older desktop
    // versions. Without them flush() still flushes but does not wait.
    explicit PartFlusher(QOpenGLContext& context) : gl_(*context.extraFunctions()) {
        const auto version = context.format().version();
        fences_ = context.isOpenGLES() ? version >= qMakePair(3, 0)
                                       : version >= qMakePair(3, 2) || context.hasExtension("GL_ARB_sync");
    }
    ~PartFlusher() {
        // Deleting a fence does not wait for it, so the last parts of a frame may still be drawing
        // when the flusher goes.
        for (GLsync f : inFlight_) gl_.glDeleteSync(f);
    }
    void flush() {
        if (!fences_) {
            gl_.glFlush();
            return;
        }
        inFlight_.push_back(gl_.glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
        gl_.glFlush();
        if (inFlight_.size() > kPartsInFlight) {
            // With five fences held, this waits for the oldest, for ten seconds at the longest, so
            // a stuck driver cannot hang the view here for good. The glFlush above is needed
            // first: a fence still sitting in the command queue might not be reached.
            gl_.glClientWaitSync(inFlight_.front(), 0, GLuint64{10'000'000'000});
            gl_.glDeleteSync(inFlight_.front());
            inFlight_.erase(inFlight_.begin());
        }
    }

  private:
    QOpenGLExtraFunctions& gl_;
    bool fences_ = false;
    std::vector<GLsync> inFlight_;
};

// Whether the box lies wholly outside one side of the view volume.
bool outside(const QMatrix4x4& clip, const Bounds& b) {
    // Counts, for each of the six sides, the corners beyond it. The bits of the corner number
    // choose min or max: corner 5 takes the maximum x, minimum y and maximum z.
    std::array<int, 6> beyond{};
    for (int corner = 0; corner < 8; ++corner) {
        const QVector4D p = clip.map(QVector4D(static_cast<float>(corner & 1 ? b.max[0] : b.min[0]),
                                               static_cast<float>(corner & 2 ? b.max[1] : b.min[1]),
                                               static_cast<float>(corner & 4 ? b.max[2] : b.min[2]), 1.0f));
        // Compared with w before any division, so that corners behind the eye, where w is
        // negative, are not mirrored into view.
        beyond[0] += p.x() < -p.w(), beyond[1] += p.x() > p.w();
        beyond[2] += p.y() < -p.w(), beyond[3] += p.y() > p.w();
        beyond[4] += p.z() < -p.w(), beyond[5] += p.z() > p.w();
    }
    // One side must have all eight corners beyond it. A box with five corners to the left and
    // three above is kept, which costs some drawing but loses nothing visible.
    return std::any_of(beyond.begin(), beyond.end(), [](int n) { return n == 8; });
}

std::unique_ptr<QOpenGLShaderProgram> program(const char* vertex, const char* fragment) {
    auto p = std::make_unique<QOpenGLShaderProgram>();
    // Locations take effect when the program is linked, so they are bound before that. A name the
    // shader lacks, such as normal in the flat one, does no harm.
    p->bindAttributeLocation("position", kPosition);
    p->bindAttributeLocation("normal", kNormal);
    p->bindAttributeLocation("colour", kColour);
    if (!p->addShaderFromSourceCode(QOpenGLShader::Vertex, vertex) ||
        !p->addShaderFromSourceCode(QOpenGLShader::Fragment, fragment) || !p->link())
        return nullptr;
    return p;
}

} // namespace

PreviewView::PreviewView(QWidget* parent) : QOpenGLWidget(parent), movingFrameLimit_(kMovingFrameSeconds) {
    // Without tracking, moves with no button held would not arrive, and hovering depends on them.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMilliseconds);
    connect(&settle_, &QTimer::timeout, this, [this] {
        // Repaints just when the coarse copy is on screen; otherwise the whole model is there
        // already.
        moving_ = false;
        if (drewCoarse_) update();
    });
    hover_.setSingleShot(true);
    hover_.setInterval(kHoverMilliseconds);
    connect(&hover_, &QTimer::timeout, this, &PreviewView::showHovered);
}

PreviewView::~PreviewView() {
    // Without a valid context initializeGL has not run, and there is nothing of the driver's to
    // free.
    if (!isValid()) return;
    makeCurrent();
    if (scene_) releaseScene(*scene_, *context());
    // Reset by hand while the context is current; left to the members' own destruction, they would
    // go after doneCurrent.
    flat_.reset();
    smooth_.reset();
    plain_.reset();
    pickTarget_.reset();
    doneCurrent();
}

// Makes a context for the reading thread whose buffers this view can draw. Null means sharing is
// not possible, and the chunks then have to be uploaded while painting.
std::unique_ptr<QOpenGLContext> PreviewView::uploadContext() {
    if (!isValid()) return nullptr;
    // Some drivers will not share with a context that is current.
    doneCurrent();
    auto upload = std::make_unique<QOpenGLContext>();
    upload->setShareContext(context());
    upload->setFormat(context()->format());
    // create() can succeed without sharing, so the share groups are compared: buffers made in
    // another group would mean nothing to this view.
    if (!upload->create() || !upload->shareGroup() || upload->shareGroup() != context()->shareGroup()) return nullptr;
    return upload;
}

// Frees a scene's buffers, whether it was shown or not. The chunk lists are empty afterwards, so a
// second call returns at once.
void PreviewView::discard(PreviewScene& scene) {
    // Buffers exist only once the view has a context to share them.
    if (!isValid() || (scene.fine.empty() && scene.coarse.empty())) return;
    makeCurrent();
    releaseScene(scene, *context());
    doneCurrent();
}

void PreviewView::setScene(std::unique_ptr<PreviewScene> scene, bool fitView) {
    // The old scene goes first: its chunks do not free their buffers when destroyed, and the names
    // would be lost.
    if (scene_) discard(*scene_);
    scene_ = std::move(scene);
    // The time belonged to the old model. At zero the new one passes for fast, so its whole model
    // is drawn and measured first.
    wholeFrameSeconds_ = 0;
    if (fitView && scene_) camera_.fit(scene_->bounds);
    update();
}

void PreviewView::fit() {
    if (scene_) camera_.fit(scene_->bounds);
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
    // Resolves the gl functions used throughout the class, so it precedes any call to them.
    initializeOpenGLFunctions();
    flat_ = program(kFlatVertexShader, kFlatFragmentShader);
    smooth_ = program(kSmoothVertexShader, kSmoothFragmentShader);
    plain_ = program(kPlainVertexShader, kPlainFragmentShader);
    if (!flat_ || !smooth_ || !plain_)
        failure_ = QStringLiteral("the OpenGL driver cannot build the preview's shaders");
    else
        ready_ = true;
    // Sent after a failure too; ready_ then stays false and paintGL shows just the background.
    emit initialized();
}

// Chunks read where no context could be made on the reading thread.
void PreviewView::uploadWaiting() {
    for (auto [from, to] : {std::pair(&scene_->fineToUpload, &scene_->fine), std::pair(&scene_->coarseToUpload, &scene_->coarse)}) {
        for (MeshChunk& c : *from) {
            to->push_back(upload(*context(), c));
            // Frees each chunk's memory as soon as the driver has its data, so the model is not
            // held twice in full.
            c = {};
        }
        from->clear();
        from->shrink_to_fit();
    }
}

// Draws the chunks in view for one pass, with the context and target already set by the caller.
// The projection may be more than the camera's: objectAt puts its pixel magnifier in front, and
// the culling follows it.
void PreviewView::drawChunks(std::vector<GpuChunk>& chunks, Pass pass, const QMatrix4x4& view,
                             const QMatrix4x4& projection) {
    const QMatrix4x4 clip = projection * view;
    QOpenGLShaderProgram* bound = nullptr;
    // Carried from chunk to chunk, so many small chunks together make up one part.
    int sinceFlush = 0;
    PartFlusher flusher(*context());
    for (const GLuint a : {kPosition, kNormal, kColour}) glEnableVertexAttribArray(a);
    for (GpuChunk& c : chunks) {
        if (outside(clip, c.bounds)) continue;
        QOpenGLShaderProgram* p = pass == Pass::Shaded ? (c.smooth ? smooth_ : flat_).get() : plain_.get();
        // Uniforms belong to a program, so they are set again with each change. Neighbouring
        // chunks of one kind cost no change.
        if (p != bound) {
            p->bind();
            p->setUniformValue("view", view);
            p->setUniformValue("projection", projection);
            if (p == plain_.get()) p->setUniformValue("scale", pass == Pass::Picking ? 1.0f : 0.8f);
            bound = p;
        }
        if (pass == Pass::Edges) makeEdges(*context(), c);
        const bool lines = pass == Pass::Edges;
        const GLuint indices = lines ? c.edges : c.indices;
        const int count = lines ? c.edgeCount : c.indexCount;
        // No edge buffer could be made for this chunk, so it is left out of the wireframe.
        if (indices == 0) continue;
        glBindBuffer(GL_ARRAY_BUFFER, c.vertices);
        const auto at = [](std::size_t offset) { return reinterpret_cast<const void*>(offset); };
        constexpr GLsizei stride = sizeof(PreviewVertex);
        glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride, at(offsetof(PreviewVertex, position)));
        glVertexAttribPointer(kNormal, 4, GL_BYTE, GL_TRUE, stride, at(offsetof(PreviewVertex, normal)));
        // Picking feeds the object number through the colour attribute. Normalizing turns each
        // byte into 0 to 1, and writing to the 8-bit target turns it back.
        glVertexAttribPointer(kColour, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              at(pass == Pass::Picking ? offsetof(PreviewVertex, id) : offsetof(PreviewVertex, colour)));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        const int perPrimitive = lines ? 2 : 3;
        for (int first = 0; first < count;) {
            // Takes what still fits in the current part. With 10000 triangles since the last flush
            // and 30000 indices to draw, it takes 6384 * 3 = 19152, flushes at 16384 triangles and
            // draws the other 10848 next. In the edge pass the same limit counts lines. The reset
            // after a flush keeps n above zero, so the loop ends.
            const int n = std::min(count - first, (kTrianglesPerFlush - sinceFlush) * perPrimitive);
            glDrawElements(lines ? GL_LINES : GL_TRIANGLES, n, GL_UNSIGNED_SHORT, at(sizeof(std::uint16_t) * static_cast<std::size_t>(first)));
            first += n;
            sinceFlush += n / perPrimitive;
            if (sinceFlush >= kTrianglesPerFlush) {
                flusher.flush();
                sinceFlush = 0;
            }
        }
    }
    for (const GLuint a : {kPosition, kNormal, kColour}) glDisableVertexAttribArray(a);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (bound) bound->release();
}

void PreviewView::paintGL() {
    glClearColor(kBackground.redF(), kBackground.greenF(), kBackground.blueF(), 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!ready_ || !scene_) return;
    // Comes before the choice below, which depends on whether the coarse list has any chunks.
    uploadWaiting();
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    // A whole frame of 0.08 s against a limit of 0.05 s brings in the coarse copy; one of 0.03 s
    // keeps the whole model even while moving.
    const bool coarse = moving_ && !scene_->coarse.empty() && wholeFrameSeconds_ >= movingFrameLimit_;
    QElapsedTimer clock;
    clock.start();
    const double aspect = static_cast<double>(std::max(1, width())) / std::max(1, height());
    drawChunks(coarse ? scene_->coarse : scene_->fine, wireframe_ ? Pass::Edges : Pass::Shaded, toQt(camera_.viewMatrix()),
               toQt(camera_.projection(aspect)));
    // Whether the whole model is fast enough to draw while moving is
    // measured on the frames that draw it; small models need no measure.
    if (!coarse && !scene_->coarse.empty()) {
        // The draw calls return before the drawing is done, so the clock is read after everything
        // has finished.
        glFinish();
        wholeFrameSeconds_ = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
    }
    drewCoarse_ = coarse;
    emit drawn();
}

// Gives the index in the scene's objects of what is seen at a widget position, or nothing. It uses
// the whole model even while the coarse copy is on screen, and makes the context current itself,
// so it can be called outside painting.
std::optional<std::size_t> PreviewView::objectAt(QPoint at) {
    if (!ready_ || !scene_ || scene_->fine.empty() || !isValid()) return std::nullopt;
    makeCurrent();
    // One pixel is enough, but it needs depth so that the nearest object wins. The target is kept
    // for later calls.
    if (!pickTarget_) pickTarget_ = std::make_unique<QOpenGLFramebufferObject>(1, 1, QOpenGLFramebufferObject::Depth);
    pickTarget_->bind();
    glViewport(0, 0, 1, 1);
    // Black reads back as number 0, which no object in the list has.
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // A projection that blows the pixel asked about up to the whole 1 x 1
    // target, so that only what covers it is drawn.
    const double scale = devicePixelRatioF();
    const double w = std::max(1.0, width() * scale), h = std::max(1.0, height() * scale);
    // The centre of the device pixel in the -1 to 1 range: x = 400 of 800 gives 2 * 400.5 / 800 -
    // 1 = 0.00125. The y below is flipped, as widgets count downwards and OpenGL upwards.
    const double cx = 2 * (std::floor(at.x() * scale) + 0.5) / w - 1;
    const double cy = 1 - 2 * (std::floor(at.y() * scale) + 0.5) / h;
    QMatrix4x4 pixel;
    // The pixel reaches 1/w to either side of cx, so w * (x - cx) stretches it to -1 to 1. The
    // shift sits in the fourth column, where it is multiplied by the clip w and so survives the
    // perspective division.
    pixel(0, 0) = static_cast<float>(w);
    pixel(0, 3) = static_cast<float>(-cx * w);
    pixel(1, 1) = static_cast<float>(h);
    pixel(1, 3) = static_cast<float>(-cy * h);
    const double aspect = static_cast<double>(std::max(1, width())) / std::max(1, height());
    drawChunks(scene_->fine, Pass::Picking, toQt(camera_.viewMatrix()), pixel * toQt(camera_.projection(aspect)));
    unsigned char rgba[4] = {0, 0, 0, 0};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    pickTarget_->release();
    doneCurrent();
    // Bytes 44, 1, 0 make number 300, which is index 299. Numbers past the list count as no
    // object.
    const unsigned id = rgba[0] | (rgba[1] << 8) | (rgba[2] << 16);
    if (id == 0 || id > scene_->objects.size()) return std::nullopt;
    return id - 1;
}

void PreviewView::moved() {
    moving_ = true;
    // Starting again resets the time, so the view counts as still once the full interval passes
    // without another move.
    settle_.start();
    update();
}

void PreviewView::showHovered() {
    const auto object = objectAt(hoverAt_);
    if (!object) {
        // An empty text tells listeners that nothing is under the pointer.
        emit hovered(QString());
        return;
    }
    const PreviewObjectInfo& o = scene_->objects[*object];
    emit hovered(QStringLiteral("%1: %2 triangles")
                     .arg(o.name.empty() ? QStringLiteral("object %1").arg(*object + 1) : QString::fromStdString(o.name))
                     .arg(o.triangles));
}

void PreviewView::mousePressEvent(QMouseEvent* event) { last_ = event->position().toPoint(); }

void PreviewView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const QPoint d = at - last_;
    // Kept up to date without a button too, so each drag step covers just the way since the last
    // event.
    last_ = at;
    if (event->buttons() & Qt::LeftButton) {
        camera_.orbit(d.x(), d.y());
        moved();
    } else if (event->buttons() & (Qt::RightButton | Qt::MiddleButton)) {
        camera_.pan(d.x(), d.y(), height());
        moved();
    } else {
        // Named once the pointer rests a moment, not for every pixel it passes.
        hoverAt_ = at;
        // Restarted by each move, so picking, which draws and waits for the driver, runs once per
        // rest.
        hover_.start();
    }
}

void PreviewView::wheelEvent(QWheelEvent* event) {
    // One notch of a common wheel is 120 units. One step gives the factor 0.85, two give 0.7225,
    // and one the other way about 1.18; finer devices send fractions of a step.
    const double steps = event->angleDelta().y() / 120.0;
    const QPointF at = event->position();
    // The pointer in the -1 to 1 range with y upwards, as in objectAt; max keeps a widget of no
    // size from dividing by zero.
    const double x = 2 * at.x() / std::max(1, width()) - 1, y = 1 - 2 * at.y() / std::max(1, height());
    camera_.zoom(std::pow(0.85, steps), x, y, static_cast<double>(std::max(1, width())) / std::max(1, height()));
    moved();
}

void PreviewView::leaveEvent(QEvent*) {
    // A pending timer would otherwise name an object after the pointer has left.
    hover_.stop();
    emit hovered(QString());
}

} // namespace wrml::preview
