/*
 * Converts between text and numbers by hand-checked grammars. Both parsers test each character
 * themselves and return nullopt on a mismatch, so library parsing never widens what is accepted.
 * Colour text goes through parseCommaDecimal and then colourComponent, which also absorbs the
 * infinity the parser gives for huge input. The append functions build short output in a local
 * buffer and add it to the caller's string.
 */
#include "formats/line_layout/number_conversion.h"

#include "script/script_writer.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace wrml {
namespace {

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // Above every base in use, so the caller's single test d >= base rejects it. Letters past the
    // base fail the same way: 'g' is 16 and is refused in hexadecimal.
    return 99;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::optional<std::int32_t> parseInt32(std::string_view text) {
    if (text.empty() || text.size() > 255) return std::nullopt;
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int base = 10;
    // The sign comes before the base prefix, so "-$10" is -16 while "$-10" is rejected at the '-'.
    if (i < text.size()) {
        const char c = text[i];
        if (c == '$' || c == 'x' || c == 'X') {
            base = 16;
            ++i;
        } else if (c == '&') {
            base = 8;
            ++i;
        } else if (c == '%') {
            base = 2;
            ++i;
        } else if (c == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            base = 16;
            i += 2;
        }
    }
    // Catches text with no digits after the spaces, sign or prefix, such as "-", "$" or "0x".
    if (i == text.size()) return std::nullopt;
    // The magnitude may reach 2^31 for the most negative value; at most 255
    // characters, so checking against the limit per digit cannot overflow 64 bits.
    const std::uint64_t limit = negative ? 2147483648ULL : 2147483647ULL;
    std::uint64_t magnitude = 0;
    for (; i < text.size(); ++i) {
        const int d = digitValue(text[i]);
        if (d >= base) return std::nullopt;
        magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(d);
        // The limit holds for every base: "$FFFFFFFF" is rejected as too large and does not wrap
        // to -1.
        if (magnitude > limit) return std::nullopt;
    }
    const auto value = static_cast<std::int64_t>(magnitude);
    // Negated in 64 bits, because a magnitude of 2147483648 has no positive 32-bit form.
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::optional<double> parseCommaDecimal(std::string_view text) {
    // Validate the grammar first: from_chars would also take "inf", "nan" and
    // hexadecimal forms, which the program never accepted.
    std::size_t i = 0;
    const std::size_t n = text.size();
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    const std::size_t mantissaStart = i;
    std::size_t digits = 0;
    while (i < n && isDigit(text[i])) ++i, ++digits;
    std::size_t comma = std::string_view::npos;
    if (i < n && text[i] == ',') {
        comma = i++;
        while (i < n && isDigit(text[i])) ++i, ++digits;
    }
    // One digit on either side of the comma is enough: ",5" and "5," pass, a lone "," does not.
    if (digits == 0) return std::nullopt;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < n && isDigit(text[i])) ++i, ++expDigits;
        if (expDigits == 0) return std::nullopt;
    }
    if (i != n) return std::nullopt;

    // The copy leaves out the sign, since from_chars takes no '+', and the sign is put back at the
    // return. The comma's index shifts by the same amount: in "-0,5" it moves from 2 to 1, giving
    // "0.5".
    std::string number(text.substr(mantissaStart));
    if (comma != std::string_view::npos) number[comma - mantissaStart] = '.';
    double value = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value unset on range errors: tiny numbers are 0,
        // huge ones are beyond every range and end as 0 in colourComponent.
        bool tiny = false;
        const auto ePos = number.find_first_of("eE");
        if (ePos != std::string::npos) tiny = number.find('-', ePos) != std::string::npos;
        // A minus in the exponent decides: "1e-400" becomes 0 and "1e400" becomes infinity.
        value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
    } else if (ec != std::errc() || end != number.data() + number.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

// Truncation makes 0.5 give 127 (from 127.5) and -0.5 give -127. Nothing is clamped to 0..255.
std::int32_t colourComponent(double value) {
    const double product = std::trunc(value * 255.0);
    // -2^63 is the lowest 64-bit value; 2^63 is already beyond the range.
    if (!(product >= -9223372036854775808.0 && product < 9223372036854775808.0)) return 0;
    const auto wide = static_cast<std::int64_t>(product);
    // Going through unsigned keeps the low 32 bits: 16843010 * 255 is 4294967550, which ends as
    // 254.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(wide)));
}

void appendHex(std::string& out, std::int32_t value) {
    char buffer[8];
    out.append(buffer, ScriptWriter::putHex(buffer, value));
}

void appendDecimal(std::string& out, std::int64_t value) {
    // Face numbers: short and positive, so skip the general conversion.
    if (value >= 0 && value < 100000) {
        char digits[5];
        int n = 0;
        do {
            // Digits fill the array from its end: 407 puts '7', '0', '4' at indexes 4, 3, 2, and
            // the append starts at index 2. The do loop runs once for 0, so "0" is written.
            digits[4 - n++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value);
        out.append(digits + 5 - n, static_cast<std::size_t>(n));
        return;
    }
    // The longest 64-bit value takes 20 characters with its sign, so to_chars cannot run out of
    // room.
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    (void)ec;
    out.append(buffer, end);
}

} // namespace wrml
