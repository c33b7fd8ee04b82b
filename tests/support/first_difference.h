// Where two large texts first differ, as a short message: comparing
// multi-MB outputs with EXPECT_EQ prints both whole (and a diff of them
// once took a test to 22 GB).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace wrml::test_support {

/// The first byte where the texts differ: the shorter one's size when it
/// is the other's start, npos when they are equal.
inline std::size_t firstDifferingByte(std::string_view expected, std::string_view actual) {
    if (expected == actual) return std::string_view::npos;
    const std::size_t common = std::min(expected.size(), actual.size());
    return static_cast<std::size_t>(
        std::mismatch(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(common), actual.begin())
            .first -
        expected.begin());
}

/// `text` with control bytes escaped, so a CR in a message does not hide what came before it.
inline std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte == 0x7F) {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

/// Empty when the texts are equal; otherwise the byte and line where they
/// first differ, with a few bytes of each from there.
inline std::string firstDifference(std::string_view expected, std::string_view actual) {
    const std::size_t at = firstDifferingByte(expected, actual);
    if (at == std::string_view::npos) return {};
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    auto excerpt = [at](std::string_view text) {
        return at >= text.size() ? std::string("(end)") : "\"" + escaped(text.substr(at, 40)) + "\"";
    };
    return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size()) +
           "; first difference at byte " + std::to_string(at) + ", line " + std::to_string(line) + ": expected " +
           excerpt(expected) + ", got " + excerpt(actual);
}

} // namespace wrml::test_support
