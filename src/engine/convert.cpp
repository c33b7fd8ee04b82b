#include "engine/convert.h"

#include "formats/line_layout/line_end_removal.h"
#include "formats/line_layout/line_layout_conversion.h"
#include "engine/format_registry.h"
#include "engine/scene_reader.h"
#include "fit/script_fit.h"

#include <algorithm>
#include <string>

namespace wrml {
namespace {

// The whole text of a source that does not hold it already, stepping
// progress by `share` of the bytes read when the size is known; `check`
// sees the size as it grows.
ByteBuffer readAll(TextSource& source, TaskProgress& progress, double share = 1,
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

// A source whose first block has been read already, to choose a reader by.
class ReplayingSource final : public TextSource {
  public:
    explicit ReplayingSource(TextSource& source) : source_(source), first_(source.next()) {}
    std::string_view first() const { return first_; }
    std::string_view next() override {
        if (!replayed_) {
            replayed_ = true;
            if (!first_.empty()) return first_;
        }
        return source_.next();
    }
    std::uint64_t bytesRead() const override { return source_.bytesRead(); }
    std::uint64_t totalBytes() const override { return source_.totalBytes(); }

  private:
    TextSource& source_;
    std::string first_;
    bool replayed_ = false;
};

ConversionCounts convertBy(Reader reader, TextSource& source, const ConversionOptions& options, ScriptSink& sink,
                           TaskProgress& progress, IntermediateText* intermediate);

ConversionCounts convertWhole(TextSource& source, const ConversionOptions& options, ScriptSink& sink,
                              TaskProgress& progress, IntermediateText* intermediate);

// Runs `whole`, writing to `sink`, or, with a row budget, to a fitter that
// then writes the fitted script there.
template <class Whole>
ConversionCounts fittedTo(const ConversionOptions& options, ScriptSink& sink, TaskProgress& progress, Whole whole) {
    if (!options.maxRows) return whole(sink);
    // Fitting needs the whole model: the script is kept, and its objects read, as it is made.
    ScriptFitter fitting(*options.maxRows);
    ConversionCounts counts;
    try {
        counts = whole(fitting);
    } catch (...) {
        // What was written before the failure, as without fitting.
        fitting.passOn(sink);
        throw;
    }
    const std::optional<FitReport> fitted = fitting.writeFitted(options.smoothFaces, sink, &progress);
    sink.finish();
    if (!fitted) return counts;
    const FitReport& report = *fitted;
    counts.objects = report.objectsAfter;
    counts.vertices = report.verticesAfter;
    counts.faces = report.trianglesAfter;
    counts.rows = report.rowsAfter;
    counts.fit = report;
    return counts;
}

} // namespace

ConversionCounts convert(TextSource& source, const ConversionOptions& options, ScriptSink& sink,
                         TaskProgress& progress, IntermediateText* intermediate) {
    return fittedTo(options, sink, progress,
                    [&](ScriptSink& to) { return convertWhole(source, options, to, progress, intermediate); });
}

ConversionCounts convertBytes(ByteSource& bytes, const Format& format, const ConversionOptions& options,
                              ScriptSink& sink, TaskProgress& progress) {
    return fittedTo(options, sink, progress, [&](ScriptSink& to) {
        const auto total = static_cast<std::int64_t>(bytes.totalBytes());
        progress.begin(total);
        // Reading the file takes about a fifth of the time, as for a text.
        ByteBuffer read;
        std::string_view all;
        if (const std::optional<std::string_view> whole = bytes.whole()) {
            all = *whole;
        } else {
            // The file's size, so that its bytes are not copied as they grow (a
            // gzip file's is a start).
            if (total > 0 && static_cast<std::uint64_t>(total) < scene::kLargestText)
                read.room(static_cast<std::size_t>(total));
            for (std::string_view block = bytes.next(); !block.empty(); block = bytes.next()) {
                read.append(block);
                scene::checkSceneTextSize(read.size());
                if (total > 0)
                    progress.step(static_cast<std::int64_t>(0.2 * static_cast<double>(bytes.bytesRead())));
            }
            all = read.view();
        }
        const std::int64_t from = total > 0 ? total / 5 : 0;
        const ConversionCounts counts = scene::readScene(all, options, to, progress, from, total, &format);
        to.finish();
        return counts;
    });
}

namespace {

ConversionCounts convertWhole(TextSource& source, const ConversionOptions& options, ScriptSink& sink,
                              TaskProgress& progress, IntermediateText* intermediate) {
    if (options.reader != Reader::Auto && options.reader != Reader::Default)
        return convertBy(options.reader, source, options, sink, progress, intermediate);
    const auto readerFor = [&](std::string_view first) {
        return options.reader == Reader::Auto ? detectReader(first) : defaultReaderFor(first, options.fileName);
    };
    if (const std::optional<std::string_view> whole = source.whole())
        return convertBy(readerFor(whole->substr(0, kTextBlock)), source, options, sink, progress, intermediate);
    ReplayingSource replaying(source);
    return convertBy(readerFor(replaying.first()), replaying, options, sink, progress, intermediate);
}

ConversionCounts convertBy(Reader reader, TextSource& source, const ConversionOptions& options, ScriptSink& sink,
                           TaskProgress& progress, IntermediateText* intermediate) {
    ConversionCounts counts;
    if (reader == Reader::Scene) {
        const std::optional<std::string_view> whole = source.whole();
        const auto total = static_cast<std::int64_t>(whole ? whole->size() : source.totalBytes());
        // Reading a file takes about a fifth of the time, the scene the rest.
        const double reading = whole ? 0 : 0.2;
        progress.begin(total);
        ByteBuffer read;
        if (!whole) read = readAll(source, progress, reading, scene::checkSceneTextSize);
        counts = scene::readScene(whole ? *whole : read.view(), options, sink, progress,
                                  static_cast<std::int64_t>(static_cast<double>(total) * reading), total);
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

} // namespace
} // namespace wrml
