// The Stanford polygon format (.ply): a header naming elements and their
// properties, then their data as ASCII or binary numbers.
#pragma once

#include "formats/format.h"

#include <string_view>

namespace wrml::scene {

/// Whether the bytes begin with "ply" and a line break, after a UTF-8
/// byte-order mark.
bool isPly(std::string_view firstBytes);

extern const Format kPlyFormat;

} // namespace wrml::scene
