// Speed and memory of the scene reader: parse, flatten and script, in memory.
// The command's end-to-end figure against VTK's importer is bench/scene_vs_vtk.sh.
//
//   scene_bench                       generated models of 125k to 1M triangles
//   WRML_SCENE_BENCH_FILE=x.wrl scene_bench   also a real file
//
// Counters: bytes_per_second is input bytes; peak_x_input is the most heap
// memory in use during one read, input text included, over the input's size.
#include "io/model_loading.h"
#include "engine/scene_reader.h"
#include "scene_model_generator.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstdint>
#include <new>
#include <string>

#include <malloc.h>
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

// Heap accounting for the peak-memory counter. Large blocks are put on
// transparent huge pages the way the programs' allocator (huge_page_new.cpp)
// does, so page faults cost here what they cost in wrml2lumivex and the window.
std::atomic<std::size_t> gInUse{0};
std::atomic<std::size_t> gPeak{0};

void resetPeak() { gPeak.store(gInUse.load()); }

} // namespace

namespace {

void* allocate(std::size_t size, std::size_t alignment) {
    void* p = alignment <= alignof(std::max_align_t)
                  ? std::malloc(size ? size : 1)
                  : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (!p) throw std::bad_alloc();
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    if (size >= 4 * kHugePage) {
        const auto begin = (reinterpret_cast<std::uintptr_t>(p) + kHugePage - 1) & ~(kHugePage - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(p) + size) & ~(kHugePage - 1);
        if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    }
#endif
    const std::size_t usable = malloc_usable_size(p);
    const std::size_t now = gInUse.fetch_add(usable) + usable;
    std::size_t peak = gPeak.load();
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
    return p;
}

} // namespace

void* operator new(std::size_t size) { return allocate(size, alignof(std::max_align_t)); }
// std::pmr's default resource asks for these; the reader's number arena is one.
void* operator new(std::size_t size, std::align_val_t alignment) {
    return allocate(size, static_cast<std::size_t>(alignment));
}
// GCC cannot tell that this free() pairs with the malloc() above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
    if (!p) return;
    gInUse.fetch_sub(malloc_usable_size(p));
    std::free(p);
}
#pragma GCC diagnostic pop
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { operator delete(p); }

namespace {

// The script counted and dropped, as a fast disk would take it.
class CountingSink final : public wrml::ScriptSink {
  public:
    void write(std::string_view block, std::int64_t) override { bytes += block.size(); }
    std::size_t bytes = 0;
};

void measure(benchmark::State& state, const std::string& text) {
    std::size_t peakBytes = 0;
    std::size_t outBytes = 0;
    for (auto _ : state) {
        resetPeak();
        const std::size_t before = gInUse.load();
        CountingSink script;
        { wrml::TaskProgress task; wrml::scene::readScene(text, {}, script, task); }
        outBytes = script.bytes;
        peakBytes = gPeak.load() - before + text.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.counters["input_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["output_MB"] = static_cast<double>(outBytes) / 1e6;
    state.counters["peak_x_input"] = static_cast<double>(peakBytes) / static_cast<double>(text.size());
}

void BM_GeneratedModel(benchmark::State& state) {
    const int shapes = static_cast<int>(state.range(0));
    const std::string text = wrml::bench::generateSceneModel(shapes);
    state.counters["triangles"] = static_cast<double>(shapes) * 912;
    measure(state, text);
}
// 137, 274, 548 and 1097 shapes: about 125k, 250k, 500k and 1M triangles.
// The reader works on a thread of its own, so wall time is the measure.
BENCHMARK(BM_GeneratedModel)->Arg(137)->Arg(274)->Arg(548)->Arg(1097)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RealFile(benchmark::State& state) {
    const char* path = std::getenv("WRML_SCENE_BENCH_FILE");
    if (!path) {
        state.SkipWithError("set WRML_SCENE_BENCH_FILE to a .wrl file");
        return;
    }
    const std::string text = wrml::loadModelFile(path);
    measure(state, text);
}
BENCHMARK(BM_RealFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
