#include "formats/vrml97/vrml97_parser.h"

#include "formats/vrml/value_parser.h"
#include "formats/vrml97/vrml97_context.h"
#include "formats/vrml97/parse_scopes.h"
#include "formats/vrml97/vrml97_extern_proto.h"
#include "formats/vrml97/x3d_units.h"
#include "core/scene_error.h"

#include <algorithm>
#include <string>
#include <unordered_map>

namespace wrml::scene {

namespace {

class Parser : ValueParser {
  public:
    Parser(Document& doc, Vrml97Context& context)
        : ValueParser(doc, context), doc_(doc), context_(context), scopes_(doc), x3d_(doc.text.starts_with("#X3D")) {
        if (x3d_ && doc.text.starts_with("#X3D V")) doc_.x3dVersion = x3dVersionFrom(doc.text.substr(6, 8));
    }

    void parseScene();

  private:
    void expect(TokenKind kind, std::string_view what) {
        Token t = tok_.next();
        if (t.kind != kind) fail(t, what);
    }
    bool peekWord(std::string_view word) {
        const Token& t = tok_.peek();
        return t.kind == TokenKind::Identifier && t.text == word;
    }

    // What an interface declaration declares: a field (with a value) or an
    // event (without). X3D's names stand beside VRML97's.
    enum class Declares { Nothing, Field, Event };
    static Declares declares(const Token& t) {
        if (t.kind != TokenKind::Identifier) return Declares::Nothing;
        if (t.text == "field" || t.text == "exposedField" || t.text == "initializeOnly" || t.text == "inputOutput")
            return Declares::Field;
        if (t.text == "eventIn" || t.text == "eventOut" || t.text == "inputOnly" || t.text == "outputOnly")
            return Declares::Event;
        return Declares::Nothing;
    }
    // Some editors write PROTO fields without their default value.
    bool atInterfaceEnd() {
        const Token& t = tok_.peek();
        return t.kind == TokenKind::CloseBracket || declares(t) != Declares::Nothing;
    }
    bool parseDeclaration(const Token& t);
    bool skipX3dStatement(const Token& t);
    void parseStatements(std::vector<const Node*>& nodes, bool inBody);
    void parseInterface(ProtoDef& proto, bool withValues);
    void skipFailedValue();
    const Node* parseNodeStatement(const Token& first);
    const Node* parseNode(const Token& typeToken);
    void parseBody(Node& node, std::string_view typeName);
    bool parseScriptDeclaration(const Token& t);
    bool parseIs(FieldValue& value);
    void parseValue(FieldType type, FieldValue& value);
    void parseSingle(FieldType type, FieldValue& value);
    ProtoDef& newProto(const Token& keyword, std::string_view what);
    void declareProto(const ProtoDef& proto);
    void parseProto(const Token& keyword);
    void parseExternProto(const Token& keyword);
    void parseRoute();
    void skipUnknownValue();
    bool metadataMatters();
    void parseMetadata(std::string_view typeName);
    void refuseAllButMetadata(FieldValue& value, std::string_view holder);
    void takeUnit();
    FieldType readFieldType();

