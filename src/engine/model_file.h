// What the command and the window ask of a model file before reading it:
// whether its format is one that is not text, and how to name it to a user
// where its bytes cannot be shown.
#pragma once

#include "core/conversion_options.h"
#include "formats/format.h"
#include "script/script_sink.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace wrml {

/// The format that is not text which reads the file at `path`, by its first
/// bytes (gzip inflated) or else its ending, as bytesFormatFor() decides;
/// nullptr for a file read as text. Throws FileError when it cannot be read.
const Format* bytesFormatOfFile(const std::filesystem::path& path);

/// Converts the model file at `path` as the command does: a format that is
/// not text by its bytes (unless the line layout is asked for, which reads
/// text only), any other as text; as convert() and convertBytes() do otherwise.
ConversionCounts convertModelFile(const std::filesystem::path& path, const ConversionOptions& options,
                                  ScriptSink& sink, TaskProgress& progress);

/// "STL" for "STL models": a format's name as a sentence gives it.
std::string formatCaption(const Format& format);

/// The line the window's input pane shows for a model that is not shown as
/// text: the file's name, its format and its size ("part.stl: binary STL
/// model, 684 bytes").
std::string binaryModelLine(const std::string& fileName, const Format& format, std::uint64_t bytes);

} // namespace wrml
