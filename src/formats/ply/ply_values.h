// The values of a PLY file's data, one at a time, in either encoding: the
// element reader is written once against this interface. Each read is
// bounds-checked, a list's count is checked against what is left before its
// items are read, and a failure names its place: the byte offset in the
// binary encodings, the line and column in ASCII.
#pragma once

#include "core/task.h"
#include "formats/ply/ply_header.h"
#include "io/byte_cursor.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace wrml::scene {

class PlyBinaryValues {
  public:
    PlyBinaryValues(ByteCursor& cursor, ByteOrder order) : cursor_(cursor), order_(order) {}

    /// The item now read, for the message of a file that ends within it.
    void begin(const PlyElement& element, std::uint64_t item) {
        element_ = &element;
        item_ = item;
    }
    /// Throws unless the element's items fit in what is left.
    void requireItems(const PlyElement& element) const;

    double number(PlyType type) { return decodeNumber(need(plySize(type)), type); }
    /// A value of an integer type.
    std::int64_t integer(PlyType type) { return decodeInteger(need(plySize(type)), type); }
    void skip(PlyType type) { need(plySize(type)); }
    /// A list's count; throws for a negative one or one the bytes left cannot hold.
    std::uint64_t listCount(PlyType countType, PlyType itemType);
    /// Passes over `n` items of a list whose count listCount() checked.
    void skipItems(PlyType type, std::uint64_t n) { need(static_cast<std::size_t>(n) * plySize(type)); }

    std::size_t offset() const { return cursor_.offset(); }
    std::size_t left() const { return cursor_.remaining(); }
    /// Fails at the value read last.
    [[noreturn]] void fail(const std::string& message) const { cursor_.fail(mark_, message); }
    Warning warning(const std::string& message) const { return {{}, cursor_.where(mark_) + ": " + message}; }
    /// Places the next warning at the next value.
    void markHere() { mark_ = cursor_.offset(); }
    /// A warning about what follows the last element, when anything but blanks does.
    bool trailing(Warning& warning);

  private:
    const char* need(std::size_t n) {
        mark_ = cursor_.offset();
        if (n > cursor_.remaining()) endsWithin();
        return cursor_.take(n, {}).data();
    }
    [[noreturn]] void endsWithin() const;
    double decodeNumber(const char* p, PlyType type) const;
    std::int64_t decodeInteger(const char* p, PlyType type) const;

    ByteCursor& cursor_;
    ByteOrder order_;
    std::size_t mark_ = 0;
    const PlyElement* element_ = nullptr;
    std::uint64_t item_ = 0;
};

class PlyAsciiValues {
  public:
    /// `text` from the data's start, which is on line `line`; `name` prefixes places.
    PlyAsciiValues(std::string_view text, std::size_t start, std::uint32_t line, const std::string& name)
        : text_(text), at_(start), lineStart_(start), line_(line), name_(name) {}

    void begin(const PlyElement& element, std::uint64_t item) {
        element_ = &element;
        item_ = item;
    }
    void requireItems(const PlyElement& element);

    double number(PlyType type);
    std::int64_t integer(PlyType type);
    void skip(PlyType) { value(); }
    std::uint64_t listCount(PlyType countType, PlyType itemType);
    void skipItems(PlyType type, std::uint64_t n) {
        for (std::uint64_t i = 0; i < n; ++i) skip(type);
    }

    std::size_t offset() const { return at_; }
    std::size_t left() const { return text_.size() - at_; }
    [[noreturn]] void fail(const std::string& message) const;
    Warning warning(const std::string& message) const { return {place(), message}; }
    void markHere() { skipBlanks(); }
    bool trailing(Warning& warning);

  private:
    /// The next word, which must be there.
    std::string_view value();
    /// Moves past blanks and line breaks, counting lines.
    void skipBlanks();
    ErrorPlace place() const;
    [[noreturn]] void endsWithin();

    std::string_view text_;
    std::size_t at_;
    std::size_t lineStart_;
    std::uint32_t line_;
    const std::string& name_;
    std::size_t markColumn_ = 1;
    std::uint32_t markLine_ = 0;
    const PlyElement* element_ = nullptr;
    std::uint64_t item_ = 0;
};

} // namespace wrml::scene
