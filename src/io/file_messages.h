// The wording the loading code's FileErrors share, so every stage names a
// file the same way.
#pragma once

#include "core/errors.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>

namespace wrml::file_messages {

inline std::string quotedName(std::string_view name) {
    std::string s = "\"";
    s += name;
    s += '"';
    return s;
}

inline std::string systemReason(int error) {
    return std::generic_category().message(error);
}

/// "2 GiB", "3 MiB" or "1048575 bytes".
inline std::string sizeText(std::uint64_t bytes) {
    if (bytes % (std::uint64_t{1} << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
    if (bytes % (std::uint64_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

/// A FileError whose place is the file `name`.
inline FileError fileError(std::string message, std::string_view name) {
    ErrorPlace place;
    place.file = std::string(name);
    return FileError(std::move(message), std::move(place));
}

} // namespace wrml::file_messages
