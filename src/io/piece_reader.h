// A file's bytes read a piece at a time into one reused buffer, so a file of
// any size is read in a fixed amount of memory. Bytes already in memory are
// handed over the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace wrml {

/// About how many bytes are read from a file at a time.
inline constexpr std::size_t kReadPiece = std::size_t{1} << 20;

class PieceReader {
  public:
    /// Opens `path`. Throws FileError naming it when it cannot be opened (a
    /// folder is refused with "Is a directory").
    static PieceReader open(const std::filesystem::path& path, std::size_t piece = kReadPiece);
    /// Standard input (binary mode on Windows), named "standard input" in errors.
    static PieceReader standardInput(std::size_t piece = kReadPiece);
    /// `bytes`, which must outlive the reader, handed over without a copy.
    static PieceReader memory(std::string_view bytes, std::string name,
                              std::size_t piece = kReadPiece);

    /// The next piece, at most the piece size; valid until the next call,
    /// empty at the end. Throws FileError when reading fails.
    std::string_view next();
    /// Bytes handed over so far.
    std::uint64_t bytesRead() const { return read_; }
    /// The size of a regular file (or of the bytes in memory), else 0.
    std::uint64_t totalBytes() const { return total_; }
    /// The name errors give the bytes.
    const std::string& name() const { return name_; }

  private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    PieceReader(std::string name, std::size_t piece) : name_(std::move(name)), piece_(piece) {}

    std::string name_;
    std::size_t piece_;
    std::unique_ptr<std::FILE, Closer> owned_;
    std::FILE* file_ = nullptr; // owned_ or standard input; null for bytes in memory
    std::unique_ptr<char[]> buffer_;
    std::string_view memory_;
    std::uint64_t read_ = 0;
    std::uint64_t total_ = 0;
    bool ended_ = false;
};

} // namespace wrml
