// Geomview's Object File Format (.off): a list of points, then faces by
// their corners, with colours per face or per point (COFF).
#pragma once

#include "formats/format.h"

#include <string_view>

namespace wrml::scene {

/// Whether a text's first word, past blank and comment lines, is OFF's
/// keyword: OFF with its prefixes ST, C, N, 4 and n.
bool isOff(std::string_view firstBytes);

extern const Format kOffFormat;

} // namespace wrml::scene
