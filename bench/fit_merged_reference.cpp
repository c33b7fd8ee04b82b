// What meshoptimizer alone makes of a model when nothing is kept apart: the
// script's objects welded into one mesh, whatever their colours, simplified
// by a quarter and then by halves, as the fitter's chains go, to TRIANGLES.
// bench/fit_quality.py measures it beside the fitter and MeshLab, to tell
// what keeping objects and colours costs from what the simplifier does.
// Usage: fit_merged_reference SCRIPT TRIANGLES OUT
#include "fit/weld.h"
#include "script/script_reader.h"
#include "script/script_sink.h"
#include "script/script_writer.h"

#include <meshoptimizer.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: fit_merged_reference SCRIPT TRIANGLES OUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::size_t target = std::strtoull(argv[2], nullptr, 10);
    wrml::fit::FitObject all;
    for (const wrml::ScriptObject& o : wrml::readScript(text.str()).objects) {
        const auto offset = static_cast<std::uint32_t>(all.vertexCount());
        all.positions.insert(all.positions.end(), o.vertices.begin(), o.vertices.end());
        for (const std::int32_t v : o.triangles) all.indices.push_back(static_cast<std::uint32_t>(v) + offset);
    }
    wrml::fit::weld(all);
    std::vector<std::uint32_t> current = all.indices, next(current.size());
    bool first = true;
    while (current.size() / 3 > target) {
        const std::size_t want = std::max(target, current.size() / 3 / (first ? 4 : 2));
        first = false;
        const std::size_t n = meshopt_simplify(next.data(), current.data(), current.size(), all.positions.data(),
                                               all.vertexCount(), 3 * sizeof(float), 3 * want, 1.0f, 0, nullptr);
        if (n == 0 || n >= current.size()) break;
        current.assign(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(n));
    }
    wrml::StringSink sink;
    wrml::ScriptWriter writer(sink, true);
    writer.objectStart(false);
    std::vector<std::uint32_t> number(all.vertexCount(), 0);
    std::uint32_t used = 0;
    for (const std::uint32_t v : current)
        if (number[v] == 0) {
            number[v] = ++used;
            writer.vertex(all.positions[3 * v], all.positions[3 * v + 1], all.positions[3 * v + 2]);
        }
    for (std::size_t t = 0; t < current.size(); t += 3)
        writer.face(number[current[t]], number[current[t + 1]], number[current[t + 2]]);
    writer.objectEnd();
    writer.groupBlock();
    writer.flush();
    std::ofstream(argv[3], std::ios::binary) << sink.text;
    return 0;
}
