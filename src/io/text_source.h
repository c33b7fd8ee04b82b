// Text to convert, handed over in blocks: decoded UTF-8 with every line break
// as CR LF, as the input pane holds it.
#pragma once

#include "io/byte_buffer.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace wrml {

/// About how much text a source hands over at a time.
inline constexpr std::size_t kTextBlock = std::size_t{1} << 20;

class TextSource {
  public:
    virtual ~TextSource() = default;
    /// The next block of the text; empty at its end. Valid until the next call.
    virtual std::string_view next() = 0;
    /// Bytes of the source read so far (on disk, before decompression and
    /// decoding), for progress.
    virtual std::uint64_t bytesRead() const = 0;
    /// The source's whole size in the same bytes, or 0 when it is not known.
    virtual std::uint64_t totalBytes() const = 0;
    /// The whole text when the source already holds it in memory, so a reader
    /// that needs all of it at once takes it without a copy.
    virtual std::optional<std::string_view> whole() const { return std::nullopt; }
    /// Appends the next block of the text to `text`; false at its end. A
    /// source that decodes may write it there straight away.
    virtual bool appendNext(ByteBuffer& text) {
        const std::string_view block = next();
        text.append(block);
        return !block.empty();
    }
};

/// Text already in memory (a pane's, a test's), handed over in blocks.
class TextViewSource final : public TextSource {
  public:
    explicit TextViewSource(std::string_view text, std::size_t block = kTextBlock)
        : text_(text), block_(block ? block : 1) {}
    std::string_view next() override {
        const std::string_view piece = text_.substr(at_, block_);
        at_ += piece.size();
        return piece;
    }
    std::uint64_t bytesRead() const override { return at_; }
    std::uint64_t totalBytes() const override { return text_.size(); }
    std::optional<std::string_view> whole() const override { return text_; }

  private:
    std::string_view text_;
    std::size_t block_;
    std::size_t at_ = 0;
};

} // namespace wrml
