#include "convert.h"

#include "line_end_removal.h"
#include "line_layout_conversion.h"
#include "scene_reader.h"

#include <string>

namespace wrml {
namespace {

// The whole text of a source that does not hold it already.
ByteBuffer readAll(TextSource& source, ConversionProgress& progress) {
    ByteBuffer text;
    if (source.totalBytes() < (std::uint64_t{1} << 40))
        text.room(static_cast<std::size_t>(source.totalBytes() + source.totalBytes() / 16));
    while (source.appendNext(text)) progress.step(static_cast<std::int64_t>(source.bytesRead()));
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
        if (!whole) {
            progress.begin(static_cast<std::int64_t>(source.totalBytes()));
            read = readAll(source, progress);
        }
        BeginningSink beginning(sink, whole ? &progress : nullptr);
        counts = scene::readScene(whole ? *whole : read.view(), options, beginning);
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
