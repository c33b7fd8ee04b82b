/*
 * Reads the values and node punctuation that VRML parsers share, drawing tokens from one tokenizer
 * over the document. Text that cannot be read ends in a thrown SceneError placed at the offending
 * token, while recoverable oddities become warnings and reading goes on. The skip methods expect
 * the opening brace or bracket to have been consumed already, as do the list readers, which
 * consume the closing one themselves.
 */
#include "formats/vrml/value_parser.h"

#include "core/scene_error.h"

namespace wrml::scene {

ValueParser::ValueParser(const TextDocument& doc, SceneContext& context)
    : tok_(doc.text), source_(doc), sceneContext_(context) {
    // The tokenizer keeps this object's address for its progress calls, so a parser must stay
    // where it was built; copying is deleted for that reason.
    tok_.reportLongLists(&ValueParser::reportList, this);
}

void ValueParser::failAt(SourcePos pos, const std::string& message) const {
    throw SceneError(message, source_.place(pos));
}

void ValueParser::fail(const Token& t, std::string_view expected) const {
    failAt({t.offset, t.line}, Tokenizer::describe(t) + " where " + std::string(expected) + " was expected");
}

void ValueParser::warn(SourcePos pos, std::string_view message) { sceneContext_.warn(source_, pos, message); }

Token ValueParser::expectIdentifier(std::string_view what) {
    Token t = tok_.next();
    if (t.kind != TokenKind::Identifier) fail(t, what);
    return t;
}

void ValueParser::expectNodeBody() {
    const Token open = tok_.next();
    if (open.kind != TokenKind::OpenBrace) fail(open, "\"{\" after the node type");
}

void ValueParser::skipUnknownNode(const Token& typeToken) {
    warn({typeToken.offset, typeToken.line}, "unknown node type " + std::string(typeToken.text) + "; skipped");
    skipBody();
}

void ValueParser::skipBody() {
    const Token t = tok_.skipNested();
    if (t.kind == TokenKind::End) fail(t, "\"}\" closing the node");
}

void ValueParser::skipList() {
    const Token t = tok_.skipNested();
    if (t.kind == TokenKind::End) fail(t, "\"]\"");
}

bool ValueParser::readBool(bool digitsToo) {
    const Token t = tok_.next();
    if (digitsToo || t.kind == TokenKind::Identifier) {
        // A quoted "TRUE" is refused even with `digitsToo`, since string tokens keep their quotes.
        // Digits are compared as text, so 01 does not pass for 1.
        if (t.text == "TRUE" || (digitsToo && t.text == "1")) return true;
        if (t.text == "FALSE" || (digitsToo && t.text == "0")) return false;
    }
    fail(t, "TRUE or FALSE");
}

std::int32_t ValueParser::readInt() {
    std::int32_t v = 0;
    // A failed read consumes nothing, so peek() still gives the offending token for the message.
    if (!tok_.readInt(v)) fail(tok_.peek(), "an integer");
    return v;
}

void ValueParser::readIntList(std::vector<std::int32_t>& out) {
    if (!tok_.readIntList(out)) fail(tok_.peek(), "an integer or \"]\"");
}

void ValueParser::readFloatList(std::vector<float>& out, std::size_t perValue) {
    // Taken before reading, so that the warning points at the start of the list, not past its end.
    const SourcePos pos = tok_.position();
    if (!tok_.readFloatList(out)) fail(tok_.peek(), "a number or \"]\"");
    // The whole of `out` is measured, so anything already in it must be whole values. With 3 to a
    // value, 7 numbers leave 7 % 3 = 1 over and 6 are kept.
    if (out.size() % perValue != 0) {
        warn(pos, std::to_string(out.size()) + " numbers do not make whole values of " + std::to_string(perValue) +
                      "; the last value is dropped");
        out.resize(out.size() - out.size() % perValue);
    }
}

std::array<std::int32_t, 3> ValueParser::readImage() {
    std::array<std::int32_t, 3> size = {0, 0, 0};
    for (std::int32_t& v : size) {
        if (!tok_.readInt(v)) fail(tok_.peek(), "the width, height and components of an image");
    }
    // Widened before multiplying, as two large 32-bit sizes would overflow.
    const std::int64_t pixels = std::int64_t{size[0]} * size[1];
    // Every pixel takes at least one character, so more pixels than the text has bytes cannot be
    // there. Signs are tested separately because -2 by -3 gives a plausible 6.
    if (size[0] < 0 || size[1] < 0 || pixels > static_cast<std::int64_t>(source_.text.size())) {
        fail(tok_.peek(), "an image size that fits the file");
    }
    std::int32_t pixel = 0;
    for (std::int64_t i = 0; i < pixels; ++i) {
        if (!tok_.readInt(pixel)) fail(tok_.peek(), "a pixel value");
    }
    return size;
}

} // namespace wrml::scene
