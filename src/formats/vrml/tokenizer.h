// Lexical scanning of VRML97 text (ISO/IEC 14772-1, clause 5 and annex A).
// Works on a string_view of the whole document: tokens are slices of it, and
// numeric arrays are read straight from the text without building tokens.
#pragma once

#include "core/errors.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wrml::scene {

enum class TokenKind : std::uint8_t {
    End,
    Identifier,
    Number,
    String,
    OpenBrace,
    CloseBrace,
    OpenBracket,
    CloseBracket,
    Invalid
};

struct Token {
    TokenKind kind = TokenKind::End;
    std::string_view text; // strings keep their quotes
    std::uint32_t offset = 0;
    std::uint32_t line = 1;
};

/// Where something is in a document: 1-based line, byte offset for the column.
struct SourcePos {
    std::uint32_t offset = 0;
    std::uint32_t line = 1;
};

/// The last place worked out in a text, so that the next one further along
/// the same line is counted on from it: a file of one long line with
/// thousands of warnings then costs one pass, not one per warning.
struct PlaceHint {
    std::uint32_t offset = 0;
    std::uint32_t line = 0;
    std::int64_t column = 1;
};

class Tokenizer {
  public:
    explicit Tokenizer(std::string_view text);

    /// The next token, after white space, commas and comments.
    Token next();
    /// The next token without consuming it.
    const Token& peek();

    /// Reads one number as float / 32-bit integer (decimal or 0x hex) straight
    /// from the text. False, consuming nothing, when the next token is not one.
    bool readFloat(float& value);
    bool readInt(std::int32_t& value);
    /// True (and consumed) when the next token is "]".
    bool takeCloseBracket();
    /// Reads numbers as readInt / readFloat do, appending them to `out`, up to
    /// and including the "]" that ends the list. False when something else
    /// comes first; the numbers before it are kept and it is not consumed.
    bool readIntList(std::vector<std::int32_t>& out);
    bool readFloatList(std::vector<float>& out);
    /// Within a list, `report(context, offset)` is called every
    /// kNumbersBetweenReports numbers with the offset reached: a list may
    /// take seconds, and a read is cancelled where it reports (it may throw).
    void reportLongLists(void (*report)(void* context, std::uint32_t offset), void* context) {
        report_ = report;
        reportContext_ = context;
    }
    static constexpr std::size_t kNumbersBetweenReports = std::size_t{1} << 18;

    /// Continues scanning at `pos` (from position()).
    void seek(SourcePos pos);
    /// Skips tokens up to the "}" or "]" that closes an already read "{" or
    /// "[" (the two nest alike) and returns it; the End token when the text
    /// ends first.
    Token skipNested();
    /// Skips raw text up to the "}" that balances an already read "{",
    /// ignoring quotation marks. False when the text ends first.
    bool skipBalancedBraces();

    /// Position of the next token.
    SourcePos position();
    std::string_view text() const { return text_; }

    /// "line L, column C" for a position of `text` (column counts characters).
    static std::string where(std::string_view text, SourcePos pos, PlaceHint* hint = nullptr);
    /// The same place as data: its line and column.
    static ErrorPlace place(std::string_view text, SourcePos pos, PlaceHint* hint = nullptr);
    /// The value of a string token: quotes removed, \" and \\ unescaped.
    static std::string unquote(std::string_view token);
    /// A token as shown in messages: "}" quoted, long ones cut short.
    static std::string describe(const Token& token);

  private:
    void skipSpace();
    Token scan();
    // Positions at the next token when it is a number (peeked or not); false otherwise.
    bool moveToNumber();
    template <typename T, typename ReadPlain, typename ReadAny>
    bool readList(std::vector<T>& out, ReadPlain readPlain, ReadAny readAny);

    std::string_view text_;
    const char* p_;
    const char* end_;
    std::uint32_t line_ = 1;
    Token peeked_;
    bool hasPeeked_ = false;
    void (*report_)(void*, std::uint32_t) = nullptr;
    void* reportContext_ = nullptr;
};

} // namespace wrml::scene
