// Paths from and to UTF-8 text (the command line, urls, messages) the same on
// every system: Windows keeps paths in UTF-16, and std::string there would
// mean its ANSI code page, which cannot spell most names.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace wrml {

inline std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8Text(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace wrml
