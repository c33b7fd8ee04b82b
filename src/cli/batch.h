// Batch work: many models, each converted to its own script in one folder,
// in parallel on all cores.
#pragma once

#include "core/conversion_options.h"

#include <filesystem>
#include <string>
#include <vector>

namespace wrml {

/// DIR/NAME.txt for `input`, NAME being its file name without ".gz" and then
/// without ".wrl" or ".wrz" (letter case aside).
std::filesystem::path scriptPathFor(const std::filesystem::path& input, const std::filesystem::path& folder);

struct BatchRun {
    std::vector<std::string> inputs;
    std::filesystem::path folder;
    ConversionOptions options;
    bool quiet = false;
    bool showProgress = false;
};

/// Converts every input into its script in the folder (made when missing),
/// each written whole or not at all. A file that fails is reported on
/// standard error with its name and the others still convert. Returns the
/// exit status: 0 when every file converted, else 1.
int runBatch(const BatchRun& run);

} // namespace wrml
