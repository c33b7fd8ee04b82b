/*
 * Colours VRML and script text in a single forward pass that writes a style number over each byte.
 * Both stylers work alike: the byte at `at` selects a branch, the branch finds the token's `end`
 * and paints the range, and the scan goes on from `end`, which is at least one byte further, so
 * the loop cannot stall. How a word is painted can also depend on flags left by earlier tokens,
 * which a line break resets.
 */
#include "gui/syntax_styling.h"

#include <algorithm>
#include <array>

namespace wrml::gui {
namespace {

constexpr bool isBreak(char c) { return c == '\r' || c == '\n'; }
constexpr bool isSpace(char c) { return c == ' ' || c == '\t' || c == ',' || c == '\f' || c == '\v'; }
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }

// Nothing is checked here: `styles` must hold at least as many entries as the text has bytes. `to`
// is exclusive.
template <typename Style> void paint(std::span<std::uint8_t> styles, std::size_t from, std::size_t to, Style style) {
    std::fill(styles.begin() + static_cast<std::ptrdiff_t>(from), styles.begin() + static_cast<std::ptrdiff_t>(to),
              static_cast<std::uint8_t>(style));
}

// The characters VRML97 does not allow in a name (besides spaces and controls).
constexpr bool endsVrmlName(char c) {
    switch (c) {
    case '"': case '#': case '\'': case ',': case '.': case '[': case '\\': case ']': case '{': case '}':
        return true;
    default:
        // The cast keeps UTF-8 bytes, which are negative where char is signed, from counting as
        // controls, so they stay part of a name.
        return static_cast<unsigned char>(c) <= ' ';
    }
}

bool isVrmlKeyword(std::string_view word) {
    static constexpr std::array<std::string_view, 14> kKeywords{
        "DEF", "USE", "PROTO", "EXTERNPROTO", "IS", "ROUTE", "TO", "TRUE", "FALSE", "NULL",
        "field", "exposedField", "eventIn", "eventOut"};
    return std::find(kKeywords.begin(), kKeywords.end(), word) != kKeywords.end();
}

// A number starts with a digit, or with a sign or point that a digit follows.
bool startsNumber(std::string_view text, std::size_t at) {
    if (isDigit(text[at])) return true;
    std::size_t next = at + 1;
    // Looks past a point after a sign, so "-.5" starts a number while "-x" and a lone "-" do not.
    if ((text[at] == '+' || text[at] == '-') && next < text.size() && text[next] == '.') ++next;
    return (text[at] == '+' || text[at] == '-' || text[at] == '.') && next < text.size() && isDigit(text[next]);
}

// Takes the first byte without a look, since the caller has already accepted it (a digit, sign,
// point or '#'). Hex letters are let through for 0xFF and #ff8800, and a sign only right after an
// e: "2e-3" is one token, "1-2" is two.
std::size_t numberEnd(std::string_view text, std::size_t at) {
    ++at;
    while (at < text.size()) {
        const char c = text[at];
        const bool exponentSign = (c == '+' || c == '-') && (text[at - 1] == 'e' || text[at - 1] == 'E');
        if (!(isDigit(c) || c == '.' || exponentSign || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
              c == 'x' || c == 'X'))
            break;
        ++at;
    }
    return at;
}

} // namespace

void styleVrml(std::string_view text, std::span<std::uint8_t> styles) {
    std::size_t at = 0;
    const std::size_t size = text.size();
    bool named = false; // the word before was DEF or USE: this one is the node's name
    while (at < size) {
        const char c = text[at];
        std::size_t end = at + 1;
        if (isBreak(c) || isSpace(c)) {
            if (isBreak(c)) named = false;
            paint(styles, at, end, VrmlStyle::Default);
            at = end;
            continue;
        }
        // Spaces never get this far, so the flag lasts from DEF across the gap to the next token
        // and no further: in "DEF Box Box" the first Box is painted Default, the second NodeType.
        const bool isName = named;
        named = false;
        if (c == '#') {
            while (end < size && !isBreak(text[end])) ++end;
            paint(styles, at, end, VrmlStyle::Comment);
        } else if (c == '"') {
            // An escape is stepped over as a pair, so the quote in "a\"b" does not close the
            // string. A backslash that is last on its line counts alone, which keeps the string
            // from running into the next line.
            while (end < size && !isBreak(text[end]) && text[end] != '"')
                end += text[end] == '\\' && end + 1 < size && !isBreak(text[end + 1]) ? 2 : 1;
            end = std::min(size, end < size && text[end] == '"' ? end + 1 : end);
            paint(styles, at, end, VrmlStyle::String);
        } else if (startsNumber(text, at)) {
            end = numberEnd(text, at);
            paint(styles, at, end, VrmlStyle::Number);
        } else if (!endsVrmlName(c)) {
            while (end < size && !endsVrmlName(text[end])) ++end;
            const std::string_view word = text.substr(at, end - at);
            paint(styles, at, end,
                  isName                ? VrmlStyle::Default
                  : isVrmlKeyword(word) ? VrmlStyle::Keyword
                  : isUpper(c)          ? VrmlStyle::NodeType
                                        : VrmlStyle::FieldName);
            // A node name that happens to read DEF or USE does not announce another name.
            named = !isName && (word == "DEF" || word == "USE");
        } else {
            paint(styles, at, end, VrmlStyle::Default);
        }
        at = end;
    }
}

void styleScript(std::string_view text, std::span<std::uint8_t> styles) {
    std::size_t at = 0;
    const std::size_t size = text.size();
    bool lineStart = true;   // nothing but spaces yet on this line
    bool afterDef = false;   // the word before was DEF
    int parentheses = 0;
    while (at < size) {
        const char c = text[at];
        std::size_t end = at + 1;
        if (isBreak(c)) {
            paint(styles, at, end, ScriptStyle::Default);
            lineStart = true;
            afterDef = false;
            parentheses = 0;
            at = end;
            continue;
        }
        if (c == ' ' || c == '\t' || c == ',') {
            // lineStart and afterDef stay as they are, so an indented first word is still a
            // statement.
            paint(styles, at, end, ScriptStyle::Default);
        } else if (c == '#' || startsNumber(text, at)) {
            end = numberEnd(text, at);
            paint(styles, at, end, ScriptStyle::Number);
            lineStart = afterDef = false;
        } else if (c == '(' || c == ')') {
            parentheses += c == '(' ? 1 : -1;
            paint(styles, at, end, ScriptStyle::Default);
            lineStart = afterDef = false;
        } else {
            // A word: letters (UTF-8 ones included), digits, '_' and '.'.
            while (end < size && !isBreak(text[end]) && text[end] != ' ' && text[end] != '\t' && text[end] != ',' &&
                   text[end] != '(' && text[end] != ')')
                ++end;
            const std::string_view word = text.substr(at, end - at);
            const bool def = word == "DEF";
            // The first word of a line wins over the other cases: "Foo DEF Bar (baz)" gives
            // Statement, Statement, Name, Name.
            paint(styles, at, end,
                  lineStart || def                     ? ScriptStyle::Statement
                  : afterDef || parentheses > 0        ? ScriptStyle::Name
                                                       : ScriptStyle::Default);
            afterDef = def;
            lineStart = false;
        }
        at = end;
    }
}

} // namespace wrml::gui
