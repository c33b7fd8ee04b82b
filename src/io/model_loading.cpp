/*
 * Reads a model file or bytes in memory to the end and returns the result as one string.
 * loadModelFile and decodeModelBytes each run a ModelFileSource through readAll, while gunzip and
 * decodeText drive the inflater and the decoder directly. The loops that pull pieces take an empty
 * one for the end.
 */
#include "io/model_loading.h"

#include "io/byte_buffer.h"
#include "io/gzip_inflater.h"
#include "io/model_file_source.h"
#include "io/piece_reader.h"
#include "io/text_decoder.h"

namespace wrml {
namespace {

// Room for the text of `bytes` bytes: as many, and a little for LF becoming CR LF.
std::size_t textEstimate(std::uint64_t bytes) {
    if (bytes >= (std::uint64_t{1} << 40)) return 0; // no file that size fits anyway
    // LF text grows by one byte per line, so 1/32 covers lines averaging 32 bytes or more: 3200
    // bytes reserve 3316. A low guess costs only a reallocation.
    return static_cast<std::size_t>(bytes + bytes / 32 + 16);
}

std::string readAll(ModelFileSource& source, std::size_t estimate) {
    std::string text;
    text.reserve(estimate);
    for (std::string_view block = source.next(); !block.empty(); block = source.next())
        text.append(block);
    return text;
}

} // namespace

bool isGzip(std::string_view bytes) {
    // The casts matter where char is signed: 0x8B would otherwise compare as a negative number and
    // never match.
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
           static_cast<unsigned char>(bytes[1]) == 0x8B;
}

std::string gunzip(std::string_view bytes, std::string_view name, std::uint64_t limit) {
    GzipInflater inflater{std::string(name), limit};
    inflater.feed(bytes);
    std::string out;
    for (std::string_view piece = inflater.inflate(kTextBlock); !piece.empty();
         piece = inflater.inflate(kTextBlock))
        out.append(piece);
    inflater.finish();
    out.shrink_to_fit();
    return out;
}

std::string decodeText(std::string_view bytes) {
    TextDecoder decoder;
    ByteBuffer block;
    std::string text;
    text.reserve(textEstimate(bytes.size()));
    for (std::size_t at = 0; at < bytes.size(); at += kReadPiece) {
        decoder.decode(bytes.substr(at, kReadPiece), block);
        text.append(block.view());
        // The decoder appends to the block, so without this the earlier text would be added again.
        block.clear();
    }
    // A sequence cut short by the end, or input too short to settle a byte-order mark, comes out
    // only here.
    decoder.finish(block);
    text.append(block.view());
    return text;
}

std::string decodeModelBytes(std::string_view bytes, std::string_view name) {
    const auto source = ModelFileSource::fromBytes(bytes, std::string(name), kMaxExpandedSize);
    return readAll(*source, textEstimate(bytes.size()));
}

std::string readFileBytes(const std::filesystem::path& path) {
    PieceReader reader = PieceReader::open(path);
    std::string bytes;
    // The size is only a hint: a pipe reports 0 and is still read to its end.
    if (reader.totalBytes() < (std::uint64_t{1} << 40))
        bytes.reserve(static_cast<std::size_t>(reader.totalBytes()) + 1);
    for (std::string_view piece = reader.next(); !piece.empty(); piece = reader.next())
        bytes.append(piece);
    return bytes;
}

std::string loadModelFile(const std::filesystem::path& path) {
    ModelFileSource source(path, kMaxExpandedSize);
    return readAll(source, textEstimate(source.totalBytes()));
}

} // namespace wrml
