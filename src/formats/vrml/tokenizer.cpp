/*
 * Cuts VRML text into tokens on demand and reads numbers straight from the characters. scan()
 * makes a token; next() and peek() hand it out, with at most one held back. While one is held, p_
 * and line_ already stand past it, so code that works from p_ has to deal with hasPeeked_ first.
 * Number lists try a quick reader for plain spellings and fall back to readInt() or readFloat(),
 * which take the rest or throw. Line numbers are counted as p_ moves; columns are worked out only
 * when a message needs a place.
 */
#include "formats/vrml/tokenizer.h"

#include "core/scene_error.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace wrml::scene {

namespace {

// Bits rather than plain values: a blank or comma is both Space and Delimiter, a brace only
// Delimiter.
enum CharClass : std::uint8_t { Other = 0, Space = 1, Delimiter = 2 };

// White space for VRML97 includes the comma; delimiters end a number or name.
constexpr std::array<std::uint8_t, 256> makeClasses() {
    std::array<std::uint8_t, 256> c{};
    for (int i = 0; i <= 0x20; ++i) c[i] = Space | Delimiter;
    c[','] = Space | Delimiter;
    for (unsigned char d : {'"', '#', '[', ']', '{', '}'}) c[d] = Delimiter;
    c[0x7f] = Delimiter;
    return c;
}
constexpr std::array<std::uint8_t, 256> kClasses = makeClasses();

inline bool isSpace(char c) { return kClasses[static_cast<unsigned char>(c)] & Space; }
inline bool isDelimiter(char c) { return kClasses[static_cast<unsigned char>(c)] & Delimiter; }
// A line ends at LF, at CR LF (counted at its LF) and at a lone CR.
inline bool endsLine(const char* p, const char* end) {
    // Reads *p, so p must not be `end`. In "a\r\nb" the CR does not count and the LF does, giving
    // one line.
    return *p == '\n' || (*p == '\r' && (p + 1 == end || p[1] != '\n'));
}
inline bool startsNumber(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

} // namespace

// Only pointers into the caller's text are kept, so that text must outlive the tokenizer.
Tokenizer::Tokenizer(std::string_view text)
    : text_(text), p_(text.data()), end_(text.data() + text.size()) {}

void Tokenizer::skipSpace() {
    const char* p = p_;
    while (p != end_) {
        const char c = *p;
#if defined(__SSE2__)
        // Indentation: runs of blanks, 16 at a time.
        if (c == ' ' && end_ - p >= 16 && p[1] == ' ') {
            // One bit for each blank byte, so the lowest zero bit is the length of the run: five
            // blanks and then a letter give 5. Only blanks are passed, so no line end is missed.
            const auto blanks = static_cast<unsigned>(_mm_movemask_epi8(
                _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8(' '))));
            p += blanks == 0xFFFF ? 16 : __builtin_ctz(~blanks);
            continue;
        }
#endif
        if (isSpace(c)) {
            if (endsLine(p, end_)) ++line_;
            ++p;
        } else if (c == '#') {
            while (p != end_ && *p != '\n' && *p != '\r') ++p;
        } else {
            break;
        }
    }
    p_ = p;
}

SourcePos Tokenizer::position() {
    // p_ is already past a peeked token, so its recorded start is the answer.
    if (hasPeeked_) return {peeked_.offset, peeked_.line};
    skipSpace();
    return {static_cast<std::uint32_t>(p_ - text_.data()), line_};
}

// `pos` must come from this same text, since the line is taken on trust and not recounted. A
// peeked token is forgotten, as it belongs to the old place.
void Tokenizer::seek(SourcePos pos) {
    p_ = text_.data() + pos.offset;
    line_ = pos.line;
    hasPeeked_ = false;
}

// Call it with the opening brace or bracket already taken, as depth starts at 1. Both kinds share
// one count and are not matched against each other. It returns the closing token, or End when the
// text runs out first.
Token Tokenizer::skipNested() {
    for (int depth = 1;;) {
        Token t = next();
        switch (t.kind) {
        case TokenKind::OpenBrace:
        case TokenKind::OpenBracket: ++depth; break;
        case TokenKind::CloseBrace:
        case TokenKind::CloseBracket:
            if (--depth == 0) return t;
            break;
        case TokenKind::End: return t;
        default: break;
        }
    }
}

// Counts characters, not tokens, so braces inside quotes or comments count as well. The opening
// brace must be taken and nothing peeked, because it starts at p_. On false, p_ is at the end of
// the text.
bool Tokenizer::skipBalancedBraces() {
    int depth = 1;
    for (; p_ != end_; ++p_) {
        if (endsLine(p_, end_)) ++line_;
        if (*p_ == '{') ++depth;
        if (*p_ == '}' && --depth == 0) {
            ++p_;
            return true;
        }
    }
    return false;
}

