/*
 * Runs conversions between the panes and keeps the bar, the output and the row counter in step. A
 * run makes or takes a PanesProgress, sends its script through a PaneSink into the output pane,
 * and ends in showResult(), which an exception skips. Button2Click() and Button3Click() do the
 * line layout in two halves that share the intermediate pane: the first fills it, the second
 * filters what it holds.
 */
#include "engine/convert_action.h"

#include "engine/convert.h"
#include "formats/line_layout/line_end_removal.h"
#include "formats/line_layout/line_layout_conversion.h"
#include "formats/line_layout/number_conversion.h"
#include "engine/pane_sink.h"
#include "io/model_file_source.h"

#include <string>

namespace wrml {
namespace {

// Fields not set here keep their defaults, among them the line layout reader and no row limit.
ConversionOptions optionsOf(const ConversionPanes& panes) {
    ConversionOptions options;
    options.addToGroup = panes.addToGroup.checked();
    options.smoothFaces = !panes.smoothNo.checked();
    return options;
}

// The end of a run that succeeded.
void showResult(ConversionPanes& panes) {
    panes.bar.setVisible(false);
    panes.output.setVisible(true);
    // Read from the pane, not from the returned counts; exactly kRowCounterRedAbove rows still
    // shows black.
    const std::int32_t rows = panes.output.count();
    std::string caption = "ROWS: ";
    appendDecimal(caption, rows);
    panes.rowCounter.setCaption(caption);
    panes.rowCounter.setColour(rows > kRowCounterRedAbove ? LabelColour::Red : LabelColour::Black);
    panes.rowCounter.setVisible(true);
}

} // namespace

void PanesProgress::onBegin(std::int64_t total) {
    panes_.bar.setMax(static_cast<std::int32_t>(total - 1));
    panes_.bar.setVisible(true);
    panes_.rowCounter.setVisible(false);
}

void PanesProgress::onStep(std::int64_t done) {
    panes_.bar.setPosition(static_cast<std::int32_t>(done));
    // step() checks for a cancel right after this, so one requested by an event handled here stops
    // the run at this step.
    panes_.events.processMessages();
}

// Ignores the value from the options: the box as it stands now decides.
bool PanesProgress::addToGroup(bool) { return panes_.addToGroup.checked(); }

ConversionCounts convertPanes(ConversionPanes& panes, const ConversionOptions& options) {
    PanesProgress task(panes);
    return convertPanes(panes, options, task);
}

ConversionCounts convertPanes(ConversionPanes& panes, const ConversionOptions& options, PanesProgress& progress) {
    TextViewSource source(panes.input.text());
    // The line layout's script is about as long as its input (0.7 of it for
    // an exporter's file); the scene reader's and a fit's have no such measure.
    const bool lines = options.reader == Reader::LineLayout;
    PaneSink sink(panes.output, lines && !options.maxRows ? panes.input.text().size() : 0);
    // Scene, Auto and Default pass null, so the intermediate pane stays as it was even when Auto
    // or Default settles on the line layout.
    const ConversionCounts counts = convert(source, options, sink, progress, lines ? &panes.intermediate : nullptr);
    showResult(panes);
    return counts;
}

ConversionCounts convertFileToPanes(ConversionPanes& panes, const std::filesystem::path& file, const Format& format,
                                    const ConversionOptions& options, PanesProgress& progress) {
    const std::unique_ptr<ByteSource> bytes = ModelFileSource::bytesOf(file);
    PaneSink sink(panes.output);
    const ConversionCounts counts = convertBytes(*bytes, format, options, sink, progress);
    showResult(panes);
    return counts;
}

ConversionCounts BitBtn2Click(ConversionPanes& panes, Sender) { return convertPanes(panes, optionsOf(panes)); }

void Button2Click(ConversionPanes& panes, Sender) {
    panes.intermediate.setText(removeLineEnds(panes.input.text()));
}

ConversionCounts Button3Click(ConversionPanes& panes, Sender sender) {
    PanesProgress task(panes);
    return Button3Click(panes, sender, task);
}

ConversionCounts Button3Click(ConversionPanes& panes, Sender, PanesProgress& progress) {
    PaneSink sink(panes.output);
    const ConversionCounts counts = filterPaneLines(panes.intermediate, optionsOf(panes), sink, progress);
    showResult(panes);
    return counts;
}

} // namespace wrml
