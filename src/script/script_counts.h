// A run's counts, as its script writer kept them.
#pragma once

#include "core/conversion_options.h"
#include "script/script_writer.h"

namespace wrml {

inline ConversionCounts countsOf(const ScriptWriter& writer) {
    ConversionCounts counts;
    counts.objects = writer.objects();
    counts.vertices = writer.vertexStatements();
    counts.faces = writer.faceStatements();
    counts.rows = writer.rows();
    return counts;
}

} // namespace wrml
