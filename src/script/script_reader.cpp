/*
 * Splits script text into lines and builds objects with vertices and triangles from them, handing
 * each to a callback when it ends. The whole-text readScript and the block-fed ScriptStreamReader
 * share one Reader, which keeps the open object, the last colour and the counts from line to line.
 * A line that fits no statement form is only counted, and reading goes on. finish() has to follow
 * the last line, as it hands over an object that has no obj.end.
 */
#include "script/script_reader.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace wrml {
namespace {

constexpr std::string_view kColour = "sz\xC3\xADn(#";

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The fields of a vertex or face line after its letter, blank-separated.
template <typename T, typename OnField> bool eachField(std::string_view rest, OnField onField) {
    const char* p = rest.data();
    const char* end = p + rest.size();
    for (;;) {
        while (p != end && isBlank(*p)) ++p;
        // Blanks after the last number are fine, and the writer leaves one there. A line without
        // fields passes too, so callers check how many they got.
        if (p == end) return true;
        T value{};
        const auto [stop, ec] = std::from_chars(p, end, value);
        // A number has to end at a blank or the line's end: "3/4" or "1.5x" refuses the whole
        // line. from_chars also takes no leading plus sign.
        if (ec != std::errc() || (stop != end && !isBlank(*stop))) return false;
        if (!onField(value)) return false;
        p = stop;
    }
}

bool hexByte(std::string_view two, float& out) {
    unsigned value = 0;
    const auto [stop, ec] = std::from_chars(two.data(), two.data() + two.size(), value, 16);
    if (ec != std::errc() || stop != two.data() + two.size()) return false;
    out = static_cast<float>(value) / 255.0f;
    return true;
}

class Reader {
  public:
    Reader(ScriptCounts& counts, const std::function<void(ScriptObject&)>& onObject)
        : counts_(counts), onObject_(onObject) {}

    void line(std::string_view text, std::int64_t number) {
        if (!statement(text, number)) {
            ++counts_.unknownLines;
            if (counts_.firstUnknownLine == 0) counts_.firstUnknownLine = number;
        }
    }

    void finish() { close(); }

  private:
    bool statement(std::string_view text, std::int64_t number) {
        // Vertex and face lines are nearly all of a script: looked at first.
        if (text.size() > 2 && text[1] == ' ' && (text[0] == 'v' || text[0] == 'f')) {
            if (!open_) return false;
            return text[0] == 'v' ? vertex(text.substr(2)) : face(text.substr(2));
        }
        const std::string_view s = trimmed(text);
        if (s.empty() || s.starts_with("hely(") || s.starts_with("csoport")) return true;
        if (s.starts_with(kColour)) {
            // Kept before the colour is parsed: if colour() refuses the text, the statement is the
            // new one while colour_ stays as it was.
            colourStatement_ = s;
            return colour(s.substr(kColour.size()));
        }
        if (s.starts_with("obj.start(")) return start(s.substr(10), number);
        if (s == "obj.end") {
            if (!open_) return false;
            close();
            return true;
        }
        // An indented vertex or face line: the trimmed text passes the first test above, so this
        // calls itself once at most.
        if (s.size() > 2 && s[1] == ' ' && (s[0] == 'v' || s[0] == 'f')) return statement(s, number);
        return false;
    }

    bool vertex(std::string_view rest) {
        float xyz[3];
        int n = 0;
        const bool ok = eachField<float>(rest, [&](float v) {
            if (n == 3) return false;
            xyz[n++] = v;
            return true;
        });
        // Appended only when complete, so the vertices stay a multiple of three floats, which
        // face() relies on for its count.
        if (!ok || n != 3) return false;
        object_.vertices.insert(object_.vertices.end(), xyz, xyz + 3);
        return true;
    }

    bool face(std::string_view rest) {
        corners_.clear();
        if (!eachField<std::int64_t>(rest, [&](std::int64_t v) {
                corners_.push_back(v);
                return true;
            }) ||
            corners_.size() < 3)
            return false;
        const auto count = static_cast<std::int64_t>(object_.vertices.size() / 3);
        // Corners count from 1, and only vertices read before the face exist yet. One bad corner
        // drops the whole face, counted apart from the unknown lines since its form was right.
        if (std::any_of(corners_.begin(), corners_.end(), [&](std::int64_t c) { return c < 1 || c > count; })) {
            ++counts_.droppedFaces;
            return true;
        }
        auto& t = object_.triangles;
        // The fan shares the first corner: "f 1 2 3 4" gives 0 1 2 and 0 2 3.
        for (std::size_t i = 1; i + 1 < corners_.size(); ++i) {
            t.push_back(static_cast<std::int32_t>(corners_[0] - 1));
            t.push_back(static_cast<std::int32_t>(corners_[i] - 1));
            t.push_back(static_cast<std::int32_t>(corners_[i + 1] - 1));
        }
        return true;
    }

    bool colour(std::string_view rest) {
        // "RRGGBB)": components beyond 0..255 make longer texts, which say
        // nothing that can be drawn.
        if (rest.size() != 7 || rest[6] != ')') return false;
        std::array<float, 3> c{};
        for (int i = 0; i < 3; ++i)
            if (!hexByte(rest.substr(static_cast<std::size_t>(2 * i), 2), c[static_cast<std::size_t>(i)])) return false;
        colour_ = c;
        return true;
    }

