// A model file's bytes as they are, after gzip is inflated: for readers of
// formats that are not text. The text source (text_source.h) decodes the same
// bytes and refuses binary input; this one hands NUL bytes on as the file's own.
#pragma once

#include <cstdint>
#include <string_view>

namespace wrml {

class ByteSource {
  public:
    virtual ~ByteSource() = default;
    /// The next bytes; empty at the end. Valid until the next call. Throws
    /// FileError for read errors and damaged gzip data.
    virtual std::string_view next() = 0;
    /// Bytes of the file read so far (before inflating), for progress.
    virtual std::uint64_t bytesRead() const = 0;
    /// The file's size, or 0 when it is not known.
    virtual std::uint64_t totalBytes() const = 0;
};

} // namespace wrml
