#include "formats/line_layout/filtering_pass.h"

#include "formats/line_layout/byte_scan.h"
#include "core/errors.h"
#include "formats/line_layout/number_conversion.h"

#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wrml {

constinit thread_local std::int32_t GR = 0;

namespace {

constexpr std::size_t kFieldRoom = ScriptWriter::kFieldRoom;
// The longest keyword, "appearance" and "coordIndex": a longer command word is none.
constexpr std::size_t kLongestKeyword = 10;

std::string quoted(std::string_view text) {
    std::string message;
    message.reserve(text.size() + 24);
    message += '"';
    message += text;
    message += '"';
    return message;
}

[[noreturn]] void invalidFloat(std::string_view text) {
    throw ConversionError(quoted(text) + " is an invalid float");
}

[[noreturn]] void invalidInteger(std::string_view text) {
    throw ConversionError(quoted(text) + " is an invalid integer");
}

std::int32_t colourValue(std::string_view source, std::string& scratch) {
    scratch.assign(source);
    for (char& c : scratch)
        if (c == '.') c = ',';
    const std::optional<double> value = parseCommaDecimal(scratch);
    if (!value) invalidFloat(scratch);
    return colourComponent(*value);
}

// Adds one to the decimal digits [first, w) in place; returns the new end.
char* incrementDigits(char* first, char* w) {
    char* d = w - 1;
    while (d >= first && *d == '9') *d-- = '0';
    if (d >= first) {
        ++*d;
        return w;
    }
    *first = '1';
    *w = '0';
    return w + 1;
}

// Nearly every face field is spaces, a decimal number without leading zeros
// of up to nine digits, spaces; or the same around "-1". Writes such a field
// [p, fieldEnd) of a piece ending at `pieceEnd` at `w` and returns where the
// text ends; nullptr when the field is anything else, or too near the
// piece's end to be read 16 bytes at a time.
WRML_INLINE inline char* plainFaceField(const char* p, const char* fieldEnd, const char* pieceEnd, char* w) {
#if defined(__SSE2__)
    const auto size = static_cast<unsigned>(fieldEnd - p);
    if (fieldEnd - p > 16 || pieceEnd - p < 16) return nullptr;
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(' '))));
    const auto digits = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_and_si128(_mm_cmpgt_epi8(chunk, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(chunk, _mm_set1_epi8('9' + 1)))));
    const unsigned text = ~spaces & ((1u << size) - 1);
    if (!text) return nullptr;
    const auto lead = static_cast<unsigned>(__builtin_ctz(text));
    const unsigned run = text >> lead;
    // Spaces inside the field join its pieces: the general way.
    if (run & (run + 1)) return nullptr;
    const auto length = static_cast<unsigned>(32 - __builtin_clz(run));
    if (text & ~digits) {
        const bool marker = length == 2 && p[lead] == '-' && p[lead + 1] == '1';
        return marker ? w : nullptr;
    }
    // The number's own 16 bytes must lie inside the piece too.
    if (length > 9 || (length > 1 && p[lead] == '0') || pieceEnd - (p + lead) < 16) return nullptr;
    // One more than the number, written on its text: the lowest digit that is
    // not a nine goes up by one and the nines after it become zeros. All
    // nines get one digit more, the rare way.
    const __m128i number = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + lead));
    const auto nines = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(number, _mm_set1_epi8('9'))));
    const unsigned notNine = ~nines & ((1u << length) - 1);
    if (notNine) {
        const auto below = static_cast<unsigned>(31 - __builtin_clz(notNine));
        const __m128i at = _mm_set1_epi8(static_cast<char>(below));
        const __m128i position = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        // +1 on that digit, and -9 turns the nines after it into zeros (what
        // lies beyond the number is overwritten later).
        const __m128i addend = _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(position, at), _mm_set1_epi8(1)),
                                            _mm_and_si128(_mm_cmpgt_epi8(position, at), _mm_set1_epi8(-9)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w), _mm_add_epi8(number, addend));
        w += length;
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(w), number);
        w = incrementDigits(w, w + length);
    }
    *w++ = ' ';
    return w;
#else
    (void)p, (void)fieldEnd, (void)pieceEnd, (void)w;
    return nullptr;
#endif
}

// Copies [p, fieldEnd) of a piece ending at `pieceEnd` to `w` without its
// commas. `w` has kFieldRoom bytes of room up to `limit`; both move when a
// long stretch needs more.
WRML_INLINE inline void copyWithoutCommas(ScriptWriter& writer, const char* p, const char* fieldEnd,
                                          const char* pieceEnd, char*& w, char*& limit) {
    const auto size = static_cast<unsigned>(fieldEnd - p);
#if defined(__SSE2__)
    // Coordinates are short, and a comma, if any, ends the field: one 16-byte
    // step covers nearly every field.
    if (fieldEnd - p <= 16 && pieceEnd - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const auto commas = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, _mm_set1_epi8(','))));
        const unsigned inField = commas & ((1u << size) - 1);
        if (inField == 0 || inField == 1u << (size - 1)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(w), chunk);
            w += size - (inField ? 1 : 0);
            return;
        }
    }
