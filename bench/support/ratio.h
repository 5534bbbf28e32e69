#pragma once
// Pairs of benchmarks of one program compared in the same run: the client's
// path and the raw library doing the same work. After the run every pair's
// ratio (client time over raw time, in real and in CPU time, from the medians
// when repetitions are asked for) is printed, so that a noisy machine still
// gives a true figure, with the machine's load before and after the run.
//   ZQ_BENCH_RATIO(BM_Static_Binding, BM_Static_Raw);
//   ZQ_BENCH_RATIOS(BM_Cast, BM_RawCast, "10", "100", "1000");
//   ZQ_BENCH_MAIN();
#include <benchmark/benchmark.h>

#include <initializer_list>

namespace bench {

// Registers a pair by benchmark name (arguments of a family included, as
// the run names them: "BM_Foo/64").
bool AddRatio(const char* client, const char* raw);
// The same for each argument of two families that run the same arguments
// ("10/0" pairs "BM_Foo/10/0" with "BM_Bar/10/0").
bool AddRatios(const char* client, const char* raw, std::initializer_list<const char*> args);
// Runs the benchmarks with the console's report, then prints the ratios;
// every benchmark program's main.
int RunWithRatios(int argc, char** argv);

}  // namespace bench

#define ZQ_BENCH_RATIO_CAT2(a, b) a##b
#define ZQ_BENCH_RATIO_CAT(a, b) ZQ_BENCH_RATIO_CAT2(a, b)
#define ZQ_BENCH_RATIO(client, raw) \
  [[maybe_unused]] static const bool ZQ_BENCH_RATIO_CAT(zq_ratio_, __COUNTER__) = ::bench::AddRatio(#client, #raw)
#define ZQ_BENCH_RATIOS(client, raw, ...)                                                                    \
  [[maybe_unused]] static const bool ZQ_BENCH_RATIO_CAT(zq_ratio_, __COUNTER__) = ::bench::AddRatios(#client, #raw, \
                                                                                                     {__VA_ARGS__})
#define ZQ_BENCH_MAIN() \
  int main(int argc, char** argv) { return ::bench::RunWithRatios(argc, argv); }
