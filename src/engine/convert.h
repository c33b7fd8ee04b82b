// The one entry point of the engine: a text to convert, what to do with it,
// where the script goes and who hears how it is getting on. The command, the
// window's Convert, the benchmarks and the tests all call it.
#pragma once

#include "core/conversion_options.h"
#include "core/text_pane.h"
#include "script/script_sink.h"
#include "formats/format.h"
#include "io/byte_source.h"
#include "io/text_source.h"

namespace wrml {

/// Converts the source's text into script written to `sink`, by the reader
/// `options.reader` names, and returns the counts. `sink` is finished only
/// when the whole conversion has succeeded.
///
/// The line layout streams: every stage works on blocks, so a file of any
/// size converts in a few MiB. Given `intermediate` (where the window keeps Memo2),
/// it keeps the intermediate text there whole instead, and the filtering
/// pass walks its lines, one progress step each.
///
/// The scene reader needs the whole text (USE may name any earlier DEF): it
/// takes source.whole() when the source has it, else reads it all, stepping
/// progress as it reads. Its script still streams out.
///
/// Throws the wrml::Error the failing stage raised: FileError from the
/// source, ConversionError from the filtering pass, scene::SceneError from
/// the scene reader. The sink then holds every line written before it.
ConversionCounts convert(TextSource& source, const ConversionOptions& options, ScriptSink& sink,
                         TaskProgress& progress, IntermediateText* intermediate = nullptr);

/// Converts a file of a format that is not text (`format`, as
/// bytesFormatFor() chose it) from its bytes, by that format's reader, with
/// the scene reader's options and the same fitting; as convert() otherwise.
ConversionCounts convertBytes(ByteSource& bytes, const Format& format, const ConversionOptions& options,
                              ScriptSink& sink, TaskProgress& progress);

} // namespace wrml
