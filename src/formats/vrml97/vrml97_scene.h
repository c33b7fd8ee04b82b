// A parsed VRML97 scene: nodes with the fields the file set, PROTO
// declarations, and the documents (main text, inlined and EXTERNPROTO files)
// that own them.
#pragma once

#include "formats/vrml97/vrml97_nodes.h"
#include "formats/vrml/document.h"
#include "formats/vrml97/x3d_units.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wrml::scene {

struct Node;
struct ProtoDef;
struct Document;

/// One field's value as written. Only the member that fits the type is used:
/// float-based types in `floats` (SFVec3f: 3 per value), SFBool/SFInt32/MFInt32/
/// SFImage in `ints`, strings in `strings`, SFNode/MFNode in `nodes` (NULL is
/// nullptr). `isField` >= 0 means "IS" that field of the enclosing PROTO.
/// Numbers live in their document's arena: a large model's coordinate and
/// index lists then take a few large blocks instead of many heap allocations.
struct FieldValue {
    FieldValue() = default;
    explicit FieldValue(std::pmr::memory_resource* arena) : floats(arena), ints(arena) {}

    FieldType type = FieldType::SFBool;
    std::int32_t isField = -1;
    std::pmr::vector<float> floats;
    std::pmr::vector<std::int32_t> ints;
    std::vector<std::string> strings;
    std::vector<const Node*> nodes;
};

struct SetField {
    std::uint16_t index; // into NodeDef::fields or ProtoDef::fields
    FieldValue value;
};

struct Node {
    const NodeDef* def = nullptr;     // a built-in type, or
    const ProtoDef* proto = nullptr;  // an instance of a PROTO or EXTERNPROTO
    SourcePos pos;
    std::vector<SetField> fields;

    /// The value set for field `index`, or nullptr when the file left it out.
    const FieldValue* find(int index) const {
        for (const auto& f : fields) {
            if (f.index == index) return &f.value;
        }
        return nullptr;
    }
};

/// X3D's metadata nodes, which describe a node and draw nothing.
inline bool isMetadata(const Node* node) { return node && node->def && node->def->kind == NodeKind::Metadata; }

/// The warning for `node`, not metadata, where only metadata belongs
/// (`holder`: "MetadataSet value", "Shape metadata"...).
inline std::string notMetadataWarning(const Node& node, std::string_view holder) {
    return std::string(node.def->name) + " in " + std::string(holder) + ", which holds metadata nodes only; skipped";
}

struct ProtoField {
    std::string_view name;
    FieldType type;
    bool isEvent = false;
    FieldValue value; // the default (none for events and EXTERNPROTO fields)
};

struct ProtoDef {
    std::string_view name;
    SourcePos pos;
    const Document* doc = nullptr;
    std::vector<ProtoField> fields;
    std::vector<const Node*> body; // the first node gives the instance's type
    bool external = false;
    const ProtoDef* target = nullptr; // EXTERNPROTO: the PROTO found in its file
    std::string unresolved;           // EXTERNPROTO: why none was found

    int findField(std::string_view fieldName) const { return indexOfName(fields, fieldName); }
};

/// A VRML97 text and what the parser made of it.
struct Document : TextDocument {
    /// Field values' numbers. Set up by the parser with a first block sized
    /// from the text, so a big model's lists share a few large blocks.
    std::unique_ptr<std::pmr::monotonic_buffer_resource> arena;
    std::deque<Node> nodes;
    std::deque<ProtoDef> protos;
    std::vector<const Node*> roots;
    std::vector<const ProtoDef*> topProtos; // PROTOs an EXTERNPROTO may name
    /// Names that are not slices of `text` as they stand (the XML encoding's,
    /// whose character references are replaced), kept as long as the nodes.
    std::deque<std::string> names;
    /// X3D's version (major * 10 + minor; 0 for VRML97) and its UNITs.
    int x3dVersion = 0;
    SceneUnits units;
};

} // namespace wrml::scene
