/*
 * Splits text into lines for both public functions through one scanner, forEachLine, so the
 * offsets recorded and the lines counted cannot disagree. The end offset excludes the break, and
 * an empty line gives two equal offsets.
 */
#include "formats/line_layout/line_division.h"

#include "formats/line_layout/byte_scan.h"

namespace wrml {
namespace {

// Offset of the next CR or LF at or after `from`, or text.size().
std::size_t findBreak(std::string_view text, std::size_t from) {
    const char* end = text.data() + text.size();
    return static_cast<std::size_t>(findEither(text.data() + from, end, '\r', '\n') - text.data());
}

template <typename OnLine> void forEachLine(std::string_view text, OnLine onLine) {
    std::size_t start = 0;
    const std::size_t size = text.size();
    while (start < size) {
        const std::size_t brk = findBreak(text, start);
        onLine(start, brk);
        if (brk == size) break;
        std::size_t next = brk + 1;
        // Only two different break bytes pair up: "a\r\n\nb" gives "a", an empty line and "b",
        // because the second LF starts a search of its own.
        if (next < size && (text[next] == '\r' || text[next] == '\n') && text[next] != text[brk])
            ++next;
        start = next;
    }
}

} // namespace

void divideLines(std::string_view text, std::vector<std::size_t>& bounds) {
    forEachLine(text, [&](std::size_t begin, std::size_t end) {
        bounds.push_back(begin);
        bounds.push_back(end);
    });
}

std::size_t countLines(std::string_view text) {
    std::size_t lines = 0;
    forEachLine(text, [&](std::size_t, std::size_t) { ++lines; });
    return lines;
}

} // namespace wrml