Token Tokenizer::scan() {
    skipSpace();
    Token t;
    t.offset = static_cast<std::uint32_t>(p_ - text_.data());
    t.line = line_;
    if (p_ == end_) return t;
    const char* start = p_;
    const char c = *p_;
    switch (c) {
    case '{': t.kind = TokenKind::OpenBrace; ++p_; break;
    case '}': t.kind = TokenKind::CloseBrace; ++p_; break;
    case '[': t.kind = TokenKind::OpenBracket; ++p_; break;
    case ']': t.kind = TokenKind::CloseBracket; ++p_; break;
    case '"': {
        ++p_;
        while (p_ != end_ && *p_ != '"') {
            // Steps over the backslash so that the character after it, perhaps a quotation mark,
            // cannot close the string. A line break inside the string still counts.
            if (*p_ == '\\' && p_ + 1 != end_) ++p_;
            if (endsLine(p_, end_)) ++line_;
            ++p_;
        }
        if (p_ == end_) {
            // Placed at the opening mark, since by now p_ and line_ are at the end of the text.
            throw SceneError("string without its closing quotation mark", place(text_, {t.offset, t.line}));
        }
        ++p_;
        t.kind = TokenKind::String;
        break;
    }
    default:
        // The first character is taken whatever it is, so a delimiter such as 0x7f cannot stall
        // the scan.
        ++p_;
        while (p_ != end_ && !isDelimiter(*p_)) ++p_;
        // The first character alone decides: "12abc" and "-x" are Number tokens too, and are
        // refused only when read as numbers.
        t.kind = startsNumber(c) ? TokenKind::Number
                 : (c == '\\' || c == 0x7f) ? TokenKind::Invalid
                                            : TokenKind::Identifier;
        break;
    }
    t.text = std::string_view(start, static_cast<std::size_t>(p_ - start));
    return t;
}

Token Tokenizer::next() {
    if (hasPeeked_) {
        hasPeeked_ = false;
        return peeked_;
    }
    return scan();
}

const Token& Tokenizer::peek() {
    if (!hasPeeked_) {
        peeked_ = scan();
        hasPeeked_ = true;
    }
    return peeked_;
}

// Looks for the bracket without building a token, which matters after each number of a list. On
// false, at most white space and comments have been passed.
bool Tokenizer::takeCloseBracket() {
    if (hasPeeked_) {
        if (peeked_.kind != TokenKind::CloseBracket) return false;
        hasPeeked_ = false;
        return true;
    }
    skipSpace();
    if (p_ != end_ && *p_ == ']') {
        ++p_;
        return true;
    }
    return false;
}

namespace {

[[noreturn]] void badNumber(std::string_view text, const char* begin, const char* end,
                            std::uint32_t line, std::string_view what) {
    // The message shows the whole word, up to the next delimiter, not just the part that failed.
    const char* stop = begin;
    while (stop != end && !isDelimiter(*stop)) ++stop;
    Token t;
    t.kind = TokenKind::Number;
    t.text = std::string_view(begin, static_cast<std::size_t>(stop - begin));
    throw SceneError(Tokenizer::describe(t) + " is not " + std::string(what),
                     Tokenizer::place(text, {static_cast<std::uint32_t>(begin - text.data()), line}));
}

} // namespace

// Puts p_ at the first character of a number. A peeked number is given back by moving p_ and line_
// to its start, to be read again from its characters; a peeked token of another kind stays peeked.
bool Tokenizer::moveToNumber() {
    if (hasPeeked_) {
        if (peeked_.kind != TokenKind::Number) return false;
        hasPeeked_ = false;
        p_ = text_.data() + peeked_.offset;
        line_ = peeked_.line;
    } else {
        skipSpace();
        if (p_ == end_ || !startsNumber(*p_)) return false;
    }
    return true;
}

