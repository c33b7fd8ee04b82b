/*
 * Fills a table of diffuse colours by material name from the libraries an OBJ text names.
 * readMaterialLibrary resolves a name to a path, turns away what cannot be a library, loads the
 * file into a document of its own and hands that to parseMaterials. The ObjMaterials passed in is
 * shared between calls: it keeps the colours, the files already taken and whether a library
 * failed, so an earlier library affects how a later one is treated.
 */
#include "formats/obj/obj_materials.h"

#include "core/errors.h"
#include "core/scene_error.h"
#include "formats/obj/obj_format.h"
#include "formats/obj/obj_lines.h"
#include "io/model_loading.h"
#include "io/utf8_path.h"

#include <algorithm>

namespace wrml::scene {

namespace fs = std::filesystem;

namespace {

std::string quoted(std::string_view text) {
    std::string out(1, '"');
    out.append(text);
    out += '"';
    return out;
}

} // namespace

void readMaterialLibrary(const TextDocument& from, SourcePos at, std::string_view name,
                         SceneContext& context, ObjMaterials& materials) {
    // The flag set here also keeps the reader from warning again of each material that this
    // library might have held.
    const auto missing = [&](const std::string& why) {
        materials.libraryMissing = true;
        context.warn(from, at,
                     "material library " + quoted(name) + " " + why +
                         "; its materials are drawn grey");
    };
    std::string whyNot;
    const std::optional<fs::path> path = context.localPath(from, name, whyNot);
    if (!path) return missing("is not read: " + whyNot);
    std::error_code ec;
    const fs::file_status status = fs::status(*path, ec);
    if (!fs::exists(status)) return missing("is missing");
    if (fs::is_directory(status)) return missing("is a folder, not a file");
    if (!fs::is_regular_file(status)) return missing("is not a file");
    // Compared in canonical form, so that "a.mtl" and "./a.mtl" count as one file.
    fs::path key = fs::weakly_canonical(*path, ec);
    if (ec) key = *path;
    if (std::find(materials.read.begin(), materials.read.end(), key) != materials.read.end())
        return;
    // Noted before the load, so a library that fails is warned of once, however often it is named.
    materials.read.push_back(key);
    const auto& reading = context.reading();
    if (key == from.key || std::find(reading.begin(), reading.end(), key) != reading.end())
        return missing("is the model itself");
    TextDocument mtl;
    try {
        mtl.takeFile(*path, loadModelFile(*path));
    } catch (const FileError& e) {
        return missing("cannot be read (" + std::string(e.what()) + ")");
    }
    const std::size_t before = materials.kd.size();
    parseMaterials(mtl, context, materials);
    if (materials.kd.size() == before && isObj(mtl.text.substr(0, kSniffBytes)))
        return missing("is an OBJ model, not a material library");
    if (materials.kd.size() == before)
        context.warn(from, at, "material library " + quoted(name) + " names no material (newmtl)");
}

void parseMaterials(const TextDocument& mtl, SceneContext& context, ObjMaterials& materials) {
    ObjLines lines(mtl);
    // Null until the first newmtl, so a Kd before it is passed over. The pointer stays good as the
    // table grows, because unordered_map does not move its elements when it rehashes.
    std::array<float, 3>* current = nullptr;
    std::size_t statements = 0;
    for (std::string_view keyword = lines.nextStatement(); !keyword.empty();
         keyword = lines.nextStatement()) {
        if (keyword == "newmtl") {
            const std::string name = lines.rest();
            // A name given again keeps its first colour, as usemtl finds the first.
            current = &materials.kd.try_emplace(name, kMaterialGrey).first->second;
        } else if (keyword == "Kd" && current) {
            const std::string_view first = lines.word();
            // Kept now, since the next word() moves at() on.
            const SourcePos firstAt = lines.at();
            if (first == "spectral" || first == "xyz") {
                context.warn(mtl, lines.at(),
                             "a colour given as \"Kd " + std::string(first) +
                                 "\" is not read; the material is drawn grey");
                continue;
            }
            try {
                // One number is a grey; g and b default to r.
                std::array<float, 3> kd;
                kd[0] = lines.numberOf(first, firstAt, "a colour's red");
                const std::string_view g = lines.word();
                kd[1] = kd[2] = kd[0];
                if (!g.empty()) {
                    // A green without a blue, as in "Kd 0.5 0.2", fails at the blue. The numbers
                    // gather in kd first, so such a failure leaves the material's colour
                    // untouched.
                    kd[1] = lines.numberOf(g, lines.at(), "a colour's green");
                    kd[2] = lines.number("a colour's blue");
                }
                *current = kd;
            } catch (const SceneError& e) {
                context.task().warn({e.place(), e.message() + "; the material is drawn grey"});
            }
        }
        if ((++statements & 0xFFFF) == 0) context.task().throwIfCancelled();
    }
}

} // namespace wrml::scene
