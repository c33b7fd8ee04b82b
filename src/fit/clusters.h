// Objects that touch (share a vertex position) are simplified as one mesh,
// each keeping its own copy of the vertices they share: meshoptimizer then
// sees the shared edges as seams and moves both sides together, where
// simplifying each object alone opens cracks and, as a CAD model's faces are
// all border, leaves it little to collapse.
#pragma once

#include "fit/fit_object.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace wrml::fit {

struct Cluster {
    const FitObject* lone = nullptr;    // the object itself, when it is alone
    FitObject joined;                   // else the members' vertices one after another, their triangles
    std::vector<std::size_t> members;   // object numbers, ascending
    std::vector<std::uint32_t> offsets; // members' first vertex in mesh(), then the vertex count

    const FitObject& mesh() const { return lone ? *lone : joined; }
};

enum class Join {
    None,     // each object alone
    SameLook, // objects of the same look that touch
    All,      // objects that touch
};

/// The objects that touch, directly or through others, as `join` says; each
/// group ascending, the groups in the order of their first object.
std::vector<std::vector<std::size_t>> touchingObjects(const std::vector<FitObject>& objects, Join join);

/// The members' meshes as one (colour and the rest from the first); a lone
/// object is not copied, and `objects` must outlive the cluster.
Cluster clusterOf(const std::vector<FitObject>& objects, std::vector<std::size_t> members);

/// Each member's triangles of `indices` (into the cluster's vertices), as
/// indices into its own vertices. A triangle across members (the simplifier
/// never makes one) is left out.
std::vector<std::vector<std::uint32_t>> splitByMember(const Cluster& cluster, std::span<const std::uint32_t> indices);

} // namespace wrml::fit
