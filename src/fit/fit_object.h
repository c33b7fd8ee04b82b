// An object of the script as the fitter works on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wrml::fit {

struct FitObject {
    std::string colour;  // the szín statement before its start, as written; empty when none
    bool grouped = false; // its start names it for the group block
    int smoothing = 2;
    std::vector<float> positions;       // x y z each
    std::vector<std::uint32_t> indices; // three per triangle

    std::size_t vertexCount() const { return positions.size() / 3; }
    std::size_t triangleCount() const { return indices.size() / 3; }
    /// Objects of the same look, which may become one.
    bool sameLook(const FitObject& other) const {
        return colour == other.colour && grouped == other.grouped && smoothing == other.smoothing;
    }
    /// Rows of its statements besides vertices and faces: colour, start, end,
    /// the empty line after it and its line in the group block.
    std::int64_t fixedRows() const { return (colour.empty() ? 0 : 1) + 3 + (grouped ? 1 : 0); }
};

/// Rows of the group block with no members.
constexpr std::int64_t kGroupBlockRows = 4;

} // namespace wrml::fit
