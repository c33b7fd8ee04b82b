#include "fit/lod_chain.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace wrml::fit {
namespace {

// A step that keeps more than this share of its triangles has stalled.
constexpr double kStalled = 0.9;
// Objects of at most this many triangles get a level for every eighth given
// up: a box or a quad is all corners, and each triangle it gives up counts.
constexpr std::int64_t kSmallObject = 64;
// Up to this many, each level is made from the object itself, so that its
// error is the object's own, not a sum over steps.
constexpr std::int64_t kMediumObject = 512;

double diagonalOf(const std::vector<float>& p) {
    if (p.empty()) return 0;
    float lo[3] = {p[0], p[1], p[2]}, hi[3] = {p[0], p[1], p[2]};
    for (std::size_t i = 0; i < p.size(); i += 3)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[i + a]);
            hi[a] = std::max(hi[a], p[i + a]);
        }
    double s = 0;
    for (int a = 0; a < 3; ++a) s += double(hi[a] - lo[a]) * double(hi[a] - lo[a]);
    return std::sqrt(s);
}

struct Step {
    std::vector<std::uint32_t> indices;
    double error = 0; // in the object's units
};

Step simplifyStep(const FitObject& object, std::span<const std::uint32_t> from, std::size_t targetTriangles,
                  bool sloppy) {
    // The simplifier's work grows with the vertices it is given, used or
    // not: a coarse level gets only its own.
    constexpr std::uint32_t kUnused = ~std::uint32_t{0};
    std::vector<std::uint32_t> local(object.vertexCount(), kUnused);
    std::vector<std::uint32_t> global;
    std::vector<float> positions;
    std::vector<std::uint32_t> indices(from.size());
    for (std::size_t i = 0; i < from.size(); ++i) {
        std::uint32_t& l = local[from[i]];
        if (l == kUnused) {
            l = static_cast<std::uint32_t>(global.size());
            global.push_back(from[i]);
            positions.insert(positions.end(), &object.positions[3 * from[i]], &object.positions[3 * from[i]] + 3);
        }
        indices[i] = l;
    }
    const std::size_t vertices = global.size();
    Step step;
    step.indices.resize(from.size());
    float error = 0;
    std::size_t n;
    if (sloppy)
        n = meshopt_simplifySloppy(step.indices.data(), indices.data(), indices.size(), positions.data(), vertices,
                                   3 * sizeof(float), 3 * targetTriangles, 1.0f, &error);
    else
        n = meshopt_simplify(step.indices.data(), indices.data(), indices.size(), positions.data(), vertices,
                             3 * sizeof(float), 3 * targetTriangles, 1.0f, 0, &error);
    step.indices.resize(n);
    step.indices.shrink_to_fit();
    for (std::uint32_t& i : step.indices) i = global[i];
    // The simplifier's errors are relative to the extent of what it was given.
    step.error = static_cast<double>(error) *
                 (vertices > 0 ? meshopt_simplifyScale(positions.data(), vertices, 3 * sizeof(float)) : 0.0f);
    return step;
}

} // namespace

std::int64_t usedVertices(std::span<const std::uint32_t> indices, std::size_t vertexCount) {
    std::vector<bool> used(vertexCount);
    std::int64_t n = 0;
    for (const std::uint32_t i : indices)
        if (!used[i]) {
            used[i] = true;
            ++n;
        }
    return n;
}

