#include "convert.h"

#include "line_end_removal.h"
#include "line_layout_conversion.h"
#include "scene_reader.h"

#include <algorithm>
#include <functional>
#include <string>

namespace wrml {
namespace {

// The whole text of a source that does not hold it already, stepping
// progress by `share` of the bytes read when the size is known; `check`
// sees the size as it grows.
ByteBuffer readAll(TextSource& source, ConversionProgress& progress, double share = 1,
                   void (*check)(std::uint64_t) = nullptr) {
    ByteBuffer text;
    if (check) check(source.totalBytes());
    if (source.totalBytes() < (std::uint64_t{1} << 40))
        text.room(static_cast<std::size_t>(source.totalBytes() + source.totalBytes() / 16));
    const double scale = source.totalBytes() > 0 ? share : 1;
    while (source.appendNext(text)) {
        if (check) check(text.size());
        progress.step(static_cast<std::int64_t>(scale * static_cast<double>(source.bytesRead())));
    }
    return text;
}

} // namespace

ConversionCounts convert(TextSource& source, const ConversionOptions& options, ScriptSink& sink,
                         ConversionProgress& progress, TextPane* intermediate) {
    ConversionCounts counts;
    if (options.reader == Reader::Scene) {
        const std::optional<std::string_view> whole = source.whole();
        const auto total = static_cast<std::int64_t>(whole ? whole->size() : source.totalBytes());
        // Reading a file takes about a fifth of the time, the scene the rest.
        const double reading = whole ? 0 : 0.2;
        progress.begin(total);
        ByteBuffer read;
        if (!whole) read = readAll(source, progress, reading, scene::checkSceneTextSize);
        std::function<void(double)> onProgress;
        if (total > 0)
            onProgress = [&progress, total, reading](double done) {
                const auto at = static_cast<std::int64_t>(static_cast<double>(total) * (reading + (1 - reading) * done));
                progress.step(std::min(at, total - 1));
            };
        counts = scene::readScene(whole ? *whole : read.view(), options, sink, onProgress);
    } else if (intermediate) {
        const std::optional<std::string_view> whole = source.whole();
        intermediate->setText(removeLineEnds(whole ? *whole : readAll(source, progress).view()));
        counts = filterPaneLines(*intermediate, options, sink, progress);
    } else {
        counts = convertLineLayout(source, options, sink, progress);
    }
    sink.finish();
    return counts;
}

} // namespace wrml
