// An OBJ or MTL text as its statements: blank lines and comments (a '#' that
// starts a word) passed over, a '\' at a line's end joining the next line on,
// any line breaks, each word placed by line and column.
#pragma once

#include "formats/vrml/document.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace wrml::scene {

class ObjLines {
  public:
    explicit ObjLines(const TextDocument& doc) : doc_(doc), text_(doc.text) {}

    /// Moves to the next statement and returns its keyword; empty at the
    /// text's end, which at() then names.
    std::string_view nextStatement();
    /// The statement's next word, empty at its end.
    std::string_view word();
    /// The rest of the statement, its words joined by one space: a name.
    std::string rest();
    /// Where the word word() last gave, or the statement's end, stands.
    SourcePos at() const { return {static_cast<std::uint32_t>(wordStart_), wordLine_}; }
    std::uint32_t offset() const { return static_cast<std::uint32_t>(at_); }

    /// The next word as a finite single-precision number; throws SceneError
    /// naming `what` otherwise.
    float number(std::string_view what);
    /// The same for a word already read, which stands at `pos`.
    float numberOf(std::string_view word, SourcePos pos, std::string_view what);

    [[noreturn]] void fail(SourcePos pos, const std::string& message) const;

  private:
    void skipSpaces();
    void skipToLineEnd();
    bool continuation(std::size_t& p);

    const TextDocument& doc_;
    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t wordStart_ = 0;
    std::uint32_t line_ = 1;
    std::uint32_t wordLine_ = 1;
    bool ended_ = true; // the statement has reached its line's end
    bool atLineStart_ = true;
};

/// A word as messages show it: quoted and cut short, or "the line's end".
std::string shownWord(std::string_view word);

} // namespace wrml::scene
