// The first word of a text whose comments run from '#' to the line's end
// (OFF, OBJ), as their sniffs look for their keywords.
#pragma once

#include <algorithm>
#include <string_view>

namespace wrml {

struct FirstWord {
    std::string_view word; // empty for a text of nothing but blanks and comments
    bool whole = false;    // false where the bytes seen end within it
};

/// The first word of `first` past a UTF-8 byte-order mark, blanks and
/// comment lines, ended by white space or by one of `ends`.
inline FirstWord firstWordPastComments(std::string_view first, std::string_view ends = {}) {
    constexpr std::string_view kBlanks = " \t\r\n\f\v";
    if (first.starts_with("\xEF\xBB\xBF")) first.remove_prefix(3);
    for (std::size_t p = 0; p < first.size();) {
        const std::size_t start = first.find_first_not_of(kBlanks, p);
        if (start == std::string_view::npos) return {};
        if (first[start] == '#') {
            p = first.find_first_of("\r\n", start);
            if (p == std::string_view::npos) return {};
            continue;
        }
        std::size_t end = first.find_first_of(kBlanks, start);
        for (const char c : ends) end = std::min(end, first.find(c, start));
        if (end == std::string_view::npos) return {first.substr(start), false};
        return {first.substr(start, end - start), true};
    }
    return {};
}

} // namespace wrml
