// A PLY file's header: its encoding, and its elements with their properties
// in the order their data follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wrml::scene {

enum class PlyType : std::uint8_t { Int8, UInt8, Int16, UInt16, Int32, UInt32, Float32, Float64 };

/// Bytes of one value of `type` in the binary encodings.
std::size_t plySize(PlyType type);
bool plyIsInteger(PlyType type);
/// The type's name as the header spells it in its short form ("uchar").
std::string_view plyName(PlyType type);

struct PlyProperty {
    std::string name;
    PlyType type = PlyType::Float32; // a list's items
    bool list = false;
    PlyType countType = PlyType::UInt8;
};

struct PlyElement {
    std::string name;
    std::uint64_t count = 0;
    std::vector<PlyProperty> properties;
    std::uint32_t line = 0; // its header line, for messages

    /// The fewest bytes one item takes in the binary encodings (a list's count
    /// and no items).
    std::uint64_t minimumBytes() const;
};

struct PlyHeader {
    enum class Encoding { Ascii, BinaryLittleEndian, BinaryBigEndian };
    Encoding encoding = Encoding::Ascii;
    std::vector<PlyElement> elements;
    std::size_t dataStart = 0;   // the byte after end_header's line break
    std::uint32_t dataLine = 0;  // the line the data starts on, for ASCII's messages
};

/// A header longer than this is refused: real ones are a few hundred bytes,
/// and a file that is no PLY fails at its first line that is no keyword, so
/// the limit only stops a runaway of comment lines.
inline constexpr std::size_t kMaxPlyHeaderBytes = std::size_t{1} << 20;

/// Reads the header at the start of `bytes` (after a UTF-8 byte-order mark).
/// Throws SceneError placed at the header's line and column, its messages
/// prefixed by `name` when it is not empty.
PlyHeader readPlyHeader(std::string_view bytes, const std::string& name);

} // namespace wrml::scene
