#include "filtering_pass.h"

#include "byte_scan.h"
#include "conversion_error.h"
#include "number_conversion.h"
#include "statement_block.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <optional>
#include <string>
#include <string_view>

namespace wrml {

std::int32_t GR = 0;

namespace {

constexpr std::string_view kGroupStart = "csoport() DEF PLANT";
constexpr std::string_view kGroupEnd = "csoport.v\xC3\xA9ge";
constexpr std::string_view kColourStart = "sz\xC3\xADn(#";
constexpr std::int32_t kRedAbove = 30000;

// Field `n` of `text` split at `sep`, or nullopt when the split has fewer fields.
std::optional<std::string_view> field(std::string_view text, char sep, std::size_t n) {
    std::size_t begin = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t at = text.find(sep, begin);
        if (at == std::string_view::npos) return std::nullopt;
        begin = at + 1;
    }
    const std::size_t end = text.find(sep, begin);
    return text.substr(begin, end == std::string_view::npos ? text.size() - begin : end - begin);
}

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

std::int32_t faceField(std::string_view text) {
    const std::optional<std::int32_t> value = parseInt32(text);
    if (!value) invalidInteger(text);
    return *value;
}

char* writeDecimal(char* w, std::int64_t value) {
    char digits[24];
    char* d = digits + sizeof digits;
    const bool negative = value < 0;
    auto magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    do {
        *--d = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude);
    if (negative) *w++ = '-';
    const auto n = static_cast<std::size_t>(digits + sizeof digits - d);
    std::memcpy(w, d, n);
    return w + n;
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

// Room for what one field writes, its separator and a statement's CR LF.
constexpr std::size_t kFieldRoom = 64;

class FilteringRun {
  public:
    explicit FilteringRun(ConversionPanes& panes) : panes_(panes), out_(panes.output), block_(out_) {}

    void run() {
        out_.setVisible(false);
        out_.clear();
        K_ = 0;
        O_ = 0;
        GR = 1;
        SMOOTH_ = panes_.smoothNo.checked() ? "1" : "2";
        panes_.bar.setMax(panes_.intermediate.count() - 1);
        panes_.bar.setVisible(true);
        panes_.rowCounter.setVisible(false);

        const std::int32_t lines = panes_.intermediate.count();
        for (std::int32_t S = 0; S < lines; ++S) {
            const std::string_view SOR = panes_.intermediate.line(S);
            panes_.bar.setPosition(S);
            panes_.events.processMessages();
            try {
                filterLine(SOR);
            } catch (...) {
                // What was written before the rejected number stays.
                block_.flush();
                throw;
            }
            // The pane holds every statement of the earlier lines whenever
            // events are handled.
            block_.flush();
        }
        writeGroupBlock();
        block_.flush();

        panes_.bar.setVisible(false);
        out_.setVisible(true);
        const std::int32_t rows = out_.count();
        std::string caption = "ROWS: ";
        appendDecimal(caption, rows);
        panes_.rowCounter.setCaption(caption);
        panes_.rowCounter.setColour(rows > kRedAbove ? LabelColour::Red : LabelColour::Black);
        panes_.rowCounter.setVisible(true);
    }

  private:
    void filterLine(std::string_view SOR) {
        // A line without a space has no field 1; its command word is empty.
        const std::string_view PARANCS = field(SOR, ' ', 1).value_or(std::string_view{});

        if (PARANCS == "appearance") writeColour(SOR);
        if (K_ == 1) {
            K_ = 0;
            vertexBlock(SOR);
        }
        if (K_ == 2) {
            K_ = 0;
            faceBlock(SOR);
        }
        if (PARANCS == "point") K_ = 1;
        if (PARANCS == "coordIndex") K_ = 2;
    }

    void writeColour(std::string_view SOR) {
        const auto S1 = field(SOR, ' ', 8);
        const auto S2 = field(SOR, ' ', 9);
        const auto S3 = field(SOR, ' ', 10);
        // An appearance line too short to carry a colour writes none.
        if (!S1 || !S2 || !S3) return;
        const std::int32_t RR = colourValue(*S1, scratch_);
        const std::int32_t GG = colourValue(*S2, scratch_);
        const std::int32_t BB = colourValue(*S3, scratch_);
        line_.assign(kColourStart);
        appendHex(line_, RR);
        appendHex(line_, GG);
        appendHex(line_, BB);
        line_ += ')';
        block_.add(line_);
    }

    void vertexBlock(std::string_view SOR) {
        line_.assign("obj.start(");
        line_ += SMOOTH_;
        line_ += ')';
        // The tick box is read at every object, as the user may change it mid-run.
        if (panes_.addToGroup.checked()) {
            line_ += " DEF FACE_";
            appendDecimal(line_, GR);
            ++GR;
        }
        block_.add(line_);

        // W, the statement being built, is written in place; a partial one at
        // the end of the line is dropped.
        // The count and write position live in locals: stores through char
        // pointers would otherwise reload members after every byte written.
        std::int32_t O = O_;
        char* w = startStatement('v');
        char* limit = block_.limit();
        // Field 0, before the leading space, is skipped. Commas are dropped
        // from the fields, which is the same as dropping them from the line.
        // The spaces are found ahead of the fields, as in faceBlock.
        const char* const end = SOR.data() + SOR.size();
        const char* fieldStart = nullptr;
        auto onField = [&](const char* fieldEnd) WRML_INLINE {
            if (limit - w < static_cast<std::ptrdiff_t>(kFieldRoom)) {
                w = block_.room(w, kFieldRoom);
                limit = block_.limit();
            }
            copyFieldWithoutCommas(fieldStart, fieldEnd, end, w, limit);
            *w++ = ' ';
            if (++O > 2) {
                block_.end(w);
                O = 0;
                w = startStatement('v');
                limit = block_.limit();
            }
        };
        forEachByte(SOR, ' ', [&](const char* space) WRML_INLINE {
            if (fieldStart) onField(space);
            fieldStart = space + 1;
        });
        if (fieldStart) onField(end);
        O_ = O;
    }

    void faceBlock(std::string_view SOR) {
        std::int32_t O = O_;
        char* w = startStatement('f');
        char* limit = block_.limit();
        const char* const end = SOR.data() + SOR.size();
        const char* fieldStart = SOR.data();
        // The commas are found ahead of the fields, so reading one field never
        // waits for the one before it.
        auto onField = [&](const char* fieldEnd) WRML_INLINE {
            if (limit - w < static_cast<std::ptrdiff_t>(kFieldRoom)) {
                w = block_.room(w, kFieldRoom);
                limit = block_.limit();
            }
            char* const written = plainFaceField(fieldStart, fieldEnd, end, w);
            w = written ? written : generalFaceField(fieldStart, fieldEnd, w);
            if (++O > 3) {
                block_.end(w);
                O = 0;
                w = startStatement('f');
                limit = block_.limit();
            }
            fieldStart = fieldEnd + 1;
        };
        forEachByte(SOR, ',', onField);
        onField(end);
        O_ = O;
        block_.add("obj.end");
        block_.add("");
    }

    char* startStatement(char letter) {
        char* w = block_.begin(kFieldRoom);
        w[0] = letter;
        w[1] = ' ';
        return w + 2;
    }

    // Nearly every face field is spaces, a decimal number without leading
    // zeros of up to nine digits, spaces; or the same around "-1". Writes such
    // a field [p, fieldEnd) of a line ending at `lineEnd` at `w` and returns
    // where the text ends; nullptr when the field is anything else.
    static char* plainFaceField(const char* p, const char* fieldEnd, const char* lineEnd, char* w) {
#if defined(__SSE2__)
        const auto size = static_cast<unsigned>(fieldEnd - p);
        if (fieldEnd - p > 16 || lineEnd - p < 16) return nullptr;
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
        // The number's own 16 bytes must lie inside the line too.
        if (length > 9 || (length > 1 && p[lead] == '0') || lineEnd - (p + lead) < 16) return nullptr;
        // One more than the number, written on its text: the lowest digit
        // that is not a nine goes up by one and the nines after it become
        // zeros. All nines get one digit more, the rare way.
        const __m128i number = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + lead));
        const auto nines = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(number, _mm_set1_epi8('9'))));
        const unsigned notNine = ~nines & ((1u << length) - 1);
        if (notNine) {
            const auto below = static_cast<unsigned>(31 - __builtin_clz(notNine));
            const __m128i at = _mm_set1_epi8(static_cast<char>(below));
            const __m128i position = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
            // +1 on that digit, and -9 turns the nines after it into zeros
            // (what lies beyond the number is overwritten later).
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
        (void)p, (void)fieldEnd, (void)lineEnd, (void)w;
        return nullptr;
#endif
    }

    // Any face field [p, fieldEnd): spaces are dropped from the whole line
    // before it is split at ",", then the field is "-1" or a number.
    char* generalFaceField(const char* p, const char* fieldEnd, char* w) {
        char* const fieldStart = fieldBuffer(static_cast<std::size_t>(fieldEnd - p));
        char* f = fieldStart;
        for (; p < fieldEnd; ++p) {
            *f = *p;
            f += *p != ' ';
        }
        const std::string_view fieldText(fieldStart, static_cast<std::size_t>(f - fieldStart));
        if (fieldText == "-1") return w;
        // One more than any 32-bit value still fits: numbers never wrap.
        w = writeDecimal(w, std::int64_t{faceField(fieldText)} + 1);
        *w++ = ' ';
        return w;
    }

    // Copies the field [p, fieldEnd) of a line ending at `lineEnd` to `w`
    // without its commas. `w` has kFieldRoom bytes of room up to `limit`;
    // both move when a long field needs more.
    void copyFieldWithoutCommas(const char* p, const char* fieldEnd, const char* lineEnd, char*& w, char*& limit) {
        const auto size = static_cast<unsigned>(fieldEnd - p);
#if defined(__SSE2__)
        // Coordinates are short, and a comma, if any, ends the field: one
        // 16-byte step covers nearly every field.
        if (fieldEnd - p <= 16 && lineEnd - p >= 16) {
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
        // Long fields and commas inside a field: byte by byte.
        w = block_.room(w, size + kFieldRoom);
        limit = block_.limit();
        for (; p < fieldEnd; ++p) {
            *w = *p;
            w += *p != ',';
        }
    }

    char* fieldBuffer(std::size_t size) {
        if (field_.size() < size) field_.resize(size);
        return field_.data();
    }

    void writeGroupBlock() {
        block_.add("");
        block_.add("hely(0,0,0)");
        block_.add(kGroupStart);
        for (std::int32_t n = 1; n < GR; ++n) {
            line_.assign(" csoport.add(FACE_");
            appendDecimal(line_, n);
            line_ += ')';
            block_.add(line_);
        }
        block_.add(kGroupEnd);
    }

    ConversionPanes& panes_;
    TextPane& out_;
    StatementBlock block_;
    std::int32_t K_ = 0;
    std::int32_t O_ = 0;
    std::string field_;
    std::string_view SMOOTH_;
    std::string line_;
    std::string scratch_;
};

} // namespace

void Button3Click(ConversionPanes& panes, Sender) {
    FilteringRun(panes).run();
}

} // namespace wrml
