/*
 * Moves chunks between plain vectors and the driver's buffers: upload makes a vertex and an index
 * buffer, readBack copies both out again, makeEdges derives a line index buffer from the
 * triangles, and release deletes them. A GpuChunk holds bare buffer names and has no destructor,
 * so release must run on a current context of the share group before the names are dropped. On
 * desktop OpenGL the indices can be fetched from the driver later; on OpenGL ES makeEdges works
 * from the copy that upload leaves in kept.
 */
#include "preview/gpu_chunks.h"

#include <QOpenGLContext>

namespace wrml::preview {
namespace {

using GetBufferSubData = void(QOPENGLF_APIENTRYP)(GLenum, GLintptr, GLsizeiptr, void*);

GetBufferSubData bufferReader(QOpenGLContext& context) {
    // Null tells the callers that reading back is impossible here, and they give up without
    // touching their output.
    if (context.isOpenGLES()) return nullptr;
    return reinterpret_cast<GetBufferSubData>(context.getProcAddress("glGetBufferSubData"));
}

GLuint buffer(QOpenGLFunctions& gl, GLenum target, const void* data, std::size_t bytes) {
    GLuint name = 0;
    gl.glGenBuffers(1, &name);
    gl.glBindBuffer(target, name);
    gl.glBufferData(target, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
    gl.glBindBuffer(target, 0);
    return name;
}

} // namespace

GpuChunk upload(QOpenGLContext& context, const MeshChunk& chunk) {
    QOpenGLFunctions& gl = *context.functions();
    GpuChunk g;
    g.smooth = chunk.smooth;
    g.bounds = chunk.bounds;
    g.vertexCount = static_cast<int>(chunk.vertices.size());
    g.indexCount = static_cast<int>(chunk.indices.size());
    g.vertices = buffer(gl, GL_ARRAY_BUFFER, chunk.vertices.data(), chunk.vertices.size() * sizeof(PreviewVertex));
    g.indices = buffer(gl, GL_ELEMENT_ARRAY_BUFFER, chunk.indices.data(), chunk.indices.size() * sizeof(std::uint16_t));
    if (context.isOpenGLES()) g.kept = chunk.indices;
    return g;
}

template <typename T>
void readInto(QOpenGLFunctions& gl, GetBufferSubData read, GLenum target, GLuint name, std::vector<T>& into, int count) {
    // Sized first, because the driver writes straight into the vector's storage.
    into.resize(static_cast<std::size_t>(count));
    gl.glBindBuffer(target, name);
    read(target, 0, static_cast<GLsizeiptr>(into.size() * sizeof(T)), into.data());
    gl.glBindBuffer(target, 0);
}

bool readBack(QOpenGLContext& context, const GpuChunk& chunk, MeshChunk& into) {
    const GetBufferSubData read = bufferReader(context);
    if (!read) return false;
    into.smooth = chunk.smooth;
    into.bounds = chunk.bounds;
    readInto(*context.functions(), read, GL_ARRAY_BUFFER, chunk.vertices, into.vertices, chunk.vertexCount);
    readInto(*context.functions(), read, GL_ELEMENT_ARRAY_BUFFER, chunk.indices, into.indices, chunk.indexCount);
    return true;
}

void makeEdges(QOpenGLContext& context, GpuChunk& chunk) {
    if (chunk.edges != 0) return;
    // Taking kept over also empties it in the chunk, so this memory goes once the edges are made.
    std::vector<std::uint16_t> triangles = std::move(chunk.kept);
    if (triangles.empty()) {
        const GetBufferSubData read = bufferReader(context);
        if (!read) return;
        readInto(*context.functions(), read, GL_ELEMENT_ARRAY_BUFFER, chunk.indices, triangles, chunk.indexCount);
    }
    std::vector<std::uint16_t> edges;
    edges.reserve(2 * triangles.size());
    for (std::size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const std::uint16_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        edges.insert(edges.end(), {a, b, b, c, c, a});
    }
    chunk.edges = buffer(*context.functions(), GL_ELEMENT_ARRAY_BUFFER, edges.data(), edges.size() * sizeof(std::uint16_t));
    chunk.edgeCount = static_cast<int>(edges.size());
}

void release(QOpenGLFunctions& gl, std::vector<GpuChunk>& chunks) {
    for (GpuChunk& c : chunks) {
        const GLuint names[3] = {c.vertices, c.indices, c.edges};
        // The edge buffer stands last in names, so a count of 2 leaves it out when it was not
        // made.
        gl.glDeleteBuffers(c.edges != 0 ? 3 : 2, names);
    }
    chunks.clear();
}

} // namespace wrml::preview
