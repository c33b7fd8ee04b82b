// An object's levels of detail, each half the triangles of the one before,
// made once, so that the row budget can be shared out among the objects by
// one error target without simplifying each of them again and again.
#pragma once

#include "fit/fit_object.h"

#include <cstdint>
#include <span>
#include <vector>

namespace wrml::fit {

struct LodLevel {
    std::vector<std::uint32_t> indices; // into the object's vertices; empty for level 0, the object itself
    std::int64_t triangles = 0;
    std::int64_t vertices = 0;
    double error = 0;    // how far it may lie from the object, in the object's units
    bool sloppy = false; // made without keeping the topology
};

struct LodChain {
    std::vector<LodLevel> levels; // from the object itself down to the fewest triangles reached
    double dropError = 0;         // what leaving the object out costs: its bounding box's diagonal
};

/// Simplifies by halves (the first step by quarters, as most of the time goes
/// into taking in the whole object) down to one triangle or until neither
/// simplifier gets further. Where the topology stops the simplifier short,
/// the sloppy one takes over, unless `sloppyAllowed` is false (it would join
/// vertices of different objects of a cluster): then the chain ends there.
LodChain buildChain(const FitObject& object, bool sloppyAllowed = true);

/// A level's triangles as indices into the object's vertices.
std::span<const std::uint32_t> indicesOf(const FitObject& object, const LodChain& chain, std::size_t level);

/// Triangles the object keeps at `error`, between the levels around it; 0
/// past its drop error when `mayDrop`.
double trianglesAt(const LodChain& chain, double error, bool mayDrop);
/// Vertices per triangle at `error`, as at the finer level around it.
double verticesPerTriangleAt(const LodChain& chain, double error);

struct Simplified {
    std::vector<std::uint32_t> indices;
    double error = 0;
};

/// The object at about `triangles` triangles (at least 1), from the coarsest
/// level that has as many.
Simplified simplifyTo(const FitObject& object, const LodChain& chain, std::int64_t triangles);

/// Vertices `indices` use.
std::int64_t usedVertices(std::span<const std::uint32_t> indices, std::size_t vertexCount);

} // namespace wrml::fit
