#include "formats/vrml1/vrml1_parser.h"

#include "core/scene_error.h"
#include "formats/vrml/tokenizer.h"

#include <string>
#include <unordered_map>

namespace wrml::scene::vrml1 {

namespace {

class Parser {
  public:
    Parser(const TextDocument& doc, SceneContext& context, Scene& scene)
        : doc_(doc), context_(context), scene_(scene), tok_(doc.text) {
        tok_.reportLongLists(&Parser::reportList, this);
    }
    Parser(const Parser&) = delete;
    Parser& operator=(const Parser&) = delete;

    void parse() {
        for (;;) {
            const Token t = tok_.next();
            if (t.kind == TokenKind::End) break;
            if (t.kind != TokenKind::Identifier) fail(t, "a node");
            if (const Node* node = parseNodeStatement(t)) scene_.roots.push_back(node);
        }
    }

  private:
    static void reportList(void* parser, std::uint32_t offset) {
        auto* self = static_cast<Parser*>(parser);
        self->context_.parsedTo(self->doc_, offset);
    }
    [[noreturn]] void failAt(SourcePos pos, const std::string& message) {
        throw SceneError(message, doc_.place(pos));
    }
    [[noreturn]] void fail(const Token& t, std::string_view expected) {
        failAt({t.offset, t.line}, Tokenizer::describe(t) + " where " + std::string(expected) + " was expected");
    }
    void warn(SourcePos pos, std::string_view message) { context_.warn(doc_, pos, message); }
    static SourcePos posOf(const Token& t) { return {t.offset, t.line}; }

    Token expectIdentifier(std::string_view what) {
        Token t = tok_.next();
        if (t.kind != TokenKind::Identifier) fail(t, what);
        return t;
    }

    const Node* parseNodeStatement(const Token& first);
    const Node* parseNode(const Token& typeToken);
    void parseBody(Node& node);
    void parseValue(FieldType type, Value& value);
    void parseSingle(FieldType type, Value& value);
    void parseBitMask(Value& value);
    void skipBody();
    void skipList();
    void skipUnknownValue();

    const TextDocument& doc_;
    SceneContext& context_;
    Scene& scene_;
    Tokenizer tok_;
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
    if (depth_ >= kMaxNesting) failAt(pos, "nesting deeper than " + std::to_string(kMaxNesting) + " levels");
    context_.parsedTo(doc_, pos.offset);
    const Token open = tok_.next();
    if (open.kind != TokenKind::OpenBrace) fail(open, "\"{\" after the node type");
    const NodeDef* def = findNodeDef(typeToken.text);
    if (!def) {
        warn(pos, "unknown node type " + std::string(typeToken.text) + "; skipped");
        skipBody();
        return nullptr;
    }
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
                if (f.index == index) {
                    f.value = std::move(value);
                    replaced = true;
                }
            }
            if (!replaced) node.fields.push_back({index, std::move(value)});
            continue;
        }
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
    if (!isMultiple(type) || tok_.peek().kind != TokenKind::OpenBracket) {
        parseSingle(type, value);
        return;
    }
    tok_.next();
    switch (type) {
    case FieldType::MFLong:
        if (!tok_.readIntList(value.ints)) fail(tok_.peek(), "an integer or \"]\"");
        return;
    case FieldType::MFString:
        while (!tok_.takeCloseBracket()) {
            if (tok_.peek().kind == TokenKind::End) fail(tok_.peek(), "a string or \"]\"");
            parseSingle(type, value);
        }
        return;
    default: {
        const SourcePos pos = tok_.position();
        if (!tok_.readFloatList(value.floats)) fail(tok_.peek(), "a number or \"]\"");
        const auto n = static_cast<std::size_t>(floatsPerValue(type));
        if (value.floats.size() % n != 0) {
            warn(pos, std::to_string(value.floats.size()) + " numbers do not make whole values of " +
                          std::to_string(n) + "; the last value is dropped");
            value.floats.resize(value.floats.size() - value.floats.size() % n);
        }
        return;
    }
    }
}

void Parser::parseSingle(FieldType type, Value& value) {
    switch (type) {
    case FieldType::SFBitMask: parseBitMask(value); return;
    case FieldType::SFEnum: value.words.emplace_back(expectIdentifier("a name").text); return;
    case FieldType::SFBool: {
        const Token t = tok_.next();
        if (t.text == "TRUE" || t.text == "1") value.ints.push_back(1);
        else if (t.text == "FALSE" || t.text == "0") value.ints.push_back(0);
        else fail(t, "TRUE or FALSE");
        return;
    }
    case FieldType::SFLong:
    case FieldType::MFLong: {
        std::int32_t v = 0;
        if (!tok_.readInt(v)) fail(tok_.peek(), "an integer");
        value.ints.push_back(v);
        return;
    }
    case FieldType::SFImage: {
        std::int32_t size[3] = {0, 0, 0};
        for (std::int32_t& v : size) {
            if (!tok_.readInt(v)) fail(tok_.peek(), "the width, height and components of an image");
        }
        const std::int64_t pixels = std::int64_t{size[0]} * size[1];
        if (size[0] < 0 || size[1] < 0 || pixels > static_cast<std::int64_t>(doc_.text.size())) {
            fail(tok_.peek(), "an image size that fits the file");
        }
        std::int32_t pixel = 0;
        for (std::int64_t i = 0; i < pixels; ++i) {
            if (!tok_.readInt(pixel)) fail(tok_.peek(), "a pixel value");
        }
        return;
    }
    case FieldType::SFString:
    case FieldType::MFString: {
        // Quotation marks are needed only around white space.
        const Token t = tok_.next();
        if (t.kind == TokenKind::String) value.words.push_back(Tokenizer::unquote(t.text));
        else if (t.kind == TokenKind::Identifier || t.kind == TokenKind::Number) value.words.emplace_back(t.text);
        else fail(t, "a string");
        return;
    }
    default: {
        const int n = floatsPerValue(type);
        float v = 0;
        for (int i = 0; i < n; ++i) {
            if (!tok_.readFloat(v)) fail(tok_.peek(), "a number");
            value.floats.push_back(v);
        }
        return;
    }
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
        if (t.kind != TokenKind::Identifier && t.kind != TokenKind::Invalid) fail(t, "a name, \"|\" or \")\"");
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

// The rest of an unknown node, after its "{".
void Parser::skipBody() {
    const Token t = tok_.skipNested();
    if (t.kind == TokenKind::End) fail(t, "\"}\" closing the node");
}

// The rest of a [ list ], after its "[".
void Parser::skipList() {
    const Token t = tok_.skipNested();
    if (t.kind == TokenKind::End) fail(t, "\"]\"");
}

// The value of a field the node does not have: a [ list ], a bit mask, a
// name, or a run of numbers and strings.
void Parser::skipUnknownValue() {
    const Token& t = tok_.peek();
    if (t.kind == TokenKind::OpenBracket) {
        tok_.next();
        skipList();
    } else if (t.text.starts_with('(')) {
        Value ignored;
        parseBitMask(ignored);
    } else if (t.kind == TokenKind::Identifier) {
        tok_.next();
    } else {
        while (tok_.peek().kind == TokenKind::Number || tok_.peek().kind == TokenKind::String) tok_.next();
    }
}

} // namespace

void parseScene(const TextDocument& doc, SceneContext& context, Scene& scene) {
    Parser(doc, context, scene).parse();
}

} // namespace wrml::scene::vrml1
