// STL, the stereolithography format: triangles by their corners, in a binary
// or an ASCII form, with colours per facet in two binary conventions.
#pragma once

#include "formats/format.h"

#include <string_view>

namespace wrml::scene {

/// Whether the first bytes are an STL's: an ASCII one's "solid", or a
/// binary one whose size fits its count (when the bytes are the whole
/// file) or whose first facets look like facets.
bool isStl(std::string_view firstBytes);

extern const Format kStlFormat;

} // namespace wrml::scene
