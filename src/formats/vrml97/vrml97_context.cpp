/*
 * Owns the documents of one VRML97 read and parses each file when it is asked for. The parser is
 * handed this context, so a parse can call load again for another file; active_ is the stack of
 * those calls. A load looks among the parsed files, then the failed ones, then those under way,
 * before it touches the disk.
 */
#include "formats/vrml97/vrml97_context.h"

#include "core/errors.h"
#include "core/scene_error.h"
#include "formats/vrml97/vrml97_parser.h"
#include "io/model_loading.h"
#include "io/utf8_path.h"

#include <algorithm>

namespace wrml::scene {

namespace fs = std::filesystem;

Vrml97Context::Vrml97Context(ReadContext& read, DocumentParser parseFile)
    : SceneContext(read), parseFile_(parseFile) {}

Vrml97Context::Vrml97Context(ReadContext& read) : Vrml97Context(read, parseDocument) {}

Document& Vrml97Context::addMain(std::string_view text, std::optional<fs::path> folder) {
    // A deque keeps references to its elements valid as it grows at the end, so `doc` survives the
    // loads made while it is parsed.
    Document& doc = documents_.emplace_back();
    doc.text = text;
    doc.folder = std::move(folder);
    doc.name = read().name;
    setMain(doc);
    return doc;
}

const Document& Vrml97Context::parseMain(std::string_view text, std::optional<fs::path> folder) {
    return parseMain(text, std::move(folder), parseDocument);
}

const Document& Vrml97Context::parseMain(std::string_view text, std::optional<fs::path> folder,
                                         DocumentParser parse) {
    Document& doc = addMain(text, std::move(folder));
    parse(doc, *this);
    parsedTo(doc, static_cast<std::uint32_t>(text.size()));
    return doc;
}

const Document* Vrml97Context::load(const fs::path& path, std::string& whyNot, bool& isLoop) {
    isLoop = false;
    std::error_code ec;
    // Brings different spellings of one path to the same key, so that the caches and the loop
    // check recognise the file.
    fs::path key = fs::weakly_canonical(path, ec);
    if (ec) key = path;
    if (auto it = byPath_.find(key); it != byPath_.end()) return it->second;
    if (auto it = unreadable_.find(key); it != unreadable_.end()) {
        whyNot = it->second;
        return nullptr;
    }
    // The message lists the whole chain, such as "a.wrl -> b.wrl -> a.wrl". A loop is not put in
    // unreadable_, because the file may still parse well further up.
    if (std::find(active_.begin(), active_.end(), key) != active_.end()) {
        isLoop = true;
        whyNot.clear();
        for (const auto& p : active_) whyNot += utf8Text(p.filename()) + " -> ";
        whyNot += utf8Text(key.filename());
        return nullptr;
    }
    std::string text;
    try {
        text = wrml::loadModelFile(path);
    } catch (const wrml::FileError& e) {
        whyNot = e.what();
        return nullptr;
    }
    Document& doc = documents_.emplace_back();
    doc.takeFile(path, std::move(text));
    // Pushed before parsing, so that a nested load of the same file finds it; each way out below
    // must pop it again.
    active_.push_back(key);
    try {
        parseFile_(doc, *this);
    } catch (const SceneError& e) {
        // A file that cannot be read is as unavailable as a missing one: the
        // Inline or EXTERNPROTO that names it goes on to its next url.
        active_.pop_back();
        whyNot = e.what();
        unreadable_.emplace(key, whyNot);
        return nullptr;
    } catch (...) {
        active_.pop_back();
        throw;
    }
    active_.pop_back();
    // Entered only once parsing is done, so the cache does not hand out a half-read document.
    byPath_.emplace(key, &doc);
    return &doc;
}

} // namespace wrml::scene
