#include "engine/scene_reader.h"

#include "io/block_channel.h"
#include "engine/format_registry.h"
#include "core/large_stack.h"
#include "script/script_counts.h"
#include "geometry/mesh_writer.h"
#include "engine/script_objects.h"
#include "script/script_writer.h"

#include <chrono>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <vector>

namespace wrml::scene {

namespace {

// Numbers written between checks for a cancel (a multiple of 3).
constexpr std::size_t kCheckedRun = std::size_t{3} << 16;

// Enough for the deepest scene the reader accepts, with room for the larger
// frames of sanitizer builds; only the pages used are ever committed.
constexpr std::size_t kReaderStack = std::size_t{256} << 20;

// The reader thread's objects, packed into blocks for the calling thread:
// each one's colour and vertices, and its face statements already written.
// The calling thread writes the rest meanwhile: the shortest texts of the
// floats take about as long as all the reader does after parsing.
class ObjectPacker final : public SceneObjectSink, private ScriptSink {
  public:
    ObjectPacker(BlockChannel& channel, bool smoothFaces, const TaskProgress& task)
        : channel_(channel), block_(channel.emptyBuffer()), faces_(*this, smoothFaces), task_(task) {}
    void object(const SceneObject& o) override {
        // Room for all of it first, so that a block of a huge object is not
        // copied as it grows: a face statement is "f", three numbers of at
        // most as many digits as the vertex count, each with a space, CR LF.
        std::size_t digits = 1;
        for (std::size_t v = o.vertices.size() / 3; v >= 10; v /= 10) ++digits;
        block_.room(3 * sizeof(float) + 3 * sizeof(std::uint64_t) + o.vertices.size_bytes() +
                    o.triangles.size() / 3 * (3 * digits + 7));
        append(o.colour, 3 * sizeof(float));
        const std::uint64_t vertexFloats = o.vertices.size();
        append(&vertexFloats, sizeof vertexFloats);
        append(o.vertices.data(), o.vertices.size_bytes());
        // The face statements follow as text, after their size and line count.
        const std::size_t sizesAt = block_.size();
        const std::uint64_t unknown[2] = {0, 0};
        append(unknown, sizeof unknown);
        const std::size_t textAt = block_.size();
        // A shape of millions of faces takes a while to write: a cancel is seen within it.
        for (std::size_t at = 0; at < o.triangles.size(); at += kCheckedRun) {
            task_.throwIfCancelled();
            writeFaces(faces_, o.triangles.subspan(at, std::min(kCheckedRun, o.triangles.size() - at)));
        }
        faces_.flush();
        const std::uint64_t sizes[2] = {block_.size() - textAt, static_cast<std::uint64_t>(lines_)};
        std::memcpy(block_.data() + sizesAt, sizes, sizeof sizes);
        lines_ = 0;
        ++objects_;
        if (block_.size() >= kPackedBlock) send();
    }
    void send() {
        if (objects_ == 0) return;
        channel_.push({std::move(block_), objects_, 0});
        block_ = channel_.emptyBuffer();
        objects_ = 0;
    }
    std::int64_t faceStatements() const { return faces_.faceStatements(); }

  private:
    static constexpr std::size_t kPackedBlock = std::size_t{1} << 20;
    void append(const void* data, std::size_t size) {
        block_.append(std::string_view(static_cast<const char*>(data), size));
    }
    void write(std::string_view text, std::int64_t lines) override {
        block_.append(text);
        lines_ += lines;
    }

    BlockChannel& channel_;
    ByteBuffer block_;
    ScriptWriter faces_;
    const TaskProgress& task_;
    std::int64_t objects_ = 0;
    std::int64_t lines_ = 0;
};

// Writes the objects of a packed block: colour, start and vertices here,
// the faces as the reader wrote them.
class ObjectUnpacker {
  public:
    explicit ObjectUnpacker(const TaskProgress& task) : task_(task) {}
    void unpack(std::string_view block, std::int64_t count, ScriptWriter& script, bool addToGroup) {
        const char* p = block.data();
        for (std::int64_t i = 0; i < count; ++i) {
            float colour[3];
            std::uint64_t vertexFloats;
            p = take(p, colour, sizeof colour);
            p = take(p, &vertexFloats, sizeof vertexFloats);
            vertices_.resize(vertexFloats);
            p = take(p, vertices_.data(), vertices_.size() * sizeof(float));
            std::uint64_t faces[2];
            p = take(p, faces, sizeof faces);
            writeObjectStart(script, colour, addToGroup);
            for (std::size_t at = 0; at < vertices_.size(); at += kCheckedRun) {
                task_.throwIfCancelled();
                writeVertices(script, std::span<const float>(vertices_).subspan(at, std::min(kCheckedRun, vertices_.size() - at)));
            }
            appendChecked(script, std::string_view(p, faces[0]), static_cast<std::int64_t>(faces[1]));
            p += faces[0];
            script.objectEnd();
        }
    }

