// The line-end removal pass: joins arrays spread over lines ending in ", "
// and shrinks every run of spaces, so the filtering pass finds words at fixed
// field positions. It takes its text in pieces of any size and carries a run
// of spaces or a join cut by a piece's edge into the next piece.
#pragma once

#include "io/byte_buffer.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace wrml {

class LineEndRemoval {
  public:
    /// Appends the pass's result for the next piece of the text to `out`, as
    /// far as it is known: a run of spaces or a ", " CR LF join reaching the
    /// piece's end waits for the next piece.
    void feed(std::string_view text, ByteBuffer& out);
    /// The end of the text: what was waiting.
    void finish(ByteBuffer& out);

    /// The same, writing at `dst`, which has room for maxOutput(text.size())
    /// bytes; returns the end of what was written.
    char* feed(std::string_view text, char* dst);
    char* finish(char* dst);
    /// Room feed() may need for a piece of `size` bytes.
    std::size_t maxOutput(std::size_t size) const;

  private:
    enum class State { Plain, Comma, CommaSpace, CommaSpaceCr, Spaces };

    const char* carry(const char* p, const char* end, char*& dst);
    char* step(char c, char* dst);

    State state_ = State::Plain;
    std::uint64_t run_ = 0; // spaces in the run being counted
};

/// The pass's result for a whole text: every ", " CR LF replaced by ",", then
/// 21 halvings of every run of spaces (a run of n spaces ends as
/// ceil(n / 2^21)).
std::string removeLineEnds(std::string_view text);

} // namespace wrml
