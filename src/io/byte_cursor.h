// The one way the readers of formats that are not text walk their bytes:
// every read is bounds-checked, and a count is checked against the bytes
// left before anything is allocated for it, so a file that claims 4 G items
// fails at once instead of asking for memory it cannot fill.
#pragma once

#include "core/scene_error.h"
#include "io/byte_buffer.h"
#include "io/byte_source.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace wrml {

enum class ByteOrder { Little, Big };

class ByteCursor {
  public:
    /// `name` prefixes messages (a file an Inline names); empty for the main file.
    explicit ByteCursor(std::string_view bytes, std::string name = {}) : bytes_(bytes), name_(std::move(name)) {}

    std::size_t offset() const { return at_; }
    std::size_t size() const { return bytes_.size(); }
    std::size_t remaining() const { return bytes_.size() - at_; }
    bool atEnd() const { return at_ == bytes_.size(); }
    std::string_view bytes() const { return bytes_; }
    const std::string& name() const { return name_; }

    /// Moves to `offset`, which must lie within the bytes.
    void seek(std::size_t offset) {
        if (offset > bytes_.size()) fail(bytes_.size(), "the file ends before byte " + std::to_string(offset));
        at_ = offset;
    }
    void skip(std::size_t n) { take(n, "bytes"); }

    /// The next `n` bytes; `what` names them when the file ends first.
    std::string_view take(std::size_t n, std::string_view what) {
        if (n > remaining())
            fail(at_, "the file ends within " + std::string(what) + " (" + std::to_string(n) + " bytes, " +
                          std::to_string(remaining()) + " left)");
        const std::string_view piece = bytes_.substr(at_, n);
        at_ += n;
        return piece;
    }

    /// The next number of type T (an integer or float type) in `order`.
    template <class T>
    T read(ByteOrder order, std::string_view what) {
        static_assert(std::is_arithmetic_v<T>);
        const std::string_view raw = take(sizeof(T), what);
        return decode<T>(raw.data(), order);
    }

    /// A number of type T at `p`, which the caller has bounds-checked (a record taken whole).
    template <class T>
    static T decode(const char* p, ByteOrder order) {
        unsigned char b[sizeof(T)];
        std::memcpy(b, p, sizeof(T));
        if ((order == ByteOrder::Big) != (std::endian::native == std::endian::big))
            for (std::size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(b[i], b[sizeof(T) - 1 - i]);
        T value;
        std::memcpy(&value, b, sizeof(T));
        return value;
    }

    /// Throws unless `count` items of at least `bytesEach` bytes fit in what is left.
    void requireCount(std::uint64_t count, std::uint64_t bytesEach, std::string_view what) const {
        if (bytesEach == 0 || count <= remaining() / bytesEach) return;
        fail(at_, "the file claims " + std::to_string(count) + " " + std::string(what) + " of " +
                      std::to_string(bytesEach) + (bytesEach == 1 ? " byte" : " bytes") + ", more than the " +
                      std::to_string(remaining()) + " bytes left can hold");
    }

    /// "byte 84: message", after the file's name when it has one.
    std::string where(std::size_t offset) const {
        return (name_.empty() ? std::string() : name_ + ": ") + "byte " + std::to_string(offset);
    }
    [[noreturn]] void fail(std::size_t offset, const std::string& message) const {
        throw scene::SceneError(where(offset) + ": " + message);
    }
    [[noreturn]] void fail(const std::string& message) const { fail(at_, message); }

  private:
    std::string_view bytes_;
    std::string name_;
    std::size_t at_ = 0;
};

/// All of a source's bytes: its own when it holds them, else read into `owned`.
inline std::string_view allBytesOf(ByteSource& source, ByteBuffer& owned) {
    if (const std::optional<std::string_view> all = source.whole()) return *all;
    if (source.totalBytes() > 0 && source.totalBytes() < (std::uint64_t{1} << 40))
        owned.room(static_cast<std::size_t>(source.totalBytes()));
    for (std::string_view block = source.next(); !block.empty(); block = source.next()) owned.append(block);
    return owned.view();
}

} // namespace wrml
