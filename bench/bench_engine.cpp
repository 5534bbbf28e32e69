// One engine frame over many behaviours with trivial updates; the steady
// state must not allocate.
#include <benchmark/benchmark.h>

#include "engine/engine.h"
#include "support/alloc_counter.h"

namespace {

struct Spinner : engine::Behaviour {
  int ticks = 0;
  void Update() override { ++ticks; }
  void LateUpdate() override { benchmark::DoNotOptimize(ticks); }
};

struct Waiter : engine::Behaviour {
  engine::Routine Loop() {
    for (;;) {
      co_await engine::NextFrame{};
      co_await engine::WaitForSeconds{0.05f};
      co_await engine::EndOfFrame{};
    }
  }
  void Start() override { StartRoutine(Loop()); }
};

void BM_StepThousandBehaviours(benchmark::State& state) {
  engine::Engine::Reset();
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) {
    engine::GameObject* go = engine::GameObject::Create("Spinner");
    go->AddComponent<Spinner>();
  }
  engine::Engine& e = engine::Engine::Get();
  for (int i = 0; i < 3; ++i) e.Step(1.0f / 60.0f);  // past the Starts
  ZQ_COUNT_ALLOCS(state, for (auto _ : state) e.Step(1.0f / 60.0f));
  engine::Engine::Reset();
}
BENCHMARK(BM_StepThousandBehaviours)->Arg(1000);

void BM_StepWithRoutines(benchmark::State& state) {
  engine::Engine::Reset();
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) engine::GameObject::Create("Waiter")->AddComponent<Waiter>();
  engine::Engine& e = engine::Engine::Get();
  for (int i = 0; i < 3; ++i) e.Step(1.0f / 60.0f);
  ZQ_COUNT_ALLOCS(state, for (auto _ : state) e.Step(1.0f / 60.0f));
  engine::Engine::Reset();
}
BENCHMARK(BM_StepWithRoutines)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
