/*
 * Finds which registered format a file is in and runs that format's reader in place of the Inline.
 * sniffFile() answers from the file's first bytes and remembers the answer by path;
 * readInlinedFile() loads the file and calls the reader. The stack of files being read is shared
 * with the inner read, which is how a loop across formats is noticed.
 */
#include "formats/vrml/inlined_format.h"

#include "core/errors.h"
#include "io/model_file_source.h"
#include "io/model_loading.h"
#include "io/utf8_path.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace wrml::scene {

namespace fs = std::filesystem;

const Format* SceneContext::sniffFile(const fs::path& path) {
    if (const auto it = sniffed_.find(path); it != sniffed_.end()) return it->second;
    // Text formats sniff the decoded text; where the text source refuses
    // the file or no text format takes it, formats that are not text sniff
    // its bytes (an ASCII STL is text, read by a reader of bytes).
    const Format* format = nullptr;
    for (const bool text : {true, false}) {
        std::string first;
        try {
            std::unique_ptr<ByteSource> bytes;
            std::unique_ptr<ModelFileSource> decoded;
            if (text) decoded = std::make_unique<ModelFileSource>(path);
            else bytes = ModelFileSource::bytesOf(path);
            // Blocks may be shorter than the window, so they are gathered until it is full or the
            // file ends.
            while (first.size() < kSniffBytes) {
                const std::string_view block = text ? decoded->next() : bytes->next();
                if (block.empty()) break;
                first.append(block.substr(0, kSniffBytes - first.size()));
            }
        } catch (const Error&) {
            // A refusal as text still leaves the pass over bytes; a refusal there gives nullptr,
            // which is remembered too.
            if (text) continue;
            break;
        }
        for (const Format* f : read_.formats)
            if (f->wantsText == text && f->sniff && f->sniff(first)) {
                format = f;
                break;
            }
        if (format) break;
    }
    sniffed_.emplace(path, format);
    return format;
}

const Format* otherFormatOf(SceneContext& context, const Format& self, const fs::path& path) {
    const Format* format = context.sniffFile(path);
    return format && format != &self && (format->readObjects || format->readBytes) ? format : nullptr;
}

bool readInlinedFile(SceneContext& context, const Format& format, const fs::path& path, MeshWriter& meshes,
                     const Affine& placed, int depth, std::string& whyNot) {
    ReadContext& outer = context.read();
    std::vector<fs::path>& reading = context.reading();
    std::error_code ec;
    fs::path key = fs::weakly_canonical(path, ec);
    if (ec) key = path;
    // With a.wrl and b.wrl being read, naming a.wrl again gives "a.wrl -> b.wrl -> a.wrl".
    if (std::find(reading.begin(), reading.end(), key) != reading.end()) {
        whyNot.clear();
        for (const auto& p : reading) whyNot += utf8Text(p.filename()) + " -> ";
        whyNot = "\"" + utf8Text(path.filename()) + "\" includes itself (" + whyNot + utf8Text(key.filename()) + ")";
        return false;
    }
    std::string text;
    std::unique_ptr<ByteSource> bytes;
    try {
        if (format.wantsText) text = loadModelFile(path);
        else bytes = ModelFileSource::bytesOf(path);
    } catch (const FileError& e) {
        whyNot = e.what();
        return false;
    }
    // The inner read gets a pointer to the same stack, so `key` must be pushed before its reader
    // starts.
    ReadContext inner{path.parent_path(), outer.task, outer.formats, &reading, true, depth, utf8Text(path.filename())};
    reading.push_back(key);
    try {
        if (bytes) format.readBytes(*bytes, inner, meshes, placed);
        else format.readObjects(text, inner, meshes, placed);
    } catch (...) {
        // The stack outlives this call, so it is popped on failure too; otherwise a later Inline
        // of the same file would look like a loop. The reader's errors go on to the caller, not
        // into whyNot.
        reading.pop_back();
        throw;
    }
    reading.pop_back();
    return true;
}

} // namespace wrml::scene
