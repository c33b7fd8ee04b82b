// The VRML97 scene reader: reads any VRML97 text and hands every shape it
// finds, in world coordinates, to the script writer, so its script follows
// the same statement forms, grouping and numbering as the line filter's.
#pragma once

#include "conversion_options.h"
#include "scene_error.h"
#include "scene_object.h"
#include "script_sink.h"

#include <cstdint>
#include <filesystem>
#include <functional>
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
/// `onProgress`, when given, is called on the calling thread a few times a
/// second with how far the reading has got, from 0 to 1.
ConversionCounts readScene(std::string_view text, const ConversionOptions& options, ScriptSink& sink,
                           const std::function<void(double)>& onProgress = {});

/// The same reading, handing each object to `objects` on the reader's own
/// thread instead of writing script; returns the warnings.
std::vector<std::string> readSceneObjects(std::string_view text,
                                          const std::optional<std::filesystem::path>& baseFolder,
                                          SceneObjectSink& objects);

} // namespace wrml::scene
