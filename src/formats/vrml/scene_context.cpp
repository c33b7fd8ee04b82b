/*
 * Resolves the urls in a scene to local paths, passes warnings on with their place, and sets up
 * the read of a main document. localPath() sorts a url into one of three cases: a path with a
 * drive letter, searched for under the document's folder; a url with a scheme or a leading slash,
 * refused; and a relative one, joined to the folder. It builds paths without opening files, and
 * reports a refusal through whyNot.
 */
#include "formats/vrml/scene_context.h"

#include "io/utf8_path.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace wrml::scene {

namespace fs = std::filesystem;

namespace {

// Urls are written with %XX escapes and forward slashes.
std::string decodeUrlPath(std::string_view url) {
    std::string out;
    out.reserve(url.size());
    for (std::size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        // Only a complete escape is decoded: "a%20b" becomes "a b", while the sign in "50%" stays
        // as it is.
        if (c == '%' && i + 2 < url.size() && std::isxdigit(static_cast<unsigned char>(url[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(url[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(url.substr(i + 1, 2)), nullptr, 16));
            i += 2;
        } else {
            out += c == '\\' ? '/' : c;
        }
    }
    return out;
}

// Built by append: GCC 12 warns falsely (-Wrestrict) on "\"" + std::string.
std::string quoted(std::string_view text) {
    std::string out(1, '"');
    out.append(text);
    out += '"';
    return out;
}

// The path after a drive letter: "C:\\models\\part.wrl", "C:/models/part.wrl",
// "file:///C:/models/part.wrl".
std::optional<std::string_view> afterDrive(std::string_view url) {
    for (const std::string_view prefix : {"file:///", "file://localhost/", "file:/"})
        if (url.size() > prefix.size() && std::equal(prefix.begin(), prefix.end(), url.begin(), [](char a, char b) {
                // Only the url's side is lowered, so the prefixes above must be in lower case.
                return a == std::tolower(static_cast<unsigned char>(b));
            })) {
            url.remove_prefix(prefix.size());
            break;
        }
    // The slash is required: "C:part.wrl" is no drive path here, and hasScheme() then takes its
    // "C" for a scheme.
    if (url.size() < 3 || !std::isalpha(static_cast<unsigned char>(url[0])) || url[1] != ':' ||
        (url[2] != '\\' && url[2] != '/'))
        return std::nullopt;
    return url.substr(3);
}

bool hasScheme(std::string_view url) {
    const std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    return std::all_of(url.begin(), url.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

} // namespace

std::optional<fs::path> SceneContext::localPath(const TextDocument& from, std::string_view url,
                                                std::string& whyNot) const {
    if (const auto rest = afterDrive(url)) {
        // A path on the machine the model was made on, which the model's
        // own folder stands in for here: the longest tail of the path that
        // is there, or else the file of its name (which a warning then says
        // is missing). Nothing outside the folder is read.
        if (!from.folder) {
            whyNot = "text that was not opened from a file has no folder for " + quoted(url);
            return std::nullopt;
        }
        const fs::path tail = pathFromUtf8(decodeUrlPath(*rest)).relative_path().lexically_normal();
        std::vector<fs::path> parts;
        // Without ".." parts, each candidate below stays under the folder.
        for (const fs::path& part : tail)
            if (!part.empty() && part != "." && part != "..") parts.push_back(part);
        if (parts.empty()) {
            whyNot = "an empty url";
            return std::nullopt;
        }
        // For "C:/models/parts/wheel.wrl" this tries models/parts/wheel.wrl, then parts/wheel.wrl,
        // then wheel.wrl. The last is returned without a look at the disk.
        for (std::size_t first = 0; first < parts.size(); ++first) {
            fs::path candidate = *from.folder;
            for (std::size_t i = first; i < parts.size(); ++i) candidate /= parts[i];
            std::error_code ec;
            if (first + 1 == parts.size() || fs::is_regular_file(candidate, ec)) return candidate.lexically_normal();
        }
    }
    if (hasScheme(url) || url.starts_with('/') || url.starts_with('\\')) {
        whyNot = quoted(url) + " is not a relative local url";
        return std::nullopt;
    }
    if (!from.folder) {
        whyNot = "text that was not opened from a file has no folder for " + quoted(url);
        return std::nullopt;
    }
    const std::string path = decodeUrlPath(url);
    if (path.empty()) {
        whyNot = "an empty url";
        return std::nullopt;
    }
    // Whether the file exists is left to the caller to find out.
    return (*from.folder / pathFromUtf8(path)).lexically_normal();
}

void SceneContext::warn(const TextDocument& doc, SourcePos pos, std::string_view message) {
    task_.warn({doc.place(pos), std::string(message)});
}

void readMainDocument(std::string_view text, ReadContext& read, ReadDocument reader, MeshWriter& meshes,
                      const Affine& root) {
    SceneContext scene(read);
    TextDocument main;
    main.text = text;
    main.folder = read.baseFolder;
    main.name = read.name;
    // The context keeps the address of `main` and compares it to count progress, so the reader
    // must be given this same object, not a copy.
    scene.setMain(main);
    reader(main, scene, meshes, root);
}

} // namespace wrml::scene
