// Writes a generated model for the end-to-end measurements:
//   generate_model layout|layout-one-shape|scene|scene-x3d|scene-one-shape MEGABYTES FILE
#include "layout_generator.h"
#include "scene/scene_model_generator.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: generate_model layout|layout-one-shape|scene|scene-x3d|scene-one-shape MEGABYTES FILE\n");
        return 2;
    }
    const std::string kind = argv[1];
    const std::size_t bytes = std::strtoull(argv[2], nullptr, 10) << 20;
    std::string text;
    if (kind == "layout" || kind == "layout-one-shape") {
        text = wrml::bench::generateLayoutModel(bytes, true, kind == "layout-one-shape");
    } else if (kind == "scene-one-shape") {
        text = wrml::bench::generateOneShapeScene(bytes);
    } else if (kind == "scene" || kind == "scene-x3d") {
        // The XML form has as many shapes as the classic one of that size,
        // so that the two are one scene.
        const double perShape = static_cast<double>(wrml::bench::generateSceneModel(100).size()) / 100;
        text = wrml::bench::generateSceneModel(static_cast<int>(static_cast<double>(bytes) / perShape) + 1,
                                               kind == "scene-x3d");
    } else {
        std::fprintf(stderr, "generate_model: unknown kind %s\n", argv[1]);
        return 2;
    }
    std::ofstream(argv[3], std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
    return 0;
}
