// Converting one model file for the command, with its warnings and errors
// reported on standard error as "wrml2lumivex: FILE: ...".
#pragma once

#include "core/conversion_options.h"
#include "script/script_sink.h"

#include <mutex>
#include <string>
#include <string_view>

namespace wrml {

class ProgressLine;

/// Standard error, shared by the threads of a batch: each message goes out
/// whole, after the progress line is cleared.
class Messages {
  public:
    Messages(bool quiet, ProgressLine* progressLine) : quiet_(quiet), progressLine_(progressLine) {}
    /// "wrml2lumivex: " + text.
    void error(std::string_view text);
    /// "wrml2lumivex: NAME: warning: " + text, unless quiet.
    void warning(std::string_view name, std::string_view text);
    /// "wrml2lumivex: NAME: " + text, unless quiet: what was done to the script.
    void note(std::string_view name, std::string_view text);
    /// Redraws the progress line for `done` bytes.
    void progress(std::int64_t done);

  private:
    void print(const std::string& line);

    const bool quiet_;
    ProgressLine* progressLine_;
    std::mutex lock_;
};

/// Converts `input` ("-": standard input) into `sink` and reports what went
/// wrong. Inline urls resolve against the file's own folder; piped text has
/// none. Returns whether the conversion succeeded.
bool convertFile(const std::string& input, ConversionOptions options, ScriptSink& sink,
                 TaskProgress& progress, Messages& messages);

} // namespace wrml
