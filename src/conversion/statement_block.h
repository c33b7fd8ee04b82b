// The statements of a filtering run, collected as CR LF lines and handed to
// the output pane in blocks: a model makes millions of short statements, and
// one pane call per statement costs more than writing them.
#pragma once

#include "panes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace wrml {

class StatementBlock {
  public:
    explicit StatementBlock(TextPane& out) : out_(out) {}

    /// Where the next statement starts, with room for `room` bytes. Until
    /// end() its bytes are not kept: begin() again drops them.
    char* begin(std::size_t room) {
        if (buffer_.size() - kept_ < room) grow(room);
        return buffer_.data() + kept_;
    }

    /// Room for `room` more bytes after `w`, the write position inside the
    /// statement being written; returns the position, which may have moved.
    char* room(char* w, std::size_t room) {
        const auto used = static_cast<std::size_t>(w - buffer_.data());
        if (buffer_.size() - used < room) {
            grow(used - kept_ + room);
            w = buffer_.data() + used;
        }
        return w;
    }

    /// The end of the room begin() and room() made; writing stays below it.
    char* limit() { return buffer_.data() + buffer_.size(); }

    /// Ends the statement written up to `w` with CR LF and keeps it. `w` must
    /// have two bytes of room.
    void end(char* w) {
        *w++ = '\r';
        *w++ = '\n';
        kept_ = static_cast<std::size_t>(w - buffer_.data());
        ++lines_;
        if (kept_ >= kHandOver) flush();
    }

    void add(std::string_view statement) {
        char* w = begin(statement.size() + 2);
        statement.copy(w, statement.size());
        end(w + statement.size());
    }

    /// Hands the kept statements to the pane.
    void flush();

  private:
    // Large enough that pane calls cost nothing, small enough to stay in cache.
    static constexpr std::size_t kHandOver = std::size_t{1} << 20;

    // Room for `room` bytes after the kept statements.
    void grow(std::size_t room);

    TextPane& out_;
    std::string buffer_;
    std::size_t kept_ = 0;
    std::int32_t lines_ = 0;
};

} // namespace wrml
