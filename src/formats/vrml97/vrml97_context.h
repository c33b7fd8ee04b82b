// One VRML97 read's documents: the main text and every file its Inlines and
// EXTERNPROTOs name, each read and parsed once (cached by path), with the
// files being parsed right now to catch an EXTERNPROTO file that needs itself.
#pragma once

#include "formats/vrml/scene_context.h"
#include "formats/vrml97/vrml97_scene.h"

#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wrml::scene {

class Vrml97Context;

/// Parses a document's text into its nodes and PROTOs.
using DocumentParser = void (*)(Document& doc, Vrml97Context& context);

class Vrml97Context final : public SceneContext {
  public:
    /// `parseFile` parses the files its EXTERNPROTOs and Inlines name: the
    /// classic encoding's parser, or one that also takes other encodings.
    Vrml97Context(ReadContext& read, DocumentParser parseFile);
    explicit Vrml97Context(ReadContext& read);

    /// Parses the text typed or opened by the user. The text must outlive the context.
    const Document& parseMain(std::string_view text, std::optional<std::filesystem::path> folder);
    /// The same by another parser (another encoding of the same nodes).
    const Document& parseMain(std::string_view text, std::optional<std::filesystem::path> folder,
                              DocumentParser parse);

    /// Reads and parses a file once (later calls give the cached document).
    /// nullptr with `whyNot` when it cannot be read. A file whose parsing is
    /// still under way further up (a loop) gives nullptr and sets `isLoop`.
    const Document* load(const std::filesystem::path& path, std::string& whyNot, bool& isLoop);

  private:
    Document& addMain(std::string_view text, std::optional<std::filesystem::path> folder);

    DocumentParser parseFile_;
    std::deque<Document> documents_;
    std::map<std::filesystem::path, const Document*> byPath_;
    std::map<std::filesystem::path, std::string> unreadable_; // and why
    std::vector<std::filesystem::path> active_;
};

} // namespace wrml::scene
