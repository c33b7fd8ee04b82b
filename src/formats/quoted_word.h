// A word of the input as the readers' messages show it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace wrml {

/// `word` in quotation marks, cut after 40 bytes (never within a UTF-8
/// character) with "..." so that a message never quotes a whole line.
inline std::string quotedWord(std::string_view word) {
    constexpr std::size_t kShown = 40;
    if (word.size() <= kShown) return "\"" + std::string(word) + "\"";
    std::size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(word[cut]) & 0xC0) == 0x80) --cut;
    return "\"" + std::string(word.substr(0, cut)) + "...\"";
}

} // namespace wrml
