/*
 * Builds the script's lines in one growing buffer and hands them to the sink in blocks of whole
 * lines. Colours, object lines and group lines go through beginLine and endLine, vertices and
 * faces through start and endStatement; both ways advance kept_, the end of the finished lines,
 * and flush once it reaches kHandOver. A shorter rest waits for flush(), and groupBlock belongs
 * after the last grouped object, whose count it uses.
 */
#include "script/script_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace wrml {
namespace {

constexpr std::string_view kColourStart = "sz\xC3\xADn(#";
constexpr std::string_view kGroupEnd = "csoport.v\xC3\xA9ge";

} // namespace

char* ScriptWriter::putHex(char* w, std::int32_t value) {
    char digits[8];
    // Taken as unsigned, so 10 gives "0A", 256 gives "100" and -1 gives "FFFFFFFF", which fills
    // the eight digits.
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint32_t>(value), 16).ptr;
    if (end - digits < 2) *w++ = '0';
    for (const char* d = digits; d < end; ++d) *w++ = (*d >= 'a') ? static_cast<char>(*d - 'a' + 'A') : *d;
    return w;
}

char* ScriptWriter::putNumber(char* w, std::int64_t value) { return std::to_chars(w, w + 24, value).ptr; }

ScriptWriter::ScriptWriter(ScriptSink& sink, bool smoothFaces)
    : sink_(sink), smooth_(smoothFaces ? '2' : '1') {}

void ScriptWriter::grow(std::size_t room) {
    // At least doubling keeps the copying rare, and the first buffer already leaves 4096 bytes
    // beyond the point where a flush is due.
    const std::size_t capacity = std::max({kept_ + room, 2 * capacity_, kHandOver + 4096});
    auto bigger = std::make_unique_for_overwrite<char[]>(capacity);
    // Bytes past kept_ belong to a statement being made in place: keep them too.
    if (capacity_) std::memcpy(bigger.get(), buffer_.get(), capacity_);
    buffer_ = std::move(bigger);
    capacity_ = capacity;
}

void ScriptWriter::flush() {
    if (pendingLines_ == 0) return;
    sink_.write(std::string_view(buffer_.get(), kept_), pendingLines_);
    flushedLines_ += pendingLines_;
    pendingLines_ = 0;
    kept_ = 0;
}

char* ScriptWriter::beginLine(std::size_t size) {
    // The two extra bytes are for the CR LF that endLine adds unchecked.
    if (capacity_ - kept_ < size + 2) grow(size + 2);
    return buffer_.get() + kept_;
}

void ScriptWriter::endLine(char* w) {
    *w++ = '\r';
    *w++ = '\n';
    kept_ = static_cast<std::size_t>(w - buffer_.get());
    ++pendingLines_;
    if (kept_ >= kHandOver) flush();
}

void ScriptWriter::append(std::string_view block, std::int64_t lines) {
    if (capacity_ - kept_ < block.size()) grow(block.size());
    if (!block.empty()) std::memcpy(buffer_.get() + kept_, block.data(), block.size());
    kept_ += block.size();
    pendingLines_ += lines;
    if (kept_ >= kHandOver) flush();
}

void ScriptWriter::line(std::string_view text) {
    char* w = beginLine(text.size());
    if (!text.empty()) std::memcpy(w, text.data(), text.size());
    endLine(w + text.size());
}

void ScriptWriter::colour(std::int32_t red, std::int32_t green, std::int32_t blue) {
    char* w = beginLine(kColourStart.size() + 3 * 8 + 1);
    w = std::copy(kColourStart.begin(), kColourStart.end(), w);
    w = putHex(w, red);
    w = putHex(w, green);
    w = putHex(w, blue);
    *w++ = ')';
    endLine(w);
}

void ScriptWriter::objectStart(bool grouped) {
    char* w = beginLine(48);
    w = std::copy_n("obj.start(", 10, w);
    *w++ = smooth_;
    *w++ = ')';
    if (grouped) {
        w = std::copy_n(" DEF FACE_", 10, w);
        // Counted up first, so names run from FACE_1 and groupBlock can rebuild them from the
        // count alone.
        w = putNumber(w, ++grouped_);
    }
    ++objects_;
    endLine(w);
}

void ScriptWriter::vertex(float x, float y, float z) {
    char* w = start('v');
    for (const float c : {x, y, z}) {
        // Adding 0.0f turns -0 into 0 and changes no other number.
        w = std::to_chars(w, w + 20, c + 0.0f).ptr;
        *w++ = ' ';
    }
    endStatement(w);
}

void ScriptWriter::face(std::int64_t a, std::int64_t b, std::int64_t c) {
    // Three numbers of up to 20 bytes with a space each, plus CR LF, need 65 bytes, one more than
    // kFieldRoom.
    char* w = room(start('f'), 3 * 21 + 2);
    for (const std::int64_t n : {a, b, c}) {
        w = putNumber(w, n);
        *w++ = ' ';
    }
    endStatement(w);
}

void ScriptWriter::objectEnd() {
    line("obj.end");
    line("");
}

void ScriptWriter::groupBlock() {
    line("");
    line("hely(0,0,0)");
    line("csoport() DEF PLANT");
    // Names every grouped object in order; with none, the block has no add lines.
    for (std::int64_t n = 1; n <= grouped_; ++n) {
        char* w = beginLine(48);
        w = std::copy_n(" csoport.add(FACE_", 18, w);
        w = putNumber(w, n);
        *w++ = ')';
        endLine(w);
    }
    line(kGroupEnd);
}

} // namespace wrml
