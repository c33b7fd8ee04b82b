/*
 * Turns the text at the head of a PLY file into a PlyHeader, one line at a time. readPlyHeader
 * cuts the bytes into lines, hands each to a HeaderLine that yields its words with their columns,
 * and acts on the first word. A property line attaches to the element line most recently read, so
 * the order of lines carries meaning. Errors leave as SceneError through HeaderLine::failAt,
 * placed at the current line. One table serves both directions, from header word to PlyType and
 * from PlyType to the name used in messages.
 */
#include "formats/ply/ply_header.h"
#include "formats/quoted_word.h"

#include "core/scene_error.h"

#include <array>
#include <charconv>
#include <optional>

namespace wrml::scene {

namespace {

struct TypeName {
    std::string_view name;
    PlyType type;
};

// Both spellings in use: the original short names and the sized ones.
constexpr std::array<TypeName, 16> kTypeNames = {{
    {"char", PlyType::Int8},      {"uchar", PlyType::UInt8},    {"short", PlyType::Int16},
    {"ushort", PlyType::UInt16},  {"int", PlyType::Int32},      {"uint", PlyType::UInt32},
    {"float", PlyType::Float32},  {"double", PlyType::Float64}, {"int8", PlyType::Int8},
    {"uint8", PlyType::UInt8},    {"int16", PlyType::Int16},    {"uint16", PlyType::UInt16},
    {"int32", PlyType::Int32},    {"uint32", PlyType::UInt32},  {"float32", PlyType::Float32},
    {"float64", PlyType::Float64},
}};

// One header line as its words, each with its column.
class HeaderLine {
  public:
    // Keeps a view of the text and a reference to the name, so both must outlive the object.
    HeaderLine(std::string_view text, std::uint32_t line, const std::string& name)
        : text_(text), line_(line), name_(name) {}

    /// The next word; empty at the line's end.
    std::string_view word() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
        // Set after the blanks are skipped, so an error points at the word itself, or just past
        // the text when no word is left.
        start_ = at_;
        while (at_ < text_.size() && text_[at_] != ' ' && text_[at_] != '\t') ++at_;
        return text_.substr(start_, at_ - start_);
    }
    /// The next word, which must be there: `what` names it otherwise.
    std::string_view required(std::string_view what) {
        const std::string_view w = word();
        if (w.empty()) fail("the line ends where " + std::string(what) + " was expected");
        return w;
    }
    PlyType type(std::string_view what) { return typeOf(required(what)); }
    /// The type the last word names.
    PlyType typeOf(std::string_view w) const {
        for (const TypeName& t : kTypeNames)
            if (t.name == w) return t.type;
        fail(quotedWord(w) + " is no PLY type (char, uchar, short, ushort, int, uint, float, double, or int8 ... float64)");
    }
    /// Fails at the last word's column.
    [[noreturn]] void fail(const std::string& message) const { failAt(start_, message); }
    // Takes a byte offset from 0 and reports a column from 1: in "element vertex" the second word
    // has offset 8 and column 9.
    [[noreturn]] void failAt(std::size_t column, const std::string& message) const {
        ErrorPlace place{std::nullopt, line_, static_cast<std::int64_t>(column + 1)};
        if (!name_.empty()) place.file = name_;
        throw SceneError(message, place);
    }

  private:
    std::string_view text_;
    std::uint32_t line_;
    const std::string& name_;
    std::size_t at_ = 0, start_ = 0;
};

} // namespace

std::size_t plySize(PlyType type) {
    switch (type) {
    case PlyType::Int8:
    case PlyType::UInt8: return 1;
    case PlyType::Int16:
    case PlyType::UInt16: return 2;
    case PlyType::Int32:
    case PlyType::UInt32:
    case PlyType::Float32: return 4;
    case PlyType::Float64: return 8;
    }
    return 1;
}

bool plyIsInteger(PlyType type) { return type != PlyType::Float32 && type != PlyType::Float64; }

std::string_view plyName(PlyType type) {
    // The first match wins, so a type's short spelling must stay ahead of its sized one in the
    // table: UInt8 gives "uchar", not "uint8".
    for (const TypeName& t : kTypeNames)
        if (t.type == type) return t.name;
    return {};
}

// For x, y and z as floats and a uchar-counted list of ints this gives 4 + 4 + 4 + 1 = 13.
std::uint64_t PlyElement::minimumBytes() const {
    std::uint64_t bytes = 0;
    for (const PlyProperty& p : properties) bytes += plySize(p.list ? p.countType : p.type);
    return bytes;
}

