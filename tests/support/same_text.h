// The one assertion for scripts, file contents and other texts that can be
// large: a failure gives the sizes and the first differing line, never the
// texts whole.
#pragma once

#include "first_difference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

namespace wrml::test_support {

/// The line of `text` that holds byte `at`, at most `reach` bytes either
/// side of it, escaped; "(end)" past the text's end.
inline std::string lineAround(std::string_view text, std::size_t at, std::size_t reach = 60) {
    if (at >= text.size()) return "(end)";
    const std::size_t lineStart = at == 0 ? 0 : text.rfind('\n', at - 1) + 1; // npos + 1 is 0
    const std::size_t newline = text.find('\n', at);
    const std::size_t lineEnd = newline == std::string_view::npos ? text.size() : newline + 1;
    const std::size_t from = std::max(lineStart, at > reach ? at - reach : 0);
    const std::size_t to = std::min(lineEnd, at + reach);
    return (from > lineStart ? "..." : "") + escaped(text.substr(from, to - from)) + (to < lineEnd ? "..." : "");
}

/// For EXPECT_PRED_FORMAT2: whether `actual` is `expected` byte for byte.
inline ::testing::AssertionResult sameText(const char* expectedExpression, const char* actualExpression,
                                           std::string_view expected, std::string_view actual) {
    const std::string difference = firstDifference(expected, actual);
    if (difference.empty()) return ::testing::AssertionSuccess();
    const std::size_t at = firstDifferingByte(expected, actual);
    return ::testing::AssertionFailure() << actualExpression << " differs from " << expectedExpression << ": "
                                         << difference << "\n  expected line: " << lineAround(expected, at)
                                         << "\n  actual line:   " << lineAround(actual, at);
}

} // namespace wrml::test_support

#define EXPECT_SAME_TEXT(expected, actual) EXPECT_PRED_FORMAT2(::wrml::test_support::sameText, expected, actual)
#define ASSERT_SAME_TEXT(expected, actual) ASSERT_PRED_FORMAT2(::wrml::test_support::sameText, expected, actual)
