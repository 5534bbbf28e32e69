#pragma once
// Pairs of benchmarks of one program compared in the same run: the client's
// path and the raw library doing the same work. After the run every pair's
// ratio (client time over raw time, in real and in CPU time, from the medians
// when repetitions are asked for) is printed, so that a noisy machine still
// gives a true figure, with the machine's load before and after the run.
//   ZQ_BENCH_RATIO(BM_Static_Binding, BM_Static_Raw);
//   ZQ_BENCH_MAIN();
#include <benchmark/benchmark.h>

namespace bench {

// Registers a pair by benchmark name (arguments of a family included, as
// the run names them: "BM_Foo/64").
bool AddRatio(const char* client, const char* raw);
// Runs the benchmarks with the console's report, then prints the ratios;
// every benchmark program's main.
int RunWithRatios(int argc, char** argv);

}  // namespace bench

#define ZQ_BENCH_RATIO_CAT2(a, b) a##b
#define ZQ_BENCH_RATIO_CAT(a, b) ZQ_BENCH_RATIO_CAT2(a, b)
#define ZQ_BENCH_RATIO(client, raw) \
  [[maybe_unused]] static const bool ZQ_BENCH_RATIO_CAT(zq_ratio_, __COUNTER__) = ::bench::AddRatio(#client, #raw)
#define ZQ_BENCH_MAIN() \
  int main(int argc, char** argv) { return ::bench::RunWithRatios(argc, argv); }
