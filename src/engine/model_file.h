// What the command and the window ask of a model file before reading it:
// whether its format is one that is not text, and how to name it to a user
// where its bytes cannot be shown.
#pragma once

#include "formats/format.h"

#include <cstdint>
#include <filesystem>
#include <string>

namespace wrml {

/// The format that is not text which reads the file at `path`, by its first
/// bytes (gzip inflated) or else its ending, as bytesFormatFor() decides;
/// nullptr for a file read as text. Throws FileError when it cannot be read.
const Format* bytesFormatOfFile(const std::filesystem::path& path);

/// "STL" for "STL models": a format's name as a sentence gives it.
std::string formatCaption(const Format& format);

/// The line the window's input pane shows for a model that is not shown as
/// text: the file's name, its format and its size ("part.stl: binary STL
/// model, 684 bytes").
std::string binaryModelLine(const std::string& fileName, const Format& format, std::uint64_t bytes);

} // namespace wrml