#endif
    // Long stretches, commas inside a field, and the piece's last bytes: byte by byte.
    w = writer.room(w, size + kFieldRoom);
    limit = writer.limit();
    for (; p < fieldEnd; ++p) {
        *w = *p;
        w += *p != ',';
    }
}

// Room for one more field of the statement being made at `w`.
WRML_INLINE inline void fieldRoom(ScriptWriter& writer, char*& w, char*& limit) {
    if (limit - w < static_cast<std::ptrdiff_t>(kFieldRoom)) {
        w = writer.room(w, kFieldRoom);
        limit = writer.limit();
    }
}

// Counts a field written; past `most` fields (O > most) the statement ends and
// the next begins, with O back at 0.
template <char Letter>
WRML_INLINE inline void countField(ScriptWriter& writer, std::int32_t& O, std::int32_t most, char*& w, char*& limit) {
    if (++O > most) {
        writer.endStatement(w);
        O = 0;
        w = Letter == 'v' ? writer.startVertex() : writer.startFace();
        limit = writer.limit();
    }
}

} // namespace

FilteringPass::FilteringPass(ScriptWriter& writer, bool addToGroup) : writer_(writer), addToGroup_(addToGroup) {
    GR = 1;
}

void FilteringPass::feed(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    if (pendingBreak_ && p < end) {
        // CR LF and LF CR are one break, also when a piece's edge parts them.
        if ((*p == '\r' || *p == '\n') && *p != pendingBreak_) ++p;
        pendingBreak_ = 0;
    }
    while (p < end) {
        const char* const brk = findEither(p, end, '\r', '\n');
        if (brk > p) {
            lineOpen_ = true;
            piece(p, brk);
        }
        if (brk == end) break;
        lineEnd();
        p = brk + 1;
        if (p == end) {
            pendingBreak_ = *brk;
            break;
        }
        if ((*p == '\r' || *p == '\n') && *p != *brk) ++p;
    }
}

void FilteringPass::feedLine(std::string_view line) {
    if (!line.empty()) piece(line.data(), line.data() + line.size());
    lineEnd();
}

void FilteringPass::finish() {
    if (lineOpen_) lineEnd();
    writer_.groupBlock();
}

void FilteringPass::piece(const char* p, const char* end) {
    if (phase_ == Phase::Head) {
        headPiece(p, end);
        return;
    }
    if (phase_ == Phase::Vertex) vertexPiece(p, end);
    else if (phase_ == Phase::Face) facePiece(p, end);
}

// The head of a line, up to where its role is known: the end of field 1, or
// on an "appearance" line the end of field 10. A data line's head is kept to
// be handed to its block after the colour; other lines keep only their
// command word and colour fields, so no line is ever held whole.
void FilteringPass::headPiece(const char* p, const char* end) {
    const bool keep = K_ != 0;
    while (p < end) {
        const char* space = static_cast<const char*>(std::memchr(p, ' ', static_cast<std::size_t>(end - p)));
        const char* const fieldEnd = space ? space : end;
        // Field 0 matters only to a face block: a vertex block skips it.
        if (keep && (spaces_ > 0 || K_ == 2)) head_.append(p, fieldEnd);
        if (spaces_ == 1) {
            PARANCS_.append(p, std::min<std::size_t>(static_cast<std::size_t>(fieldEnd - p),
                                                     kLongestKeyword + 1 - std::min(PARANCS_.size(), kLongestKeyword + 1)));
            if (PARANCS_.size() > kLongestKeyword) {
                longCommand_ = true;
                decide();
                piece(fieldEnd, end);
                return;
            }
        } else if (spaces_ >= 8 && spaces_ <= 10) {
            colourFields_[spaces_ - 8].append(p, fieldEnd);
        }
        if (!space) return;
        // A space ends the field: is the line's role known now?
        if ((spaces_ == 1 && PARANCS_ != "appearance") || spaces_ == 10) {
            decide();
            piece(space, end);
            return;
        }
        if (keep) head_ += ' ';
        ++spaces_;
        p = space + 1;
    }
}

void FilteringPass::decide() {
    const bool appearance = !longCommand_ && spaces_ >= 1 && PARANCS_ == "appearance";
    // An appearance line too short to carry a colour writes none.
    if (appearance && spaces_ >= 10) writeColour();
    // Swapped, not moved: both buffers keep their room from line to line.
    replay_.swap(head_);
    head_.clear();
    const std::string& head = replay_;
    if (K_ == 1) {
        K_ = 0;
        phase_ = Phase::Vertex;
        // The tick box is read at every object, as the user may change it mid-run.
        writer_.objectStart(addToGroup_);
        GR = static_cast<std::int32_t>(writer_.groupedObjects() + 1);
        w_ = writer_.startVertex();
        inField0_ = true;
        if (!head.empty()) vertexPiece(head.data(), head.data() + head.size());
    } else if (K_ == 2) {
        K_ = 0;
        phase_ = Phase::Face;
        w_ = writer_.startFace();
        faceField_.clear();
        if (!head.empty()) facePiece(head.data(), head.data() + head.size());
    } else {
        phase_ = Phase::Skip;
    }
}

