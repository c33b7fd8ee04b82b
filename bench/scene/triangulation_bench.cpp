// Triangulating one large concave face: a comb, the worst case for plain ear
// clipping (every ear test scans every corner, and most corners are no ear).
//
//   triangulation_bench      combs of 16 k to 1 M corners
#include "geometry/triangulation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace {

// `teeth` teeth of width 1 and height 2 on a base of height 1: 4 * teeth corners.
std::vector<float> comb(int teeth) {
    const float w = 2.0f * static_cast<float>(teeth) - 1;
    std::vector<float> p = {0, 0, 0, w, 0, 0};
    for (int k = teeth - 1; k >= 0; --k) {
        const auto x = static_cast<float>(2 * k);
        p.insert(p.end(), {x + 1, 3, 0, x, 3, 0});
        if (k > 0) p.insert(p.end(), {x, 1, 0, x - 1, 1, 0});
    }
    return p;
}

// The same comb turned by 30 degrees: its straight runs are then straight
// only to within float rounding.
std::vector<float> turned(std::vector<float> p) {
    const double c = std::cos(0.5235987755982988), s = std::sin(0.5235987755982988);
    for (std::size_t i = 0; i < p.size(); i += 3) {
        const double x = p[i], y = p[i + 1];
        p[i] = static_cast<float>(c * x - s * y);
        p[i + 1] = static_cast<float>(s * x + c * y);
    }
    return p;
}

void triangulateComb(benchmark::State& state, const std::vector<float>& points) {
    std::vector<std::int32_t> corners(points.size() / 3);
    std::iota(corners.begin(), corners.end(), 0);
    std::vector<std::int32_t> triangles;
    wrml::scene::TriangulationScratch scratch;
    for (auto _ : state) {
        triangles.clear();
        wrml::scene::triangulate(corners, points.data(), triangles, scratch);
        benchmark::DoNotOptimize(triangles.data());
    }
    state.counters["corners"] = static_cast<double>(corners.size());
    state.counters["triangles"] = static_cast<double>(triangles.size() / 3);
}

void BM_Comb(benchmark::State& state) { triangulateComb(state, comb(static_cast<int>(state.range(0) / 4))); }
void BM_CombTurned(benchmark::State& state) {
    triangulateComb(state, turned(comb(static_cast<int>(state.range(0) / 4))));
}

BENCHMARK(BM_Comb)->Arg(16 << 10)->Arg(128 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CombTurned)->Arg(16 << 10)->Arg(128 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
