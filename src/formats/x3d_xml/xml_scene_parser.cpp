/*
 * Builds a scene Document from X3D written as XML. pugixml cuts a copy of the text into a tree,
 * and XmlParser walks it in document order, turning elements into nodes, attributes into field
 * values and proto declarations into ProtoDefs. Names and values in the copy start at the same
 * offsets as in the original text, which is how messages find their lines. DEF names and protos
 * are registered during the walk, so a USE or a ProtoInstance finds what stands before it. Much
 * that cannot be used is skipped with a warning, while a SceneError ends the read.
 */
#include "formats/x3d_xml/xml_scene_parser.h"

#include "core/scene_error.h"
#include "formats/vrml97/parse_scopes.h"
#include "formats/vrml97/vrml97_context.h"
#include "formats/vrml97/vrml97_extern_proto.h"
#include "formats/vrml97/vrml97_parser.h"
#include "formats/x3d_xml/attribute_values.h"
#include "formats/x3d_xml/container_fields.h"
#include "formats/vrml97/x3d_units.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <string>
#include <unordered_map>
#include <vector>

namespace wrml::scene {

namespace {

// Attributes every element may carry that set no field of the node.
bool isNotAField(std::string_view name) {
    // The colon takes in namespace declarations and prefixed names, such as xmlns:xsd.
    return name == "DEF" || name == "USE" || name == "containerField" || name == "class" || name == "id" ||
           name == "style" || name == "xmlns" || name.find(':') != std::string_view::npos;
}

// Goes by the element's name alone, so it can be asked before a node is made.
bool isMetadataElement(const pugi::xml_node& el) {
    const NodeDef* def = findNodeDef(el.name());
    return def && def->kind == NodeKind::Metadata;
}

// A metadata element that nothing needs read: no DEF in it, and no element
// that is not metadata (a warning's cause). Passing it over costs less than
// nodes made and dropped. The walk keeps no stack: metadata may nest deep.
bool passesOver(const pugi::xml_node& el) {
    // A DEF forces a full read, since a later USE may name its node.
    if (!isMetadataElement(el) || el.attribute("DEF")) return false;
    // Goes down to a first child where there is one, and otherwise climbs until some ancestor has
    // a next sibling. The climb stops at `el`, so the siblings of `el` are not visited. For an
    // element holding B, with C in it, and then D, the order is B, C, D. Text between elements is
    // stepped over.
    for (pugi::xml_node n = el.first_child(); n;) {
        if (n.type() == pugi::node_element && (!isMetadataElement(n) || n.attribute("DEF"))) return false;
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n != el && !n.next_sibling()) n = n.parent();
        if (n == el) break;
        n = n.next_sibling();
    }
    return true;
}

bool isNodeType(FieldType type) { return type == FieldType::SFNode || type == FieldType::MFNode; }

bool isStringType(FieldType type) { return type == FieldType::SFString || type == FieldType::MFString; }

std::string lowerFirst(std::string s) {
    // The cast is needed because tolower is undefined for negative values other than EOF, and a
    // plain char may be negative for bytes above 127.
    if (!s.empty()) s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
    return s;
}

// Reads one document in one call of parse(). The tree's names and values point into buffer_, so
// buffer_ must not be changed or reallocated once it is parsed: posAt() and keep() turn those
// pointers back into offsets in doc_.text.
class XmlParser {
  public:
    XmlParser(Document& doc, Vrml97Context& context)
        : doc_(doc), context_(context), values_(doc, context), scopes_(doc) {}

    void parse();

  private:
    SourcePos posAtOffset(std::size_t offset);
    SourcePos posAt(const char* p) {
        const char* begin = buffer_.data();
        // A missing name or value is an empty string of pugixml's own, outside the buffer, and has
        // no place in the text; it is put at the start.
        if (p < begin || p > begin + buffer_.size()) return posAtOffset(0);
        return posAtOffset(static_cast<std::size_t>(p - begin));
    }
    SourcePos posOf(const pugi::xml_node& el) { return posAt(el.name()); }
    SourcePos posOf(const pugi::xml_attribute& a) { return posAt(a.name()); }
    [[noreturn]] void failAt(SourcePos pos, const std::string& message) const {
        throw SceneError(message, doc_.place(pos));
    }
    void warn(SourcePos pos, std::string_view message) { context_.warn(doc_, pos, message); }
    std::string_view keep(std::string_view name);