  private:
    // The faces' text in pieces of whole lines, checking for a cancel between them.
    void appendChecked(ScriptWriter& script, std::string_view text, std::int64_t lines) {
        constexpr std::size_t kPiece = std::size_t{1} << 20;
        while (text.size() > kPiece) {
            task_.throwIfCancelled();
            const std::size_t cut = text.find('\n', kPiece);
            if (cut == std::string_view::npos) break;
            const std::string_view piece = text.substr(0, cut + 1);
            const auto pieceLines = static_cast<std::int64_t>(std::count(piece.begin(), piece.end(), '\n'));
            script.append(piece, pieceLines);
            lines -= pieceLines;
            text.remove_prefix(piece.size());
        }
        script.append(text, lines);
    }

    static const char* take(const char* p, void* to, std::size_t size) {
        if (size) std::memcpy(to, p, size);
        return p + size;
    }
    std::vector<float> vertices_;
    const TaskProgress& task_;
};

// The main text through the reader its header asks for.
void readMain(std::string_view text, const std::optional<std::filesystem::path>& folder, TaskProgress& task,
              MeshWriter& meshes, const Format* format = nullptr, std::string_view fileName = {}) {
    checkSceneTextSize(text.size());
    ReadContext context{folder, task, objectFormats()};
    const Format& reader = format ? *format : sceneFormatFor(text, fileName);
    if (reader.readBytes) {
        // A format that is not text, given as bytes (a file's, or a test's) or as the pane's text.
        ByteViewSource bytes(text);
        reader.readBytes(bytes, context, meshes, Affine{});
    } else {
        reader.readObjects(text, context, meshes, Affine{});
    }
}

} // namespace

void checkSceneTextSize(std::uint64_t bytes) {
    // Positions in the text are 32-bit.
    if (bytes >= kLargestText)
        throw SceneError("the text is " + std::to_string(bytes >> 20) +
                         " MiB or more; the scene reader reads texts of less than 4 GiB");
}

ConversionCounts readScene(std::string_view text, const ConversionOptions& options, ScriptSink& sink,
                           TaskProgress& task, std::int64_t from, std::int64_t to, const Format* format) {
    BlockChannel channel;
    // The reader thread's share of the run: cancelled with it.
    TaskProgress reading(&task);
    std::int64_t faceStatements = 0;
    LargeStackThread reader(
        [&] {
            try {
                ObjectPacker toCaller(channel, options.smoothFaces, reading);
                MeshWriter meshes(toCaller, reading);
                readMain(text, options.baseFolder, reading, meshes, format, options.fileName);
                toCaller.send();
                faceStatements = toCaller.faceStatements();
                channel.close();
            } catch (...) {
                // A cancel of the run, or the caller gone (the channel then drops it).
                channel.close(std::current_exception());
            }
        },
        kReaderStack);
    ScriptWriter script(sink, options.smoothFaces);
    try {
        ObjectUnpacker unpacker(task);
        // Parsing and flattening take about as long as each other.
        auto reportProgress = [&] {
            if (to <= from || text.empty()) return;
            const double share = static_cast<double>(reading.done()) / (2.0 * static_cast<double>(text.size()));
            const auto at = from + static_cast<std::int64_t>(static_cast<double>(to - from) * share);
            task.step(std::min(at, to - 1));
        };
        bool begun = false;
        for (;;) {
            bool waiting = false;
            std::optional<BlockChannel::Block> block = channel.popWithin(std::chrono::milliseconds(100), waiting);
            reportProgress();
            if (waiting) continue;
            if (!block) break;
            if (!begun) sink.begin();
            begun = true;
            unpacker.unpack(block->bytes.view(), block->lines, script, options.addToGroup);
            channel.recycle(std::move(block->bytes));
        }
        if (!begun) sink.begin();
        script.groupBlock();
        script.flush();
    } catch (...) {
        channel.cancel();
        reader.join();
        throw;
    }
    reader.join();
    ConversionCounts counts = countsOf(script);
    counts.faces = faceStatements;
    counts.warnings = reading.takeWarnings();
    return counts;
}

std::vector<Warning> readSceneObjects(std::string_view text, const std::optional<std::filesystem::path>& baseFolder,
                                      SceneObjectSink& objects, const Format* format) {
    TaskProgress task;
    LargeStackThread reader(
        [&] {
            MeshWriter meshes(objects);
            readMain(text, baseFolder, task, meshes, format);
        },
        kReaderStack);
    reader.join();
    return task.takeWarnings();
}

} // namespace wrml::scene
