// The game manager's frame over its modules and a timer list's pass: the
// steady state must not allocate, and the cost per step grows linearly with
// the modules and with the timers.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/facade.h"
#include "core/game_manager.h"
#include "core/services.h"
#include "core/timers/timer.h"
#include "engine/debug.h"
#include "engine/engine.h"
#include "support/alloc_counter.h"

namespace {

struct Counter : core::GameModule {
  std::uint64_t sum = 0;
  void OnUnscaledFixedUpdate(std::uint64_t f) override { sum += f; }
  void OnScaledFixedUpdate(std::uint64_t f) override { sum ^= f; }
  void OnUpdate() override { benchmark::DoNotOptimize(sum); }
};

core::GameManager* FreshManager(int extraModules) {
  engine::Debug::SetSink([](engine::LogType, std::string_view) {});  // keep the creation line off the table
  engine::Engine::Reset();
  core::AppFacade::ResetForTests();
  core::ResetServices();
  core::GameManager::ResetStaticsForTests();
  engine::GameObject::Create("GameManager");
  auto* gm = core::AppFacade::Instance().AddManager<core::GameManager>("GameManager");
  for (int i = 0; i < extraModules; ++i) gm->AddGameModule("Extra" + std::to_string(i), std::make_shared<Counter>());
  return gm;
}

// One ordinary frame (one step on each clock) with the seven modules.
void BM_GameManagerFrame(benchmark::State& state) {
  core::GameManager* gm = FreshManager(0);
  gm->Tick(1.0f / 60.0f, 1.0f);
  ZQ_COUNT_ALLOCS(state, for (auto _ : state) gm->Tick(0.016666668f, 1.0f));
}
BENCHMARK(BM_GameManagerFrame);

// A 1 s stall: 60 steps on each clock in one frame.
void BM_GameManagerStall(benchmark::State& state) {
  core::GameManager* gm = FreshManager(static_cast<int>(state.range(0)) - 7);
  gm->Tick(1.0f / 60.0f, 1.0f);
  const std::uint64_t before = gm->unscaledLogicFrame() + gm->scaledLogicFrame();
  ZQ_COUNT_ALLOCS(state, for (auto _ : state) gm->Tick(1.0f, 1.0f));
  const double steps = static_cast<double>(gm->unscaledLogicFrame() + gm->scaledLogicFrame() - before) /
                       static_cast<double>(state.iterations());
  state.counters["modules"] = static_cast<double>(gm->ModuleCount());
  state.counters["steps/frame"] = steps;
  state.counters["ns/step/module"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * steps * static_cast<double>(gm->ModuleCount()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GameManagerStall)->Arg(7)->Arg(14)->Arg(28)->Arg(56);

// One pass over a timer list of endless timers with a callback each.
void BM_TimerMgrPass(benchmark::State& state) {
  core::TimerMgr mgr;
  std::uint64_t calls = 0;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) mgr.Wait(0.0f, -1.0f, [&calls] { ++calls; });
  mgr.OnUpdate(0.016f);
  ZQ_COUNT_ALLOCS(state, for (auto _ : state) mgr.OnUpdate(0.016f));
  benchmark::DoNotOptimize(calls);
  state.counters["timers"] = n;
  if (n > 0) {
    state.counters["ns/timer"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
}
BENCHMARK(BM_TimerMgrPass)->Arg(0)->Arg(100)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
