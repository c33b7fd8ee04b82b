// The conversion in memory, for generated inputs of 1, 32 and 256 MB in the
// layout the line filter reads: the window's Convert action on in-memory
// panes, and the streamed convert() the command runs. These leave out
// reading and writing files; bench/command_speed.sh times the command from
// file to file.
#include "engine/convert.h"
#include "engine/convert_action.h"
#include "engine/in_memory_panes.h"
#include "layout_generator.h"
#include "formats/line_layout/line_end_removal.h"

#include <benchmark/benchmark.h>

namespace {

const std::string& model(std::size_t megabytes) {
    static std::string text;
    static std::size_t made = 0;
    if (made != megabytes) {
        text.clear();
        text.shrink_to_fit();
        text = wrml::bench::generateLayoutModel(megabytes << 20);
        made = megabytes;
    }
    return text;
}

void ConvertAction(benchmark::State& state) {
    wrml::InMemoryForm form;
    form.Memo1.setText(model(static_cast<std::size_t>(state.range(0))));
    auto panes = form.panes();
    for (auto _ : state) {
        wrml::BitBtn2Click(panes, nullptr);
        benchmark::DoNotOptimize(form.Memo3.text().data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(form.Memo1.text().size()));
    state.counters["output_lines"] = form.Memo3.count();
}
BENCHMARK(ConvertAction)->Arg(1)->Arg(32)->Arg(256)->Unit(benchmark::kMillisecond)->MinTime(2);

// The script counted and dropped, as a fast disk would take it.
class CountingSink final : public wrml::ScriptSink {
  public:
    void write(std::string_view block, std::int64_t) override { bytes += block.size(); }
    std::size_t bytes = 0;
};

void ConvertStreamed(benchmark::State& state) {
    const std::string& text = model(static_cast<std::size_t>(state.range(0)));
    wrml::ConversionOptions options;
    options.pipelined = state.range(1) != 0;
    CountingSink sink;
    for (auto _ : state) {
        wrml::TextViewSource source(text);
        wrml::TaskProgress progress;
        benchmark::DoNotOptimize(wrml::convert(source, options, sink, progress).rows);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(ConvertStreamed)
    ->ArgsProduct({{32, 256}, {0, 1}})
    ->ArgNames({"MB", "pipelined"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2);

void LineEndRemoval(benchmark::State& state) {
    const std::string& text = model(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(wrml::removeLineEnds(text).data());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(LineEndRemoval)->Arg(256)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

BENCHMARK_MAIN();
