#include "scene_reader.h"

#include "block_channel.h"
#include "flattener.h"
#include "large_stack.h"
#include "script_counts.h"
#include "mesh_writer.h"
#include "script_objects.h"
#include "scene_context.h"
#include "script_writer.h"

namespace wrml::scene {

namespace {

// Enough for the deepest scene the reader accepts, with room for the larger
// frames of sanitizer builds; only the pages used are ever committed.
constexpr std::size_t kReaderStack = std::size_t{256} << 20;

// The reader thread's end of the script: blocks go to the calling thread.
class ChannelSink final : public ScriptSink {
  public:
    explicit ChannelSink(BlockChannel& channel) : channel_(channel) {}
    void write(std::string_view block, std::int64_t lines) override {
        ByteBuffer bytes = channel_.emptyBuffer();
        bytes.append(block);
        channel_.push({std::move(bytes), lines, 0});
    }

  private:
    BlockChannel& channel_;
};

} // namespace

ConversionCounts readScene(std::string_view text, const ConversionOptions& options, ScriptSink& sink) {
    BlockChannel channel;
    ConversionCounts counts;
    LargeStackThread reader(
        [&] {
            try {
                SceneContext context(counts.warnings);
                const Document& doc = context.parseMain(text, options.baseFolder);
                ChannelSink toCaller(channel);
                ScriptWriter script(toCaller, options.smoothFaces);
                ScriptObjects objects(script, options.addToGroup);
                MeshWriter meshes(objects);
                flattenScene(doc, context, meshes);
                script.groupBlock();
                script.flush();
                std::vector<std::string> warnings = std::move(counts.warnings);
                counts = countsOf(script);
                counts.warnings = std::move(warnings);
                channel.close();
            } catch (const BlockChannel::Cancelled&) {
            } catch (...) {
                channel.close(std::current_exception());
            }
        },
        kReaderStack);
    try {
        bool begun = false;
        while (std::optional<BlockChannel::Block> block = channel.pop()) {
            if (!begun) sink.begin();
            begun = true;
            sink.write(block->bytes.view(), block->lines);
            channel.recycle(std::move(block->bytes));
        }
    } catch (...) {
        channel.cancel();
        reader.join();
        throw;
    }
    reader.join();
    return counts;
}

std::vector<std::string> readSceneObjects(std::string_view text,
                                          const std::optional<std::filesystem::path>& baseFolder,
                                          SceneObjectSink& objects) {
    std::vector<std::string> warnings;
    LargeStackThread reader(
        [&] {
            SceneContext context(warnings);
            const Document& doc = context.parseMain(text, baseFolder);
            MeshWriter meshes(objects);
            flattenScene(doc, context, meshes);
        },
        kReaderStack);
    reader.join();
    return warnings;
}

} // namespace wrml::scene
