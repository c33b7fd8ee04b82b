/*
 * Keeps a pane's text in one string, with a line index and a line count cached beside it, each
 * with its own valid flag. Replacing the text drops both; appending drops the index but carries
 * the count on, so filling a pane does not divide the text again for each line. Reads rebuild what
 * is missing, so even const calls may change the object.
 */
#include "engine/in_memory_panes.h"

#include "formats/line_layout/line_division.h"

#include <limits>
#include <stdexcept>

namespace wrml {

void InMemoryPane::setText(std::string text) {
    text_ = std::move(text);
    indexValid_ = false;
    countValid_ = false;
}

std::int32_t InMemoryPane::count() const {
    if (!countValid_) {
        // The line view is nearly always read after the count, so build it now.
        buildLineIndex();
        const std::size_t n = lineBounds_.size() / 2;
        if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            throw std::length_error("the text has more lines than a pane can hold");
        count_ = static_cast<std::int32_t>(n);
        countValid_ = true;
    }
    return count_;
}

std::string_view InMemoryPane::line(std::int32_t i) const {
    buildLineIndex();
    if (i < 0 || static_cast<std::size_t>(i) >= lineBounds_.size() / 2)
        throw std::out_of_range("line index out of range");
    const std::size_t begin = lineBounds_[2 * static_cast<std::size_t>(i)];
    const std::size_t end = lineBounds_[2 * static_cast<std::size_t>(i) + 1];
    // The view points into text_, so it is good only until the text changes.
    return std::string_view(text_).substr(begin, end - begin);
}

void InMemoryPane::add(std::string_view line) {
    // Appending to text whose last line has no break first ends that line,
    // as a pane's Add does.
    if (!countValid_) (void)count();
    if (!text_.empty() && text_.back() != '\r' && text_.back() != '\n') text_ += "\r\n";
    text_.append(line);
    text_ += "\r\n";
    indexValid_ = false;
    ++count_;
}

void InMemoryPane::addLines(std::string_view block, std::int32_t lines) {
    if (block.empty()) return;
    // The old text is counted before the append; afterwards the new lines would be counted here
    // and added again below.
    if (!countValid_) (void)count();
    if (!text_.empty() && text_.back() != '\r' && text_.back() != '\n') text_ += "\r\n";
    text_.append(block);
    indexValid_ = false;
    count_ += lines;
}

void InMemoryPane::clear() {
    text_.clear();
    lineBounds_.clear();
    indexValid_ = true;
    count_ = 0;
    countValid_ = true;
}

std::string InMemoryPane::takeText() {
    std::string out = std::move(text_);
    // A moved-from string's content is unspecified, so clear() empties it and makes the caches
    // match.
    clear();
    return out;
}

void InMemoryPane::buildLineIndex() const {
    if (indexValid_) return;
    lineBounds_.clear();
    divideLines(text_, lineBounds_);
    indexValid_ = true;
}

} // namespace wrml
