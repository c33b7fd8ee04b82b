#include "formats/line_layout/line_layout_format.h"

#include "core/errors.h"
#include "formats/line_layout/filtering_pass.h"
#include "formats/line_layout/line_end_removal.h"
#include "script/script_writer.h"

namespace wrml {
namespace {

class DiscardingSink final : public ScriptSink {
  public:
    void write(std::string_view, std::int64_t) override {}
};

} // namespace

bool lineLayoutFindsShapes(std::string_view sample) {
    // The sample's own run must not move the window's group number.
    const std::int32_t groupNumber = GR;
    DiscardingSink sink;
    ScriptWriter writer(sink, true);
    bool found = false;
    try {
        FilteringPass pass(writer, true);
        pass.feed(removeLineEnds(sample));
        pass.finish();
        writer.flush();
        found = writer.faceStatements() > 0;
    } catch (const ConversionError&) {
        // A number the filter rejects is one of its own fields.
        found = true;
    }
    GR = groupNumber;
    return found;
}

const Format kLineLayoutFormat{
    .name = "lines",
    .title = "Line layout models",
    .extensions = {".wrl", ".wrz"},
    .sniff = lineLayoutFindsShapes,
    .wantsText = true,
    .readObjects = nullptr,
};

} // namespace wrml
