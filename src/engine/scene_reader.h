// The scene reader: reads a text by the registered format its header names
// and hands every shape it finds, in world coordinates, to the script writer,
// so its script follows the same statement forms, grouping and numbering as
// the line filter's.
#pragma once

#include "core/conversion_options.h"
#include "core/scene_error.h"
#include "formats/format.h"
#include "geometry/scene_object.h"
#include "script/script_sink.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wrml::scene {

/// The scene reader takes texts shorter than this (4 GiB).
inline constexpr std::uint64_t kLargestText = std::uint64_t{1} << 32;
/// Throws SceneError for a text of `bytes` the reader cannot take.
void checkSceneTextSize(std::uint64_t bytes);

/// Reads a VRML97 scene (as loadModelFile returns it: UTF-8, any line breaks)
/// and writes its script to `sink`. Uses `options.addToGroup`,
/// `options.smoothFaces` and `options.baseFolder` (the folder of the opened
/// file, for Inline and EXTERNPROTO urls; none for typed text, whose inlines
/// are then skipped with a warning). Never uses the network.
///
/// The reader works on a thread of its own with a large stack; the script
/// reaches `sink` on the calling thread, in blocks, as it is written.
/// sink.begin() comes just before the first block, after the text has been
/// parsed, so a text that cannot be read leaves the sink untouched;
/// sink.finish() is the caller's.
/// Throws SceneError ("line 12, column 7: ...") when the text cannot be read,
/// for nesting deeper than 1000 levels and for a scene of more than
/// kMaxTriangles triangles.
///
/// A few times a second the calling thread steps `task` from `from` towards
/// `to` as the reading gets on; a cancel of the task stops the reader where
/// it next reports, and readScene throws TaskCancelled.
///
/// With `format`, that format's reader reads `text` (a format that is not
/// text then takes it as the file's bytes) whatever its content says.
ConversionCounts readScene(std::string_view text, const ConversionOptions& options, ScriptSink& sink,
                           TaskProgress& task, std::int64_t from = 0, std::int64_t to = 0,
                           const Format* format = nullptr);
/// The same with a task of its own, for callers that neither watch nor cancel.
inline ConversionCounts readScene(std::string_view text, const ConversionOptions& options, ScriptSink& sink) {
    TaskProgress task;
    return readScene(text, options, sink, task);
}

/// The same reading, handing each object to `objects` on the reader's own
/// thread instead of writing script; returns the warnings. With `format`,
/// that format's reader reads the text whatever its header says.
std::vector<Warning> readSceneObjects(std::string_view text, const std::optional<std::filesystem::path>& baseFolder,
                                      SceneObjectSink& objects, const Format* format = nullptr);

} // namespace wrml::scene
