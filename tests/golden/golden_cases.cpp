/*
 * Builds the list of golden cases from the data folder, converts a case in two ways, and reads or
 * rewrites its expected files. The scan settles each case's model, reader and problem, and the
 * later functions rely on that: both conversions open the model path, so a case with a problem has
 * to be turned away first. Both ways return a Converted, so their results can be compared
 * directly, and either can be handed to the rewriting step. That step writes warnings in the form
 * the reading function takes apart again.
 */
#include "golden_cases.h"

#include "engine/format_registry.h"

#include "engine/convert.h"
#include "engine/convert_action.h"
#include "file_bytes.h"
#include "engine/in_memory_panes.h"
#include "engine/model_file.h"
#include "io/model_file_source.h"
#include "io/model_loading.h"
#include "scene_objects.h"
#include "script/script_sink.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <tuple>

namespace wrml::golden {

namespace fs = std::filesystem;

// The one list: a reader registry will give it later.
std::vector<std::string> modelExtensions() {
    // The registry's, each also gzip-compressed.
    std::vector<std::string> all;
    // The qualified name is needed: inside this namespace a plain modelExtensions() would call
    // this function again without end.
    for (const std::string_view e : wrml::modelExtensions()) {
        all.emplace_back(e);
        all.push_back(std::string(e) + ".gz");
    }
    return all;
}

const std::vector<Tree>& trees() {
    // The folder is both the directory under the data folder and the name a case carries in
    // Case::tree. A new row needs at least two cases, or the EveryTreeHoldsCases test fails.
    static const std::vector<Tree> kTrees = {
        {"golden", Reader::LineLayout}, {"scene", Reader::Scene}, {"x3d", Reader::Scene}};
    return kTrees;
}

std::vector<Case> cases(const fs::path& data) {
    std::vector<Case> found;
    for (const Tree& tree : trees()) {
        const fs::path root = data / tree.folder;
        // directory_iterator throws on a missing folder, so an absent tree simply adds no cases.
        if (!fs::is_directory(root)) continue;
        for (const auto& entry : fs::directory_iterator(root)) {
            if (!entry.is_directory()) continue;
            Case c;
            c.tree = tree.folder;
            c.name = entry.path().filename().string();
            c.folder = entry.path();
            c.reader = tree.reader;
            std::vector<fs::path> models;
            for (const std::string& extension : modelExtensions()) {
                // Only files named after the folder count, so in packed/ the file packed.wrl.gz is
                // a candidate and other.wrl is not.
                const fs::path model = c.folder / (c.name + extension);
                if (fs::is_regular_file(model)) models.push_back(model);
            }
            // On a problem the model stays empty. The message for several models names the first
            // two found, in the order of modelExtensions().
            if (models.size() == 1)
                c.model = models.front();
            else if (models.empty())
                c.problem = "no model " + c.name + " with any of the model extensions in " + c.folder.string();
            else
                c.problem = "more than one model in " + c.folder.string() + ": " + models[0].filename().string() +
                            " and " + models[1].filename().string();
            found.push_back(std::move(c));
        }
    }
    // Directory order is unspecified; sorting by tree, then name, keeps the test order the same
    // everywhere.
    std::sort(found.begin(), found.end(),
              [](const Case& a, const Case& b) { return std::tie(a.tree, a.name) < std::tie(b.tree, b.name); });
    return found;
}

const Format* formatOf(const Case& c) {
    const std::string name = withoutModelExtension(c.model.filename().string());
    // The ending is whatever follows the bare name, and it must match whole: .wrl.gz matches .wrl
    // only through the added .gz.
    const std::string ending = c.model.filename().string().substr(name.size());
    for (const Format* f : registeredFormats())
        for (const std::string_view e : f->extensions)
            if (ending == e || ending == std::string(e) + ".gz") return f;
    return nullptr;
}

bool readsBytes(const Case& c) {
    const Format* format = formatOf(c);
    // An ending no format claims counts as text.
    return format && !format->wantsText;
}

Converted convertAsTheWindow(const Case& c) {
    if (c.reader == Reader::Scene) {
        // A format that is not text gets the file's bytes, inflated, as the scene reader hands them on.
        std::string text = readsBytes(c) ? readFileBytes(c.model) : loadModelFile(c.model);
        // Only bytes read directly are inflated here; the text way leaves the file to
        // loadModelFile.
        if (readsBytes(c) && isGzip(text)) text = gunzip(text, c.model.filename().string());
        scene::test::SceneRead read = scene::test::readBoth(text, c.folder);
        return {std::move(read.script), std::move(read.warnings)};
    }
    const std::string text = loadModelFile(c.model);
    InMemoryForm form;
    // The line reader works pane to pane: the model goes into Memo1 before the conversion and the
    // script is taken from Memo3 after it.
    form.Memo1.setText(text);
    auto panes = form.panes();
    const ConversionCounts counts = BitBtn2Click(panes, nullptr);
    return {std::string(form.Memo3.text()), warningTexts(counts.warnings)};
}

Converted convertAsTheCommand(const Case& c) {
    ConversionOptions options;
    options.reader = c.reader;
    options.baseFolder = c.folder;
    options.fileName = c.model.filename().string();
    StringSink sink;
    TaskProgress progress;
    const ConversionCounts counts = convertModelFile(c.model, options, sink, progress);
    return {std::move(sink.text), warningTexts(counts.warnings)};
}

std::vector<std::string> expectedWarnings(const Case& c) {
    std::vector<std::string> warnings;
    // Binary mode passes any CR through to the check below. A file that cannot be opened gives no
    // lines, hence no warnings, while a blank line counts as an empty warning.
    std::ifstream in(c.expectedWarnings(), std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        // A checkout that turned LF into CR LF still reads the same warnings.
        if (line.ends_with('\r')) line.pop_back();
        warnings.push_back(line);
    }
    return warnings;
}

std::vector<fs::path> rewriteExpected(const Case& c, const Converted& converted) {
    std::vector<fs::path> changed;
    auto write = [&](const fs::path& path, const std::string& bytes) {
        // Equal files are left untouched and unlisted, so an empty result means that nothing
        // changed.
        if (fs::exists(path) && test_support::fileBytes(path) == bytes) return;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        changed.push_back(path);
    };
    write(c.expectedScript(), converted.script);
    if (converted.warnings.empty()) {
        // remove returns false when there was no file, so only a real removal is listed.
        if (fs::remove(c.expectedWarnings())) changed.push_back(c.expectedWarnings());
    } else {
        std::string lines;
        for (const std::string& w : converted.warnings) lines += w + "\n";
        write(c.expectedWarnings(), lines);
    }
    return changed;
}

bool updating() {
    const char* value = std::getenv("WRML_UPDATE_GOLDEN");
    // Only the exact value 1 turns rewriting on; 0, true or an unset variable leave it off.
    return value && std::string(value) == "1";
}

} // namespace wrml::golden
