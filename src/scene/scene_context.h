// What one readScene call shares between parsing and flattening: the documents
// read so far (cached by path), the files being parsed right now (to catch an
// EXTERNPROTO file that needs itself) and the warnings.
#pragma once

#include "scene_graph.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wrml::scene {

inline constexpr int kMaxNesting = 1000;
/// Warnings kept in full; the rest are counted.
inline constexpr std::size_t kMaxWarnings = 1000;

/// How far the reader has got in the main text, for a progress display on
/// another thread: the offsets the parser and the flattener have reached.
struct ReadProgress {
    std::atomic<std::int64_t> parsed{0};
    std::atomic<std::int64_t> flattened{0};
};

class SceneContext {
  public:
    explicit SceneContext(std::vector<std::string>& warnings, ReadProgress* progress = nullptr)
        : warnings_(warnings), progress_(progress) {}

    /// Parses the text typed or opened by the user. The text must outlive the context.
    const Document& parseMain(std::string_view text, std::optional<std::filesystem::path> folder);
    /// The same document unparsed, for a reader of another version of the format.
    const Document& addMain(std::string_view text, std::optional<std::filesystem::path> folder);

    /// The file a relative url names, seen from document `from`. Empty with
    /// `whyNot` set when the url is not a local relative one or `from` has no folder.
    std::optional<std::filesystem::path> localPath(const Document& from, std::string_view url,
                                                   std::string& whyNot) const;

    /// Reads and parses a file once (later calls give the cached document).
    /// nullptr with `whyNot` when it cannot be read. A file whose parsing is
    /// still under way further up (a loop) gives nullptr and sets `isLoop`.
    const Document* load(const std::filesystem::path& path, std::string& whyNot, bool& isLoop);

    void warn(const Document& doc, SourcePos pos, std::string_view message);
    /// Ends the list of warnings with how many were left out, if any.
    void finishWarnings();

    /// The parser and the flattener have reached `offset` in `doc`.
    void parsedTo(const Document& doc, std::uint32_t offset) {
        if (progress_ && &doc == main_) progress_->parsed.store(offset, std::memory_order_relaxed);
    }
    void flattenedTo(const Document& doc, std::uint32_t offset) {
        if (progress_ && &doc == main_ && offset > progress_->flattened.load(std::memory_order_relaxed))
            progress_->flattened.store(offset, std::memory_order_relaxed);
    }

  private:
    std::vector<std::string>& warnings_;
    std::size_t leftOut_ = 0;
    ReadProgress* progress_;
    const Document* main_ = nullptr;
    std::deque<Document> documents_;
    std::map<std::filesystem::path, const Document*> byPath_;
    std::map<std::filesystem::path, std::string> unreadable_; // and why
    std::vector<std::filesystem::path> active_;
};

} // namespace wrml::scene
