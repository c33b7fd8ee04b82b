/*
 * Turns VRML 1.0 text into the Scene's node tree by recursive descent, one token at a time. parse
 * takes the top-level nodes; parseNodeStatement settles DEF and USE, parseNode opens a node, and
 * parseBody reads its fields and children, calling back into parseNodeStatement for each child.
 * Field values are read by the type the node table gives them. Unknown nodes, fields and USE names
 * cost a warning and are stepped over, while text that breaks the syntax ends the parse. Scene
 * owns the nodes; children, roots and defs_ hold plain pointers to them.
 */
#include "formats/vrml1/vrml1_parser.h"

#include "formats/vrml/value_parser.h"

#include <string>
#include <unordered_map>

namespace wrml::scene::vrml1 {

namespace {

class Parser : ValueParser {
  public:
    Parser(const TextDocument& doc, SceneContext& context, Scene& scene)
        : ValueParser(doc, context), scene_(scene) {}

    void parse() {
        for (;;) {
            const Token t = tok_.next();
            if (t.kind == TokenKind::End) break;
            if (t.kind != TokenKind::Identifier) fail(t, "a node");
            if (const Node* node = parseNodeStatement(t)) scene_.roots.push_back(node);
        }
    }

  private:
    static SourcePos posOf(const Token& t) { return {t.offset, t.line}; }

    const Node* parseNodeStatement(const Token& first);
    const Node* parseNode(const Token& typeToken);
    void parseBody(Node& node);
    void parseValue(FieldType type, Value& value);
    void parseSingle(FieldType type, Value& value);
    void parseBitMask(Value& value);
    void skipUnknownValue();