namespace {

// Powers of ten that a float holds exactly.
constexpr float kExactPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

// Plain decimals whose digits make at most 2^24, as nearly every exporter writes them:
// the digits and the power of ten are exact floats, so one division rounds
// exactly as a full conversion would. Null when the number is anything else.
const char* readPlainDecimal(const char* p, const char* end, float& value) {
    const bool negative = p != end && *p == '-';
    const char* q = negative ? p + 1 : p;
    std::uint32_t digits = 0;
    int count = 0, fraction = 0;
    // Nine digits at most, before and after the point together, so `digits` cannot overflow 32
    // bits. A tenth digit is no delimiter, and the check below then returns null.
    for (; q != end && static_cast<unsigned>(*q - '0') < 10 && count < 9; ++q, ++count)
        digits = digits * 10 + static_cast<unsigned>(*q - '0');
    if (q != end && *q == '.') {
        for (++q; q != end && static_cast<unsigned>(*q - '0') < 10 && count < 9; ++q, ++count, ++fraction)
            digits = digits * 10 + static_cast<unsigned>(*q - '0');
    }
    // "-12.50" gives digits 1250 and fraction 2, so 1250 / 100 = 12.5, then negated. "1e5" stops
    // at the "e" and "+1" has no digits at its start, so both are left to the full conversion.
    if (count == 0 || digits > (1u << 24) || fraction > 10 || (q != end && !isDelimiter(*q))) return nullptr;
    const float magnitude = static_cast<float>(digits) / kExactPowers[fraction];
    value = negative ? -magnitude : magnitude;
    return q;
}

// Plain decimal integers, as nearly every index is written. Null when the
// number is anything else.
const char* readPlainInt(const char* q, const char* end, std::int32_t& value) {
    const bool minus = q != end && *q == '-';
    if (minus) ++q;
    const char* digits = q;
    std::uint64_t u = 0;
    // Ten digits fit easily in 64 bits; an eleventh leaves q on a digit, which is no delimiter,
    // and gives null.
    while (q != end && q - digits < 10 && static_cast<unsigned>(*q - '0') < 10) {
        u = u * 10 + static_cast<unsigned>(*q - '0');
        ++q;
    }
    const bool ends = q == end || isDelimiter(*q);
    // The negative side reaches one further, to -2147483648, which is why the sign is applied in
    // 64 bits.
    if (q == digits || !ends || u > (minus ? 2147483648u : 2147483647u)) return nullptr;
    value = minus ? static_cast<std::int32_t>(-static_cast<std::int64_t>(u)) : static_cast<std::int32_t>(u);
    return q;
}

} // namespace

// Appends numbers up to the closing bracket, which it takes; the opening one must be taken
// already. False means that something other than a number or the bracket came next, with the
// numbers before it left in `out`.
template <typename T, typename ReadPlain, typename ReadAny>
bool Tokenizer::readList(std::vector<T>& out, ReadPlain readPlain, ReadAny readAny) {
    std::size_t nextReport = out.size() + kNumbersBetweenReports;
    for (;;) {
        if (report_ && out.size() >= nextReport) {
            nextReport = out.size() + kNumbersBetweenReports;
            report_(reportContext_, static_cast<std::uint32_t>(p_ - text_.data()));
        }
        // The quick way starts at p_, which is past a peeked token, so a peeked number has to go
        // through readAny instead.
        if (!hasPeeked_) {
            // Between the numbers of one line: blanks and commas only.
            const char* p = p_;
            while (p != end_ && (*p == ' ' || *p == ',')) ++p;
            p_ = p;
            T value;
            if (const char* stop = readPlain(p, end_, value)) {
                p_ = stop;
                out.push_back(value);
                continue;
            }
        }
        // Reached at a line break, a comment, the bracket or a number not in plain form.
        // takeCloseBracket() skips the space, so the loop is back on the quick way after one
        // number.
        if (takeCloseBracket()) return true;
        T value;
        if (!(this->*readAny)(value)) return false;
        out.push_back(value);
    }
}

bool Tokenizer::readIntList(std::vector<std::int32_t>& out) {
    return readList(out, readPlainInt, &Tokenizer::readInt);
}

bool Tokenizer::readFloatList(std::vector<float>& out) {
    return readList(out, readPlainDecimal, &Tokenizer::readFloat);
}

bool Tokenizer::readFloat(float& value) {
    if (!moveToNumber()) return false;
    if (const char* stop = readPlainDecimal(p_, end_, value)) {
        p_ = stop;
        return true;
    }
    const char* begin = p_;
    // from_chars accepts no plus sign, so it is stepped over here. "+-5" would then pass as -5,
    // hence the test of `begin != s` below.
    const char* s = *p_ == '+' ? p_ + 1 : p_;
    auto [ptr, ec] = std::from_chars(s, end_, value);
    if (ec == std::errc::result_out_of_range) {
        // Values beyond float's range are kept as the nearest float (0 or a
        // denormal for tiny ones); only values beyond double's are refused.
        double d = 0;
        // "1e-50" is too small for a float but not for a double, and becomes 0. "1e39" is too
        // large for a float and is refused with its own message.
        auto r = std::from_chars(s, end_, d);
        if (r.ec == std::errc() && std::isfinite(static_cast<float>(d))) {
            value = static_cast<float>(d);
            ptr = r.ptr;
            ec = std::errc();
        } else if (r.ec == std::errc() && std::fabs(d) < 1.0) {
            value = 0.0f;
            ptr = r.ptr;
            ec = std::errc();
        } else if (r.ec == std::errc() && (r.ptr == end_ || isDelimiter(*r.ptr))) {
            // A real number, but no model coordinate or colour can hold it.
            badNumber(text_, begin, end_, line_, "within the range of single-precision numbers");
        }
    }
    // from_chars also reads words such as "-inf", so the value must be finite as well as end at a
    // delimiter.
    if (ec != std::errc() || (ptr != end_ && !isDelimiter(*ptr)) || (begin != s && *s == '-') ||
        !std::isfinite(value)) {
        badNumber(text_, begin, end_, line_, "a number");
    }
    p_ = ptr;
    return true;
}

