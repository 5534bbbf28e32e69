// One scenario of 1,000 native SDK callbacks played through the engine's
// message queue to the receiver "sdk_receiver" (the scenario player's frame
// step, the queue, the receiver and the bridge's dispatch), beside posting
// the same 1,000 messages to the queue bare and delivering them. s/callback
// is the time per callback; allocs/iter counts C++ heap allocations of an iteration,
// so that growth across iterations would show.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/native_messages.h"
#include "engine/core/resets.h"
#include "sdk/platform/sdk_scenario.h"
#include "sdk/sdk_manager.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

constexpr int kCallbacks = 1000;

std::vector<sdk::SdkScenario::Entry> Callbacks() {
  std::vector<sdk::SdkScenario::Entry> e(kCallbacks);
  for (int i = 0; i < kCallbacks; ++i) {
    e[i].object = "sdk_receiver";
    e[i].name = "NotifyVipInfo";
    e[i].text = R"({"result_code":100,"vip":)" + std::to_string(i % 10) + "}";
  }
  return e;
}

// The bridge logs each callback: both sides write to a sink that drops it.
void Prepare() {
  engine::ResetWorld();
  engine::Debug::SetSink([](engine::LogType, std::string_view) {});
  sdk::SDKManager::Instance();
}

void Counters(benchmark::State& state) {
  // Seconds per callback, printed with its SI prefix ("1.1u" is 1.1 µs).
  state.counters["s/callback"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kCallbacks,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SdkScenario_1000Callbacks(benchmark::State& state) {
  Prepare();
  const std::vector<sdk::SdkScenario::Entry> all = Callbacks();
  std::vector<sdk::SdkScenario::Entry> copy;
  for (auto _ : bench::Counted(state)) {
    copy = all;
    sdk::SdkScenario::Play(std::move(copy));
    sdk::SdkScenario::Tick();
    benchmark::DoNotOptimize(engine::NativeMessages::Deliver());
  }
  Counters(state);
  engine::Debug::SetSink({});
}

void BM_SdkScenario_QueueBare(benchmark::State& state) {
  Prepare();
  const std::vector<sdk::SdkScenario::Entry> all = Callbacks();
  for (auto _ : bench::Counted(state)) {
    for (const auto& e : all) engine::NativeMessages::Send(e.object, e.name, e.text);
    benchmark::DoNotOptimize(engine::NativeMessages::Deliver());
  }
  Counters(state);
  engine::Debug::SetSink({});
}

BENCHMARK(BM_SdkScenario_1000Callbacks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdkScenario_QueueBare)->Unit(benchmark::kMicrosecond);

}  // namespace

ZQ_BENCH_RATIO(BM_SdkScenario_1000Callbacks, BM_SdkScenario_QueueBare);
ZQ_BENCH_MAIN();
