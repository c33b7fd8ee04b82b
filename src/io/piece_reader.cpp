/*
 * Hands out bytes a piece at a time from a file, standard input or memory through the same next()
 * call. The three factories fill in the state, and file_ then picks the route: null slices the
 * view in memory_, anything else reads into the reused buffer. The total is taken once at opening,
 * while read_ grows with each piece, so the two can be compared for progress.
 */
#include "io/piece_reader.h"

#include "io/file_messages.h"
#include "io/utf8_path.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <sys/stat.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace wrml {
namespace {

using file_messages::fileError;
using file_messages::quotedName;
using file_messages::systemReason;

// The size of the file behind `file` when it is a regular one: a pipe or a
// terminal has none to show progress against.
std::uint64_t regularFileSize(std::FILE* file) {
#ifdef _WIN32
    struct _stat64 status;
    if (_fstat64(_fileno(file), &status) == 0 && (status.st_mode & _S_IFREG))
        return static_cast<std::uint64_t>(status.st_size);
#else
    // The struct keyword is needed because a function of the same name hides the type.
    struct stat status;
    if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode))
        return static_cast<std::uint64_t>(status.st_size);
#endif
    // A failed status call ends here too, so 0 means unknown as well as empty.
    return 0;
}

} // namespace

PieceReader PieceReader::open(const std::filesystem::path& path, std::size_t piece) {
    // A piece size of 0 would make next() return an empty view at once, which callers take for the
    // end.
    PieceReader reader(utf8Text(path), std::max<std::size_t>(piece, 1));
    // fopen opens a folder on some systems and only the first read fails.
    std::error_code ec;
    // With an error code this returns false instead of throwing when the path cannot be examined,
    // so a missing file is reported by the failed open below.
    if (std::filesystem::is_directory(path, ec))
        throw fileError("Unable to open file " + quotedName(reader.name_) + ": " +
                            systemReason(EISDIR),
                        reader.name_);
#ifdef _WIN32
    reader.owned_.reset(_wfopen(path.c_str(), L"rb"));
#else
    reader.owned_.reset(std::fopen(path.c_str(), "rb"));
#endif
    if (!reader.owned_)
        throw fileError("Unable to open file " + quotedName(reader.name_) + ": " +
                            systemReason(errno),
                        reader.name_);
    // file_ only borrows the handle that owned_ closes. For standard input owned_ stays null, so
    // stdin is not closed here.
    reader.file_ = reader.owned_.get();
    reader.total_ = regularFileSize(reader.file_);
    return reader;
}

PieceReader PieceReader::standardInput(std::size_t piece) {
#ifdef _WIN32
    // Text mode would turn CR LF into LF and take a Ctrl-Z byte for the end.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    PieceReader reader("standard input", std::max<std::size_t>(piece, 1));
    reader.file_ = stdin;
    reader.total_ = regularFileSize(stdin);
    return reader;
}

PieceReader PieceReader::memory(std::string_view bytes, std::string name, std::size_t piece) {
    PieceReader reader(std::move(name), std::max<std::size_t>(piece, 1));
    reader.memory_ = bytes;
    reader.total_ = bytes.size();
    return reader;
}

std::string_view PieceReader::next() {
    if (!file_) {
        // Ten bytes with a piece size of 4 come out as 4, 4, 2 and then an empty view.
        const std::string_view piece = memory_.substr(0, piece_);
        memory_.remove_prefix(piece.size());
        read_ += piece.size();
        return piece;
    }
    // After the end a terminal would wait for a second one.
    if (ended_) return {};
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(piece_);
    const std::size_t n = std::fread(buffer_.get(), 1, piece_, file_);
    // A short count means the end or an error, and ferror tells which. A file of exactly one piece
    // needs a second call, which reads 0 bytes.
    if (n < piece_) {
        // Saved at once, since a later library call may change errno.
        const int error = errno;
        if (std::ferror(file_)) {
            if (file_ == stdin)
                throw fileError("Unable to read standard input: " + systemReason(error), name_);
            throw fileError("Unable to read file " + quotedName(name_) + ": " + systemReason(error),
                            name_);
        }
        ended_ = true;
    }
    read_ += n;
    return {buffer_.get(), n};
}

} // namespace wrml
