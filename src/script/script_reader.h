// Reads a Lumivex script back into its objects' meshes, for the preview: the
// statement forms the script writer writes, read tolerantly, since the user
// may have edited the text.
#pragma once

#include "core/task.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wrml {

struct ScriptObject {
    std::string name;                          // FACE_n after a grouped start; empty for a plain one
    std::array<float, 3> colour{1, 1, 1};      // 0..1, from the last szín before the start
    std::string colourStatement;               // that szín line as written; empty when there is none
    int smoothing = 2;                         // the start's argument: 1 flat, 2 smooth
    std::vector<float> vertices;               // x y z each
    std::vector<std::int32_t> triangles;       // 0-based vertex numbers, three each
    std::int64_t line = 0;                     // 1-based line of its start
};

struct ScriptCounts {
    std::int64_t lines = 0;
    /// Lines in none of the statement forms (or out of place, as a vertex
    /// outside an object); the first one's number, 0 when there is none.
    std::int64_t unknownLines = 0;
    std::int64_t firstUnknownLine = 0;
    /// Faces naming a vertex their object does not have.
    std::int64_t droppedFaces = 0;
};

struct ScriptModel : ScriptCounts {
    std::vector<ScriptObject> objects;
    std::int64_t triangles() const;
};

/// Reads `text` (lines ending in CR LF, CR or LF). Faces of more than three
/// corners are split into a fan. Never throws for what the text holds.
/// `task`, when given, begins with the text's size and steps with the bytes
/// read, now and then; once it is cancelled the reading stops and what was
/// read so far is returned.
ScriptModel readScript(std::string_view text, TaskProgress* task = nullptr);

/// The same reading, handing each object to `onObject` as it ends instead of
/// keeping them all. The object is the reader's: what the handler leaves in
/// it is cleared and its room reused for the next one, so a handler that
/// only looks at it costs no allocations per object.
ScriptCounts readScript(std::string_view text, const std::function<void(ScriptObject&)>& onObject,
                        TaskProgress* task = nullptr);

/// The same reading of a script as a sink gets it: blocks of whole lines,
/// each ending in CR LF (or LF), fed in order.
class ScriptStreamReader {
  public:
    explicit ScriptStreamReader(std::function<void(ScriptObject&)> onObject);
    ~ScriptStreamReader();
    ScriptStreamReader(const ScriptStreamReader&) = delete;
    ScriptStreamReader& operator=(const ScriptStreamReader&) = delete;
    void feed(std::string_view lines);
    /// Ends the last object; the counts of all that was fed.
    ScriptCounts finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace wrml