    void checkDoctype(std::size_t rootOffset);
    void parseHead(const pugi::xml_node& head);
    void refuseUnlessMetadata(const Node* node, std::string_view holder);
    void parseStatements(const pugi::xml_node& parent, std::vector<const Node*>& out);
    bool parseDeclaration(const pugi::xml_node& el);
    const Node* parseNodeElement(const pugi::xml_node& el);
    const Node* parseUse(const pugi::xml_node& el, std::string_view name);
    void parseAttributes(const pugi::xml_node& el, Node& node);
    void parseChildren(const pugi::xml_node& el, Node& node);
    void parseInstanceChildren(const pugi::xml_node& el, Node& node);
    void parseFieldNodes(const pugi::xml_node& el, FieldValue& value);
    void parseIs(const pugi::xml_node& is, Node& node);
    void parseProtoDeclare(const pugi::xml_node& el);
    void parseExternProtoDeclare(const pugi::xml_node& el);
    void parseInterfaceField(const pugi::xml_node& el, ProtoDef& proto, bool withValue);
    void readAttribute(const pugi::xml_attribute& a, FieldValue& value);
    FieldValue& slot(Node& node, int index, FieldType type);

    Document& doc_;
    Vrml97Context& context_;
    AttributeValues values_;
    std::string buffer_; // the text, which the XML parser cuts up where it stands
    // Declared after buffer_, whose bytes its nodes point into, so that it is destroyed first.
    pugi::xml_document xml_;
    ParseScopes scopes_;
    // Handed to the NestingGuard of node elements and of ProtoDeclares alike, so that both kinds
    // of nesting count together.
    int depth_ = 0;
    bool lonelyReturns_ = false; // the text has a CR that is not before an LF
    // Belongs with line_, which is the number of the line at this offset. posAtOffset() changes
    // the two together; one changed alone would shift the line of later messages.
    std::size_t countedTo_ = 0;
    std::uint32_t line_ = 1;
};

// Lines are counted on (or back) from the last place asked for: the walk
// goes through the text in order, so the whole count is about one pass.
SourcePos XmlParser::posAtOffset(std::size_t offset) {
    const std::string_view text = doc_.text;
    offset = std::min(offset, text.size());
    const std::size_t from = std::min(offset, countedTo_), to = std::max(offset, countedTo_);
    const char* p = text.data() + from;
    const char* end = text.data() + to;
    std::uint32_t ends = 0;
    // With no lone CR in the text, a line ends in LF or CR LF, so counting the LFs is enough.
    if (!lonelyReturns_) {
        ends = static_cast<std::uint32_t>(std::count(p, end, '\n'));
    } else {
        // A CR before an LF leaves the counting to the LF, and a CR that ends the text counts
        // itself. The look at p[1] is bounded by the end of the whole text, not of the stretch, so
        // a CR LF split between two stretches still counts once.
        for (; p != end; ++p)
            if (*p == '\n' || (*p == '\r' && (p + 1 == text.data() + text.size() || p[1] != '\n'))) ++ends;
    }
    line_ = offset >= countedTo_ ? line_ + ends : line_ - ends;
    countedTo_ = offset;
    return {static_cast<std::uint32_t>(offset), line_};
}

// Gives a view that outlasts the parser, since `name` points into buffer_, which goes when the
// parser does. Where doc_.text has the same bytes at the same offset, the view points there and
// nothing is copied. A name written with a character reference differs from the text it came from
// and is copied into doc_.names.
std::string_view XmlParser::keep(std::string_view name) {
    const auto offset = static_cast<std::size_t>(name.data() - buffer_.data());
    if (name.data() >= buffer_.data() && offset + name.size() <= doc_.text.size() &&
        doc_.text.substr(offset, name.size()) == name)
        return doc_.text.substr(offset, name.size());
    return doc_.names.emplace_back(name);
}

void XmlParser::parse() {
    // One lone CR is enough to need the slower count, so the search ends at the first. This has to
    // be settled before the first position is asked for.
    for (std::size_t at = doc_.text.find('\r'); at != std::string_view::npos; at = doc_.text.find('\r', at + 1)) {
        if (at + 1 == doc_.text.size() || doc_.text[at + 1] != '\n') {
            lonelyReturns_ = true;
            break;
        }
    }
    // pugixml writes into the text it parses, so it gets a copy; doc_.text stays as written for
    // positions, for keep() and for the numbers readAttribute() reads in place.
    buffer_.assign(doc_.text);
    // No DOCTYPE node, so its internal subset is passed over: pugixml
    // replaces only XML's five entities and character references, and never
    // opens anything.
    const pugi::xml_parse_result result =
        xml_.load_buffer_inplace(buffer_.data(), buffer_.size(), pugi::parse_default, pugi::encoding_utf8);
    if (!result) {
        if (result.status == pugi::status_no_document_element) failAt({0, 1}, "no X3D element in the text");
        // A negative offset would become a huge one when made unsigned, so it is raised to 0.
        failAt(posAtOffset(static_cast<std::size_t>(std::max<std::ptrdiff_t>(result.offset, 0))),
               "not well-formed XML: " + lowerFirst(result.description()));
    }
    const pugi::xml_node root = xml_.document_element();
    const SourcePos rootPos = posOf(root);
    checkDoctype(rootPos.offset);
    if (std::string_view(root.name()) != "X3D")
        failAt(rootPos, "<" + std::string(root.name()) + "> where the root element <X3D> was expected");
    // Set before the children are walked, because unit warnings and isLaterX3dField() depend on
    // it. Without a version attribute it is 0.
    doc_.x3dVersion = x3dVersionFrom(root.attribute("version").value());
    bool sawScene = false;
    // Children are taken in document order, so a head's units apply to the angles read after it.
    for (const pugi::xml_node& el : root.children()) {
        if (el.type() != pugi::node_element) continue;
        const std::string_view name = el.name();
        if (name == "head") {
            parseHead(el);
            continue;
        }
        // A second Scene fails this test and is warned about below, so the roots come from one
        // Scene.
        if (name == "Scene" && !sawScene) {
            sawScene = true;
            parseStatements(el, doc_.roots);
        } else {
            warn(posOf(el), "<" + std::string(name) + "> in <X3D>, where only <head> and one <Scene> belong; skipped");
        }
    }
    // pugixml accepts more than one element at the top level, so the others have to be looked for
    // here.
    for (pugi::xml_node el = root.next_sibling(); el; el = el.next_sibling())
        if (el.type() == pugi::node_element) warn(posOf(el), "<" + std::string(el.name()) + "> after <X3D>; skipped");
}

// A DOCTYPE may declare entities, which nothing here expands: a reference
// to one stays as written, so a file cannot make the read open another or
// grow without end.
void XmlParser::checkDoctype(std::size_t rootOffset) {
    // The tree holds no DOCTYPE, so the written text before the root element is searched instead.
    const std::string_view prologue = doc_.text.substr(0, rootOffset);
    const std::size_t entity = prologue.find("<!ENTITY");
    if (entity != std::string_view::npos)
        warn(posAtOffset(entity), "the DOCTYPE declares entities, which are not expanded and open no file");
}

// The head's units; its meta and component elements name nothing the scene draws.
void XmlParser::parseHead(const pugi::xml_node& head) {
    for (const pugi::xml_node& unit : head.children("unit")) {
        const std::string warning =
            takeUnitStatement(doc_.units, unit.attribute("category").value(), unit.attribute("name").value(),
                              unit.attribute("conversionFactor").value(), doc_.x3dVersion);
        if (!warning.empty()) warn(posOf(unit), warning);
    }
}

void XmlParser::parseStatements(const pugi::xml_node& parent, std::vector<const Node*>& out) {
    for (const pugi::xml_node& el : parent.children()) {
        // The order matters: parseDeclaration() reads the elements it recognises as well as naming
        // them, so what comes after it sees just those that may be nodes.
        if (el.type() != pugi::node_element || parseDeclaration(el) || passesOver(el)) continue;
        // Metadata describes and draws nothing; a proto's type is its first other node.
        const Node* node = parseNodeElement(el);
        // Null, from an unknown type or a USE of nothing, is dropped here, whereas parseChildren()
        // may keep it as a place in the field.
        if (node && !isMetadata(node)) out.push_back(node);
    }
}

// A metadata field holds metadata nodes only; any other is skipped, though
// its DEF, registered as it was read, still names it for a later USE.
void XmlParser::refuseUnlessMetadata(const Node* node, std::string_view holder) {
    // A null node has had its own warning already, and a ProtoInstance, which has no def, passes
    // without one.
    if (node && node->def && !isMetadata(node)) warn(node->pos, notMetadataWarning(*node, holder));
}

// What may stand among nodes and is none.
bool XmlParser::parseDeclaration(const pugi::xml_node& el) {
    // True means the element is dealt with, whether read, ignored or warned about; false leaves it
    // to the caller to read as a node. An IS is in place inside a node, so the callers that allow
    // it test for it before they call here.
    const std::string_view name = el.name();
    if (name == "ProtoDeclare") {
        parseProtoDeclare(el);
    } else if (name == "ExternProtoDeclare") {
        parseExternProtoDeclare(el);
    } else if (name == "ROUTE" || name == "IMPORT" || name == "EXPORT") {
        // Events: nothing the scene at time zero draws.
    } else if (name == "IS" || name == "connect" || name == "field" || name == "fieldValue" ||
               name == "ProtoInterface" || name == "ProtoBody") {
        warn(posOf(el), "<" + std::string(name) + "> out of place; skipped");
    } else {
        return false;
    }
    return true;
}

// Makes the node first, then fills it from the element's attributes and children, which come back
// here for nodes of their own. Null means the element gave no node, and a warning has then been
// given.
const Node* XmlParser::parseNodeElement(const pugi::xml_node& el) {
    const std::string_view type = el.name();
    const SourcePos pos = posOf(el);
    NestingGuard guard(depth_, doc_, pos);
    // Reports how far the read has come, and a cancelled read stops here by throwing
    // TaskCancelled.
    context_.parsedTo(doc_, pos.offset);
    // USE settles the element: its other attributes and its children are not read.
    if (const pugi::xml_attribute use = el.attribute("USE")) return parseUse(el, use.value());
    Node* node = nullptr;
    if (type == "ProtoInstance") {
        const std::string_view name = el.attribute("name").value();
        const ProtoDef* proto = scopes_.findProto(name);
        if (!proto) {
            warn(pos, name.empty() ? std::string("ProtoInstance without a name; skipped")
                                   : "ProtoInstance of " + std::string(name) +
                                         ", which no ProtoDeclare or ExternProtoDeclare before it declares; skipped");
            return nullptr;
        }
        // Parents, DEF names and proto bodies keep pointers to this node, and it is still being
        // filled while its children are added, so doc_.nodes must not move its elements as it
        // grows.
        node = &doc_.nodes.emplace_back();
        node->proto = proto;
        node->pos = pos;
        parseInstanceChildren(el, *node);
    } else {
        const NodeDef* def = findNodeDef(type);
        if (!def) {
            warn(pos, "unknown node type " + std::string(type) + "; skipped");
            return nullptr;
        }
        node = &doc_.nodes.emplace_back();
        node->def = def;
        node->pos = pos;
        parseAttributes(el, *node);
        // A Script's children are its interface and its code, which the
        // scene at time zero does not run.
        if (def->kind != NodeKind::Script) parseChildren(el, *node);
    }
    // Registered after the body, so a node cannot contain itself.
    if (const pugi::xml_attribute def = el.attribute("DEF")) scopes_.current().defs[def.value()] = node;
    return node;
}

// Gives the very node the DEF made, not a copy, so one node can stand under several parents. A DEF
// that repeats a name replaces the earlier entry, so USE finds the latest one before it in the
// current scope.
const Node* XmlParser::parseUse(const pugi::xml_node& el, std::string_view name) {
    const auto& defs = scopes_.current().defs;
    const auto it = defs.find(name);
    if (it == defs.end()) {
        warn(posOf(el.attribute("USE")), "USE " + std::string(name) + " names no node defined before; skipped");
        return nullptr;
    }
    return it->second;
}

// Chooses between two forms of a value: as written in doc_.text, where an error can point at the
// number itself, and as decoded by pugixml, where an error is placed at the value's start.
void XmlParser::readAttribute(const pugi::xml_attribute& a, FieldValue& value) {
    const char* decoded = a.value();
    const char* begin = buffer_.data();
    if (decoded < begin || decoded > begin + buffer_.size()) {
        values_.read(decoded, posOf(a), value); // an empty value
        return;
    }
    const auto offset = static_cast<std::size_t>(decoded - begin);
    const SourcePos at = posAtOffset(offset);
    // Numbers are read where they stand in the text unless a character
    // reference stands among them; strings as the XML parser gives them.
    if (!isStringType(value.type) && offset > 0) {
        // The byte before the value is its opening quote, and the next quote of the same kind
        // closes it. Both are looked up in doc_.text, because pugixml writes terminators into
        // buffer_.
        const char quote = doc_.text[offset - 1];
        const std::size_t end = doc_.text.find(quote, offset);
        if ((quote == '"' || quote == '\'') && end != std::string_view::npos) {
            const std::string_view written = doc_.text.substr(offset, end - offset);
            // Without an '&' there is no reference to replace, so the written text can be read as
            // it stands.
            if (written.find('&') == std::string_view::npos) {
                values_.read(written, at, value);
                return;
            }
        }
        // What is left of an '&' after the XML parser is a reference to an
        // entity the DOCTYPE declares, which stays unexpanded.
        const std::string_view left = decoded;
        // A name followed by ';' is reported as an entity rather than as a stray character among
        // numbers. An '&' without such a name and ';' is left for read() to judge. Strings do not
        // come through here and keep the reference as text.
        for (std::size_t amp = left.find('&'); amp != std::string_view::npos; amp = left.find('&', amp + 1)) {
            std::size_t end = amp + 1;
            while (end < left.size() && (std::isalnum(static_cast<unsigned char>(left[end])) || left[end] == '_' ||
                                         left[end] == '.' || left[end] == '-' || left[end] == ':'))
                ++end;
            if (end > amp + 1 && end < left.size() && left[end] == ';') {
                failAt(at, "entity " + std::string(left.substr(amp, end - amp + 1)) +
                               " is not expanded (only XML's own and character references are)");
            }
        }
    }
    // The decoded text lies in buffer_ and not in doc_.text, which is how AttributeValues knows to
    // place its messages at the start of the value.
    values_.read(decoded, at, value);
}

// Gives the node's entry for field `index`, emptied and set to `type`. An entry already there is
// used again, so a field has one entry at most and the last value written to it stands.
FieldValue& XmlParser::slot(Node& node, int index, FieldType type) {
    for (SetField& f : node.fields)
        if (f.index == index) {
            f.value = FieldValue(doc_.arena.get());
            f.value.type = type;
            return f.value;
        }
    // The index is stored as an unsigned 16-bit number, so callers turn away an index below 0
    // before they come here.
    SetField& added = node.fields.emplace_back(SetField{static_cast<std::uint16_t>(index), FieldValue(doc_.arena.get())});
    added.value.type = type;
    return added.value;
}

void XmlParser::parseAttributes(const pugi::xml_node& el, Node& node) {
    const NodeDef& def = *node.def;
    for (const pugi::xml_attribute& a : el.attributes()) {
        const std::string_view name = a.name();
        if (isNotAField(name)) continue;
        // The definition is searched by the name vrml97FieldName() gives, while warnings keep the
        // name as the file has it.
        const std::string_view field = vrml97FieldName(def, name);
        const int index = def.findField(field);
        if (index < 0) {
            // Fields later versions of X3D added, which draw nothing here.
            if (!isLaterX3dField(def, name, doc_.x3dVersion))
                warn(posOf(a), std::string(def.name) + " has no field " + std::string(name) + "; skipped");
            continue;
        }
        // Read into a value of its own and moved into the node when complete, so one that fails
        // halfway leaves the node as it was.
        FieldValue value(doc_.arena.get());
        value.type = def.fields[static_cast<std::size_t>(index)].type;
        try {
            readAttribute(a, value);
            // Has to come before the value is stored, as what the node holds is in radians. With a
            // factor of 0.0174533, a creaseAngle of 90 becomes about 1.5708.
            anglesToRadians(value, field, doc_.units.radiansPerAngle);
        } catch (const SceneError& e) {
            // A value that cannot be read is only fatal where the scene's shape depends on it.
            if (shapesTheScene(def, field)) throw;
            // Metadata is passed over whole where nothing in it matters, and so without a word.
            if (def.kind != NodeKind::Metadata)
                warn(posOf(a), std::string(def.name) + " " + std::string(name) + " skipped: " + e.message());
            continue;
        }
        slot(node, index, value.type) = std::move(value);
    }
}

// Puts each child node into the field that its containerField names or its type defaults to: a Box
// goes to geometry, a Group to children. It runs after parseAttributes(), whose slot() calls would
// empty a field that already held nodes.
void XmlParser::parseChildren(const pugi::xml_node& el, Node& node) {
    const NodeDef& def = *node.def;
    for (const pugi::xml_node& child : el.children()) {
        if (child.type() != pugi::node_element) continue;
        const std::string_view name = child.name();
        if (name == "IS") {
            parseIs(child, node);
            continue;
        }
        if (parseDeclaration(child)) continue;
        // An unknown node is that, whatever field it would stand in.
        if (name != "ProtoInstance" && !child.attribute("USE") && !findNodeDef(name)) {
            // Called for its warning: for an unknown type it returns before making a node.
            parseNodeElement(child);
            continue;
        }
        std::string_view container = child.attribute("containerField").value();
        if (container.empty()) container = name == "ProtoInstance" ? "children" : defaultContainerField(name);
        // Inside a metadata node this branch takes the children whatever their containerField
        // says.
        if (container == "metadata" || def.kind == NodeKind::Metadata) {
            if (passesOver(child)) continue;
            // Read for the DEFs in it, and dropped: only a MetadataSet's value holds nodes, and nothing draws them.
            const Node* metadata = parseNodeElement(child);
            refuseUnlessMetadata(metadata, std::string(def.name) + " " +
                                               std::string(def.kind == NodeKind::Metadata ? "value" : "metadata"));
            continue;
        }
        const int index = def.findField(vrml97FieldName(def, container));
        // SFBool is a filler for when there is no such field; the test after it looks at the index
        // first.
        const FieldType type = index >= 0 ? def.fields[static_cast<std::size_t>(index)].type : FieldType::SFBool;
        if (index < 0 || !isNodeType(type)) {
            // An index of 0 or more here means that the field exists but holds no nodes, which
            // gets a warning in whatever version.
            if (index >= 0 || !isLaterX3dField(def, container, doc_.x3dVersion))
                warn(posOf(child), std::string(def.name) + " has no field " + std::string(container) + " for <" +
                                       std::string(name) + ">; skipped");
            // Read all the same, so that a DEF in it names its node for a later USE.
            parseNodeElement(child);
            continue;
        }
        // Read before it is known whether the field can take it, so that a DEF in a node dropped
        // below is still registered.
        const Node* added = parseNodeElement(child);
        FieldValue* value = nullptr;
        for (SetField& f : node.fields)
            if (f.index == index) value = &f.value;
        if (!value) value = &slot(node, index, type);
        if (value->isField >= 0) continue; // bound with IS, which wins
        // A null left by a USE of nothing fills the one place as well, so the node after it is
        // skipped.
        if (type == FieldType::SFNode && !value->nodes.empty()) {
            warn(posOf(child), std::string(def.name) + " " + std::string(container) + " holds one node; <" +
                                   std::string(name) + "> after the first skipped");
            continue;
        }
        // NULL-like places (an unknown node, a USE of nothing) are kept, as
        // a Switch's whichChoice counts them.
        value->nodes.push_back(added);
    }
}

// Collects the nodes standing inside a fieldValue or an interface field. The value is not in a
// node yet, so it is filled directly and the caller stores it. Nulls are kept and hold their place
// in the list.
void XmlParser::parseFieldNodes(const pugi::xml_node& el, FieldValue& value) {
    for (const pugi::xml_node& child : el.children()) {
        if (child.type() != pugi::node_element || parseDeclaration(child)) continue;
        const Node* added = parseNodeElement(child);
        // Tested after the element is read, so the DEFs of a skipped node still count.
        if (value.type == FieldType::SFNode && !value.nodes.empty()) {
            warn(posOf(child), "an SFNode field holds one node; <" + std::string(child.name()) +
                                   "> after the first skipped");
            continue;
        }
        value.nodes.push_back(added);
    }
}

void XmlParser::parseInstanceChildren(const pugi::xml_node& el, Node& node) {
    const ProtoDef& proto = *node.proto;
    for (const pugi::xml_node& child : el.children()) {
        if (child.type() != pugi::node_element) continue;
        const std::string_view name = child.name();
        if (name == "IS") {
            parseIs(child, node);
            continue;
        }
        if (name != "fieldValue" && isMetadataElement(child)) {
            if (!passesOver(child)) refuseUnlessMetadata(parseNodeElement(child), "the ProtoInstance's metadata");
            continue;
        }
        if (name != "fieldValue") {
            warn(posOf(child), "<" + std::string(name) + "> in the ProtoInstance of " + std::string(proto.name) +
                                   ", where fieldValue was expected; skipped");
            continue;
        }
        const std::string_view field = child.attribute("name").value();
        // For an instance, the indexes in node.fields are positions in proto.fields, not in a
        // NodeDef.
        const int index = proto.findField(field);
        if (index < 0) {
            warn(posOf(child), "PROTO " + std::string(proto.name) + " has no field " + std::string(field) + "; skipped");
            continue;
        }
        FieldValue value(doc_.arena.get());
        // A fieldValue with neither nodes nor a value attribute still sets the field, to an empty
        // value of this type.
        value.type = proto.fields[static_cast<std::size_t>(index)].type;
        if (isNodeType(value.type)) parseFieldNodes(child, value);
        else if (const pugi::xml_attribute v = child.attribute("value")) readAttribute(v, value);
        // No field name is given, so rotations are turned by their type, while a float stays as
        // written: nothing tells whether a proto's float is an angle.
        anglesToRadians(value, {}, doc_.units.radiansPerAngle);
        slot(node, index, value.type) = std::move(value);
    }
}

// <IS><connect nodeField="..." protoField="..."/></IS>: the node's field is
// the enclosing PROTO's.
void XmlParser::parseIs(const pugi::xml_node& is, Node& node) {
    // Null outside a proto's body, where there are no proto fields to connect to.
    const ProtoDef* proto = scopes_.current().proto;
    if (!proto) {
        warn(posOf(is), "IS outside a ProtoBody; ignored");
        return;
    }
    for (const pugi::xml_node& connect : is.children()) {
        if (connect.type() != pugi::node_element) continue;
        if (std::string_view(connect.name()) != "connect") {
            warn(posOf(connect), "<" + std::string(connect.name()) + "> in IS, where connect was expected; skipped");
            continue;
        }
        const std::string_view nodeField = connect.attribute("nodeField").value();
        const std::string_view protoField = connect.attribute("protoField").value();
        int index = -1;
        FieldType type{};
        // The node's field is looked up in its NodeDef, or in its own proto when the node is an
        // instance. That proto is not the enclosing one, `proto`, whose fields are searched for
        // the other end of the connection.
        if (node.def) {
            index = node.def->findField(vrml97FieldName(*node.def, nodeField));
            if (index >= 0) type = node.def->fields[static_cast<std::size_t>(index)].type;
        } else {
            index = node.proto->findField(nodeField);
            if (index >= 0) type = node.proto->fields[static_cast<std::size_t>(index)].type;
        }
        if (index < 0) continue; // an event, which only IS ever binds
        // A binding is kept as a position: protoField "size", when it is the second field of the
        // enclosing proto, gives 1.
        const int bound = proto->findField(protoField);
        if (bound < 0) {
            warn(posOf(connect), "PROTO " + std::string(proto->name) + " has no field " + std::string(protoField) +
                                     "; ignored");
        }
        slot(node, index, type).isField = bound;
    }
}

void XmlParser::parseInterfaceField(const pugi::xml_node& el, ProtoDef& proto, bool withValue) {
    const std::string_view name = el.attribute("name").value();
    const std::string_view typeName = el.attribute("type").value();
    FieldType type{};
    if (!fieldTypeFromName(typeName, type)) {
        warn(posOf(el), "field " + std::string(name) + " of " + std::string(proto.name) + " has type \"" +
                            std::string(typeName) + "\", which this reader does not know; skipped");
        return;
    }
    const std::string_view access = el.attribute("accessType").value();
    // Events get an entry too, so that a connect or a fieldValue naming one finds it.
    ProtoField& field = proto.fields.emplace_back();
    field.name = keep(name);
    field.type = type;
    field.isEvent = access == "inputOnly" || access == "outputOnly";
    field.value.type = type;
    // withValue is false for an ExternProtoDeclare, whose fields take just their name, type and
    // access from here.
    if (!withValue || field.isEvent) return;
    if (isNodeType(type)) parseFieldNodes(el, field.value);
    else if (const pugi::xml_attribute v = el.attribute("value")) readAttribute(v, field.value);
    anglesToRadians(field.value, {}, doc_.units.radiansPerAngle);
}

void XmlParser::parseProtoDeclare(const pugi::xml_node& el) {
    const std::string_view name = el.attribute("name").value();
    const SourcePos pos = posOf(el);
    if (name.empty()) {
        warn(pos, "ProtoDeclare without a name; skipped");
        return;
    }
    NestingGuard guard(depth_, doc_, pos);
    // Stands in doc_.protos from now on, but ProtoInstances find it through scopes_, where it is
    // declared last.
    ProtoDef& proto = doc_.protos.emplace_back();
    proto.name = keep(name);
    proto.pos = pos;
    proto.doc = &doc_;
    // The interface comes before the body, because a connect in the body looks up proto.fields by
    // name. It is also read before enterBody(), so a DEF inside a default value belongs to the
    // scope around the proto.
    for (const pugi::xml_node& field : el.child("ProtoInterface").children("field"))
        parseInterfaceField(field, proto, true);
    const pugi::xml_node body = el.child("ProtoBody");
    if (!body) warn(pos, "ProtoDeclare " + std::string(name) + " has no ProtoBody; its instances draw nothing");
    scopes_.enterBody(proto);
    // With no ProtoBody this is pugixml's null node, which has no children, so the body stays
    // empty.
    parseStatements(body, proto.body);
    scopes_.leaveBody();
    // Declared after its body: a PROTO cannot instantiate itself.
    scopes_.declare(proto);
}

void XmlParser::parseExternProtoDeclare(const pugi::xml_node& el) {
    const std::string_view name = el.attribute("name").value();
    const SourcePos pos = posOf(el);
    if (name.empty()) {
        warn(pos, "ExternProtoDeclare without a name; skipped");
        return;
    }
    ProtoDef& proto = doc_.protos.emplace_back();
    proto.name = keep(name);
    proto.pos = pos;
    proto.doc = &doc_;
    proto.external = true;
    for (const pugi::xml_node& field : el.children("field")) parseInterfaceField(field, proto, false);
    // Needed just for this call, so it is made without the document's arena, which would hold its
    // memory as long as the arena lives.
    FieldValue urls;
    urls.type = FieldType::MFString;
    if (const pugi::xml_attribute url = el.attribute("url")) readAttribute(url, urls);
    // Comes after the fields are read, so the proto handed over already lists its interface.
    resolveExternProto(proto, urls.strings, doc_, context_);
    scopes_.declare(proto);
}

} // namespace

