// What a conversion is asked to do and what it reports: plain data, and the
// small progress object the window binds to its bar and event loop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace wrml {

enum class Reader {
    LineLayout, // the exporter line layout, by the line filter
    Scene,      // any VRML97 file, by the scene reader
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
    std::vector<std::string> warnings;
};

/// Told how a conversion is getting on. Every call comes on the thread that
/// called convert().
class ConversionProgress {
  public:
    virtual ~ConversionProgress() = default;
    /// The work ahead, in the units of step(): the source's bytes when it is
    /// read as a stream (0 when its size is not known), or the lines of an
    /// intermediate text kept whole.
    virtual void begin(std::int64_t total) { (void)total; }
    /// How far the work has got; called between pieces of it. The window
    /// handles its pending events here.
    virtual void step(std::int64_t done) { (void)done; }
    /// "Add to group" for the objects started after this step. The window
    /// reads its tick box, which the user may change during a run.
    virtual bool addToGroup(bool given) { return given; }
};

} // namespace wrml
