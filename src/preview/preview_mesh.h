// The script's objects as the preview hands them to the driver: chunks of at
// most 65536 vertices, so that 16-bit indices do (the only kind OpenGL ES 2
// is sure to have, and half the memory of 32-bit ones), each vertex carrying
// its object's colour and number so that one draw call covers many objects.
#pragma once

#include "script/script_reader.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace wrml::preview {

struct Bounds {
    std::array<double, 3> min{0, 0, 0}, max{0, 0, 0};
    bool empty = true;
    void add(const float* p);
    void add(const Bounds& other);
    std::array<double, 3> centre() const;
    double radius() const; // half the diagonal
};

/// 24 bytes, laid out as the vertex shader reads them.
struct PreviewVertex {
    float position[3];
    std::int8_t normal[4];   // unit normal times 127 (smooth objects), w unused
    std::uint8_t colour[4];  // the object's szín, alpha 255
    std::uint8_t id[4];      // the object's number + 1, little end first, for picking
};
static_assert(sizeof(PreviewVertex) == 24);

constexpr std::size_t kChunkVertices = 65536;

struct MeshChunk {
    bool smooth = false; // every object in it is smooth-shaded, or none is
    std::vector<PreviewVertex> vertices;
    std::vector<std::uint16_t> indices; // three per triangle
    Bounds bounds;
    std::size_t triangles() const { return indices.size() / 3; }
};

/// What hovering shows of an object; its number is its place in the list.
struct PreviewObjectInfo {
    std::string name;
    std::int64_t triangles = 0;
};

/// The object number a vertex carries (0 for none).
std::uint32_t objectNumber(const PreviewVertex& v);

/// Turns script objects into chunks, flat and smooth ones apart, handing
/// each chunk on once full and the last ones at finish(). What the handler
/// leaves in a chunk is cleared and its room reused for the next one.
class ChunkBuilder {
  public:
    explicit ChunkBuilder(std::function<void(MeshChunk&)> onChunk);
    /// Adds the next object; its number is its place in objects(), from 1.
    void add(const ScriptObject& object);
    /// Adds an object under a number of the caller's (a coarser copy of one
    /// already added), leaving objects() and the counts as they are.
    void addAs(const ScriptObject& object, std::uint32_t number);
    void finish();

    const std::vector<PreviewObjectInfo>& objects() const { return objects_; }
    std::vector<PreviewObjectInfo> takeObjects() { return std::move(objects_); }
    const Bounds& bounds() const { return bounds_; }
    std::int64_t triangles() const { return triangles_; }
    /// The summed area of every triangle, which sizes a coarser copy.
    double area() const { return area_; }

  private:
    void handOn(MeshChunk& chunk);
    void place(const ScriptObject& object, std::uint32_t number, bool counted);

    std::function<void(MeshChunk&)> onChunk_;
    MeshChunk flat_, smooth_;
    std::vector<PreviewObjectInfo> objects_;
    Bounds bounds_;
    std::int64_t triangles_ = 0;
    double area_ = 0;
    // Per object: normals, and where each of its vertices sits in the open chunk.
    std::vector<float> normals_;
    std::vector<std::int32_t> local_;
    std::vector<std::uint32_t> placed_;
};

/// Normals averaged over the triangles at each vertex, weighted by their
/// area, so that thin slivers do not tilt them; three floats per vertex.
void smoothNormals(const std::vector<float>& positions, const std::vector<std::int32_t>& triangles,
                   std::vector<float>& normals);

} // namespace wrml::preview
