// Fitting alone: fitScript() on the script of a generated VRML97 scene of
// about 1 M triangles, made once in memory by the scene reader, to a budget of
// 30 000 rows. Leaves out reading the model and writing files;
// bench/fit_speed.sh times the whole command. Target: 2 M triangles/s or more.
#include "engine/convert.h"
#include "fit/script_fit.h"
#include "io/text_source.h"
#include "scene/scene_model_generator.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

// 1101 shapes of 912 triangles: 1 004 112 triangles, as `generate_model scene 41`.
constexpr int kShapes = 1101;

const std::string& fullScript() {
    static const std::string script = [] {
        const std::string model = wrml::bench::generateSceneModel(kShapes);
        wrml::TextViewSource source(model);
        wrml::ConversionOptions options;
        options.reader = wrml::Reader::Scene;
        wrml::StringSink sink;
        wrml::TaskProgress progress;
        wrml::convert(source, options, sink, progress);
        return std::move(sink.text);
    }();
    return script;
}

// The fitted script counted and dropped, so only fitting is timed.
class CountingSink final : public wrml::ScriptSink {
  public:
    void write(std::string_view block, std::int64_t lines) override {
        bytes += block.size();
        rows += lines;
    }
    std::size_t bytes = 0;
    std::int64_t rows = 0;
};

void FitScript(benchmark::State& state) {
    const std::string& script = fullScript();
    wrml::FitReport report;
    for (auto _ : state) {
        CountingSink sink;
        report = wrml::fitScript(script, state.range(0), true, sink);
        benchmark::DoNotOptimize(sink.bytes);
    }
    state.counters["triangles_per_second"] = benchmark::Counter(
        static_cast<double>(report.trianglesBefore) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
    state.counters["triangles_before"] = static_cast<double>(report.trianglesBefore);
    state.counters["triangles_after"] = static_cast<double>(report.trianglesAfter);
    state.counters["rows_after"] = static_cast<double>(report.rowsAfter);
    state.counters["deviation_percent"] = 100 * report.deviation;
}
BENCHMARK(FitScript)->Arg(30000)->ArgName("max_rows")->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2);

} // namespace

BENCHMARK_MAIN();
