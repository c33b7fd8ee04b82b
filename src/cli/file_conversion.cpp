#include "cli/file_conversion.h"

#include "cli/console.h"
#include "engine/convert.h"
#include "engine/model_file.h"
#include "core/errors.h"
#include "fit/script_fit.h"
#include "io/model_file_source.h"
#include "cli/progress_line.h"
#include "io/utf8_path.h"

#include <cstdio>
#include <memory>
#include <new>

namespace wrml {

void Messages::print(const std::string& line) {
    std::lock_guard hold(lock_);
    if (progressLine_) progressLine_->erase();
    writeStandardError(line);
}

void Messages::error(std::string_view text) { print("wrml2lumivex: " + std::string(text) + "\n"); }

void Messages::warning(std::string_view name, std::string_view text) {
    if (quiet_) return;
    print("wrml2lumivex: " + std::string(name) + ": warning: " + std::string(text) + "\n");
}

void Messages::note(std::string_view name, std::string_view text) {
    if (quiet_) return;
    print("wrml2lumivex: " + std::string(name) + ": " + std::string(text) + "\n");
}

void Messages::progress(std::int64_t done) {
    std::lock_guard hold(lock_);
    if (progressLine_) progressLine_->step(done);
}

bool convertFile(const std::string& input, ConversionOptions options, ScriptSink& sink,
                 TaskProgress& progress, Messages& messages) {
    const bool fromStdin = input == "-";
    const std::string name = fromStdin ? std::string("standard input") : input;
    try {
        ConversionCounts counts;
        if (fromStdin) {
            counts = convert(*ModelFileSource::standardInput(), options, sink, progress);
        } else {
            const std::filesystem::path path = pathFromUtf8(input);
            options.baseFolder = std::filesystem::absolute(path).parent_path();
            options.fileName = utf8Text(path.filename());
            counts = convertModelFile(path, options, sink, progress);
        }
        for (const Warning& warning : counts.warnings) messages.warning(name, warning.text());
        if (counts.fit) messages.note(name, fitNote(*counts.fit));
        return true;
    } catch (const Error& e) {
        // A file's own errors name it already.
        const bool namesItsFile = dynamic_cast<const FileError*>(&e) != nullptr;
        messages.error(namesItsFile ? std::string(e.what()) : name + ": " + e.what());
    } catch (const std::bad_alloc&) {
        messages.error(name + ": out of memory");
    } catch (const std::exception& e) {
        messages.error(name + ": " + e.what());
    }
    return false;
}

} // namespace wrml
