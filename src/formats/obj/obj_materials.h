// The materials of an OBJ's material libraries (.mtl): each one's diffuse
// colour (Kd), which is all the script can show of it.
#pragma once

#include "formats/vrml/document.h"
#include "formats/vrml/scene_context.h"

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wrml::scene {

/// What faces are drawn in when their material has no colour of its own or
/// cannot be found: a new material's grey in Blender, and VRML 1.0's
/// default diffuse colour.
inline constexpr std::array<float, 3> kMaterialGrey = {0.8f, 0.8f, 0.8f};

struct ObjMaterials {
    std::unordered_map<std::string, std::array<float, 3>> kd;
    /// A library named could not be read: the faces of its materials are
    /// grey, and that warning says why for them all.
    bool libraryMissing = false;
    std::vector<std::filesystem::path> read; // each library is read once
};

/// Reads the library `name` that an mtllib statement of `from` names at
/// `at`, resolved as an Inline's url is. A library that is missing, not a
/// file, or the model itself is a warning, never an error.
void readMaterialLibrary(const TextDocument& from, SourcePos at, std::string_view name,
                         SceneContext& context, ObjMaterials& materials);

/// Takes the newmtl and Kd statements of an MTL text; what it cannot read
/// is a warning placed in it.
void parseMaterials(const TextDocument& mtl, SceneContext& context, ObjMaterials& materials);

} // namespace wrml::scene
