/*
 * Fills a TextDocument from a file's path and its text, already read.
 */
#include "formats/vrml/document.h"

#include "io/utf8_path.h"

namespace wrml::scene {

void TextDocument::takeFile(const std::filesystem::path& path, std::string fileText) {
    ownedText = std::move(fileText);
    // Set after the move, because the view points into ownedText.
    text = ownedText;
    name = utf8Text(path.filename());
    folder = path.parent_path();
    std::error_code ec;
    key = std::filesystem::weakly_canonical(path, ec);
    if (ec) key = path;
}

} // namespace wrml::scene
