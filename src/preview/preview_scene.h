// A script read for the preview: its objects for hovering, its bounds and
// counts, and its chunks, in the driver's buffers or still to be put there.
#pragma once

#include "core/task.h"

#include "preview/gpu_chunks.h"
#include "preview/preview_mesh.h"
#include "script/script_reader.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QOffscreenSurface;

namespace wrml::preview {

struct PreviewScene {
    std::vector<PreviewObjectInfo> objects;
    Bounds bounds;
    std::int64_t triangles = 0;
    ScriptCounts counts;
    // The whole model, and a coarser copy to draw while the view moves
    // (empty when the model is small enough to need none).
    std::vector<GpuChunk> fine, coarse;
    // Chunks still to upload, where no context of our own could be made on the reading thread.
    std::vector<MeshChunk> fineToUpload, coarseToUpload;
};

/// A model of more than twice this many triangles gets a coarse copy of about this many.
constexpr std::int64_t kCoarseTriangles = 160'000;

/// Reads `script` into a scene, on the calling thread (not the GUI thread).
/// With `context` (living in this thread, sharing the view's) and `surface`,
/// the chunks go to the driver as they are made; without, or where the
/// context cannot be made current, they are left to upload. `draw` false
/// only counts. `task` begins with the script's size and steps with the
/// bytes read; the reading is kReadShare of the work, the coarse copy the
/// rest. Returns null once `task` is cancelled.
std::unique_ptr<PreviewScene> readPreviewScene(std::string_view script, bool draw, QOpenGLContext* context,
                                               QOffscreenSurface* surface, TaskProgress& task);

/// The share of a preview's work that is reading the script.
constexpr double kReadShare = 0.9;

/// Frees the scene's buffers on `current`, a context of their share group
/// made current by the caller.
void releaseScene(PreviewScene& scene, QOpenGLContext& current);

} // namespace wrml::preview