    bool start(std::string_view rest, std::int64_t number) {
        const std::size_t close = rest.find(')');
        if (close == std::string_view::npos) return false;
        int smoothing = 0;
        const auto [stop, ec] = std::from_chars(rest.data(), rest.data() + close, smoothing);
        // The argument has to be a plain integer right up to the bracket: "2" passes, " 2" and
        // "2.0" do not.
        if (ec != std::errc() || stop != rest.data() + close) return false;
        std::string_view name = trimmed(rest.substr(close + 1));
        if (!name.empty()) {
            if (!name.starts_with("DEF ")) return false;
            name = trimmed(name.substr(4));
            if (name.empty() || name.find(' ') != std::string_view::npos) return false;
        }
        // Nothing changes before this point: a refused start leaves the current object open, and
        // the lines after it still go there. The qualifier is needed because the local close hides
        // the method.
        this->close();
        object_.name = name;
        object_.colour = colour_;
        object_.colourStatement = colourStatement_;
        object_.smoothing = smoothing;
        object_.line = number;
        open_ = true;
        return true;
    }

    // An object ends at its obj.end, or, in edited text, at the next start or the end.
    void close() {
        // An object without triangles is never handed over.
        if (open_ && !object_.triangles.empty()) onObject_(object_);
        // clear() keeps the room the vectors have, and brings them back to a known state after a
        // handler has moved them away.
        object_.vertices.clear();
        object_.triangles.clear();
        open_ = false;
    }

    ScriptCounts& counts_;
    const std::function<void(ScriptObject&)>& onObject_;
    ScriptObject object_;
    std::array<float, 3> colour_{1, 1, 1};
    // Kept, not viewed: a stream's blocks need not outlive their reading.
    std::string colourStatement_;
    bool open_ = false;
    std::vector<std::int64_t> corners_;
};

} // namespace

std::int64_t ScriptModel::triangles() const {
    std::int64_t n = 0;
    for (const ScriptObject& o : objects) n += static_cast<std::int64_t>(o.triangles.size() / 3);
    return n;
}

ScriptModel readScript(std::string_view text, TaskProgress* task) {
    ScriptModel model;
    // Only the counts part is assigned, so the objects the callback collects meanwhile stay.
    static_cast<ScriptCounts&>(model) = readScript(
        text, [&](ScriptObject& o) { model.objects.push_back(std::move(o)); }, task);
    return model;
}

ScriptCounts readScript(std::string_view text, const std::function<void(ScriptObject&)>& onObject,
                        TaskProgress* task) {
    ScriptCounts counts;
    if (task) task->begin(static_cast<std::int64_t>(text.size()));
    Reader reader(counts, onObject);
    constexpr std::size_t kReportEvery = std::size_t{4} << 20;
    std::size_t nextReport = kReportEvery;
    std::size_t at = 0;
    std::int64_t number = 0;
    while (at < text.size()) {
        const char* begin = text.data() + at;
        const void* lf = std::memchr(begin, '\n', text.size() - at);
        std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) : text.size();
        // A lone CR ends a line too.
        if (const void* cr = std::memchr(begin, '\r', end - at)) {
            const auto crAt = static_cast<std::size_t>(static_cast<const char*>(cr) - text.data());
            // A CR right before the end belongs to a CR LF, or closes the text, and is cut off
            // below. In "a\rb\n" the CR stands alone, so the line ends there and "b" comes next.
            if (crAt + 1 != end) end = crAt;
        }
        std::size_t lineEnd = end;
        if (lineEnd > at && text[lineEnd - 1] == '\r') --lineEnd;
        reader.line(text.substr(at, lineEnd - at), ++number);
        at = end + 1;
        // LF CR is one break, as in the panes.
        if (end < text.size() && text[end] == '\n' && at < text.size() && text[at] == '\r' &&
            (at + 1 == text.size() || text[at + 1] != '\n'))
            ++at;
        if (at >= nextReport && task) {
            nextReport += kReportEvery;
            // Leaves the loop only, so the open object is still handed over and the lines read are
            // counted.
            if (task->cancelRequested()) break;
            try {
                // After a last line without a break, at is one past the text.
                task->step(static_cast<std::int64_t>(std::min(at, text.size())));
            } catch (const TaskCancelled&) {
                break;
            }
        }
    }
    reader.finish();
    counts.lines = number;
    return counts;
}

struct ScriptStreamReader::State {
    // The reader refers to the two members before it, so a copied or moved State would still point
    // into the old one.
    explicit State(std::function<void(ScriptObject&)> handler) : onObject(std::move(handler)), reader(counts, onObject) {}
    ScriptCounts counts;
    std::function<void(ScriptObject&)> onObject;
    Reader reader;
    std::int64_t number = 0;
};

ScriptStreamReader::ScriptStreamReader(std::function<void(ScriptObject&)> onObject)
    : state_(std::make_unique<State>(std::move(onObject))) {}

// Defined here because the unique_ptr needs State complete to delete it.
ScriptStreamReader::~ScriptStreamReader() = default;

void ScriptStreamReader::feed(std::string_view lines) {
    std::size_t at = 0;
    while (at < lines.size()) {
        const void* lf = std::memchr(lines.data() + at, '\n', lines.size() - at);
        const std::size_t end = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - lines.data()) : lines.size();
        std::size_t lineEnd = end;
        if (lineEnd > at && lines[lineEnd - 1] == '\r') --lineEnd;
        // Numbering runs on across blocks. A line split between two blocks would be read as two,
        // and a CR inside a line does not end it here, unlike in readScript.
        state_->reader.line(lines.substr(at, lineEnd - at), ++state_->number);
        at = end + 1;
    }
}

ScriptCounts ScriptStreamReader::finish() {
    state_->reader.finish();
    state_->counts.lines = state_->number;
    return state_->counts;
}

} // namespace wrml
