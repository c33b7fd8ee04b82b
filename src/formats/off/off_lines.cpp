/*
 * A cursor over an OFF text that takes it line by line and word by word. nextLine must come before
 * the first word(), since until then the current line is empty. word() stops at the line's end or
 * its comment, so a missing number shows as an empty word and is not taken from the next line.
 * number and countOf turn words into values, and fail places the error.
 */
#include "formats/off/off_lines.h"
#include "formats/quoted_word.h"

#include "core/scene_error.h"

#include <fast_float/fast_float.h>

#include <charconv>
#include <cmath>
#include <string>

namespace wrml::scene {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

std::string shown(std::string_view word) {
    if (word.empty()) return "the line's end";
    return quotedWord(word);
}

} // namespace

bool OffLines::nextLine() {
    std::size_t p = started_ ? lineEnd_ : 0;
    for (;;) {
        if (started_) {
            // Past the rest of the line (a comment) and its break: LF, CR LF or a lone CR.
            while (p < text_.size() && text_[p] != '\n' && text_[p] != '\r') ++p;
            if (p >= text_.size()) return atEnd();
            // CR LF is stepped over as one break, so that it counts as one line.
            p += text_[p] == '\r' && p + 1 < text_.size() && text_[p + 1] == '\n' ? 2 : 1;
        }
        started_ = true;
        ++line_;
        std::size_t end = p;
        while (end < text_.size() && text_[end] != '\n' && text_[end] != '\r' && text_[end] != '#') ++end;
        std::size_t first = p;
        while (first < end && isSpace(text_[first])) ++first;
        lineEnd_ = end;
        if (first < end) {
            at_ = first;
            wordStart_ = first;
            wordLine_ = line_;
            return true;
        }
        // Nothing but space or a comment here: go round again, past the comment and the break.
        p = end;
        if (p >= text_.size()) return atEnd();
    }
}

bool OffLines::atEnd() {
    // Later words come back empty, and another nextLine() ends here again.
    at_ = lineEnd_ = wordStart_ = text_.size();
    wordLine_ = line_;
    return false;
}

std::string_view OffLines::word() {
    while (at_ < lineEnd_ && isSpace(text_[at_])) ++at_;
    wordStart_ = at_;
    wordLine_ = line_;
    while (at_ < lineEnd_ && !isSpace(text_[at_])) ++at_;
    return text_.substr(wordStart_, at_ - wordStart_);
}

void OffLines::fail(SourcePos pos, const std::string& message) const { throw SceneError(message, doc_.place(pos)); }

float OffLines::number(std::string_view what) {
    const std::string_view w = word();
    double v = 0;
    // fast_float: a third of the reader's time went to libstdc++'s from_chars.
    const auto [end, ec] = fast_float::from_chars(w.data(), w.data() + w.size(), v);
    // An out-of-range number passes this test, to get the message below instead.
    if (w.empty() || end != w.data() + w.size() || (ec != std::errc() && ec != std::errc::result_out_of_range))
        fail(at(), shown(w) + " where " + std::string(what) + " was expected");
    // The limit is the largest float. Tested as a double, 1e39 is refused before the cast.
    if (ec == std::errc::result_out_of_range || !std::isfinite(v) || std::fabs(v) > 3.4028234663852886e38)
        fail(at(), shown(w) + " is not a finite single-precision number");
    return static_cast<float>(v);
}

// Errors are placed by at(), so `w` must be the word last read.
std::int64_t OffLines::countOf(std::string_view w, std::string_view what) {
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (w.empty() || ec != std::errc() || end != w.data() + w.size() || v < 0)
        fail(at(), shown(w) + " where " + std::string(what) + " was expected");
    return v;
}

} // namespace wrml::scene
