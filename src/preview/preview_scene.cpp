/*
 * Reads a script into a PreviewScene, off the GUI thread. Objects flow from readScript into a
 * ChunkBuilder, whose chunks a sink either uploads at once or keeps for the view to upload; the
 * finished chunks are then gone through again to make the coarse copy. With draw false, just names
 * and counts are gathered. Cancelling is looked at between these stages, and a cancelled read
 * gives null.
 */
#include "preview/preview_scene.h"

#include "preview/coarse_mesh.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>

namespace wrml::preview {

std::unique_ptr<PreviewScene> readPreviewScene(std::string_view script, bool draw, QOpenGLContext* uploadTo,
                                               QOffscreenSurface* surface, TaskProgress& task) {
    auto scene = std::make_unique<PreviewScene>();
    if (!draw) {
        scene->counts = readScript(
            script,
            [&](ScriptObject& o) {
                const auto triangles = static_cast<std::int64_t>(o.triangles.size() / 3);
                scene->objects.push_back({o.name, triangles});
                scene->triangles += triangles;
            },
            &task);
        if (task.cancelRequested()) return nullptr;
        return scene;
    }

    // A failed makeCurrent counts as having no context, so the chunks are kept in memory instead.
    QOpenGLContext* const context = uploadTo && surface && uploadTo->makeCurrent(surface) ? uploadTo : nullptr;
    const auto sink = [&](std::vector<GpuChunk>& uploaded, std::vector<MeshChunk>& kept) {
        return [&](MeshChunk& chunk) {
            if (context)
                uploaded.push_back(upload(*context, chunk));
            else
                kept.push_back(std::move(chunk));
        };
    };
    ChunkBuilder builder(sink(scene->fine, scene->fineToUpload));
    scene->counts = readScript(script, [&](ScriptObject& o) { builder.add(o); }, &task);
    builder.finish();
    bool cancelled = task.cancelRequested();
    if (!cancelled) {
        try {
            task.step(task.total());
        } catch (const TaskCancelled&) {
            cancelled = true;
        }
    }
    if (!cancelled) {
        buildCoarseMesh(
            builder.bounds(), builder.area(), builder.triangles(), kCoarseTriangles,
            [&](const std::function<void(const MeshChunk&)>& each) {
                if (context) {
                    // One chunk serves for every read, so its vectors' room is reused. The coarse
                    // chunks made meanwhile go into another vector, so the loop over fine stays
                    // valid.
                    MeshChunk read;
                    for (const GpuChunk& g : scene->fine)
                        if (readBack(*context, g, read)) each(read);
                } else {
                    for (const MeshChunk& c : scene->fineToUpload) each(c);
                }
            },
            sink(scene->coarse, scene->coarseToUpload));
    }
    scene->bounds = builder.bounds();
    scene->triangles = builder.triangles();
    // Moves the list out of the builder, whose objects() is not to be used after this.
    scene->objects = builder.takeObjects();
    if (context) {
        // The GUI thread's context draws these buffers next: they must be whole.
        context->functions()->glFinish();
        // Deleting buffers needs the context, so this comes before doneCurrent.
        if (task.cancelRequested()) releaseScene(*scene, *context);
        context->doneCurrent();
    }
    if (task.cancelRequested()) return nullptr;
    return scene;
}

void releaseScene(PreviewScene& scene, QOpenGLContext& current) {
    release(*current.functions(), scene.fine);
    release(*current.functions(), scene.coarse);
}

} // namespace wrml::preview
