// The exporter line layout as a registered format: it streams its script
// straight to the writer, so it has no object reader.
#pragma once

#include "formats/format.h"

namespace wrml {

extern const Format kLineLayoutFormat;

/// Whether the line filter finds a face in `sample`, the first part of a text
/// (what --reader auto decides by).
bool lineLayoutFindsShapes(std::string_view sample);

} // namespace wrml
