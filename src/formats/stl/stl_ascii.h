// ASCII STL: solids of facets, each "facet normal n n n outer loop" three
// "vertex x y z" "endloop endfacet", keywords in any case, words apart by any
// white space.
#pragma once

#include "formats/format.h"

#include <string_view>

namespace wrml::scene {

/// Whether the bytes begin, past a UTF-8 byte-order mark and white space,
/// with the word "solid" in any case.
bool startsWithSolid(std::string_view bytes);

/// Reads an ASCII STL's text (any line breaks): one object per solid, white.
/// Throws SceneError placed at its line and column for a word out of place,
/// a number that is not one or not finite, a facet of other than three
/// corners, and a text that ends within a solid.
void readAsciiStl(std::string_view text, ReadContext& context, MeshWriter& meshes,
                  const Affine& root);

} // namespace wrml::scene
