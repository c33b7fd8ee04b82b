// Fits a script to a budget of rows by simplifying its model: the same
// objects, colours and smoothing in the same order, with fewer vertices and
// faces, and the least change to the shape that gets it under the budget.
#pragma once

#include "core/conversion_options.h"
#include "core/errors.h"
#include "core/task.h"
#include "script/script_sink.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace wrml {

/// A budget no script of the model can keep: its message names the smallest
/// budget that works.
class FitError : public Error {
  public:
    FitError(std::string message, std::int64_t smallestBudget)
        : Error(std::move(message)), smallestBudget_(smallestBudget) {}
    std::int64_t smallestBudget() const { return smallestBudget_; }

  private:
    std::int64_t smallestBudget_;
};

/// Writes to `sink` the script `script` (as the script writer writes it)
/// fitted to at most `maxRows` rows, and reports what was done. A script
/// within the budget is handed on byte for byte. `smoothFaces` is the
/// smoothing the script's object starts carry. Throws FitError when the
/// budget is too small for the group block and one triangle of each colour;
/// then the sink gets nothing.
FitReport fitScript(std::string_view script, std::int64_t maxRows, bool smoothFaces, ScriptSink& sink,
                    TaskProgress* task = nullptr);

/// "Fitted to 29 988 rows: 68 697 → 18 977 triangles, off by about 0.21 %
/// of the model's size", and what went or was merged, if anything.
std::string fitNote(const FitReport& report);

} // namespace wrml