    Document& doc_;
    Vrml97Context& context_;
    ParseScopes scopes_;
    int depth_ = 0;
    std::vector<float> floatScratch_;
    std::vector<std::int32_t> intScratch_;
    // X3D in its classic encoding: the same nodes, plus statements to pass over.
    const bool x3d_;
    bool headerOver_ = false; // a node or declaration was read: no UNIT may follow
};

void Parser::parseScene() {
    if (doc_.text.starts_with("#VRML V1.0")) {
        failAt({0, 1}, "VRML 1.0 cannot be read, only VRML97 (#VRML V2.0 utf8)");
    }
    parseStatements(doc_.roots, false);
}

// Nodes and declarations, up to the end of the text or of a PROTO's body.
void Parser::parseStatements(std::vector<const Node*>& nodes, bool inBody) {
    for (;;) {
        Token t = tok_.next();
        if (t.kind == (inBody ? TokenKind::CloseBrace : TokenKind::End)) return;
        if (t.kind != TokenKind::Identifier) fail(t, inBody ? "a node or \"}\"" : "a node");
        if (parseDeclaration(t)) continue;
        // Metadata describes and draws nothing; a PROTO's type is its first other node.
        const Node* node = parseNodeStatement(t);
        if (node && !isMetadata(node)) nodes.push_back(node);
    }
}

// PROTO, EXTERNPROTO and ROUTE may stand wherever a node may.
bool Parser::parseDeclaration(const Token& t) {
    if (x3d_ && skipX3dStatement(t)) return true;
    if (t.text == "PROTO" || t.text == "EXTERNPROTO" || t.text == "ROUTE") headerOver_ = true;
    if (t.text == "PROTO") {
        parseProto(t);
    } else if (t.text == "EXTERNPROTO") {
        parseExternProto(t);
    } else if (t.text == "ROUTE") {
        parseRoute();
    } else {
        return false;
    }
    return true;
}

// X3D's header statements and its IMPORT / EXPORT name nothing the scene
// draws: PROFILE name, COMPONENT name:level, META "name" "content",
// UNIT category name factor, IMPORT inline.name [AS name], EXPORT name [AS name].
bool Parser::skipX3dStatement(const Token& t) {
    if (t.text == "PROFILE" || t.text == "COMPONENT") {
        expectIdentifier(t.text == "PROFILE" ? "a profile name" : "a component name");
    } else if (t.text == "META") {
        for (int i = 0; i < 2; ++i) {
            const Token text = tok_.next();
            if (text.kind != TokenKind::String) fail(text, "a string after META");
        }
    } else if (t.text == "UNIT") {
        takeUnit();
    } else if (t.text == "IMPORT" || t.text == "EXPORT") {
        expectIdentifier(t.text == "IMPORT" ? "an Inline's name and an exported name" : "a node's name");
        if (peekWord("AS")) {
            tok_.next();
            expectIdentifier("a name after AS");
        }
    } else {
        return false;
    }
    return true;
}

// UNIT category name factor: in the header only, where it applies to all that follows.
void Parser::takeUnit() {
    const Token category = expectIdentifier("a unit category");
    const Token name = expectIdentifier("a unit name");
    const Token factor = tok_.next();
    if (factor.kind != TokenKind::Number) fail(factor, "a conversion factor");
    const SourcePos at{category.offset, category.line};
    if (headerOver_) {
        warn(at, "UNIT " + std::string(category.text) + " after the scene's first node or declaration; ignored");
        return;
    }
    const std::string warning =
        takeUnitStatement(doc_.units, category.text, name.text, factor.text, doc_.x3dVersion);
    if (!warning.empty()) warn(at, warning);
}

void Parser::parseRoute() {
    expectIdentifier("a node's event after ROUTE");
    Token to = tok_.next();
    if (to.kind != TokenKind::Identifier || to.text != "TO") fail(to, "TO");
    expectIdentifier("a node's event after TO");
}


const Node* Parser::parseNodeStatement(const Token& first) {
    if (first.kind != TokenKind::Identifier) fail(first, "a node");
    if (first.text == "DEF") {
        Token name = expectIdentifier("a name after DEF");
        if (tok_.peek().kind == TokenKind::OpenBrace && (scopes_.findProto(name.text) || findNodeDef(name.text))) {
            // Some exporters write "DEF Transform {", a DEF without its name.
            warn({name.offset, name.line}, "DEF without a name before " + std::string(name.text) +
                                               "; read as an unnamed " + std::string(name.text));
            return parseNode(name);
        }
        Token type = tok_.next();
        if (type.kind != TokenKind::Identifier) fail(type, "a node type");
        const Node* node = parseNode(type);
        // Registered after the body, so a node cannot contain itself.
        if (node) scopes_.current().defs[name.text] = node;
        return node;
    }
    if (first.text == "USE") {
        Token name = expectIdentifier("a name after USE");
        const auto& defs = scopes_.current().defs;
        auto it = defs.find(name.text);
        if (it == defs.end()) {
            warn({name.offset, name.line},
                 "USE " + std::string(name.text) + " names no node defined before; skipped");
            return nullptr;
        }
        return it->second;
    }
    if (first.text == "NULL") return nullptr;
    return parseNode(first);
}

const Node* Parser::parseNode(const Token& typeToken) {
    const SourcePos pos{typeToken.offset, typeToken.line};
    NestingGuard guard(depth_, doc_, pos);
    parsedTo(pos.offset);
    expectNodeBody();
    headerOver_ = true;

    const ProtoDef* proto = scopes_.findProto(typeToken.text);
    const NodeDef* def = proto ? nullptr : findNodeDef(typeToken.text);
    if (!proto && !def) {
        skipUnknownNode(typeToken);
        return nullptr;
    }
    Node& node = doc_.nodes.emplace_back();
    node.def = def;
    node.proto = proto;
    node.pos = pos;
    if (def && def->kind == NodeKind::Script) {
        // Script code often holds unescaped quotation marks; as the script
        // plays no part in the static scene, such a node is skipped whole.
        const SourcePos bodyStart = tok_.position();
        try {
            parseBody(node, typeToken.text);
        } catch (const SceneError&) {
            tok_.seek(bodyStart);
            if (!tok_.skipBalancedBraces()) throw;
            warn(pos, "Script could not be read (a quotation mark inside its code?); skipped");
        }
        return &node;
    }
    parseBody(node, typeToken.text);
    return &node;
}

bool Parser::parseIs(FieldValue& value) {
    if (!peekWord("IS")) return false;
    Token is = tok_.next();
    Token name = expectIdentifier("a PROTO field name after IS");
    const ProtoDef* proto = scopes_.current().proto;
    if (!proto) fail(is, "a field value (IS outside a PROTO)");
    const int index = proto->findField(name.text);
    if (index < 0) {
        warn({name.offset, name.line}, "PROTO " + std::string(proto->name) + " has no field " +
                                           std::string(name.text) + "; ignored");
    }
    value.isField = index;
    return true;
}

void Parser::parseBody(Node& node, std::string_view typeName) {
    for (;;) {
        Token t = tok_.next();
        if (t.kind == TokenKind::CloseBrace) return;
        if (t.kind != TokenKind::Identifier) fail(t, "a field name");
        if (parseDeclaration(t)) continue;
        if (node.def && node.def->kind == NodeKind::Script && parseScriptDeclaration(t)) continue;
        int index = -1;
        FieldType type{};
        if (node.def) {
            index = node.def->findField(x3d_ ? vrml97FieldName(*node.def, t.text) : t.text);
            if (index >= 0) type = node.def->fields[static_cast<std::size_t>(index)].type;
        } else {
            index = node.proto->findField(t.text);
            if (index >= 0) type = node.proto->fields[static_cast<std::size_t>(index)].type;
        }
        if (index < 0) {
            FieldValue ignored;
            // Events (set_..., ..._changed) are only ever bound with IS.
            if (scopes_.current().proto && parseIs(ignored)) continue;
            // Every X3D node may carry metadata, which draws nothing.
            if (x3d_ && t.text == "metadata") {
                if (metadataMatters()) parseMetadata(typeName);
                else skipUnknownValue();
                continue;
            }
            // Fields later versions of X3D added, which draw nothing here.
            if (x3d_ && node.def && isLaterX3dField(*node.def, t.text, doc_.x3dVersion)) {
                skipUnknownValue();
                continue;
            }
            warn({t.offset, t.line}, std::string(typeName) + " has no field " +
                                         std::string(t.text) + "; skipped");
            skipUnknownValue();
            continue;
        }
        FieldValue value(doc_.arena.get());
        value.type = type;
        const SourcePos valueStart = tok_.position();
        try {
            if (!parseIs(value)) {
                parseValue(type, value);
                anglesToRadians(value, node.def ? t.text : std::string_view(), doc_.units.radiansPerAngle);
                if (node.def && node.def->kind == NodeKind::Metadata && type == FieldType::MFNode)
                    refuseAllButMetadata(value, std::string(typeName) + " " + std::string(t.text));
            }
        } catch (const SceneError& e) {
            // A value that cannot be read is only fatal where the scene's shape depends on it.
            if (!node.def || shapesTheScene(*node.def, t.text)) throw;
            tok_.seek(valueStart);
            skipFailedValue();
            // Metadata is passed over whole where nothing in it matters, and so without a word.
            if (node.def->kind != NodeKind::Metadata)
                warn({t.offset, t.line}, std::string(typeName) + " " + std::string(t.text) + " skipped: " + e.message());
            continue;
        }
        bool replaced = false;
        for (auto& f : node.fields) {
            if (f.index == index) {
                f.value = std::move(value);
                replaced = true;
                break;
            }
        }
        if (!replaced) node.fields.push_back({static_cast<std::uint16_t>(index), std::move(value)});
    }
}

// Whether a node's metadata must be read as nodes: only a DEF in it, or a
// node that is not metadata, makes it matter. The rest is passed over, as a
// scan of its tokens costs less than nodes made and dropped.
bool Parser::metadataMatters() {
    const SourcePos start = tok_.position();
    const Token first = tok_.next();
    bool matters = first.kind != TokenKind::Identifier; // the reading says what is wrong
    if (!matters && first.text != "NULL" && first.text != "USE") {
        matters = first.text == "DEF" || !first.text.starts_with("Metadata") ||
                  tok_.peek().kind != TokenKind::OpenBrace;
        if (!matters) tok_.next();
        for (int depth = 1; depth > 0 && !matters;) {
            const Token t = tok_.next();
            switch (t.kind) {
            case TokenKind::End: matters = true; break;
            case TokenKind::OpenBrace:
            case TokenKind::OpenBracket: ++depth; break;
            case TokenKind::CloseBrace:
            case TokenKind::CloseBracket: --depth; break;
            case TokenKind::Identifier:
                matters = t.text == "DEF" ||
                          (tok_.peek().kind == TokenKind::OpenBrace && !t.text.starts_with("Metadata"));
                break;
            default: break;
            }
        }
    }
    tok_.seek(start);
    return matters;
}

// A node's metadata: read as a node, so that the DEFs in it name their
// nodes, and then dropped.
void Parser::parseMetadata(std::string_view typeName) {
    FieldValue metadata(doc_.arena.get());
    metadata.type = FieldType::SFNode;
    parseValue(FieldType::SFNode, metadata);
    refuseAllButMetadata(metadata, std::string(typeName) + " metadata");
}

// A metadata field holds metadata nodes only; any other is skipped, though
// its DEF, registered as it was read, still names it for a later USE.
void Parser::refuseAllButMetadata(FieldValue& value, std::string_view holder) {
    for (const Node*& n : value.nodes) {
        if (!n || !n->def || isMetadata(n)) continue;
        warn(n->pos, notMetadataWarning(*n, holder));
        n = nullptr;
    }
}

FieldType Parser::readFieldType() {
    Token t = expectIdentifier("a field type");
    FieldType type{};
    if (!fieldTypeFromName(t.text, type)) fail(t, "a field type (SFBool, MFVec3f...)");
    return type;
}

// A Script's own interface: its fields are read (they may DEF nodes) and dropped.
bool Parser::parseScriptDeclaration(const Token& t) {
    const Declares what = declares(t);
    if (what == Declares::Nothing) return false;
    const FieldType type = readFieldType();
    expectIdentifier("a field name");
    FieldValue ignored;
    ignored.type = type;
    if (!parseIs(ignored) && what == Declares::Field) parseValue(type, ignored);
    return true;
}

void Parser::parseValue(FieldType type, FieldValue& value) {
    if (!isMultiple(type)) {
        parseSingle(type, value);
        return;
    }
    if (tok_.peek().kind != TokenKind::OpenBracket) {
        parseSingle(type, value);
        return;
    }
    tok_.next();
    switch (type) {
    case FieldType::MFInt32: {
        // Read into reused memory, then stored at its exact size.
        auto& list = intScratch_;
        list.clear();
        readIntList(list);
        storeChecked(value.ints, list);
        return;
    }
    case FieldType::MFString:
    case FieldType::MFNode:
    case FieldType::MFBool:
        while (!tok_.takeCloseBracket()) parseSingle(type, value);
        return;
    default: {
        auto& list = floatScratch_;
        list.clear();
        readFloatList(list, static_cast<std::size_t>(floatsPerValue(type)));
        storeChecked(value.floats, list);
        return;
    }
    }
}

void Parser::parseSingle(FieldType type, FieldValue& value) {
    switch (type) {
    case FieldType::SFBool:
    case FieldType::MFBool: value.ints.push_back(readBool(false) ? 1 : 0); return;
    case FieldType::SFInt32:
    case FieldType::MFInt32: value.ints.push_back(readInt()); return;
    case FieldType::SFImage: {
        const auto size = readImage();
        value.ints.insert(value.ints.end(), size.begin(), size.end());
        return;
    }
    case FieldType::SFString:
    case FieldType::MFString: {
        Token t = tok_.next();
        if (t.kind != TokenKind::String) fail(t, "a string");
        value.strings.push_back(Tokenizer::unquote(t.text));
        return;
    }
    case FieldType::SFNode:
    case FieldType::MFNode: {
        Token t = tok_.next();
        if (t.kind != TokenKind::Identifier) fail(t, isMultiple(type) ? "a node or \"]\"" : "a node");
        // NULL, an unknown node and a USE of nothing keep their place (as
        // nullptr): a Switch's whichChoice and an LOD's levels count them.
        value.nodes.push_back(parseNodeStatement(t));
        return;
    }
    default: readFloats(floatsPerValue(type), value.floats); return;
    }
}

// A value the parser gave up on: a [ list ] whole, or a single value's words and numbers.
void Parser::skipFailedValue() {
    if (tok_.peek().kind == TokenKind::OpenBracket) {
        tok_.next();
        skipList();
        return;
    }
    tok_.next();
    while (tok_.peek().kind == TokenKind::Number) tok_.next();
}

// The value of a field the node table does not know, of any shape: numbers,
// strings, TRUE/FALSE, a [ list ], a node, USE or NULL.
void Parser::skipUnknownValue() {
    const Token& t = tok_.peek();
    if (t.kind == TokenKind::OpenBracket) {
        tok_.next();
        skipList();
        return;
    }
    if (t.kind == TokenKind::Identifier) {
        if (t.text == "TRUE" || t.text == "FALSE" || t.text == "NULL") {
            tok_.next();
        } else if (t.text == "USE") {
            tok_.next();
            tok_.next();
        } else if (t.text == "DEF") {
            tok_.next();
            tok_.next();
            tok_.next();
            expect(TokenKind::OpenBrace, "\"{\"");
            skipBody();
        } else {
            Token type = tok_.next();
            if (tok_.peek().kind == TokenKind::OpenBrace) {
                tok_.next();
                skipBody();
            } else {
                fail(type, "a field value");
            }
        }
        return;
    }
    while (tok_.peek().kind == TokenKind::Number || tok_.peek().kind == TokenKind::String) {
        tok_.next();
    }
}

ProtoDef& Parser::newProto(const Token& keyword, std::string_view what) {
    const Token name = expectIdentifier(what);
    ProtoDef& proto = doc_.protos.emplace_back();
    proto.name = name.text;
    proto.pos = {keyword.offset, keyword.line};
    proto.doc = &doc_;
    return proto;
}

void Parser::declareProto(const ProtoDef& proto) {
    scopes_.declare(proto);
}

void Parser::parseProto(const Token& keyword) {
    ProtoDef& proto = newProto(keyword, "a PROTO name");
    NestingGuard guard(depth_, doc_, proto.pos);
    expect(TokenKind::OpenBracket, "\"[\" opening the PROTO's fields");
    parseInterface(proto, true);
    expect(TokenKind::OpenBrace, "\"{\" opening the PROTO's body");
    scopes_.enterBody(proto);
    parseStatements(proto.body, true);
    scopes_.leaveBody();
    // Declared after its body: a PROTO cannot instantiate itself.
    declareProto(proto);
}

// A PROTO's or EXTERNPROTO's declarations, after its "[" and up to its "]";
// a PROTO's fields have their default values.
void Parser::parseInterface(ProtoDef& proto, bool withValues) {
    for (;;) {
        Token kind = tok_.next();
        if (kind.kind == TokenKind::CloseBracket) return;
        const Declares what = declares(kind);
        if (what == Declares::Nothing) fail(kind, "field, exposedField, eventIn, eventOut or \"]\"");
        ProtoField& field = proto.fields.emplace_back();
        field.type = readFieldType();
        field.name = expectIdentifier("a field name").text;
        field.isEvent = what == Declares::Event;
        field.value.type = field.type;
        if (withValues && what == Declares::Field && !atInterfaceEnd()) {
            parseValue(field.type, field.value);
            anglesToRadians(field.value, {}, doc_.units.radiansPerAngle);
        }
    }
}

void Parser::parseExternProto(const Token& keyword) {
    ProtoDef& proto = newProto(keyword, "an EXTERNPROTO name");
    proto.external = true;
    expect(TokenKind::OpenBracket, "\"[\" opening the EXTERNPROTO's fields");
    parseInterface(proto, false);
    FieldValue urls;
    urls.type = FieldType::MFString;
    parseValue(FieldType::MFString, urls);
    resolveExternProto(proto, urls.strings, doc_, context_);
    declareProto(proto);
}

} // namespace

void parseDocument(Document& doc, Vrml97Context& context) {
    // Numbers take about half the bytes of their text; pages of the block
    // that are never written are never faulted in.
    doc.arena = std::make_unique<std::pmr::monotonic_buffer_resource>(
        std::max<std::size_t>(std::size_t{1} << 20, doc.text.size() / 2));
    Parser(doc, context).parseScene();
}

} // namespace wrml::scene
