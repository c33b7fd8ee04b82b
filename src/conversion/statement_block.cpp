/*
 * Passes the kept lines on as one block, and at least doubles the buffer so that growing stays
 * rare.
 */
#include "statement_block.h"

#include <algorithm>

namespace wrml {

void StatementBlock::flush() {
    if (lines_ == 0) return;
    out_.addLines(std::string_view(buffer_.data(), kept_), lines_);
    kept_ = 0;
    lines_ = 0;
}

void StatementBlock::grow(std::size_t room) {
    buffer_.resize(std::max({kept_ + room, 2 * buffer_.size(), kHandOver + 4096}));
}

} // namespace wrml
