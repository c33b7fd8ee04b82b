// Decoding a model file's bytes into the input pane's text as they arrive,
// piece by piece. A byte-order mark, a UTF-8 sequence, a UTF-16 unit or
// surrogate pair, or a CR LF cut by a piece edge is held until the next piece,
// so the text is the same wherever the edges fall.
#pragma once

#include "io/byte_buffer.h"

#include <cstddef>
#include <string_view>

namespace wrml {

class TextDecoder {
  public:
    /// Decodes the next piece of the bytes, appending its text to `out`: a
    /// UTF-8 or UTF-16 LE/BE byte-order mark at the start selects the encoding
    /// and is dropped, otherwise UTF-8; undecodable bytes become U+FFFD; every
    /// CR LF, lone CR and lone LF becomes CR LF. The text is UTF-8.
    void decode(std::string_view bytes, ByteBuffer& out);
    /// The bytes have ended: appends what the last edge held back.
    void finish(ByteBuffer& out);
    /// Whether the text so far holds a NUL character (decoded like any other).
    bool sawNul() const { return sawNul_; }

  private:
    enum class Encoding : unsigned char { Unknown, Utf8, Utf16Le, Utf16Be };

    static Encoding markOf(const unsigned char* b, std::size_t n, std::size_t& markSize);
    void decodeUtf8(const unsigned char* p, const unsigned char* end, ByteBuffer& out, bool last);
    void decodeUtf16(const unsigned char* p, const unsigned char* end, ByteBuffer& out);
    char* putUnit(char16_t unit, char* out);

    Encoding encoding_ = Encoding::Unknown;
    // A mark's first bytes, a UTF-8 sequence's first bytes or a UTF-16 unit's
    // first byte, from the end of the last piece.
    unsigned char held_[4] = {};
    std::size_t heldSize_ = 0;
    char16_t highSurrogate_ = 0; // a UTF-16 high surrogate waiting for its low one
    bool afterCr_ = false;       // the last piece ended with a CR: an LF next is its pair
    bool sawNul_ = false;
};

} // namespace wrml