bool Tokenizer::readInt(std::int32_t& value) {
    if (!moveToNumber()) return false;
    const char* begin = p_;
    if (const char* stop = readPlainInt(p_, end_, value)) {
        p_ = stop;
        return true;
    }
    // Left for here are a plus sign, hexadecimal, and spellings of more than ten digits such as
    // "00000000012", besides the errors.
    const char* s = p_;
    bool negative = false;
    if (*s == '+' || *s == '-') {
        negative = *s == '-';
        ++s;
    }
    std::int64_t magnitude = 0;
    const char* ptr = s;
    std::errc ec = std::errc();
    if (end_ - s > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        // Hexadecimal is how SFImage pixels and some index fields are written;
        // 0xFFFFFFFF-style values keep their 32-bit pattern.
        std::uint32_t u = 0;
        auto r = std::from_chars(s + 2, end_, u, 16);
        ptr = r.ptr;
        ec = r.ptr == s + 2 ? std::errc::invalid_argument : r.ec;
        // Going through 32 bits makes 0xFFFFFFFF come out as -1.
        magnitude = static_cast<std::int32_t>(u);
    } else {
        auto r = std::from_chars(s, end_, magnitude, 10);
        ptr = r.ptr;
        ec = r.ec;
        // 2147483648 itself passes, because a minus sign may still make it valid; without one, the
        // range check further down refuses it.
        if (ec == std::errc() && magnitude > std::int64_t{2147483648}) ec = std::errc::result_out_of_range;
    }
    if (ec != std::errc() || (ptr != end_ && !isDelimiter(*ptr))) {
        badNumber(text_, begin, end_, line_, "an integer");
    }
    const std::int64_t v = negative ? -magnitude : magnitude;
    if (v > INT32_MAX || v < INT32_MIN) badNumber(text_, begin, end_, line_, "a 32-bit integer");
    value = static_cast<std::int32_t>(v);
    p_ = ptr;
    return true;
}

// The column counts from 1 in characters. A hint must belong to the same text, as only its line
// and offset are compared; it saves going over a long line again for each message about it.
ErrorPlace Tokenizer::place(std::string_view text, SourcePos pos, PlaceHint* hint) {
    std::size_t start = pos.offset;
    std::int64_t column = 1;
    if (hint && hint->line == pos.line && hint->offset <= pos.offset) {
        // Further along the line of the last place asked for: count on from there.
        start = hint->offset;
        column = hint->column;
    } else {
        while (start > 0 && text[start - 1] != '\n' && text[start - 1] != '\r') --start;
    }
    for (std::size_t i = start; i < pos.offset && i < text.size(); ++i) {
        // UTF-8 continuation bytes add nothing, so a two-byte letter is one column.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
    }
    if (hint) *hint = {pos.offset, pos.line, column};
    return ErrorPlace{std::nullopt, pos.line, column};
}

std::string Tokenizer::where(std::string_view text, SourcePos pos, PlaceHint* hint) {
    const ErrorPlace at = place(text, pos, hint);
    return "line " + std::to_string(*at.line) + ", column " + std::to_string(*at.column);
}

// Drops the first and last character unchecked, so `token` must be a String token with its marks.
// A backslash only makes the next character literal: \" gives a quotation mark and \n the letter
// n.
std::string Tokenizer::unquote(std::string_view token) {
    std::string out;
    if (token.size() < 2) return out;
    token = token.substr(1, token.size() - 2);
    out.reserve(token.size());
    for (std::size_t i = 0; i < token.size(); ++i) {
        if (token[i] == '\\' && i + 1 < token.size()) ++i;
        out += token[i];
    }
    return out;
}

std::string Tokenizer::describe(const Token& token) {
    if (token.kind == TokenKind::End) return "the end of the file";
    std::string_view t = token.text;
    std::string shown;
    // The cut moves back to the start of a UTF-8 character, so that the message never ends in half
    // of one.
    if (t.size() > 40) {
        std::size_t cut = 40;
        while (cut > 0 && (static_cast<unsigned char>(t[cut]) & 0xC0) == 0x80) --cut;
        shown = std::string(t.substr(0, cut)) + "...";
    } else {
        shown = t;
    }
    // A String token's text begins with its own quotation mark, so none are added.
    if (token.kind == TokenKind::String) return shown;
    return "\"" + shown + "\"";
}

} // namespace wrml::scene
