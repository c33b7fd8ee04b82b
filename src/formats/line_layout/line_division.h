// Dividing a text into lines: CR LF, lone CR, lone LF and LF CR are each one
// break; a break at the very end starts no further line; empty text has no lines.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace wrml {

/// Appends to `bounds` a begin and an end offset for each line of `text`.
void divideLines(std::string_view text, std::vector<std::size_t>& bounds);

/// The number of lines divideLines finds, without recording them.
std::size_t countLines(std::string_view text);

} // namespace wrml
