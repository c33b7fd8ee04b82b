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
    Default,    // none named: the line layout, unless the text is a model of a format other than VRML's
};

struct ConversionOptions {
    bool addToGroup = true;  // "Add to group"
    bool smoothFaces = true; // "Smooth faces": YES
    Reader reader = Reader::LineLayout;
    /// Folder the scene reader resolves Inline and EXTERNPROTO urls against;
    /// none for text that was not opened from a file.
    std::optional<std::filesystem::path> baseFolder;
    /// The opened file's name, whose ending names the format where the
    /// content names none (an OBJ that begins unlike one); empty for typed text.
    std::string fileName;
    /// Whether reading, decoding and line-end removal may run on a second
    /// thread beside the filtering pass. Batch work, which already keeps every
    /// core busy, turns it off.
    bool pipelined = true;
    /// At most this many rows of script (as the row counter counts them):
    /// a longer script is fitted to it by simplifying the model. None keeps
    /// the script as the reader writes it.
    std::optional<std::int64_t> maxRows;
};

/// What fitting a script to its row budget did.
struct FitReport {
    std::int64_t rowsBefore = 0;
    std::int64_t rowsAfter = 0;
    std::int64_t trianglesBefore = 0;
    std::int64_t trianglesAfter = 0;
    std::int64_t verticesAfter = 0;
    std::int64_t objectsBefore = 0;
    std::int64_t objectsAfter = 0;
    /// Objects that shrank to nothing (another object keeps their colour).
    std::int64_t objectsDropped = 0;
    /// Objects that went into another of the same colour and smoothing.
    std::int64_t objectsMerged = 0;
    /// How far the fitted surface may lie from the full one, as a fraction
    /// of the full model's bounding-box diagonal.
    double deviation = 0;
};

struct ConversionCounts {
    std::int64_t objects = 0;
    std::int64_t vertices = 0; // vertex statements
    std::int64_t faces = 0;    // face statements
    std::int64_t rows = 0;     // lines of script
    /// The scene reader's warnings, e.g. "line 40, column 3: IndexedLineSet has no faces; skipped".
    std::vector<Warning> warnings;
    /// Set when the script was fitted to ConversionOptions::maxRows.
    std::optional<FitReport> fit;
};

} // namespace wrml
