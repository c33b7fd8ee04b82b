// Reading a script back into meshes, as the preview does with Memo3's text:
// the script of a generated line-layout model, in memory.
//
//   script_reader_bench      scripts of about 8, 32 and 128 MB
#include "layout_generator.h"

#include "engine/convert.h"
#include "script/script_reader.h"
#include "script/script_sink.h"
#include "io/text_source.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace {

const std::string& scriptOfModel(std::int64_t modelBytes) {
    static std::map<std::int64_t, std::string> cache;
    auto [it, fresh] = cache.try_emplace(modelBytes);
    if (fresh) {
        const std::string model = wrml::bench::generateLayoutModel(static_cast<std::size_t>(modelBytes));
        wrml::TextViewSource source(model);
        wrml::StringSink sink;
        wrml::TaskProgress progress;
        wrml::convert(source, wrml::ConversionOptions{}, sink, progress);
        it->second = std::move(sink.text);
    }
    return it->second;
}

void BM_ReadScript(benchmark::State& state) {
    const std::string& script = scriptOfModel(state.range(0));
    std::int64_t triangles = 0;
    for (auto _ : state) {
        const wrml::ScriptModel model = wrml::readScript(script);
        triangles = model.triangles();
        benchmark::DoNotOptimize(model.objects.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(script.size()));
    state.counters["script_MB"] = static_cast<double>(script.size()) / 1e6;
    state.counters["triangles"] = static_cast<double>(triangles);
}

BENCHMARK(BM_ReadScript)->Arg(8 << 20)->Arg(32 << 20)->Arg(128 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
