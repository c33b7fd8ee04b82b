/*
 * Splits a block at CR LF into add() calls, ignoring the line count; an unbroken tail is added
 * too.
 */
#include "core/text_pane.h"

namespace wrml {

void TextPane::addLines(std::string_view block, std::int32_t) {
    while (!block.empty()) {
        const std::size_t brk = block.find("\r\n");
        add(block.substr(0, brk));
        block.remove_prefix(brk == std::string_view::npos ? block.size() : brk + 2);
    }
}

} // namespace wrml
