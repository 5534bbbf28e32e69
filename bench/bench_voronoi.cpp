// The Voronoi generator's build beside Qhull's (Debian's libqhull_r,
// qh_new_qhull with "qhull v Qbb" and the Voronoi centres of its Delaunay
// facets, as a user of the library would ask for them) on the same
// distinct random sites, 1,000 to 1,000,000 of them, in this process.
// Before timing each size the two are checked to give the same diagram
// (tests/voronoi/qhull_diagram.h): every vertex the one of the same sites at
// the same place, every edge the one between the same two sites with its
// ends at Qhull's places; a size where they differ is not timed. Three loops
// a size: a rebuild of a generator that has built as large a diagram (the
// steady state: it allocates nothing), a new generator's first build (set-up
// and first use: its stores grow), and Qhull's whole run (it starts afresh
// every time). "s/(n log2 n)" is the time divided by n log2 n: steady while
// the build grows as n log n.
#include <benchmark/benchmark.h>

#include <libqhull_r/qhull_ra.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <unordered_set>
#include <vector>

#include "support/alloc_counter.h"
#include "support/ratio.h"
#include "voronoi/qhull_diagram.h"
#include "voronoi/voronoi_diagram.h"
#include "voronoi/voronoi_generator.h"

namespace {

// The same distinct sites for every loop of a size: uniform in a
// 2,000-unit square (a repeated point is drawn again, so that both sides
// see the same sites).
struct SiteSet {
  voronoi::NodeList nodes;
  std::vector<coordT> coordinates;  // x0, y0, x1, y1, ... for Qhull
  bool agree = false;
  // Real vertices and edges, each side's.
  double ours = 0, theirs = 0, edges = 0, theirEdges = 0;
};

SiteSet MakeSites(int n) {
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> u(-1000.0f, 1000.0f);
  std::unordered_set<std::uint64_t> seen;
  SiteSet s;
  s.nodes.reserve(static_cast<std::size_t>(n));
  s.coordinates.reserve(static_cast<std::size_t>(n) * 2);
  while (static_cast<int>(s.nodes.size()) < n) {
    const float x = u(rng), y = u(rng);
    std::uint32_t bx, by;
    std::memcpy(&bx, &x, 4);
    std::memcpy(&by, &y, 4);
    if (!seen.insert(std::uint64_t{bx} << 32 | by).second) continue;
    s.nodes.push_back(std::make_shared<voronoi::VectorNode>(x, y));
    s.coordinates.push_back(x);
    s.coordinates.push_back(y);
  }
  return s;
}

// Qhull's Voronoi diagram of the sites: the Delaunay triangulation with
// the centre of every facet. Returns its vertex count (the lower Delaunay
// facets), or -1 when Qhull fails.
long QhullVoronoi(const std::vector<coordT>& coordinates) {
  qhT context;
  qhT* qh = &context;
  qh_zero(qh, stderr);
  char flags[] = "qhull v Qbb";
  long vertices = -1;
  const int points = static_cast<int>(coordinates.size() / 2);
  // Qhull projects the points onto a paraboloid in a copy of its own and
  // leaves the caller's array alone.
  if (qh_new_qhull(qh, 2, points, const_cast<coordT*>(coordinates.data()), False, flags, nullptr, stderr) == 0) {
    qh_setvoronoi_all(qh);
    vertices = 0;
    facetT* facet;
    FORALLfacets {
      if (!facet->upperdelaunay) ++vertices;
    }
  }
  qh_freeqhull(qh, !qh_ALL);
  int curlong = 0, totlong = 0;
  qh_memfreeshort(qh, &curlong, &totlong);
  return vertices;
}

// Built and checked once a size, before its first timed loop.
const SiteSet& Sites(int n) {
  static std::map<int, std::unique_ptr<SiteSet>> sets;
  auto& set = sets[n];
  if (!set) {
    set = std::make_unique<SiteSet>(MakeSites(n));
    voronoi::VoronoiGenerator g(set->nodes);
    g.CreateDiagram();
    const voronoi::VoronoiDiagram d(g);
    const voronoi_qhull::Comparison c = voronoi_qhull::Compare(d);
    set->ours = static_cast<double>(c.ours);
    set->theirs = static_cast<double>(c.theirs);
    set->edges = static_cast<double>(c.edges);
    set->theirEdges = static_cast<double>(c.theirEdges);
    set->agree = c.Agree();
    if (!set->agree)
      std::fprintf(stderr,
                   "%d sites: not Qhull's diagram (of its vertices %zu missing, %zu elsewhere; of its edges %zu "
                   "missing, %zu elsewhere; %zu vertices and %zu edges not its own): %s\n",
                   n, c.unmatchedTheirs, c.misplaced, c.missingEdges, c.misplacedEdges, c.unmatchedOurs, c.extraEdges,
                   c.firstProblem.c_str());
  }
  return *set;
}

// Seconds per n log2 n, and the vertices and edges both sides found.
void Report(benchmark::State& state, const SiteSet& s) {
  const double n = static_cast<double>(s.nodes.size());
  state.counters["s/(n log2 n)"] = benchmark::Counter(
      n * std::log2(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["vertices"] = s.ours;
  state.counters["qhull"] = s.theirs;
  state.counters["edges"] = s.edges;
  state.counters["qhull edges"] = s.theirEdges;
}

// A site list of the generator's own: the builds set the sites' half-edges.
voronoi::NodeList Copy(const SiteSet& s) {
  voronoi::NodeList out;
  out.reserve(s.nodes.size());
  for (const auto& node : s.nodes) out.push_back(std::make_shared<voronoi::VectorNode>(node->point()));
  return out;
}

void BM_VoronoiRebuild(benchmark::State& state) {
  const SiteSet& s = Sites(static_cast<int>(state.range(0)));
  if (!s.agree) return state.SkipWithError("the diagram is not Qhull's");
  voronoi::NodeList nodes = Copy(s);
  voronoi::VoronoiGenerator g(nodes);
  g.CreateDiagram();  // warm: the stores at their size
  for (auto _ : bench::Counted(state)) {
    g.Rebuild();
    benchmark::DoNotOptimize(g.GetAllCircleEvents().data());
  }
  Report(state, s);
}

void BM_VoronoiFirstBuild(benchmark::State& state) {
  const SiteSet& s = Sites(static_cast<int>(state.range(0)));
  if (!s.agree) return state.SkipWithError("the diagram is not Qhull's");
  voronoi::NodeList nodes = Copy(s);
  for (auto _ : bench::Counted(state)) {
    voronoi::VoronoiGenerator g(nodes);
    g.CreateDiagram();
    benchmark::DoNotOptimize(g.GetAllCircleEvents().data());
  }
  Report(state, s);
}

void BM_Qhull(benchmark::State& state) {
  const SiteSet& s = Sites(static_cast<int>(state.range(0)));
  if (!s.agree) return state.SkipWithError("the diagram is not Qhull's");
  for (auto _ : bench::Counted(state)) benchmark::DoNotOptimize(QhullVoronoi(s.coordinates));
  Report(state, s);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_VoronoiRebuild)->Apply(Sizes);
BENCHMARK(BM_VoronoiFirstBuild)->Apply(Sizes);
BENCHMARK(BM_Qhull)->Apply(Sizes);
ZQ_BENCH_RATIOS(BM_VoronoiRebuild, BM_Qhull, "1000", "10000", "100000", "1000000");
ZQ_BENCH_RATIOS(BM_VoronoiFirstBuild, BM_Qhull, "1000", "10000", "100000", "1000000");

ZQ_BENCH_MAIN();
