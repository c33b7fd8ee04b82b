// What a conversion is asked to do and what it reports: plain data.
#pragma once

#include "core/task.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wrml {

enum class Reader {
    LineLayout, // the exporter line layout, by the line filter
    Scene,      // any VRML97 file, by the scene reader
    Auto,       // the line layout where its filter finds shapes, else the scene reader
};

struct ConversionOptions {
    bool addToGroup = true;  // "Add to group"
    bool smoothFaces = true; // "Smooth faces": YES
    Reader reader = Reader::LineLayout;
    /// Folder the scene reader resolves Inline and EXTERNPROTO urls against;
    /// none for text that was not opened from a file.
    std::optional<std::filesystem::path> baseFolder;
    /// Whether reading, decoding and line-end removal may run on a second
    /// thread beside the filtering pass. Batch work, which already keeps every
    /// core busy, turns it off.
    bool pipelined = true;
};

struct ConversionCounts {
    std::int64_t objects = 0;
    std::int64_t vertices = 0; // vertex statements
    std::int64_t faces = 0;    // face statements
    std::int64_t rows = 0;     // lines of script
    /// The scene reader's warnings, e.g. "line 40, column 3: IndexedLineSet has no faces; skipped".
    std::vector<Warning> warnings;
};

} // namespace wrml
