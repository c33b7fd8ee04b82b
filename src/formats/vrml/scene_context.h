// What one read of a VRML scene shares between parsing and flattening, in
// either version of the format: where its urls lead, how far it has got in
// the main text, and its task, which takes the warnings and may cancel it.
#pragma once

#include "core/task.h"
#include "formats/format.h"
#include "formats/vrml/document.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <vector>
#include <optional>
#include <string>
#include <string_view>

namespace wrml::scene {

inline constexpr int kMaxNesting = 1000;

class SceneContext {
  public:
    /// The read's task takes the warnings; its done() goes from 0 to twice
    /// the main text's size, parsing first and flattening second, unless the
    /// text is a file an Inline of another format names.
    explicit SceneContext(ReadContext& read) : read_(read), task_(read.task) {}
    virtual ~SceneContext() = default;

    /// The text typed or opened by the user, which progress is counted in.
    void setMain(const TextDocument& doc) { main_ = &doc; }

    /// The file a relative url names, seen from document `from`. Empty with
    /// `whyNot` set when the url is not a local relative one or `from` has no folder.
    std::optional<std::filesystem::path> localPath(const TextDocument& from, std::string_view url,
                                                   std::string& whyNot) const;

    void warn(const TextDocument& doc, SourcePos pos, std::string_view message);

    /// The parser and the flattener have reached `offset` in `doc`. Throws
    /// TaskCancelled once the task is cancelled, so these are where a long
    /// read stops.
    void parsedTo(const TextDocument& doc, std::uint32_t offset) {
        if (&doc == main_) parsed_ = offset;
        report();
    }
    void flattenedTo(const TextDocument& doc, std::uint32_t offset) {
        if (&doc == main_ && offset > flattened_) flattened_ = offset;
        report();
    }

    /// The registered format of the file at `path` by its first bytes, read
    /// once per file; nullptr for none (or a file that cannot be read).
    const Format* sniffFile(const std::filesystem::path& path);

    /// A file this reader draws for an Inline of its own version: readers of
    /// other versions, further in, see it as being read.
    void enterFile(const std::filesystem::path& key) { reading().push_back(key); }
    void leaveFile() { reading().pop_back(); }
    /// The files being read further out, across formats, canonical.
    std::vector<std::filesystem::path>& reading() { return read_.reading ? *read_.reading : ownReading_; }

    TaskProgress& task() { return task_; }
    ReadContext& read() { return read_; }
    /// Nesting spent by the readers further out.
    int depth() const { return read_.depth; }

  private:
    void report() {
        if (read_.inlined) task_.throwIfCancelled();
        else task_.advance(parsed_ + flattened_);
    }

    ReadContext& read_;
    TaskProgress& task_;
    std::map<std::filesystem::path, const Format*> sniffed_;
    std::vector<std::filesystem::path> ownReading_;
    const TextDocument* main_ = nullptr;
    std::int64_t parsed_ = 0;
    std::int64_t flattened_ = 0;
};

/// Reads `text`, the read's main text, as the one document of a reader that
/// reads no other file's text itself: named and placed as `read` says, with
/// a SceneContext of its own counting progress in it.
using ReadDocument = void (*)(const TextDocument& doc, SceneContext& context, MeshWriter& meshes, const Affine& root);
void readMainDocument(std::string_view text, ReadContext& read, ReadDocument reader, MeshWriter& meshes,
                      const Affine& root);

} // namespace wrml::scene
