#include "cli/batch.h"

#include "cli/file_conversion.h"
#include "cli/output_sinks.h"
#include "cli/progress_line.h"
#include "engine/format_registry.h"
#include "io/utf8_path.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <map>
#include <thread>

namespace wrml {
namespace {


// Two inputs whose scripts would land on one file: on Windows letter case
// does not tell file names apart.
std::string collisionKey(const std::filesystem::path& path) {
    std::string key = utf8Text(path.lexically_normal());
#ifdef _WIN32
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
#endif
    return key;
}

} // namespace

std::filesystem::path scriptPathFor(const std::filesystem::path& input, const std::filesystem::path& folder) {
    return folder / pathFromUtf8(withoutModelExtension(utf8Text(input.filename())) + ".txt");
}

int runBatch(const BatchRun& run) {
    std::vector<std::int64_t> sizes;
    std::int64_t totalBytes = 0;
    for (const std::string& input : run.inputs) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(pathFromUtf8(input), ec);
        sizes.push_back(ec ? 0 : static_cast<std::int64_t>(size));
        totalBytes += sizes.back();
    }
    // Progress of the whole batch: the bytes of the files done.
    ProgressLine progressLine(run.showProgress);
    progressLine.begin(totalBytes);
    std::atomic<std::int64_t> bytesDone{0};
    Messages messages(run.quiet, &progressLine);

    std::error_code made;
    std::filesystem::create_directories(run.folder, made);
    if (made || !std::filesystem::is_directory(run.folder)) {
        messages.error("Unable to make folder \"" + utf8Text(run.folder) +
                       "\": " + (made ? made.message() : std::string("a file of that name is in the way")));
        return 1;
    }

    // Every script has a file of its own: a later input that would write over
    // an earlier one's is reported and left out, never silently lost.
    std::vector<std::filesystem::path> targets;
    std::vector<unsigned char> failed(run.inputs.size(), 0);
    std::map<std::string, std::size_t> claimed;
    for (std::size_t i = 0; i < run.inputs.size(); ++i) {
        targets.push_back(scriptPathFor(pathFromUtf8(run.inputs[i]), run.folder));
        const auto [at, added] = claimed.try_emplace(collisionKey(targets.back()), i);
        if (!added) {
            failed[i] = 1;
            messages.error(run.inputs[i] + ": not converted: its script " + utf8Text(targets.back()) +
                           " would replace the script of " + run.inputs[at->second]);
        }
    }

    ConversionOptions options = run.options;
    const std::size_t workers =
        std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, std::max<std::size_t>(run.inputs.size(), 1));
    // With a file per core the cores are busy; a second thread per file would only contend.
    options.pipelined = workers == 1;

    std::atomic<std::size_t> next{0};
    std::mutex lock;
    std::condition_variable finished;
    std::size_t running = workers;
    auto work = [&] {
        for (std::size_t i; (i = next++) < run.inputs.size();) {
            if (failed[i]) continue;
            FileSink sink(targets[i]);
            TaskProgress quiet;
            if (!convertFile(run.inputs[i], options, sink, quiet, messages)) failed[i] = 1;
            bytesDone += sizes[i];
        }
        std::lock_guard hold(lock);
        if (--running == 0) finished.notify_all();
    };
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < workers; ++t) threads.emplace_back(work);
    {
        std::unique_lock hold(lock);
        while (!finished.wait_for(hold, std::chrono::milliseconds(250), [&] { return running == 0; }))
            messages.progress(bytesDone.load());
    }
    for (std::thread& t : threads) t.join();
    progressLine.erase();
    return std::find(failed.begin(), failed.end(), 1) != failed.end() ? 1 : 0;
}

} // namespace wrml
