// VRML 1.0 text read into a tree of nodes: each node with the fields the file
// set and its children, USE resolved to the node DEF named before it.
#pragma once

#include "formats/vrml/scene_context.h"
#include "formats/vrml1/vrml1_nodes.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace wrml::scene::vrml1 {

/// One field's value as written: numbers of float-based types in `floats`,
/// SFBool and SFLong/MFLong in `ints`, enum and bit mask names and strings in
/// `words`. SFImage keeps nothing.
struct Value {
    std::vector<float> floats;
    std::vector<std::int32_t> ints;
    std::vector<std::string> words;
};

struct SetField {
    int index; // into NodeDef::fields
    Value value;
};

struct Node {
    const NodeDef* def = nullptr;
    SourcePos pos;
    std::vector<SetField> fields;
    std::vector<const Node*> children; // shared with every USE

    /// The value set for the field called `name`, or nullptr when the file left it out.
    const Value* find(std::string_view name) const {
        const int index = def->findField(name);
        for (const auto& f : fields) {
            if (f.index == index) return &f.value;
        }
        return nullptr;
    }
};

struct Scene {
    std::deque<Node> nodes;
    std::vector<const Node*> roots;
};

/// Parses `doc`'s text into `scene`. Unknown nodes and fields are skipped
/// with a warning to `context`; text that cannot be read throws SceneError.
void parseScene(const TextDocument& doc, SceneContext& context, Scene& scene);

} // namespace wrml::scene::vrml1
