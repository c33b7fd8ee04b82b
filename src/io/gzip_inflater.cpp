#include "io/gzip_inflater.h"

#include "io/file_messages.h"

#include <algorithm>

namespace wrml {
namespace {

using file_messages::fileError;
using file_messages::quotedName;

constexpr unsigned char kMagic[2] = {0x1F, 0x8B};

// zlib counts in uInt.
constexpr std::size_t kMostPerCall = std::size_t{1} << 30;

} // namespace

GzipInflater::GzipInflater(std::string name, std::uint64_t limit)
    : name_(std::move(name)), limit_(limit) {
    // 16 + MAX_WBITS: gzip wrapper only, so a zlib or raw stream is refused.
    if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK)
        throw fileError("Unable to decompress file " + quotedName(name_) + ": out of memory",
                        name_);
}

GzipInflater::~GzipInflater() {
    inflateEnd(&stream_);
}

void GzipInflater::fail(const char* reason) const {
    throw fileError("Unable to decompress file " + quotedName(name_) + ": " + reason, name_);
}

void GzipInflater::feed(std::string_view bytes) {
    input_ = bytes;
}

void GzipInflater::startMember() {
    inflateReset(&stream_);
    phase_ = Phase::InMember;
    // The magic number was taken to tell a member from trailing bytes; zlib
    // still wants it. A header gives no output, so one byte of room will do.
    const Bytef* const next = stream_.next_in;
    const uInt left = stream_.avail_in;
    unsigned char unused;
    stream_.next_in = const_cast<Bytef*>(kMagic);
    stream_.avail_in = sizeof kMagic;
    stream_.next_out = &unused;
    stream_.avail_out = 1;
    const int status = ::inflate(&stream_, Z_NO_FLUSH);
    if (status != Z_OK || stream_.avail_in != 0) fail("the gzip data is corrupt");
    stream_.next_in = const_cast<Bytef*>(next);
    stream_.avail_in = left;
}

std::string_view GzipInflater::inflate(std::size_t most) {
    most = std::clamp<std::size_t>(most, 1, kMostPerCall);
    out_.clear();
    for (;;) {
        if (stream_.avail_in == 0 && !input_.empty()) {
            const std::size_t n = std::min(input_.size(), kMostPerCall);
            stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input_.data()));
            stream_.avail_in = static_cast<uInt>(n);
            input_.remove_prefix(n);
            starved_ = false;
        }
        if (phase_ == Phase::Trailing) {
            stream_.avail_in = 0;
            input_ = {};
            return {};
        }
        if (phase_ == Phase::BetweenMembers) {
            if (stream_.avail_in == 0) return {};
            if (*stream_.next_in != kMagic[magicSeen_]) {
                phase_ = Phase::Trailing;
                continue;
            }
            ++stream_.next_in;
            --stream_.avail_in;
            if (++magicSeen_ == 2) startMember();
            continue;
        }
        if (stream_.avail_in == 0 && starved_) return {};

        // Past the limit by one byte is enough to know: text of exactly the
        // limit still ends there.
        const std::uint64_t left = limit_ - total_;
        const std::size_t room = left < most ? static_cast<std::size_t>(left) + 1 : most;
        char* const at = out_.room(room);
        stream_.next_out = reinterpret_cast<Bytef*>(at);
        stream_.avail_out = static_cast<uInt>(room);
        const int status = ::inflate(&stream_, Z_NO_FLUSH);
        const std::size_t produced = room - stream_.avail_out;
        out_.setEnd(at + produced);
        total_ += produced;
        if (total_ > limit_)
            throw fileError("File " + quotedName(name_) + " expands beyond the limit of " +
                                file_messages::sizeText(limit_) + " when decompressed",
                            name_);
        if (status == Z_STREAM_END) {
            phase_ = Phase::BetweenMembers;
            magicSeen_ = 0;
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            fail("the gzip data is corrupt");
        } else if (stream_.avail_out != 0) {
            // Room was left, so zlib took all it had.
            starved_ = true;
        }
        if (produced) return out_.view();
    }
}

void GzipInflater::finish() const {
    if (phase_ == Phase::InMember) fail("the gzip data is truncated");
}

} // namespace wrml
