// The one writer of the Lumivex script: it alone knows the statement forms.
// Readers hand it colours, objects, vertices and faces; grouping, smoothing,
// numbering and the row count then work the same whichever reader made them.
#pragma once

#include "script/script_sink.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace wrml {

class ScriptWriter {
  public:
    /// `smoothFaces` gives every object start the smoothing argument 2 ("Smooth
    /// faces" YES), otherwise 1.
    ScriptWriter(ScriptSink& sink, bool smoothFaces);
    ScriptWriter(const ScriptWriter&) = delete;
    ScriptWriter& operator=(const ScriptWriter&) = delete;

    /// "szín(#RRGGBB)": each component in uppercase hexadecimal, at least two
    /// digits, a negative one as its eight two's-complement digits.
    void colour(std::int32_t red, std::int32_t green, std::int32_t blue);
    /// "obj.start(s) DEF FACE_n" when `grouped` (n counts the grouped objects
    /// from 1), else "obj.start(s)".
    void objectStart(bool grouped);
    /// "v x y z " with the shortest text that reads back to each float; -0 is written as 0.
    void vertex(float x, float y, float z);
    /// "f a b c " with 1-based vertex numbers.
    void face(std::int64_t a, std::int64_t b, std::int64_t c);
    /// "obj.end", then an empty line.
    void objectEnd();
    /// The closing group block: an empty line, "hely(0,0,0)", "csoport() DEF
    /// PLANT", " csoport.add(FACE_n)" for every grouped object, "csoport.vége".
    void groupBlock();

    /// A colour component's text at `w`: uppercase hexadecimal, at least two
    /// digits, a negative one as its eight two's-complement digits. Returns its end.
    static char* putHex(char* w, std::int32_t value);
    /// A number's decimal text at `w` (at most 20 bytes); returns its end.
    static char* putNumber(char* w, std::int64_t value);

    // Vertex and face statements made in place, for a pass that copies or
    // computes each field straight into the script: startVertex() or
    // startFace(), then each field's text followed by one space, then
    // endStatement(). Starting another statement drops an unfinished one.
    // After a start and after room(), kFieldRoom bytes may be written.
    static constexpr std::size_t kFieldRoom = 64;
    char* startVertex() { return start('v'); }
    char* startFace() { return start('f'); }
    /// Room for `n` more bytes after `w`, inside the statement being made;
    /// returns where `w` now is (the buffer may move).
    char* room(char* w, std::size_t n) {
        const auto used = static_cast<std::size_t>(w - buffer_.get());
        if (capacity_ - used < n) {
            grow(used - kept_ + n);
            w = buffer_.get() + used;
        }
        return w;
    }
    /// The end of the room made so far.
    char* limit() { return buffer_.get() + capacity_; }
    /// Ends the statement made up to `w` (which has two bytes of room).
    void endStatement(char* w) {
        const bool isFace = buffer_[kept_] == 'f';
        *w++ = '\r';
        *w++ = '\n';
        kept_ = static_cast<std::size_t>(w - buffer_.get());
        ++pendingLines_;
        if (isFace) ++faces_;
        else ++vertices_;
        if (kept_ >= kHandOver) flush();
    }

    /// Whole lines another writer made (`lines` of them, each ending in CR
    /// LF), placed after the statements written so far.
    void append(std::string_view block, std::int64_t lines);

    /// Hands every finished statement to the sink. Statements being made in place are dropped.
    void flush();

    /// Lines written so far, flushed or not.
    std::int64_t rows() const { return flushedLines_ + pendingLines_; }
    std::int64_t objects() const { return objects_; }
    std::int64_t groupedObjects() const { return grouped_; }
    std::int64_t vertexStatements() const { return vertices_; }
    std::int64_t faceStatements() const { return faces_; }

  private:
    // Large enough that sink calls cost nothing, small enough to stay in cache.
    static constexpr std::size_t kHandOver = std::size_t{1} << 20;

    char* start(char letter) {
        if (capacity_ - kept_ < kFieldRoom) grow(kFieldRoom);
        char* w = buffer_.get() + kept_;
        w[0] = letter;
        w[1] = ' ';
        return w + 2;
    }
    // A whole statement that is not a vertex or face one.
    void line(std::string_view text);
    char* beginLine(std::size_t size);
    void endLine(char* w);
    // Room for `room` bytes after the kept statements.
    void grow(std::size_t room);

    ScriptSink& sink_;
    const char smooth_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    std::size_t kept_ = 0;
    std::int64_t pendingLines_ = 0;
    std::int64_t flushedLines_ = 0;
    std::int64_t objects_ = 0;
    std::int64_t grouped_ = 0;
    std::int64_t vertices_ = 0;
    std::int64_t faces_ = 0;
};

} // namespace wrml