// Judges by the start of the text, past a UTF-8 byte order mark and white space. A text that opens
// with a comment or a DOCTYPE must also show "<X3D" within the part given, which turns away an
// HTML page. Other XML that opens with "<?xml" is accepted here and fails in parse() at its root
// element.
bool looksLikeXml(std::string_view first) {
    if (first.starts_with("\xEF\xBB\xBF")) first.remove_prefix(3);
    const std::size_t start = first.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos) return false;
    first.remove_prefix(start);
    return first.starts_with("<?xml") || first.starts_with("<X3D") ||
           (first.starts_with("<!") && first.find("<X3D") != std::string_view::npos);
}

void parseXmlDocument(Document& doc, Vrml97Context& context) {
    // As the classic parser's: numbers take about half their text's bytes.
    doc.arena = std::make_unique<std::pmr::monotonic_buffer_resource>(
        std::max<std::size_t>(std::size_t{1} << 20, doc.text.size() / 2));
    // The arena has to be in place first, since field values are made from it. The parser and its
    // buffer are gone after this line, so the document may keep no pointer into them.
    XmlParser(doc, context).parse();
}

void parseEitherEncoding(Document& doc, Vrml97Context& context) {
    // Just the first kSniffBytes are looked at, so a long file costs no more to tell apart than a
    // short one.
    if (looksLikeXml(doc.text.substr(0, kSniffBytes))) parseXmlDocument(doc, context);
    else parseDocument(doc, context);
}

} // namespace wrml::scene
