#include "convert.h"

#include "line_end_removal.h"
#include "line_layout_conversion.h"
#include "scene_reader.h"

#include <functional>
#include <string>

namespace wrml {
namespace {

// The whole text of a source that does not hold it already, stepping
// progress by `share` of the bytes read when the size is known.
ByteBuffer readAll(TextSource& source, ConversionProgress& progress, double share = 1) {
    ByteBuffer text;
    if (source.totalBytes() < (std::uint64_t{1} << 40))
        text.room(static_cast<std::size_t>(source.totalBytes() + source.totalBytes() / 16));
    const double scale = source.totalBytes() > 0 ? share : 1;
    while (source.appendNext(text))
        progress.step(static_cast<std::int64_t>(scale * static_cast<double>(source.bytesRead())));
    return text;
}

// Progress begins with the script's first line when nothing was read before it.
class BeginningSink final : public ScriptSink {
  public:
    BeginningSink(ScriptSink& sink, ConversionProgress* progress) : sink_(sink), progress_(progress) {}
    void begin() override {
        sink_.begin();
        if (progress_) progress_->begin(0);
    }
    void write(std::string_view block, std::int64_t lines) override { sink_.write(block, lines); }

  private:
    ScriptSink& sink_;
    ConversionProgress* progress_;
};

} // namespace

ConversionCounts convert(TextSource& source, const ConversionOptions& options, ScriptSink& sink,
                         ConversionProgress& progress, TextPane* intermediate) {
    ConversionCounts counts;
    if (options.reader == Reader::Scene) {
        const std::optional<std::string_view> whole = source.whole();
        ByteBuffer read;
        std::function<void(double)> onProgress;
        if (!whole) {
            // Reading the file takes about a fifth of the time, the scene the rest.
            constexpr double kReading = 0.2;
            const auto total = static_cast<std::int64_t>(source.totalBytes());
            progress.begin(total);
            read = readAll(source, progress, kReading);
            if (total > 0)
                onProgress = [&progress, total](double done) {
                    progress.step(static_cast<std::int64_t>(static_cast<double>(total) * (kReading + (1 - kReading) * done)));
                };
        }
        BeginningSink beginning(sink, whole ? &progress : nullptr);
        counts = scene::readScene(whole ? *whole : read.view(), options, beginning, onProgress);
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
