// Binary STL: an 80-byte header, a count, then 50 bytes a facet (a normal,
// three corners, a 16-bit attribute word that two conventions use for colour).
#pragma once

#include "formats/format.h"
#include "io/byte_cursor.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace wrml::scene {

inline constexpr std::size_t kStlHeaderBytes = 80;
inline constexpr std::size_t kStlFacetBytes = 50;

/// The facet count the header claims, when `bytes` reach past it.
std::optional<std::uint32_t> stlClaimedFacets(std::string_view bytes);

/// Whether `bytes` are exactly the size a binary STL with its claimed count has.
bool isBinaryStlSize(std::string_view bytes);

/// Reads a binary STL whose size isBinaryStlSize() has checked. Throws
/// SceneError naming the byte offset of a facet whose corner is not finite.
void readBinaryStl(const ByteCursor& file, ReadContext& context, MeshWriter& meshes,
                   const Affine& root);

} // namespace wrml::scene
