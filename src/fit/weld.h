// Vertices of one object at exactly the same position become one, so that
// the simplifier sees the surface they share as connected.
#pragma once

#include "fit/fit_object.h"

#include <cstdint>
#include <vector>

namespace wrml::fit {

/// Each vertex's number, vertices at exactly one position sharing it,
/// numbered in the order of first appearance; `firstVertex` gets each
/// number's first vertex.
std::vector<std::uint32_t> positionNumbers(const FitObject& mesh, std::vector<std::uint32_t>& firstVertex);

/// Welds `object`'s vertices in place, keeping them in the order of first
/// use, and drops the triangles welding leaves with two equal corners (they
/// had no area) and the vertices no triangle uses.
void weld(FitObject& object);

/// The vertices `indices` use, in the order of first use: `object`'s
/// positions for them and `indices` renumbered.
void compact(FitObject& object);

} // namespace wrml::fit
