// Turning a model file's bytes into the input pane's text all at once, for the
// window's Open action and for callers that hold the bytes already. Built on
// the same streaming stages as ModelFileSource, so both decode alike.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace wrml {

/// Largest text a gzip-compressed file may expand to (2 GiB).
inline constexpr std::uint64_t kMaxExpandedSize = std::uint64_t{2} << 30;

/// True when the bytes start with the gzip magic number.
bool isGzip(std::string_view bytes);

/// Decompresses a gzip stream (several members allowed). Throws FileError naming
/// `name` when the stream is corrupt, truncated or expands beyond `limit` bytes.
std::string gunzip(std::string_view bytes, std::string_view name,
                   std::uint64_t limit = kMaxExpandedSize);

/// Decodes text bytes: a UTF-8 or UTF-16 LE/BE byte-order mark selects the
/// encoding and is dropped, otherwise UTF-8; undecodable bytes become U+FFFD.
/// Every CR LF, lone CR and lone LF comes out as CR LF. The result is UTF-8.
std::string decodeText(std::string_view bytes);

/// Decodes a model file's bytes as the Open action does: gzip first when the
/// bytes carry its magic number (at most kMaxExpandedSize), then decodeText.
/// Text holding NUL characters (an image, a program, UTF-16 without a mark) is
/// refused with FileError. `name` names the file in errors.
std::string decodeModelBytes(std::string_view bytes, std::string_view name);

/// Reads a whole file's bytes. Throws FileError with a message naming the file.
std::string readFileBytes(const std::filesystem::path& path);

/// Reads and decodes a model file as decodeModelBytes(readFileBytes(path))
/// would, without holding its bytes and its text at once.
std::string loadModelFile(const std::filesystem::path& path);

} // namespace wrml