LodChain buildChain(const FitObject& object, bool sloppyAllowed) {
    LodChain chain;
    chain.dropError = diagonalOf(object.positions);
    LodLevel whole;
    whole.triangles = static_cast<std::int64_t>(object.triangleCount());
    whole.vertices = static_cast<std::int64_t>(object.vertexCount());
    chain.levels.push_back(std::move(whole));
    bool sloppy = false;
    while (chain.levels.back().triangles > 1) {
        const LodLevel& last = chain.levels.back();
        const bool small = chain.levels.front().triangles <= kSmallObject;
        const bool medium = chain.levels.front().triangles <= kMediumObject;
        const std::size_t fromLevel = medium && !sloppy ? 0 : chain.levels.size() - 1;
        const std::span<const std::uint32_t> from = indicesOf(object, chain, fromLevel);
        // Most of the time of a large object's first step goes into taking it
        // in: that step goes further.
        const std::int64_t target64 = small    ? last.triangles - std::max<std::int64_t>(1, last.triangles / 8)
                                      : medium ? last.triangles / 2
                                               : last.triangles / (chain.levels.size() == 1 ? 4 : 2);
        const auto target = static_cast<std::size_t>(std::max<std::int64_t>(1, target64));
        Step step = simplifyStep(object, from, target, sloppy);
        const double stalled = small ? static_cast<double>(last.triangles) - 0.5
                                                              : kStalled * static_cast<double>(last.triangles);
        if (!sloppy && static_cast<double>(step.indices.size() / 3) > stalled) {
            if (!sloppyAllowed) {
                // Keep what the simplifier did get before it stalled.
                const auto got = static_cast<std::int64_t>(step.indices.size() / 3);
                if (got > 0 && got < last.triangles) {
                    LodLevel level;
                    level.error = std::max(chain.levels[fromLevel].error + step.error, last.error);
                    level.triangles = got;
                    level.vertices = usedVertices(step.indices, object.vertexCount());
                    level.indices = std::move(step.indices);
                    chain.levels.push_back(std::move(level));
                }
                break;
            }
            sloppy = true;
            step = simplifyStep(object, from, target, true);
        }
        const auto triangles = static_cast<std::int64_t>(step.indices.size() / 3);
        if (triangles == 0 || triangles >= last.triangles) break;
        LodLevel level;
        level.error = chain.levels[fromLevel].error + step.error;
        // Errors only grow down the chain, whatever a step says of its own.
        level.error = std::max(level.error, last.error);
        level.triangles = triangles;
        level.vertices = usedVertices(step.indices, object.vertexCount());
        level.sloppy = sloppy;
        level.indices = std::move(step.indices);
        chain.levels.push_back(std::move(level));
    }
    return chain;
}

std::span<const std::uint32_t> indicesOf(const FitObject& object, const LodChain& chain, std::size_t level) {
    return level == 0 ? std::span<const std::uint32_t>(object.indices)
                      : std::span<const std::uint32_t>(chain.levels[level].indices);
}

namespace {

// The first level whose error passes `error`; levels.size() when none does.
std::size_t levelAfter(const LodChain& chain, double error) {
    std::size_t k = 1;
    while (k < chain.levels.size() && chain.levels[k].error <= error) ++k;
    return k;
}

} // namespace

double trianglesAt(const LodChain& chain, double error, bool mayDrop) {
    if (mayDrop && error >= chain.dropError) return 0;
    const std::size_t k = levelAfter(chain, error);
    const LodLevel& finer = chain.levels[k - 1];
    if (k == chain.levels.size()) return static_cast<double>(finer.triangles);
    const LodLevel& coarser = chain.levels[k];
    // Counts fall about geometrically between levels.
    const double share = (error - finer.error) / (coarser.error - finer.error);
    return static_cast<double>(finer.triangles) *
           std::pow(static_cast<double>(coarser.triangles) / static_cast<double>(finer.triangles), share);
}

double verticesPerTriangleAt(const LodChain& chain, double error) {
    const LodLevel& finer = chain.levels[levelAfter(chain, error) - 1];
    return finer.triangles > 0 ? static_cast<double>(finer.vertices) / static_cast<double>(finer.triangles) : 3;
}

Simplified simplifyTo(const FitObject& object, const LodChain& chain, std::int64_t triangles) {
    triangles = std::max<std::int64_t>(1, triangles);
    std::size_t k = 0;
    while (k + 1 < chain.levels.size() && chain.levels[k + 1].triangles >= triangles) ++k;
    const LodLevel& from = chain.levels[k];
    const std::span<const std::uint32_t> fromIndices = indicesOf(object, chain, k);
    Simplified result;
    if (from.triangles <= triangles) {
        result.indices.assign(fromIndices.begin(), fromIndices.end());
        result.error = from.error;
        return result;
    }
    const bool sloppy = k + 1 < chain.levels.size() && chain.levels[k + 1].sloppy;
    Step step = simplifyStep(object, fromIndices, static_cast<std::size_t>(triangles), sloppy);
    const auto got = static_cast<std::int64_t>(step.indices.size() / 3);
    // Stopped well short: the next level down is within the count.
    if ((got == 0 || static_cast<double>(got) > 1.1 * static_cast<double>(triangles)) && k + 1 < chain.levels.size()) {
        const LodLevel& coarser = chain.levels[k + 1];
        result.indices = coarser.indices;
        result.error = coarser.error;
        return result;
    }
    if (got == 0) {
        result.indices.assign(fromIndices.begin(), fromIndices.end());
        result.error = from.error;
        return result;
    }
    result.indices = std::move(step.indices);
    result.error = from.error + step.error;
    return result;
}

} // namespace wrml::fit
