// A model file's text, read and decoded while it is converted, so the
// command never holds the whole file: gzip is inflated as a stream, then the
// bytes are decoded as the Open action decodes them.
#pragma once

#include "io/byte_source.h"
#include "io/piece_reader.h"
#include "io/text_source.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

namespace wrml {

/// No limit on how far gzip data may expand.
inline constexpr std::uint64_t kNoExpansionLimit = std::numeric_limits<std::uint64_t>::max();

class ModelFileSource final : public TextSource {
  public:
    /// Reads the file at `path`. Throws FileError naming it when it cannot be
    /// opened (a folder is refused with "Is a directory").
    explicit ModelFileSource(const std::filesystem::path& path,
                             std::uint64_t expansionLimit = kNoExpansionLimit);
    /// Reads standard input (binary mode on Windows), named "standard input" in errors.
    static std::unique_ptr<ModelFileSource> standardInput(std::uint64_t expansionLimit = kNoExpansionLimit);
    /// Decodes bytes already in memory (they must outlive the source); `name` names them in errors.
    /// They are taken `piece` bytes at a time, as a file's are read (tests choose the edges).
    static std::unique_ptr<ModelFileSource>
    fromBytes(std::string_view bytes, std::string name,
              std::uint64_t expansionLimit = kNoExpansionLimit, std::size_t piece = kReadPiece);
    /// The same file's bytes, inflated but not decoded, for a reader of a
    /// format that is not text.
    static std::unique_ptr<ByteSource> bytesOf(const std::filesystem::path& path,
                                               std::uint64_t expansionLimit = kNoExpansionLimit);
    static std::unique_ptr<ByteSource> bytesOf(std::string_view bytes, std::string name,
                                               std::uint64_t expansionLimit = kNoExpansionLimit,
                                               std::size_t piece = kReadPiece);

    ~ModelFileSource() override;
    ModelFileSource(const ModelFileSource&) = delete;
    ModelFileSource& operator=(const ModelFileSource&) = delete;

    /// The next block of decoded text (UTF-8, every break CR LF), at most a
    /// few MiB; empty at the end. Throws FileError for what decodeModelBytes
    /// refuses (NUL bytes, damaged gzip, expansion beyond the limit) and for
    /// read errors, with the same messages.
    std::string_view next() override;
    /// The same, decoding straight into `text`.
    bool appendNext(ByteBuffer& text) override;
    std::uint64_t bytesRead() const override;
    std::uint64_t totalBytes() const override;

    /// The name errors give the file.
    const std::string& name() const;

  private:
    struct State;
    class Bytes;
    // Lets the factories use make_unique while no one else can call the constructor below.
    class Key {
        explicit Key() = default;
        friend class ModelFileSource;
    };

  public:
    ModelFileSource(Key, std::unique_ptr<State> state);

  private:
    std::unique_ptr<State> state_;
};

} // namespace wrml
