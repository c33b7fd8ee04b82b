// Inflating gzip data as it arrives, a bounded step at a time, so neither the
// compressed bytes nor a highly compressed member's expansion is held whole.
// Concatenated members are one stream, as gzip(1) reads them; bytes after the
// last member that do not start another one are ignored.
#pragma once

#include "io/byte_buffer.h"

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace wrml {

class GzipInflater {
  public:
    /// `name` names the data in errors; expanding beyond `limit` bytes is refused.
    /// Throws FileError when zlib cannot start.
    GzipInflater(std::string name, std::uint64_t limit);
    ~GzipInflater();
    GzipInflater(const GzipInflater&) = delete;
    GzipInflater& operator=(const GzipInflater&) = delete;

    /// Hands over the next compressed bytes, once inflate() has returned empty.
    /// They must stay valid until inflate() returns empty again.
    void feed(std::string_view bytes);
    /// Up to `most` (at least 1) more inflated bytes, valid until the next call;
    /// empty when all that was fed is inflated. Throws FileError when the data
    /// is corrupt or expands beyond the limit.
    std::string_view inflate(std::size_t most);
    /// The compressed bytes have ended (after inflate() returned empty). Throws
    /// FileError when they end inside a member.
    void finish() const;

  private:
    enum class Phase { InMember, BetweenMembers, Trailing };

    [[noreturn]] void fail(const char* reason) const;
    void startMember();

    std::string name_;
    std::uint64_t limit_;
    std::uint64_t total_ = 0;
    z_stream stream_{}; // zlib keeps its address: the class neither copies nor moves
    std::string_view input_;
    ByteBuffer out_;
    Phase phase_ = Phase::InMember;
    int magicSeen_ = 0; // bytes of the next member's magic number seen
    bool starved_ = false;
};

} // namespace wrml
