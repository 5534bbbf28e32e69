// One engine frame over many behaviours with trivial updates, and over
// many routines, each beside the bare C++ doing the same calls; the steady
// state must not allocate.
#include <benchmark/benchmark.h>

#include <coroutine>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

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
  for (auto _ : bench::Counted(state)) e.Step(1.0f / 60.0f);
  engine::Engine::Reset();
}
BENCHMARK(BM_StepThousandBehaviours)->Arg(1000);

// The same two virtual calls per object, straight over a vector: what the
// engine's frame (lists, liveness and enabled checks, the clock) adds.
void BM_RawVirtualUpdates(benchmark::State& state) {
  struct Base {
    virtual ~Base() = default;
    virtual void Update() = 0;
    virtual void LateUpdate() = 0;
  };
  struct Spin final : Base {
    int ticks = 0;
    void Update() override { ++ticks; }
    void LateUpdate() override { benchmark::DoNotOptimize(ticks); }
  };
  std::vector<std::unique_ptr<Base>> objects;
  for (int i = 0; i < state.range(0); ++i) objects.push_back(std::make_unique<Spin>());
  for (auto _ : bench::Counted(state)) {
    for (auto& o : objects) o->Update();
    for (auto& o : objects) o->LateUpdate();
  }
}
BENCHMARK(BM_RawVirtualUpdates)->Arg(1000);

void BM_StepWithRoutines(benchmark::State& state) {
  engine::Engine::Reset();
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) engine::GameObject::Create("Waiter")->AddComponent<Waiter>();
  engine::Engine& e = engine::Engine::Get();
  for (int i = 0; i < 3; ++i) e.Step(1.0f / 60.0f);
  for (auto _ : bench::Counted(state)) e.Step(1.0f / 60.0f);
  engine::Engine::Reset();
}
BENCHMARK(BM_StepWithRoutines)->Arg(1000);

// The same routines owned by plain objects through their runners.
struct PlainOwner {
  engine::RoutineRunner routines{"PlainOwner"};
  static engine::Routine Loop() {
    for (;;) {
      co_await engine::NextFrame{};
      co_await engine::WaitForSeconds{0.05f};
      co_await engine::EndOfFrame{};
    }
  }
};

void BM_StepWithOwnedRoutines(benchmark::State& state) {
  engine::Engine::Reset();
  const int n = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<PlainOwner>> owners;
  for (int i = 0; i < n; ++i) {
    owners.push_back(std::make_unique<PlainOwner>());
    owners.back()->routines.Start(PlainOwner::Loop());
  }
  engine::Engine& e = engine::Engine::Get();
  for (int i = 0; i < 3; ++i) e.Step(1.0f / 60.0f);
  for (auto _ : bench::Counted(state)) e.Step(1.0f / 60.0f);
  owners.clear();
  engine::Engine::Reset();
}
BENCHMARK(BM_StepWithOwnedRoutines)->Arg(1000);

// Bare C++20 coroutines suspended at every step, resumed once per frame
// each: the floor of a frame of routines (a routine of the engine waits
// on three kinds of yield and checks its owner).
struct BareTask {
  struct promise_type {
    BareTask get_return_object() { return BareTask{std::coroutine_handle<promise_type>::from_promise(*this)}; }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() {}
  };
  explicit BareTask(std::coroutine_handle<promise_type> h) : handle(h) {}
  BareTask(BareTask&& o) noexcept : handle(o.handle) { o.handle = {}; }
  ~BareTask() {
    if (handle) handle.destroy();
  }
  std::coroutine_handle<promise_type> handle;
};

BareTask BareLoop(int& steps) {
  for (;;) {
    ++steps;
    co_await std::suspend_always{};
  }
}

void BM_RawCoroutineResumes(benchmark::State& state) {
  int steps = 0;
  std::vector<BareTask> tasks;
  for (int i = 0; i < state.range(0); ++i) tasks.push_back(BareLoop(steps));
  for (auto _ : bench::Counted(state)) for (auto& t : tasks) t.handle.resume();
  benchmark::DoNotOptimize(steps);
}
BENCHMARK(BM_RawCoroutineResumes)->Arg(1000);

}  // namespace

ZQ_BENCH_RATIO(BM_StepThousandBehaviours/1000, BM_RawVirtualUpdates/1000);
ZQ_BENCH_RATIO(BM_StepWithRoutines/1000, BM_RawCoroutineResumes/1000);
ZQ_BENCH_RATIO(BM_StepWithOwnedRoutines/1000, BM_RawCoroutineResumes/1000);
ZQ_BENCH_MAIN();
