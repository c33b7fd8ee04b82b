// Syntax colouring of the two shown panes, one style number per byte. No Qt:
// the editor asks for the styles of the lines it is about to draw, and tests
// call these directly.
//
// Each line is styled on its own (a string or comment ends with its line), so
// any line can be styled without reading the text before it: what makes it
// possible to colour only what is drawn, even after a jump to the end of a
// million lines.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace wrml::gui {

enum class VrmlStyle : std::uint8_t { Default, Comment, String, Number, Keyword, NodeType, FieldName, Count };
enum class ScriptStyle : std::uint8_t { Default, Statement, Name, Number, Count };

/// Styles `text`, which starts at a line start, into `styles` (one per byte of `text`).
void styleVrml(std::string_view text, std::span<std::uint8_t> styles);
void styleScript(std::string_view text, std::span<std::uint8_t> styles);

} // namespace wrml::gui
