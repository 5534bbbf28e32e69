// The Voronoi generator's build of 1,000, 10,000 and 100,000 random sites
// beside a plain sort of the same sites into the sweep's order (larger y
// first, then smaller x): the sweep is a sort of the sites interleaved with
// its circle events, so its time should grow as n log n and stay a steady
// multiple of the sort's. A rebuild of a diagram as large as the last
// allocates nothing (allocs/iter).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "voronoi/voronoi_generator.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

voronoi::NodeList Sites(int n) {
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> u(-1000.0f, 1000.0f);
  voronoi::NodeList out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float x = u(rng);
    out.push_back(std::make_shared<voronoi::VectorNode>(x, u(rng)));
  }
  return out;
}

// Seconds per n log2 n: steady when the time grows as n log n.
void PerNLogN(benchmark::State& state, int n) {
  state.counters["s/(n log2 n)"] = benchmark::Counter(n * std::log2(static_cast<double>(n)),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void BM_VoronoiBuild(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  voronoi::NodeList sites = Sites(n);
  voronoi::VoronoiGenerator g(sites);
  g.CreateDiagram();  // warm: the stores at their size
  for (auto _ : bench::Counted(state)) {
    g.Rebuild();
    benchmark::DoNotOptimize(g.GetAllCircleEvents().data());
  }
  state.counters["vertices"] = static_cast<double>(g.GetAllCircleEvents().size());
  PerNLogN(state, n);
}

void BM_SortSites(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const voronoi::NodeList sites = Sites(n);
  std::vector<voronoi::VectorNode*> order;
  order.reserve(sites.size());
  for (auto _ : bench::Counted(state)) {
    order.clear();
    for (const auto& s : sites) order.push_back(s.get());
    std::sort(order.begin(), order.end(), [](const voronoi::VectorNode* a, const voronoi::VectorNode* b) {
      return a->y() != b->y() ? a->y() > b->y() : a->x() < b->x();
    });
    benchmark::DoNotOptimize(order.data());
  }
  PerNLogN(state, n);
}

}  // namespace

BENCHMARK(BM_VoronoiBuild)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SortSites)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
ZQ_BENCH_RATIO(BM_VoronoiBuild/1000, BM_SortSites/1000);
ZQ_BENCH_RATIO(BM_VoronoiBuild/10000, BM_SortSites/10000);
ZQ_BENCH_RATIO(BM_VoronoiBuild/100000, BM_SortSites/100000);

ZQ_BENCH_MAIN();
