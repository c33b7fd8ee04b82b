/*
 * Turns a parsed script into objects ready to draw, one after another: each object's vertices are
 * moved over, its indices widened to unsigned, normals computed if it is smooth, and its positions
 * and triangle count added to the model's totals. The script is used up in the process, and its
 * names and meshes should not be read afterwards.
 */
#include "preview_model.h"

#include <algorithm>
#include <cmath>

namespace wrml::preview {

// While the box is empty, the comparison is skipped and the point taken as both ends, so the
// initial zeros do not count as a corner.
void Bounds::add(const float* p) {
    for (int k = 0; k < 3; ++k) {
        const auto i = static_cast<std::size_t>(k);
        if (empty || p[k] < min[i]) min[i] = p[k];
        if (empty || p[k] > max[i]) max[i] = p[k];
    }
    empty = false;
}

std::array<double, 3> Bounds::centre() const {
    return {(min[0] + max[0]) / 2, (min[1] + max[1]) / 2, (min[2] + max[2]) / 2};
}

double Bounds::radius() const {
    const double dx = max[0] - min[0], dy = max[1] - min[1], dz = max[2] - min[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz) / 2;
}

namespace {

// Normals averaged over the triangles at each vertex, weighted by their area
// (the cross product's length), so that thin slivers do not tilt them.
std::vector<float> smoothNormals(const std::vector<float>& p, const std::vector<std::uint32_t>& indices) {
    std::vector<float> n(p.size(), 0.0f);
    // Indices must come in whole triples and positions in whole x y z groups, as the loops here
    // have no check for a remainder.
    for (std::size_t t = 0; t < indices.size(); t += 3) {
        const float* a = &p[3 * std::size_t{indices[t]}];
        const float* b = &p[3 * std::size_t{indices[t + 1]}];
        const float* c = &p[3 * std::size_t{indices[t + 2]}];
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const float f[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
        for (std::size_t k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j) n[3 * std::size_t{indices[t + k]} + static_cast<std::size_t>(j)] += f[j];
    }
    for (std::size_t i = 0; i < n.size(); i += 3) {
        const float length = std::sqrt(n[i] * n[i] + n[i + 1] * n[i + 1] + n[i + 2] * n[i + 2]);
        // Vertices that no triangle uses, or just triangles without area, keep a zero normal
        // instead of NaN.
        if (length > 0)
            for (int j = 0; j < 3; ++j) n[i + static_cast<std::size_t>(j)] /= length;
    }
    return n;
}

} // namespace

PreviewModel previewModel(ScriptModel&& script) {
    PreviewModel model;
    model.unknownLines = script.unknownLines;
    model.firstUnknownLine = script.firstUnknownLine;
    model.droppedFaces = script.droppedFaces;
    model.objects.reserve(script.objects.size());
    for (ScriptObject& o : script.objects) {
        PreviewObject& p = model.objects.emplace_back();
        p.name = std::move(o.name);
        p.colour = o.colour;
        p.smooth = o.smoothing == 2;
        p.positions = std::move(o.vertices);
        // Indices are never negative: the reader drops faces outside their object.
        p.indices.assign(o.triangles.begin(), o.triangles.end());
        // Swapping with an empty vector gives the memory back, which clear() would not. Both index
        // arrays thus exist together for one object at a time.
        std::vector<std::int32_t>().swap(o.triangles);
        p.triangleCount = static_cast<std::int64_t>(p.indices.size() / 3);
        // Needs the positions and indices set above; a flat object's normals stay empty.
        if (p.smooth) p.normals = smoothNormals(p.positions, p.indices);
        // Every position counts towards the bounds, whether a triangle uses it or not.
        for (std::size_t i = 0; i < p.positions.size(); i += 3) model.bounds.add(&p.positions[i]);
        model.triangles += p.triangles();
    }
    return model;
}

} // namespace wrml::preview
