// Writes one generated model in every form the converter reads, for the
// format benchmarks: make_model_forms FOLDER [OBJECTS [TRIANGLES_EACH]].
#include "model_forms.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// Builds one grid model, encodes it into ten byte strings in memory and only then writes them out,
// so all the files come from the same model. Returns 2 without a folder argument, and 1 at the
// first stream found failed, leaving files already written in place.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: make_model_forms FOLDER [OBJECTS [TRIANGLES_EACH]]\n", stderr);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const int objects = argc > 2 ? std::atoi(argv[2]) : 1000;
    // With neither count given, this asks for 1000 x 1000 = 1,000,000 triangles.
    const int each = argc > 3 ? std::atoi(argv[3]) : 1000;
    // Creates missing parent folders too and accepts a folder that already exists; on failure it
    // throws.
    std::filesystem::create_directories(folder);
    const wrml::forms::Model model = wrml::forms::gridModel(objects, each);
    using wrml::forms::PlyEncoding;
    // The name passed to obj() must stay equal to the model.mtl entry's file name.
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"model.wrl", wrml::forms::vrml97(model)},
        {"model.x3d", wrml::forms::x3dXml(model)},
        {"model.obj", wrml::forms::obj(model, "model.mtl")},
        {"model.mtl", wrml::forms::mtl(model)},
        {"model.stl", wrml::forms::binaryStl(model)},
        {"model-ascii.stl", wrml::forms::asciiStl(model)},
        {"model.ply", wrml::forms::ply(model, PlyEncoding::BinaryLittleEndian)},
        {"model-ascii.ply", wrml::forms::ply(model, PlyEncoding::Ascii)},
        {"model-be.ply", wrml::forms::ply(model, PlyEncoding::BinaryBigEndian)},
        {"model.off", wrml::forms::off(model)},
    };
    for (const auto& f : files) {
        // Binary mode keeps the bytes exact: newline translation, where a platform does it, would
        // corrupt the binary STL and PLY forms.
        std::ofstream out(folder / f.name, std::ios::binary);
        out << f.bytes;
        if (!out) {
            std::fprintf(stderr, "make_model_forms: cannot write %s\n", (folder / f.name).c_str());
            return 1;
        }
    }
    return 0;
}
