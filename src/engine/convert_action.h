// "Convert to Lumivex" on the window's panes, and the two passes as the
// handlers of the hidden step buttons: thin adapters over convert().
#pragma once

#include "core/conversion_options.h"
#include "engine/panes.h"
#include "formats/format.h"

#include <filesystem>

namespace wrml {

/// The row counter turns red above this many rows of script.
inline constexpr std::int32_t kRowCounterRedAbove = 30000;

/// The panes and controls as a conversion's progress: `begin` sets the bar's
/// range (Max is the total minus 1), shows it and hides the row counter;
/// each step moves the bar, then handles pending events; "Add to group" is
/// the tick box as it stands.
class PanesProgress final : public TaskProgress {
  public:
    explicit PanesProgress(ConversionPanes& panes) : panes_(panes) {}
    void onBegin(std::int64_t total) override;
    void onStep(std::int64_t done) override;
    bool addToGroup(bool given) override;

  private:
    ConversionPanes& panes_;
};

/// Converts the input pane's text into the output pane, by `options.reader`
/// with its other options; "Add to group" is read from the tick box at every
/// object. The line layout keeps its intermediate text whole in the
/// intermediate pane. When the run succeeds the bar is hidden, the output
/// pane shown and the row counter set: "ROWS: " and the output's line count,
/// red above 30000. On an error (rethrown) the output pane stays hidden with
/// what was written so far and the bar stays shown.
ConversionCounts convertPanes(ConversionPanes& panes, const ConversionOptions& options);
/// The same with the run's task given, so that the window can cancel it.
ConversionCounts convertPanes(ConversionPanes& panes, const ConversionOptions& options, PanesProgress& task);

/// The same for a model of a format that is not text, which the input pane
/// only names: its file's bytes, by `format`'s reader.
ConversionCounts convertFileToPanes(ConversionPanes& panes, const std::filesystem::path& file, const Format& format,
                                    const ConversionOptions& options, PanesProgress& task);

/// `BitBtn2Click`: Button2Click then Button3Click with the same sender: the
/// line layout with the options of the panes' controls.
ConversionCounts BitBtn2Click(ConversionPanes& panes, Sender sender);

/// `Button2Click`: the intermediate pane's text becomes the line-end removal
/// pass's result for the input pane's text. The sender is not used.
void Button2Click(ConversionPanes& panes, Sender sender);

/// `Button3Click`: the filtering pass over the intermediate pane's lines into
/// the output pane, one bar position and one ProcessMessages per line; then
/// as convertPanes on success and on error. The sender is not used.
ConversionCounts Button3Click(ConversionPanes& panes, Sender sender);
ConversionCounts Button3Click(ConversionPanes& panes, Sender sender, PanesProgress& task);

} // namespace wrml
