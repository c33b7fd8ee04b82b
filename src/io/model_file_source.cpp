#include "io/model_file_source.h"

#include "io/byte_buffer.h"
#include "io/file_messages.h"
#include "io/gzip_inflater.h"
#include "io/text_decoder.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace wrml {
namespace {

using file_messages::fileError;
using file_messages::quotedName;

// How many of the first bytes decide whether text with a NUL is UTF-16 without a mark.
constexpr std::size_t kHeadSize = 512;

bool startsGzip(std::string_view bytes) {
    return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0x1F &&
           static_cast<unsigned char>(bytes[1]) == 0x8B;
}

// UTF-16 without a mark reads as UTF-8 with a NUL beside every ASCII letter.
bool looksLikeUnmarkedUtf16(std::string_view bytes) {
    const std::size_t n = std::min<std::size_t>(bytes.size() & ~std::size_t{1}, kHeadSize);
    if (n < 4) return false;
    for (std::size_t zeroSide = 0; zeroSide < 2; ++zeroSide) {
        bool fits = true;
        for (std::size_t i = 0; i < n && fits; ++i)
            fits = (bytes[i] == '\0') == (i % 2 == zeroSide);
        if (fits) return true;
    }
    return false;
}

} // namespace

struct ModelFileSource::State {
    State(PieceReader r, std::uint64_t limit) : reader(std::move(r)), limit(limit) {}

    // The next bytes after gunzip, empty at the end.
    std::string_view nextBytes();
    // The next bytes read, the first ones included.
    std::string_view nextRead();
    void keepHead(std::string_view bytes);
    [[noreturn]] void refuseBinary();

    PieceReader reader;
    std::uint64_t limit;
    bool started = false;
    bool ended = false;
    ByteBuffer lead;         // the first bytes, when the first read gave fewer than two
    std::string_view unsent; // bytes read to tell gzip, not yet handed on
    std::optional<GzipInflater> gzip;
    TextDecoder decoder;
    ByteBuffer head; // the first bytes after gunzip
    ByteBuffer text;
};

std::string_view ModelFileSource::State::nextRead() {
    if (!unsent.empty()) return std::exchange(unsent, {});
    return reader.next();
}

std::string_view ModelFileSource::State::nextBytes() {
    if (!started) {
        started = true;
        // A pipe's first read may give a single byte: the magic number needs two.
        std::string_view first = reader.next();
        if (first.size() == 1) {
            lead.append(first);
            while (lead.size() < 2) {
                const std::string_view more = reader.next();
                if (more.empty()) break;
                lead.append(more);
            }
            first = lead.view();
        }
        unsent = first;
        if (startsGzip(first)) gzip.emplace(reader.name(), limit);
    }
    if (!gzip) return nextRead();
    for (;;) {
        const std::string_view out = gzip->inflate(kTextBlock);
        if (!out.empty()) return out;
        const std::string_view in = nextRead();
        if (in.empty()) {
            gzip->finish();
            return {};
        }
        gzip->feed(in);
    }
}

void ModelFileSource::State::keepHead(std::string_view bytes) {
    if (head.size() < kHeadSize) head.append(bytes.substr(0, kHeadSize - head.size()));
}

// No VRML text holds a NUL; a file that does is something else opened by
// mistake, and converting it would give an empty script as if all was well.
void ModelFileSource::State::refuseBinary() {
    // Decide on the same first bytes as for the whole file.
    while (head.size() < kHeadSize) {
        const std::string_view more = nextBytes();
        if (more.empty()) break;
        keepHead(more);
    }
    const std::string& name = reader.name();
    if (looksLikeUnmarkedUtf16(head.view()))
        throw fileError("Unable to read file " + quotedName(name) +
                            ": it looks like UTF-16 text without a byte-order mark",
                        name);
    throw fileError("Unable to read file " + quotedName(name) +
                        ": it is not a text file (it holds NUL bytes)",
                    name);
}

ModelFileSource::ModelFileSource(Key, std::unique_ptr<State> state) : state_(std::move(state)) {}

ModelFileSource::ModelFileSource(const std::filesystem::path& path, std::uint64_t expansionLimit)
    : state_(std::make_unique<State>(PieceReader::open(path), expansionLimit)) {}

std::unique_ptr<ModelFileSource> ModelFileSource::standardInput(std::uint64_t expansionLimit) {
    return std::make_unique<ModelFileSource>(
        Key{}, std::make_unique<State>(PieceReader::standardInput(), expansionLimit));
}

std::unique_ptr<ModelFileSource> ModelFileSource::fromBytes(std::string_view bytes,
                                                            std::string name,
                                                            std::uint64_t expansionLimit,
                                                            std::size_t piece) {
    return std::make_unique<ModelFileSource>(
        Key{}, std::make_unique<State>(PieceReader::memory(bytes, std::move(name), piece),
                                       expansionLimit));
}

class ModelFileSource::Bytes final : public ByteSource {
  public:
    explicit Bytes(std::unique_ptr<State> state) : state_(std::move(state)) {}
    std::string_view next() override { return state_->nextBytes(); }
    std::uint64_t bytesRead() const override { return state_->reader.bytesRead(); }
    std::uint64_t totalBytes() const override { return state_->reader.totalBytes(); }

  private:
    std::unique_ptr<State> state_;
};

std::unique_ptr<ByteSource> ModelFileSource::bytesOf(const std::filesystem::path& path, std::uint64_t expansionLimit) {
    return std::make_unique<Bytes>(std::make_unique<State>(PieceReader::open(path), expansionLimit));
}

std::unique_ptr<ByteSource> ModelFileSource::bytesOf(std::string_view bytes, std::string name,
                                                     std::uint64_t expansionLimit, std::size_t piece) {
    return std::make_unique<Bytes>(
        std::make_unique<State>(PieceReader::memory(bytes, std::move(name), piece), expansionLimit));
}

ModelFileSource::~ModelFileSource() = default;

std::string_view ModelFileSource::next() {
    State& s = *state_;
    s.text.clear();
    while (appendNext(s.text) && s.text.empty()) {
    }
    return s.text.view();
}

bool ModelFileSource::appendNext(ByteBuffer& text) {
    State& s = *state_;
    if (s.ended) return false;
    const std::string_view bytes = s.nextBytes();
    if (bytes.empty()) {
        s.decoder.finish(text);
        s.ended = true;
        return true;
    }
    s.keepHead(bytes);
    s.decoder.decode(bytes, text);
    if (s.decoder.sawNul()) s.refuseBinary();
    return true;
}

std::uint64_t ModelFileSource::bytesRead() const {
    return state_->reader.bytesRead();
}

std::uint64_t ModelFileSource::totalBytes() const {
    return state_->reader.totalBytes();
}

const std::string& ModelFileSource::name() const {
    return state_->reader.name();
}

} // namespace wrml