PlyHeader readPlyHeader(std::string_view bytes, const std::string& name) {
    std::size_t at = bytes.starts_with("\xEF\xBB\xBF") ? 3 : 0;
    PlyHeader header;
    bool formatSeen = false;
    // Leaves only by end_header's return or by a throw; each pass uses up at least one byte, so it
    // must come to an end.
    for (std::uint32_t line = 1;; ++line) {
        if (at >= bytes.size())
            HeaderLine({}, line, name).failAt(0, "the file ends before the header's end_header line");
        if (at > kMaxPlyHeaderBytes)
            HeaderLine({}, line, name)
                .failAt(0, "no end_header line within the header's first " + std::to_string(kMaxPlyHeaderBytes >> 20) +
                               " MiB");
        // A line ends in LF, CR LF or a lone CR.
        std::size_t end = at;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
        std::size_t next = end;
        // Steps over two bytes only for CR LF, over one for a lone CR or LF, and over none at the
        // end of the bytes.
        if (next < bytes.size()) next += bytes[next] == '\r' && next + 1 < bytes.size() && bytes[next + 1] == '\n' ? 2 : 1;
        HeaderLine words(bytes.substr(at, end - at), line, name);
        // Moved on before the keyword is acted on, so that end_header can store it as the start of
        // the data.
        at = next;
        const std::string_view keyword = words.word();
        // The second call of word() is there to prove that nothing follows "ply"; an extra word
        // becomes the error's place.
        if (line == 1) {
            if (keyword != "ply" || !words.word().empty()) words.fail("the file does not begin with PLY's \"ply\" line");
            continue;
        }
        // These lines still count in line, which keeps the places of later errors right.
        if (keyword.empty() || keyword == "comment" || keyword == "obj_info") continue;
        if (keyword == "format") {
            const std::string_view encoding = words.required("the format's encoding");
            if (encoding == "ascii") header.encoding = PlyHeader::Encoding::Ascii;
            else if (encoding == "binary_little_endian") header.encoding = PlyHeader::Encoding::BinaryLittleEndian;
            else if (encoding == "binary_big_endian") header.encoding = PlyHeader::Encoding::BinaryBigEndian;
            else words.fail(quotedWord(encoding) + " is no PLY encoding (ascii, binary_little_endian, binary_big_endian)");
            const std::string_view version = words.required("the format's version");
            if (version != "1.0" && version != "1") words.fail("version " + quotedWord(version) + "; only PLY 1.0 is read");
            formatSeen = true;
        } else if (keyword == "element") {
            PlyElement element;
            element.name = std::string(words.required("the element's name"));
            const std::string_view count = words.required("the element's count");
            // Reading into an unsigned 64-bit count refuses a minus sign and a number too large,
            // and the pointer test refuses leftovers: "12a" stops at the a.
            const auto [p, ec] = std::from_chars(count.data(), count.data() + count.size(), element.count);
            if (ec != std::errc() || p != count.data() + count.size())
                words.fail(quotedWord(count) + " where the number of " + element.name + " items was expected");
            element.line = line;
            header.elements.push_back(std::move(element));
        } else if (keyword == "property") {
            if (header.elements.empty()) words.fail("a property before any element");
            PlyProperty property;
            const std::string_view type = words.required("the property's type");
            if (type == "list") {
                property.list = true;
                property.countType = words.type("the list's count type");
                if (!plyIsInteger(property.countType))
                    words.fail("a list's count is of type " + std::string(plyName(property.countType)) +
                               "; it must be an integer type");
                property.type = words.type("the list's item type");
            } else {
                // The word already taken is the type itself, so it is looked up without reading
                // another.
                property.type = words.typeOf(type);
            }
            property.name = std::string(words.required("the property's name"));
            header.elements.back().properties.push_back(std::move(property));
        } else if (keyword == "end_header") {
            // Checked only here, as the format line may stand anywhere between "ply" and
            // end_header.
            if (!formatSeen) words.failAt(0, "the header has no format line");
            header.dataStart = at;
            header.dataLine = line + 1;
            return header;
        } else {
            words.fail(quotedWord(keyword) + " where a header line's keyword (format, element, property, comment, "
                                        "end_header) was expected");
        }
    }
}

} // namespace wrml::scene
