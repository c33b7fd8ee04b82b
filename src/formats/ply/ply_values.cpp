/*
 * Turns the data that follows a PLY header into numbers, one value per call, with one class for
 * binary bytes in either order and one for ASCII words. Both keep a mark at the value last looked
 * for, and failures and warnings are placed there rather than where reading has got to. begin()
 * only records the element and item that messages name. requireItems() and listCount() weigh a
 * claimed count against the bytes left, so a false one can be refused before its items are read.
 */
#include "formats/ply/ply_values.h"
#include "formats/quoted_word.h"

#include "core/scene_error.h"

#include <charconv>
#include <limits>

namespace wrml::scene {

namespace {

// Null until the first begin(). The element is held by pointer, so it must outlive the reads that
// may name it.
std::string itemName(const PlyElement* element, std::uint64_t item) {
    if (!element) return "the data";
    return element->name + " " + std::to_string(item) + " of its " + std::to_string(element->count);
}

// T may be at most 32 bits wide or a signed 64-bit type: both limits must survive the cast to
// int64_t.
template <class T>
bool fits(std::int64_t v) {
    return v >= static_cast<std::int64_t>(std::numeric_limits<T>::min()) &&
           v <= static_cast<std::int64_t>(std::numeric_limits<T>::max());
}

bool inRange(std::int64_t v, PlyType type) {
    switch (type) {
    case PlyType::Int8: return fits<std::int8_t>(v);
    case PlyType::UInt8: return fits<std::uint8_t>(v);
    case PlyType::Int16: return fits<std::int16_t>(v);
    case PlyType::UInt16: return fits<std::uint16_t>(v);
    case PlyType::Int32: return fits<std::int32_t>(v);
    case PlyType::UInt32: return fits<std::uint32_t>(v);
    // The floating-point types have no whole-number range to keep to.
    default: return true;
    }
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

} // namespace

// --- binary ------------------------------------------------------------------

void PlyBinaryValues::requireItems(const PlyElement& element) const {
    cursor_.requireCount(element.count, element.minimumBytes(), element.name + " items");
}

// `p` must point at as many bytes as the type takes; need() has checked that. Integers of up to 32
// bits are exact in a double.
double PlyBinaryValues::decodeNumber(const char* p, PlyType type) const {
    switch (type) {
    case PlyType::Float32: return ByteCursor::decode<float>(p, order_);
    case PlyType::Float64: return ByteCursor::decode<double>(p, order_);
    default: return static_cast<double>(decodeInteger(p, type));
    }
}

std::int64_t PlyBinaryValues::decodeInteger(const char* p, PlyType type) const {
    switch (type) {
    case PlyType::Int8: return ByteCursor::decode<std::int8_t>(p, order_);
    case PlyType::UInt8: return ByteCursor::decode<std::uint8_t>(p, order_);
    case PlyType::Int16: return ByteCursor::decode<std::int16_t>(p, order_);
    case PlyType::UInt16: return ByteCursor::decode<std::uint16_t>(p, order_);
    case PlyType::Int32: return ByteCursor::decode<std::int32_t>(p, order_);
    case PlyType::UInt32: return ByteCursor::decode<std::uint32_t>(p, order_);
    default: return 0; // the header allows no other type here
    }
}

std::uint64_t PlyBinaryValues::listCount(PlyType countType, PlyType itemType) {
    const std::int64_t n = integer(countType);
    if (n < 0) fail("a list of " + std::to_string(n) + " items in " + itemName(element_, item_));
    const std::size_t size = plySize(itemType);
    // Dividing what is left, instead of multiplying the count, cannot overflow, and it keeps the
    // product in skipItems() within the bytes left. With 10 bytes left and 4-byte items, 10 / 4 =
    // 2, so a list of 3 is refused.
    if (static_cast<std::uint64_t>(n) > cursor_.remaining() / size)
        fail("a list of " + std::to_string(n) + " items of " + std::to_string(size) + (size == 1 ? " byte" : " bytes") +
             " in " + itemName(element_, item_) + ", more than the " + std::to_string(cursor_.remaining()) +
             " bytes left can hold");
    return static_cast<std::uint64_t>(n);
}

// need() sets the mark before its bounds check, so the offset shown is where the cut-off value
// begins.
void PlyBinaryValues::endsWithin() const { cursor_.fail(mark_, "the file ends within " + itemName(element_, item_)); }

bool PlyBinaryValues::trailing(Warning& warning) {
    const std::string_view rest = cursor_.bytes().substr(cursor_.offset());
    std::size_t blanks = 0;
    while (blanks < rest.size() && isBlank(rest[blanks])) ++blanks;
    if (blanks == rest.size()) return false;
    // Only the mark moves, not the cursor, so that the warning names the first byte that is not
    // blank.
    mark_ = cursor_.offset() + blanks;
    warning = this->warning(std::to_string(rest.size() - blanks) + " bytes after the last element; ignored");
    return true;
}

// --- ASCII -------------------------------------------------------------------

void PlyAsciiValues::skipBlanks() {
    while (at_ < text_.size()) {
        const char c = text_[at_];
        // A "\r\n" pair counts once, at its '\n'; a '\r' alone is a line break too.
        if (c == '\n' || (c == '\r' && (at_ + 1 == text_.size() || text_[at_ + 1] != '\n'))) {
            ++line_;
            lineStart_ = at_ + 1;
        } else if (!isBlank(c)) {
            break;
        }
        ++at_;
    }
    // Marked before the word is consumed, so a later failure points at its first character.
    // Columns count bytes from 1.
    markLine_ = line_;
    markColumn_ = at_ - lineStart_ + 1;
}

std::string_view PlyAsciiValues::value() {
    skipBlanks();
    const std::size_t start = at_;
    while (at_ < text_.size() && !isBlank(text_[at_])) ++at_;
    // skipBlanks() stops at a word or at the text's end, so an empty word means the end, and
    // callers never get one.
    if (at_ == start) endsWithin();
    return text_.substr(start, at_ - start);
}

ErrorPlace PlyAsciiValues::place() const {
    ErrorPlace at{std::nullopt, markLine_, static_cast<std::int64_t>(markColumn_)};
    if (!name_.empty()) at.file = name_;
    return at;
}

void PlyAsciiValues::fail(const std::string& message) const { throw SceneError(message, place()); }

void PlyAsciiValues::endsWithin() { fail("the file ends within " + itemName(element_, item_)); }

void PlyAsciiValues::requireItems(const PlyElement& element) {
    // Each value is a character and a blank at least, the file's last one maybe without its blank.
    const std::uint64_t each = 2 * element.properties.size();
    // The added 1 stands for the blank the last value may lack. Two items of three properties, "1
    // 2 3 4 5 6", take 11 bytes: room is 12, each is 6, and 12 / 6 = 2 lets them pass. A list
    // property needs at least its count, so it too is one value.
    const std::uint64_t room = text_.size() - at_ + 1;
    if (each == 0 || element.count <= room / each) return;
    // Moves the mark to where the items should begin; it would otherwise still be at an earlier
    // place.
    skipBlanks();
    fail("the header claims " + std::to_string(element.count) + " " + element.name +
         " items, more than the " + std::to_string(text_.size() - at_) + " bytes left can hold");
}

double PlyAsciiValues::number(PlyType type) {
    // Integer types keep their own checks this way: "1.5" is refused for one, not rounded.
    if (plyIsInteger(type)) return static_cast<double>(integer(type));
    const std::string_view w = value();
    double v = 0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    // A number beyond double's range is an error of from_chars; it is no finite coordinate either.
    if (ec == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
    // The whole word must be used up, or "1.5x" would pass as 1.5. The words "inf" and "nan" do
    // parse, so callers must test for finite values themselves.
    if (ec != std::errc() || end != w.data() + w.size())
        fail(quotedWord(w) + " where a number (" + std::string(plyName(type)) + ") of " + itemName(element_, item_) +
             " was expected");
    return v;
}

// Parsed at 64 bits first, so that a value too big for its type is seen and not wrapped: "300" as
// an 8-bit unsigned value is read as 300, then refused by inRange().
std::int64_t PlyAsciiValues::integer(PlyType type) {
    const std::string_view w = value();
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc() || end != w.data() + w.size())
        fail(quotedWord(w) + " where a whole number (" + std::string(plyName(type)) + ") of " + itemName(element_, item_) +
             " was expected");
    if (!inRange(v, type)) fail(quotedWord(w) + " is outside the range of " + std::string(plyName(type)));
    return v;
}

std::uint64_t PlyAsciiValues::listCount(PlyType countType, PlyType) {
    const std::int64_t n = integer(countType);
    if (n < 0) fail("a list of " + std::to_string(n) + " items in " + itemName(element_, item_));
    const std::uint64_t room = text_.size() - at_ + 1;
    // An item takes two bytes at least, whatever its type. With 7 bytes left, room is 8 and a list
    // of 5 is refused. The bound is a rough one; value() still catches text that runs out sooner.
    if (static_cast<std::uint64_t>(n) > room / 2)
        fail("a list of " + std::to_string(n) + " items in " + itemName(element_, item_) + ", more than the " +
             std::to_string(text_.size() - at_) + " bytes left can hold");
    return static_cast<std::uint64_t>(n);
}

bool PlyAsciiValues::trailing(Warning& warning) {
    // Leaves the mark at the first word left over, where the warning is then placed.
    skipBlanks();
    if (at_ == text_.size()) return false;
    warning = this->warning("text after the last element; ignored");
    return true;
}

} // namespace wrml::scene
