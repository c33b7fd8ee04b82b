// The Convert action with the line filter on any text, with both options.
// The one-scan line-end removal is checked against the literal passes, and
// the streamed conversion, fed in pieces cut where the input says, against
// the window's whole-text one.
#include "engine/convert.h"
#include "engine/convert_action.h"
#include "core/errors.h"
#include "engine/in_memory_panes.h"
#include "formats/line_layout/line_end_removal.h"
#include "literal_line_end_removal.h"
#include "io/model_loading.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A source handing its text over in pieces of the sizes `cuts` gives in turn.
class CutSource final : public wrml::TextSource {
  public:
    CutSource(std::string_view text, std::uint8_t cuts) : text_(text), cuts_(cuts) {}
    std::string_view next() override {
        const std::size_t size = 1 + (cuts_ = static_cast<std::uint8_t>(cuts_ * 37 + 11)) % 97;
        const std::string_view piece = text_.substr(at_, size);
        at_ += piece.size();
        return piece;
    }
    std::uint64_t bytesRead() const override { return at_; }
    std::uint64_t totalBytes() const override { return text_.size(); }

  private:
    std::string_view text_;
    std::uint8_t cuts_;
    std::size_t at_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t options = data[0];
    // The input pane only ever holds decoded text.
    const std::string text = wrml::decodeText(std::string_view(reinterpret_cast<const char*>(data + 2), size - 2));

    if (text.size() < 4096 && wrml::removeLineEnds(text) != wrml::reference::literalPass(text)) std::abort();

    wrml::InMemoryForm form;
    form.cb1.setChecked(options & 1);
    form.ra1.setChecked(options & 2);
    form.Memo1.setText(text);
    auto panes = form.panes();
    bool failed = false;
    try {
        wrml::BitBtn2Click(panes, nullptr);
        const std::string_view out = form.Memo3.text();
        if (!form.Memo3.visible() || form.bar.visible || !form.Label1.visible) std::abort();
        if (!out.ends_with("\r\ncsoport.v\xC3\xA9ge\r\n")) std::abort();
    } catch (const wrml::ConversionError&) {
        failed = true;
        if (form.Memo3.visible() || !form.bar.visible || form.Label1.visible) std::abort();
    }

    wrml::ConversionOptions streamed;
    streamed.addToGroup = options & 1;
    streamed.smoothFaces = !(options & 2);
    streamed.pipelined = options & 4;
    CutSource source(text, data[1]);
    wrml::StringSink sink;
    wrml::TaskProgress progress;
    try {
        wrml::convert(source, streamed, sink, progress);
        if (failed) std::abort();
    } catch (const wrml::ConversionError&) {
        if (!failed) std::abort();
    }
    // Up to an error too, both wrote the same lines.
    if (sink.text != form.Memo3.text()) std::abort();
    return 0;
}
