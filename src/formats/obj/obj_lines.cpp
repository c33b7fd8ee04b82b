/*
 * Cuts a text into statements and their words without copying it, while counting lines for error
 * places. nextStatement moves to the next non-blank line and returns its keyword; word then gives
 * the arguments one by one and an empty view at the statement's end. All of them share the
 * position at_, the line count and the flag ended_, which skipSpaces sets once nothing is left in
 * the statement. Number reading builds on word and throws on bad input.
 */
#include "formats/obj/obj_lines.h"
#include "formats/quoted_word.h"

#include "core/scene_error.h"

#include <fast_float/fast_float.h>

#include <cmath>

namespace wrml::scene {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}
bool isBreak(char c) {
    return c == '\n' || c == '\r';
}

} // namespace

std::string shownWord(std::string_view word) {
    if (word.empty()) return "the line's end";
    return quotedWord(word);
}

// A '\' with nothing but spaces after it on its line: `p` moves past the
// line break (or to the text's end).
bool ObjLines::continuation(std::size_t& p) {
    // A backslash followed by anything else on its line is an ordinary character, and then neither
    // `p` nor the line count changes.
    if (p >= text_.size() || text_[p] != '\\') return false;
    std::size_t q = p + 1;
    while (q < text_.size() && isSpace(text_[q]))
        ++q;
    if (q < text_.size() && !isBreak(text_[q])) return false;
    if (q < text_.size()) {
        q += text_[q] == '\r' && q + 1 < text_.size() && text_[q + 1] == '\n' ? 2 : 1;
        ++line_;
    }
    p = q;
    return true;
}

void ObjLines::skipSpaces() {
    // Loops because a continued line may itself begin with spaces or hold only another backslash.
    for (;;) {
        while (at_ < text_.size() && isSpace(text_[at_]))
            ++at_;
        if (!continuation(at_)) break;
    }
    // Checked only where a word could start, so a '#' inside a word, as in "a#b", belongs to the
    // word.
    if (at_ < text_.size() && text_[at_] == '#') skipToLineEnd();
    if (at_ >= text_.size() || isBreak(text_[at_])) ended_ = true;
}

void ObjLines::skipToLineEnd() {
    while (at_ < text_.size() && !isBreak(text_[at_]))
        ++at_;
}

std::string_view ObjLines::nextStatement() {
    for (;;) {
        if (!atLineStart_) {
            // Reading word by word follows continuations. Jumping to the line's end would make the
            // second line of a continued "f" statement look like a new one.
            while (!ended_ && !word().empty()) {
            } // the rest of the statement, continuations too, is not read
            skipToLineEnd();
            if (at_ < text_.size()) {
                at_ +=
                    text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n' ? 2 : 1;
                ++line_;
            }
        }
        atLineStart_ = false;
        if (at_ >= text_.size()) {
            wordStart_ = text_.size();
            wordLine_ = line_;
            ended_ = true;
            return {};
        }
        ended_ = false;
        const std::string_view keyword = word();
        // Blank and comment lines give an empty keyword and the loop goes on, so an empty result
        // means the text's end.
        if (!keyword.empty()) return keyword;
    }
}

std::string_view ObjLines::word() {
    if (!ended_) skipSpaces();
    // Recorded before the word is read, because the skipping after it may cross a continuation and
    // advance line_.
    wordStart_ = at_;
    wordLine_ = line_;
    if (ended_) return {};
    std::size_t end = at_;
    while (end < text_.size() && !isSpace(text_[end]) && !isBreak(text_[end])) {
        std::size_t p = end;
        // A continuation also ends the word it touches: "12\" followed by a line "34" gives two
        // words, not 1234.
        if (text_[end] == '\\' && continuation(p)) {
            const std::string_view w = text_.substr(at_, end - at_);
            at_ = p;
            skipSpaces();
            return w;
        }
        ++end;
    }
    const std::string_view w = text_.substr(at_, end - at_);
    at_ = end;
    skipSpaces();
    return w;
}

std::string ObjLines::rest() {
    std::string out;
    // Words are joined by one space each, so longer gaps and continuations inside a name shrink to
    // a single space.
    for (std::string_view w = word(); !w.empty(); w = word()) {
        if (!out.empty()) out += ' ';
        out.append(w);
    }
    return out;
}

void ObjLines::fail(SourcePos pos, const std::string& message) const {
    throw SceneError(message, doc_.place(pos));
}

float ObjLines::number(std::string_view what) {
    // Read first, since this sets the position that an error message points to.
    const std::string_view w = word();
    return numberOf(w, at(), what);
}

float ObjLines::numberOf(std::string_view w, SourcePos pos, std::string_view what) {
    double v = 0;
    const char* first = w.data();
    if (w.size() > 1 && w[0] == '+' && w[1] != '-') ++first; // from_chars takes no plus sign
    const auto [end, ec] = fast_float::from_chars(first, w.data() + w.size(), v);
    // The whole word must be used up, so "1.5x" fails here. An out-of-range result passes on to
    // the next check for its own message.
    if (w.empty() || first == w.data() + w.size() || end != w.data() + w.size() ||
        (ec != std::errc() && ec != std::errc::result_out_of_range))
        fail(pos, shownWord(w) + " where " + std::string(what) + " was expected");
    // The bound is the largest float: 1e39 fits a double but would not survive the cast below. The
    // finite test also refuses "inf" and "nan".
    if (ec == std::errc::result_out_of_range || !std::isfinite(v) ||
        std::fabs(v) > 3.4028234663852886e38)
        fail(pos, shownWord(w) + " is not a finite single-precision number");
    return static_cast<float>(v);
}

} // namespace wrml::scene
