// Where two large texts first differ, as a short message: comparing
// multi-MB outputs with EXPECT_EQ prints both whole (and a diff of them
// once took a test to 22 GB).
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace wrml::test_support {

/// Empty when the texts are equal; otherwise the byte and line where they
/// first differ, with a few bytes of each from there.
inline std::string firstDifference(std::string_view expected, std::string_view actual) {
    if (expected == actual) return {};
    const std::size_t common = std::min(expected.size(), actual.size());
    const std::size_t at =
        static_cast<std::size_t>(std::mismatch(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(common),
                                               actual.begin())
                                     .first -
                                 expected.begin());
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
    auto excerpt = [at](std::string_view text) {
        return at >= text.size() ? std::string("(end)") : "\"" + std::string(text.substr(at, 40)) + "\"";
    };
    return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size()) +
           "; first difference at byte " + std::to_string(at) + ", line " + std::to_string(line) + ": expected " +
           excerpt(expected) + ", got " + excerpt(actual);
}

} // namespace wrml::test_support
