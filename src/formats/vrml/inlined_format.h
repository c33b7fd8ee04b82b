// An Inline (or WWWInline) that names a file of another registered format:
// that format's reader reads it, placed where the Inline stands.
#pragma once

#include "formats/vrml/scene_context.h"

#include <filesystem>
#include <string>

namespace wrml::scene {

/// The registered format the file at `path` is in by its first bytes, when
/// that is not `self`; nullptr when it is `self`'s, has no known header or
/// cannot be read (the caller's own loading then says why).
const Format* otherFormatOf(SceneContext& context, const Format& self, const std::filesystem::path& path);

/// Reads the file at `path` with `format`'s reader, its shapes placed by
/// `placed`, `depth` levels down. False with `whyNot` when it cannot be read
/// or is already being read further out (a loop).
bool readInlinedFile(SceneContext& context, const Format& format, const std::filesystem::path& path,
                     MeshWriter& meshes, const Affine& placed, int depth, std::string& whyNot);

} // namespace wrml::scene