void FilteringPass::writeColour() {
    const std::int32_t RR = colourValue(colourFields_[0], scratch_);
    const std::int32_t GG = colourValue(colourFields_[1], scratch_);
    const std::int32_t BB = colourValue(colourFields_[2], scratch_);
    writer_.colour(RR, GG, BB);
}

// Vertex block: commas dropped, fields split at spaces, field 0 skipped,
// every three fields a statement. The field at the piece's end stays open in W.
void FilteringPass::vertexPiece(const char* p, const char* end) {
    if (inField0_) {
        const char* space = static_cast<const char*>(std::memchr(p, ' ', static_cast<std::size_t>(end - p)));
        if (!space) return;
        inField0_ = false;
        p = space + 1;
    }
    // The count and write position live in locals: stores through char
    // pointers would otherwise reload members after every byte written.
    std::int32_t O = O_;
    char* w = w_;
    char* limit = writer_.limit();
    const char* fieldStart = p;
    auto onField = [&](const char* fieldEnd) WRML_INLINE {
        fieldRoom(writer_, w, limit);
        copyWithoutCommas(writer_, fieldStart, fieldEnd, end, w, limit);
        *w++ = ' ';
        countField<'v'>(writer_, O, 2, w, limit);
        fieldStart = fieldEnd + 1;
    };
    // The spaces are found ahead of the fields, so copying one field never
    // waits on finding the next.
    forEachByte(std::string_view(p, static_cast<std::size_t>(end - p)), ' ', onField);
    if (fieldStart < end) {
        fieldRoom(writer_, w, limit);
        copyWithoutCommas(writer_, fieldStart, end, end, w, limit);
    }
    O_ = O;
    w_ = w;
}

// Face block: spaces dropped, fields split at commas, "-1" skipped, the rest
// numbered from 1, every four fields a statement. A field cut by the piece's
// end waits in faceField_.
void FilteringPass::facePiece(const char* p, const char* end) {
    std::int32_t O = O_;
    char* w = w_;
    char* limit = writer_.limit();
    const char* fieldStart = p;
    auto onField = [&](const char* fieldEnd) WRML_INLINE {
        fieldRoom(writer_, w, limit);
        char* written = nullptr;
        if (faceField_.empty()) written = plainFaceField(fieldStart, fieldEnd, end, w);
        if (written) {
            w = written;
        } else {
            for (const char* c = fieldStart; c < fieldEnd; ++c)
                if (*c != ' ') faceField_ += *c;
            w = generalFaceField(faceField_, w);
            faceField_.clear();
        }
        countField<'f'>(writer_, O, 3, w, limit);
        fieldStart = fieldEnd + 1;
    };
    // The commas are found ahead of the fields, so reading one field never
    // waits for the one before it.
    forEachByte(std::string_view(p, static_cast<std::size_t>(end - p)), ',', onField);
    for (const char* c = fieldStart; c < end; ++c)
        if (*c != ' ') faceField_ += *c;
    O_ = O;
    w_ = w;
}

// Any face field, its spaces already dropped: "-1", or a number written one higher.
char* FilteringPass::generalFaceField(std::string_view field, char* w) {
    if (field == "-1") return w;
    const std::optional<std::int32_t> value = parseInt32(field);
    if (!value) invalidInteger(field);
    // One more than any 32-bit value still fits: numbers never wrap.
    w = ScriptWriter::putNumber(w, std::int64_t{*value} + 1);
    *w++ = ' ';
    return w;
}

void FilteringPass::lineEnd() {
    if (phase_ == Phase::Head) decide();
    if (phase_ == Phase::Vertex) {
        // The field after the last space counts too; a statement left
        // unfinished is dropped, its count carried in O.
        if (!inField0_) {
            char* w = writer_.room(w_, kFieldRoom);
            *w++ = ' ';
            if (++O_ > 2) {
                writer_.endStatement(w);
                O_ = 0;
            }
        }
    } else if (phase_ == Phase::Face) {
        char* w = writer_.room(w_, kFieldRoom);
        w = generalFaceField(faceField_, w);
        faceField_.clear();
        if (++O_ > 3) {
            writer_.endStatement(w);
            O_ = 0;
        }
        writer_.objectEnd();
    }
    const bool hasCommand = !longCommand_ && spaces_ >= 1;
    K_ = hasCommand && PARANCS_ == "point" ? 1 : hasCommand && PARANCS_ == "coordIndex" ? 2 : 0;

    lineOpen_ = false;
    phase_ = Phase::Head;
    spaces_ = 0;
    PARANCS_.clear();
    longCommand_ = false;
    for (std::string& field : colourFields_) field.clear();
    head_.clear();
    w_ = nullptr;
}

} // namespace wrml
