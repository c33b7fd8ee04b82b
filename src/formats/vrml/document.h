// A text the VRML readers read: the main text or a file it names, with what
// places in it need for messages.
#pragma once

#include "formats/vrml/tokenizer.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace wrml::scene {

struct TextDocument {
    std::string name; // prefixes positions in messages; empty for the main text
    std::optional<std::filesystem::path> folder; // for relative urls
    std::string ownedText;                       // files read by the reader
    std::string_view text;
    std::filesystem::path key; // a file's canonical path; empty for the main text
    mutable PlaceHint placeHint; // read and written on the reader's thread only

    /// Takes a file's text read for an Inline or EXTERNPROTO.
    void takeFile(const std::filesystem::path& path, std::string fileText);

    /// "name: line L, column C" for a position in this document.
    std::string where(SourcePos pos) const {
        std::string w = Tokenizer::where(text, pos, &placeHint);
        return name.empty() ? w : name + ": " + w;
    }
    /// The same place as data, for an error or a warning.
    ErrorPlace place(SourcePos pos) const {
        ErrorPlace at = Tokenizer::place(text, pos, &placeHint);
        if (!name.empty()) at.file = name;
        return at;
    }
};

} // namespace wrml::scene
