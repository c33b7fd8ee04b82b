#include "formats/stl/stl_ascii.h"
#include "formats/quoted_word.h"

#include "core/scene_error.h"
#include "formats/stl/stl_solid.h"

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace wrml::scene {

namespace {

const float kWhite[3] = {1, 1, 1};
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// `word` is `keyword` (lower case) in any case.
bool is(std::string_view word, std::string_view keyword) {
    if (word.size() != keyword.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if ((word[i] | 0x20) != keyword[i]) return false;
    return true;
}

// Lines and columns of offsets asked for mostly in increasing order, as
// messages come while the text is read: each counts on from the last.
class Places {
  public:
    /// `start`: where the first line begins, past a byte-order mark.
    Places(std::string_view text, std::size_t start)
        : text_(text), at_(start), lineStart_(start), start_(start) {}

    ErrorPlace at(std::size_t offset) {
        if (offset < at_) at_ = lineStart_ = start_, line_ = 1;
        for (; at_ < offset && at_ < text_.size(); ++at_) {
            const char c = text_[at_];
            if (c == '\n' || (c == '\r' && (at_ + 1 == text_.size() || text_[at_ + 1] != '\n'))) {
                ++line_;
                lineStart_ = at_ + 1;
            }
        }
        std::int64_t column = 1;
        for (std::size_t i = lineStart_; i < offset && i < text_.size(); ++i)
            if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++column;
        return ErrorPlace{std::nullopt, line_, column};
    }

  private:
    std::string_view text_;
    std::size_t at_, lineStart_, start_;
    std::int64_t line_ = 1;
};

class AsciiStl {
  public:
    AsciiStl(std::string_view text, ReadContext& context, MeshWriter& meshes, const Affine& root)
        : text_(text), places_(text, text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0),
          context_(context), meshes_(meshes), root_(root) {}

    void read();

  private:
    // The next word, empty at the text's end; wordAt_ is where it starts (or
    // the end), lineBefore_ whether a line break came before it.
    std::string_view word() {
        lineBefore_ = false;
        while (at_ < text_.size() && isSpace(text_[at_])) {
            lineBefore_ = lineBefore_ || text_[at_] == '\n' || text_[at_] == '\r';
            ++at_;
        }
        wordAt_ = at_;
        while (at_ < text_.size() && !isSpace(text_[at_]))
            ++at_;
        return text_.substr(wordAt_, at_ - wordAt_);
    }

    ErrorPlace place(std::size_t offset) {
        ErrorPlace p = places_.at(offset);
        if (!context_.name.empty()) p.file = context_.name;
        return p;
    }
    [[noreturn]] void fail(std::size_t offset, const std::string& message) {
        throw SceneError(message, place(offset));
    }
    // `w`, just read, is not what was expected.
    [[noreturn]] void unexpected(std::string_view w, std::string_view expected) {
        fail(wordAt_, w.empty() ? "the text ends where " + std::string(expected) + " was expected"
                                : quotedWord(w) + " where " + std::string(expected) + " was expected");
    }
    void expect(std::string_view keyword) {
        const std::string_view w = word();
        if (!is(w, keyword)) unexpected(w, "\"" + std::string(keyword) + "\"");
    }
    // Whether `w` is "end" and `what`, as one word or, as some exporters
    // write them, two (then the second is taken too).
    bool isEnd(std::string_view w, std::string_view what) {
        if (w.size() == 3 + what.size() && is(w.substr(0, 3), "end") && is(w.substr(3), what))
            return true;
        if (!is(w, "end")) return false;
        const std::size_t at = at_, wordAt = wordAt_;
        const bool lineBefore = lineBefore_;
        if (is(word(), what)) return true;
        at_ = at, wordAt_ = wordAt, lineBefore_ = lineBefore;
        return false;
    }
    float number();
    void warn(std::size_t offset, const std::string& message) {
        context_.task.warn({place(offset), message});
    }
    void flush();
    void endSolid(std::size_t solidAt, std::string_view name);
    void write();

    std::string_view text_;
    Places places_;
    ReadContext& context_;
    MeshWriter& meshes_;
    const Affine& root_;
    // Every solid is read before any is written, so that a file of more
    // triangles than the writer takes is refused before any object is made.
    struct Read {
        StlSolid solid;
        ErrorPlace at;    // of its "solid", worked out while the places come in order
        std::string name; // as messages show it
    };
    std::vector<Read> solids_;
    std::size_t facets_ = 0;
    std::size_t at_ = 0, wordAt_ = 0;
    bool lineBefore_ = false;
    std::size_t firstDegenerate_ = 0;
    // Facets handed to the solid a batch at a time, and where each begins.
    float corners_[9 * StlSolid::kBatch];
    std::size_t pendingAt_[StlSolid::kBatch];
    std::size_t pending_ = 0;
};

float AsciiStl::number() {
    const std::string_view w = word();
    const char* begin = w.data();
    const char* end = begin + w.size();
    const char* digits = !w.empty() && w[0] == '+' ? begin + 1 : begin;
    float value = 0;
    auto [stop, ec] = std::from_chars(digits, end, value);
    if (ec == std::errc::result_out_of_range) {
        // As VRML's numbers: a tiny one is the nearest float, a huge one no coordinate.
        double d = 0;
        const auto r = std::from_chars(digits, end, d);
        stop = r.ptr;
        ec = std::errc();
        const auto f = static_cast<float>(d);
        value = r.ec == std::errc() && (std::isfinite(f) || std::fabs(d) < 1)
                    ? (std::isfinite(f) ? f : 0.0f)
                    : HUGE_VALF;
    }
    if (w.empty()) unexpected(w, "a coordinate");
    if (ec != std::errc() || stop != end || (digits != begin && *digits == '-'))
        fail(wordAt_, quotedWord(w) + " where a coordinate was expected");
    if (!std::isfinite(value)) fail(wordAt_, quotedWord(w) + " is not a finite single-precision number");
    return value;
}

void AsciiStl::read() {
    if (text_.starts_with(kByteOrderMark)) at_ = kByteOrderMark.size();
    std::size_t facet = 0;
    for (std::string_view w = word(); !w.empty();) {
        if (!is(w, "solid")) unexpected(w, "\"solid\"");
        const std::size_t solidAt = wordAt_;
        // The name runs to the first facet: some files put a whole solid on one line.
        std::size_t nameStart = 0, nameEnd = 0;
        for (w = word(); !w.empty() && !is(w, "facet") && !isEnd(w, "solid"); w = word()) {
            if (nameEnd == 0) nameStart = wordAt_;
            nameEnd = at_;
        }
        const std::string_view name = text_.substr(nameStart, nameEnd - nameStart);
        solids_.emplace_back();
        solids_.back().solid.begin(0);
        firstDegenerate_ = 0;
        for (; is(w, "facet"); w = word()) {
            const std::size_t facetAt = wordAt_;
            if ((++facet & 0xFFFF) == 0) reportRead(context_, wordAt_);
            // The stored normal is not read: the corners' order gives the winding.
            int skipped = 0;
            for (w = word(); !w.empty() && !is(w, "outer") && !is(w, "outerloop"); w = word())
                if (++skipped > 4) unexpected(w, "\"outer loop\"");
            if (w.empty()) unexpected(w, "\"outer loop\"");
            if (is(w, "outer")) expect("loop");
            float* corners = &corners_[9 * pending_];
            int n = 0;
            for (w = word(); is(w, "vertex"); w = word()) {
                if (n == 3)
                    fail(wordAt_, "facet " + std::to_string(facet) +
                                      " has a fourth corner; STL's facets are triangles");
                for (int c = 0; c < 3; ++c)
                    corners[3 * n + c] = number();
                ++n;
            }
            if (!isEnd(w, "loop")) unexpected(w, n < 3 ? "\"vertex\"" : "\"endloop\"");
            if (n < 3)
                fail(wordAt_, "facet " + std::to_string(facet) + " has " + std::to_string(n) +
                                  (n == 1 ? " corner" : " corners") +
                                  "; STL's facets are triangles");
            if (!isEnd(w = word(), "facet")) unexpected(w, "\"endfacet\"");
            pendingAt_[pending_] = facetAt;
            if (++pending_ == StlSolid::kBatch) flush();
        }
        flush();
        if (!isEnd(w, "solid")) unexpected(w, "\"facet\" or \"endsolid\"");
        // Words after endsolid on its line repeat the name.
        for (w = word(); !w.empty() && !lineBefore_ && !is(w, "solid"); w = word()) {
        }
        endSolid(solidAt, name);
    }
    reportRead(context_, text_.size());
    write();
    reportRead(context_, 2 * text_.size());
}

void AsciiStl::flush() {
    static const std::vector<std::int32_t> kDefault(StlSolid::kBatch, StlSolid::kDefaultColour);
    StlSolid& solid = solids_.back().solid;
    const std::size_t before = solid.facets() + solid.degenerate();
    const bool none = solid.degenerate() == 0;
    solid.facets(corners_, kDefault.data(), pending_);
    if (none && solid.degenerate() > 0)
        firstDegenerate_ = pendingAt_[solid.firstDegenerate() - before];
    pending_ = 0;
}

void AsciiStl::endSolid(std::size_t solidAt, std::string_view name) {
    Read& read = solids_.back();
    read.solid.endFacets();
    read.at = place(solidAt);
    read.name = name.empty() ? "a solid without a name" : "solid " + quotedWord(name);
    const StlSolid& solid = read.solid;
    if (solid.degenerate())
        warn(firstDegenerate_, std::to_string(solid.degenerate()) +
                                   (solid.degenerate() == 1 ? " facet" : " facets") + " of " +
                                   read.name + (solid.degenerate() == 1 ? " has" : " have") +
                                   " two corners at one place; skipped");
    if (solid.facets() == 0) {
        context_.task.warn(
            {read.at, read.name +
                          (solid.degenerate() ? " has no facet with three corners apart"
                                              : " has no facets") +
                          "; nothing drawn"});
        solids_.pop_back();
        return;
    }
    facets_ += solid.facets();
    if (facets_ > static_cast<std::uint64_t>(meshes_.maxTriangles() - meshes_.written()))
        refuseTriangles(meshes_.maxTriangles());
}

void AsciiStl::write() {
    std::size_t placed = 0;
    for (Read& read : solids_) {
        if (!read.solid.write(meshes_, kWhite, root_))
            context_.task.warn(
                {read.at,
                 read.name +
                     " is skipped: its transforms put a point beyond the range of single-precision "
                     "numbers"});
        placed += read.solid.facets();
        reportRead(context_, text_.size() + text_.size() * placed / facets_);
        read.solid = StlSolid();
    }
}

} // namespace

bool startsWithSolid(std::string_view bytes) {
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
    std::size_t i = 0;
    while (i < bytes.size() && isSpace(bytes[i]))
        ++i;
    return is(bytes.substr(i, 5), "solid") && (i + 5 == bytes.size() || isSpace(bytes[i + 5]));
}

void readAsciiStl(std::string_view text, ReadContext& context, MeshWriter& meshes,
                  const Affine& root) {
    AsciiStl(text, context, meshes, root).read();
}

} // namespace wrml::scene
