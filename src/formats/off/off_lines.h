// An OFF text as its lines of numbers: comments (from '#') and blank lines
// passed over, any line breaks, each number placed by line and column.
#pragma once

#include "formats/vrml/document.h"

#include <cstdint>
#include <string_view>

namespace wrml::scene {

class OffLines {
  public:
    explicit OffLines(const TextDocument& doc) : doc_(doc), text_(doc.text) {}

    /// Moves to the next line holding anything; false at the text's end,
    /// which at() then names.
    bool nextLine();
    /// The next word of the current line, empty at its end.
    std::string_view word();
    /// Where the word `word()` last gave, or the line's end, stands.
    SourcePos at() const { return {static_cast<std::uint32_t>(wordStart_), wordLine_}; }
    std::uint32_t offset() const { return static_cast<std::uint32_t>(at_); }
    std::uint32_t lineNumber() const { return line_; }

    /// The next word as a finite number / a whole number of at least 0;
    /// throws SceneError naming `what` otherwise.
    float number(std::string_view what);
    std::int64_t count(std::string_view what) { return countOf(word(), what); }
    /// The same for a word already read.
    std::int64_t countOf(std::string_view word, std::string_view what);

    [[noreturn]] void fail(SourcePos pos, const std::string& message) const;

  private:
    bool atEnd();

    const TextDocument& doc_;
    std::string_view text_;
    std::size_t at_ = 0;        // within the current line, or at the next one
    std::size_t lineEnd_ = 0;   // the current line's end (its comment's start)
    std::size_t wordStart_ = 0;
    std::uint32_t wordLine_ = 1;
    std::uint32_t line_ = 0;
    bool started_ = false;
};

} // namespace wrml::scene