    Scene& scene_;
    // The latest node DEF gave each name; nullptr for a node that was skipped.
    std::unordered_map<std::string_view, const Node*> defs_;
    int depth_ = 0;
};

const Node* Parser::parseNodeStatement(const Token& first) {
    if (first.text == "USE") {
        const Token name = expectIdentifier("a name after USE");
        const auto it = defs_.find(name.text);
        if (it == defs_.end()) {
            warn(posOf(name), "USE " + std::string(name.text) + " names no node defined before; skipped");
            return nullptr;
        }
        // This is nullptr when the DEF named a node of unknown type that was skipped; parse and
        // parseBody then add no node for the USE.
        return it->second;
    }
    if (first.text == "DEF") {
        const Token name = expectIdentifier("a name after DEF");
        const Node* node = parseNode(expectIdentifier("a node type after DEF " + std::string(name.text)));
        // Named once the body is read, so a node cannot USE itself.
        defs_[name.text] = node;
        return node;
    }
    return parseNode(first);
}

const Node* Parser::parseNode(const Token& typeToken) {
    const SourcePos pos = posOf(typeToken);
    // depth_ counts the known nodes now open. The limit bounds the recursion through parseBody, so
    // deeply nested text gives an error rather than exhausting the stack.
    if (depth_ >= kMaxNesting) failAt(pos, "nesting deeper than " + std::to_string(kMaxNesting) + " levels");
    parsedTo(pos.offset);
    expectNodeBody();
    const NodeDef* def = findNodeDef(typeToken.text);
    if (!def) {
        skipUnknownNode(typeToken);
        return nullptr;
    }
    // A deque keeps its elements in place as it grows at the end, so this reference, and pointers
    // to the node held elsewhere, stay good while parseBody adds the node's children to the same
    // deque.
    Node& node = scene_.nodes.emplace_back();
    node.def = def;
    node.pos = pos;
    ++depth_;
    parseBody(node);
    --depth_;
    return &node;
}

void Parser::parseBody(Node& node) {
    for (;;) {
        const Token t = tok_.next();
        if (t.kind == TokenKind::CloseBrace) return;
        if (t.kind != TokenKind::Identifier) fail(t, holdsNodes(node.def->kind) ? "a field name or a node" : "a field name");
        // A node may describe its own fields, for readers that do not know it.
        if (t.text == "fields" && tok_.peek().kind == TokenKind::OpenBracket) {
            tok_.next();
            skipList();
            continue;
        }
        const int index = node.def->findField(t.text);
        if (index >= 0) {
            Value value;
            parseValue(node.def->fields[static_cast<std::size_t>(index)].type, value);
            bool replaced = false;
            for (auto& f : node.fields) {
                // A field given twice keeps its last value, in the entry it already has. Appending
                // a second entry would not work, since Node::find returns the first match.
                if (f.index == index) {
                    f.value = std::move(value);
                    replaced = true;
                }
            }
            if (!replaced) node.fields.push_back({index, std::move(value)});
            continue;
        }
        // Tested after the field names, so a name that is a field of this node is read as a field.
        // A child in a node that holds none is still parsed in full, which moves past its tokens
        // and records its DEF for a later USE.
        if (t.text == "DEF" || t.text == "USE" || tok_.peek().kind == TokenKind::OpenBrace) {
            const Node* child = parseNodeStatement(t);
            if (!holdsNodes(node.def->kind)) {
                warn(posOf(t), std::string(node.def->name) + " holds no nodes; " + std::string(t.text) + " skipped");
            } else if (child) {
                node.children.push_back(child);
            }
            continue;
        }
        warn(posOf(t), std::string(node.def->name) + " has no field " + std::string(t.text) + "; skipped");
        skipUnknownValue();
    }
}

void Parser::parseValue(FieldType type, Value& value) {
    // A multiple-valued field may be written as one value without brackets: point 1 2 3 gives the
    // same floats as point [1 2 3].
    if (!isMultiple(type) || tok_.peek().kind != TokenKind::OpenBracket) {
        parseSingle(type, value);
        return;
    }
    tok_.next();
    switch (type) {
    case FieldType::MFLong: readIntList(value.ints); return;
    case FieldType::MFString:
        while (!tok_.takeCloseBracket()) {
            if (tok_.peek().kind == TokenKind::End) fail(tok_.peek(), "a string or \"]\"");
            parseSingle(type, value);
        }
        return;
    default: readFloatList(value.floats, static_cast<std::size_t>(floatsPerValue(type))); return;
    }
}

void Parser::parseSingle(FieldType type, Value& value) {
    switch (type) {
    case FieldType::SFBitMask: parseBitMask(value); return;
    case FieldType::SFEnum: value.words.emplace_back(expectIdentifier("a name").text); return;
    case FieldType::SFBool: value.ints.push_back(readBool(true) ? 1 : 0); return;
    case FieldType::SFLong:
    case FieldType::MFLong: value.ints.push_back(readInt()); return;
    case FieldType::SFImage: readImage(); return;
    case FieldType::SFString:
    case FieldType::MFString: {
        // Quotation marks are needed only around white space.
        const Token t = tok_.next();
        if (t.kind == TokenKind::String) value.words.push_back(Tokenizer::unquote(t.text));
        else if (t.kind == TokenKind::Identifier || t.kind == TokenKind::Number) value.words.emplace_back(t.text);
        else fail(t, "a string");
        return;
    }
    default: readFloats(floatsPerValue(type), value.floats); return;
    }
}

// NAME or ( NAME | NAME ... ), whether the scanner splits "(", "|" and ")"
// from the names or not.
void Parser::parseBitMask(Value& value) {
    const Token first = tok_.next();
    if (first.kind == TokenKind::Identifier && !first.text.starts_with('(')) {
        value.words.emplace_back(first.text);
        return;
    }
    if (!first.text.starts_with('(')) fail(first, "a name or \"(\"");
    std::string text(first.text.substr(1));
    while (text.find(')') == std::string::npos) {
        const Token t = tok_.next();
        // Invalid tokens are let through because a lone "|" or ")" may be scanned as one; the end
        // of the text is neither kind, so an unclosed mask fails here.
        if (t.kind != TokenKind::Identifier && t.kind != TokenKind::Invalid) fail(t, "a name, \"|\" or \")\"");
        // The space keeps names from separate tokens apart. (SIDES | BOTTOM) split at white space
        // gives "SIDES | BOTTOM)", from which the loop below takes the words SIDES and BOTTOM.
        text += ' ';
        text += t.text;
    }
    const std::size_t close = text.find(')');
    if (close + 1 != text.size()) fail(first, "\")\" ending the bit mask");
    std::string word;
    for (const char c : text.substr(0, close)) {
        if (c == '|' || c == ' ') {
            if (!word.empty()) value.words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) value.words.push_back(std::move(word));
}

// The value of a field the node does not have: a [ list ], a bit mask, a
// name, or a run of numbers and strings.
void Parser::skipUnknownValue() {
    // When the next token fits none of the cases, such as a closing brace, nothing is consumed and
    // parseBody deals with it.
    const Token& t = tok_.peek();
    if (t.kind == TokenKind::OpenBracket) {
        tok_.next();
        skipList();
    } else if (t.text.starts_with('(')) {
        Value ignored;
        parseBitMask(ignored);
    } else if (t.kind == TokenKind::Identifier) {
        // Just one name is taken, as the next identifier may be the following field.
        tok_.next();
    } else {
        while (tok_.peek().kind == TokenKind::Number || tok_.peek().kind == TokenKind::String) tok_.next();
    }
}

} // namespace

// Each call has its own defs_, so a USE in one document cannot reach a DEF in another.
void parseScene(const TextDocument& doc, SceneContext& context, Scene& scene) {
    Parser(doc, context, scene).parse();
}

} // namespace wrml::scene::vrml1
