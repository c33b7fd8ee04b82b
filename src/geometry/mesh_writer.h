// Turns each shape's triangle mesh into a scene object: only the points its
// triangles use, numbered in the order first used, placed in the world.
#pragma once

#include "core/task.h"
#include "geometry/scene_object.h"
#include "geometry/transform.h"

#include <cstdint>
#include <span>
#include <vector>

namespace wrml::scene {

/// More triangles than any model a user converts: past them, nodes used over
/// and over (DEF/USE, Inline) have made the scene grow without end.
inline constexpr std::int64_t kMaxTriangles = 200'000'000;

/// Throws the SceneError for a scene of more than `maxTriangles` triangles.
[[noreturn]] void refuseTriangles(std::int64_t maxTriangles);

class MeshWriter {
  public:
    explicit MeshWriter(SceneObjectSink& objects, std::int64_t maxTriangles = kMaxTriangles)
        : objects_(objects), maxTriangles_(maxTriangles) {}
    /// The same, checking `task` for a cancel within objects of millions of triangles.
    MeshWriter(SceneObjectSink& objects, const TaskProgress& task, std::int64_t maxTriangles = kMaxTriangles)
        : objects_(objects), maxTriangles_(maxTriangles), task_(&task) {}
    MeshWriter(const MeshWriter&) = delete;
    MeshWriter& operator=(const MeshWriter&) = delete;

    /// One object: its diffuse colour (clamped to 0..1), the triangles'
    /// corners as indices into `points` (local x y z), placed by `world`.
    /// Nothing is handed on when there are no triangles, nor (returning
    /// false) when a point placed in the world is beyond float's range.
    /// Throws SceneError once the scene passes `maxTriangles`.
    bool object(const float* colour, std::span<const float> points, std::span<const std::int32_t> triangles,
                const Affine& world);

    std::int64_t maxTriangles() const { return maxTriangles_; }
    /// Triangles counted so far, those of shapes refused for their points too.
    std::int64_t written() const { return written_; }

  private:
    void check(std::size_t done) const {
        if (task_ && done % kBetweenChecks == kBetweenChecks - 1) task_->throwIfCancelled();
    }
    static constexpr std::size_t kBetweenChecks = std::size_t{1} << 20;

    SceneObjectSink& objects_;
    std::int64_t maxTriangles_;
    const TaskProgress* task_ = nullptr;
    std::int64_t written_ = 0; // triangles handed on so far
    std::vector<std::int32_t> number_;  // per point: its number in the object, or -1
    std::vector<std::int32_t> order_;   // points in the order first used
    std::vector<float> vertices_;       // their world coordinates
    std::vector<std::int32_t> triangles_;
};

} // namespace wrml::scene
