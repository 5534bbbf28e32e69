// Reading one JSON object of many members through the client's reader,
// beside the library's own parse into a sorted map and into an ordered
// object (whose members are found by a scan, n * n / 2 steps).
#include <benchmark/benchmark.h>

#include <string>

#include <nlohmann/json.hpp>

#include "config/json_manager.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

// {"member_<k>": <i>, ...} of n members, the names in no sorted order.
std::string ObjectText(int n) {
  std::string s = "{";
  for (int i = 0; i < n; ++i) {
    if (i) s += ',';
    s += "\"member_" + std::to_string((static_cast<long long>(i) * 7919) % n) + "\":" + std::to_string(i);
  }
  s += "}";
  return s;
}

template <class Parse>
void Run(benchmark::State& state, Parse parse) {
  const std::string text = ObjectText(static_cast<int>(state.range(0)));
  for (auto _ : bench::Counted(state)) {
    auto v = parse(text);
    benchmark::DoNotOptimize(v);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.counters["members/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(state.range(0)),
                         benchmark::Counter::kIsRate);
}

void BM_Deserialize(benchmark::State& state) {
  Run(state, [](const std::string& t) { return config::JsonManager::Deserialize(t); });
}
void BM_BareParse_Map(benchmark::State& state) {
  Run(state, [](const std::string& t) { return nlohmann::json::parse(t); });
}
void BM_BareParse_Ordered(benchmark::State& state) {
  Run(state, [](const std::string& t) { return nlohmann::ordered_json::parse(t); });
}

BENCHMARK(BM_Deserialize)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareParse_Map)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareParse_Ordered)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

ZQ_BENCH_RATIOS(BM_Deserialize, BM_BareParse_Map, "1000", "10000", "100000");
ZQ_BENCH_RATIOS(BM_Deserialize, BM_BareParse_Ordered, "1000", "10000", "100000");

}  // namespace

ZQ_BENCH_MAIN();
