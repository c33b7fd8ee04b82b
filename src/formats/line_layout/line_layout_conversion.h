// The line layout's two passes driven over a whole conversion: as a stream
// from a source, or over an intermediate text kept whole in a pane.
#pragma once

#include "core/conversion_options.h"
#include "core/text_pane.h"
#include "script/script_sink.h"
#include "io/text_source.h"

namespace wrml {

/// The source's text through the line-end removal pass and the filtering
/// pass, the script written to `sink` as it is made; nothing on the way
/// holds more than a few blocks. With `options.pipelined`, reading, decoding
/// and the removal pass run on a second thread. One progress step per block
/// read, in the source's bytes. On an error the sink has every line written
/// before it and is not finished.
ConversionCounts convertLineLayout(TextSource& source, const ConversionOptions& options, ScriptSink& sink,
                                   TaskProgress& progress);

/// The filtering pass over the lines of an intermediate text kept whole (the
/// window's Memo2): progress begins with the line count and steps once per
/// line, before it is read, and the sink holds every statement of the earlier
/// lines at each step. On an error the sink has what was written before it.
ConversionCounts filterPaneLines(const IntermediateText& intermediate, const ConversionOptions& options, ScriptSink& sink,
                                 TaskProgress& progress);

} // namespace wrml
