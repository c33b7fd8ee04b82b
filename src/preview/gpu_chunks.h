// Chunks in the driver's buffers: uploaded, drawn, read back and freed on
// whichever context of the share group is current.
#pragma once

#include "preview/preview_mesh.h"

#include <QOpenGLFunctions>

#include <vector>

class QOpenGLContext;

namespace wrml::preview {

struct GpuChunk {
    GLuint vertices = 0, indices = 0, edges = 0;
    int vertexCount = 0, indexCount = 0, edgeCount = 0;
    bool smooth = false;
    Bounds bounds;
    // OpenGL ES cannot read a buffer back: there the indices stay here for the edges.
    std::vector<std::uint16_t> kept;
};

/// Uploads `chunk` on the current context.
GpuChunk upload(QOpenGLContext& context, const MeshChunk& chunk);
/// Reads a chunk's vertices and indices back into `into`; false where the
/// context cannot (OpenGL ES).
bool readBack(QOpenGLContext& context, const GpuChunk& chunk, MeshChunk& into);
/// The edge buffer, made from the indices the first time it is asked for.
void makeEdges(QOpenGLContext& context, GpuChunk& chunk);
void release(QOpenGLFunctions& gl, std::vector<GpuChunk>& chunks);

} // namespace wrml::preview
