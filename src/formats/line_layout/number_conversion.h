// The number conversions of the filtering pass, with the exact acceptance
// rules the program has always had, independent of the process locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wrml {

/// The 32-bit integer conversion: leading spaces and tabs, an optional sign,
/// decimal digits, or hexadecimal after "$", "x", "X", "0x", "0X", octal after
/// "&", binary after "%". Empty text, any other character, more than 255
/// characters or a value outside the 32-bit range give nullopt.
std::optional<std::int32_t> parseInt32(std::string_view text);

/// A colour component as written in the intermediate text after "." became
/// ",": optional sign, digits with an optional fraction after the comma (a
/// digit on at least one side), optional exponent. nullopt when rejected.
std::optional<double> parseCommaDecimal(std::string_view text);

/// A component value times 255, truncated toward zero on 64 bits, keeping the
/// low 32 bits; 0 when the product is beyond the 64-bit range.
std::int32_t colourComponent(double value);

/// Uppercase hexadecimal with at least two digits; negatives as the eight
/// digits of their 32-bit two's complement.
void appendHex(std::string& out, std::int32_t value);

/// Decimal text of an integer.
void appendDecimal(std::string& out, std::int64_t value);

} // namespace wrml
