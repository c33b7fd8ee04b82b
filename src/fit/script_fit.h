// Fits a script to a budget of rows by simplifying its model: the same
// objects, colours and smoothing in the same order, with fewer vertices and
// faces, and the least change to the shape that gets it under the budget.
#pragma once

#include "core/conversion_options.h"
#include "core/errors.h"
#include "core/task.h"
#include "script/script_sink.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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

/// A sink that collects a script as its writer hands it over and reads its
/// objects as they come, so that it can be written again fitted to a budget
/// of rows without a second pass over its text.
class ScriptFitter final : public ScriptSink {
  public:
    explicit ScriptFitter(std::int64_t maxRows);
    ~ScriptFitter() override;
    ScriptFitter(const ScriptFitter&) = delete;
    ScriptFitter& operator=(const ScriptFitter&) = delete;

    void begin() override;
    void write(std::string_view block, std::int64_t lines) override;

    /// Hands what was collected, as it came, to `sink` (begin, then the lines).
    void passOn(ScriptSink& sink);
    /// Within the budget, passOn and nothing else; otherwise writes the
    /// script fitted to it (begin, then the lines) and reports what was done.
    /// Throws FitError, writing nothing, when the budget is too small.
    std::optional<FitReport> writeFitted(bool smoothFaces, ScriptSink& sink, TaskProgress* task = nullptr);

  private:
    struct Objects;
    // The objects are read on a thread of their own while the script is made.
    void stopReading();

    std::int64_t maxRows_;
    std::int64_t rows_ = 0;
    std::unique_ptr<Objects> objects_;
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
