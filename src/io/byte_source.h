// A model file's bytes as they are, after gzip is inflated: for readers of
// formats that are not text. The text source (text_source.h) decodes the same
// bytes and refuses binary input; this one hands NUL bytes on as the file's own.
#pragma once

#include <cstdint>
#include <optional>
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
    /// All the bytes when the source holds them in memory already.
    virtual std::optional<std::string_view> whole() const { return std::nullopt; }
};

/// Bytes already in memory (a pane's text, a test's), handed over at once.
class ByteViewSource final : public ByteSource {
  public:
    explicit ByteViewSource(std::string_view bytes) : bytes_(bytes) {}
    std::string_view next() override {
        const std::string_view all = done_ ? std::string_view() : bytes_;
        done_ = true;
        return all;
    }
    std::uint64_t bytesRead() const override { return done_ ? bytes_.size() : 0; }
    std::uint64_t totalBytes() const override { return bytes_.size(); }
    std::optional<std::string_view> whole() const override { return bytes_; }

  private:
    std::string_view bytes_;
    bool done_ = false;
};

} // namespace wrml
