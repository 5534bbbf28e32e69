// The game manager's frame over its modules and a timer list's pass: the
// steady state must not allocate, and the cost per step grows linearly with
// the modules and with the timers.
#include <benchmark/benchmark.h>

#include <functional>
#include <typeinfo>
#include <memory>
#include <unordered_set>
#include <vector>

#include "camera/camera_module.h"
#include "camera/core_layer.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/services.h"
#include "core/timer_manager.h"
#include "core/timers/script_timer.h"
#include "core/timers/timer.h"
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "login/core_layer.h"
#include "net/core_layer.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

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
  // The client's own modules of the higher layers, as its wiring gives them
  // (without them three of the seven names hold modules that do nothing),
  // and a main camera under a rig for the camera module to drive.
  auto& layers = core::GetLayers();
  layers.net = &net::CoreLayer();
  layers.login = &login::CoreLayer();
  layers.camera = &camera::CoreLayer();
  auto* rig = engine::GameObject::Create("CameraRig");
  auto* cam = engine::GameObject::Create("Main Camera");
  cam->SetTag("MainCamera");
  cam->transform()->SetParent(rig->transform(), false);
  cam->AddComponent<engine::Camera>();
  engine::GameObject::Create("GameManager");
  auto* gm = core::AppFacade::Instance().AddManager<core::GameManager>("GameManager");
  for (int i = 0; i < extraModules; ++i) gm->AddGameModule("Extra" + std::to_string(i), std::make_shared<Counter>());
  return gm;
}

// One ordinary frame (one step on each clock, then the late update) with
// the client's seven modules.
void BM_GameManagerFrame(benchmark::State& state) {
  core::GameManager* gm = FreshManager(0);
  for (const char* name : {"MessageManager", "RoleController", "CameraModule"}) {
    const core::GameModule& module = gm->GetGameModule(name);
    if (typeid(module) == typeid(core::GameModule)) state.SkipWithError("a module does nothing");
  }
  gm->Tick(1.0f / 60.0f, 1.0f);
  gm->LateUpdate();
  if (!dynamic_cast<camera::CameraModule&>(gm->GetGameModule("CameraModule")).GetCamera())
    state.SkipWithError("no camera to drive");
  for (auto _ : bench::Counted(state)) {
    gm->Tick(0.016666668f, 1.0f);
    gm->LateUpdate();
  }
}
BENCHMARK(BM_GameManagerFrame);

// The same calls made directly on the seven module objects: what the
// manager's table walk and step loop cost on top of the modules' own work.
void BM_RawModuleCalls(benchmark::State& state) {
  core::GameManager* gm = FreshManager(0);
  std::vector<core::GameModule*> modules;
  for (const char* name : {"PoolModule", "MessageManager", "RoleController", "CameraModule", "TimelineModule",
                           "ScalableScriptTimer", "NormalScriptTimer"})
    modules.push_back(&gm->GetGameModule(name));
  std::uint64_t frame = 0;
  for (auto _ : bench::Counted(state)) {
    ++frame;
    for (auto* m : modules) m->OnUnscaledFixedUpdate(frame);
    for (auto* m : modules) m->OnScaledFixedUpdate(frame);
    for (auto* m : modules) m->OnUpdate();
    for (auto* m : modules) m->OnLateUpdate();
  }
}
BENCHMARK(BM_RawModuleCalls);

// A 1 s stall: 60 steps on each clock in one frame.
void BM_GameManagerStall(benchmark::State& state) {
  core::GameManager* gm = FreshManager(static_cast<int>(state.range(0)) - 7);
  gm->Tick(1.0f / 60.0f, 1.0f);
  const std::uint64_t before = gm->unscaledLogicFrame() + gm->scaledLogicFrame();
  for (auto _ : bench::Counted(state)) gm->Tick(1.0f, 1.0f);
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
  for (auto _ : bench::Counted(state)) mgr.OnUpdate(0.016f);
  benchmark::DoNotOptimize(calls);
  state.counters["timers"] = n;
  if (n > 0) {
    state.counters["ns/timer"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
}
BENCHMARK(BM_TimerMgrPass)->Arg(0)->Arg(100)->Arg(10000);

// N one-shot timers that all fire in one pass and are dropped by the next:
// the two passes a frame of many ending timers costs, against the same work
// on a plain vector (a call each, then one erase_if). The timers are made
// once and re-armed with Restart and AddTimer, so the loop allocates nothing.
void BM_TimerMgrOneShotsEnd(benchmark::State& state) {
  core::TimerMgr mgr;
  std::uint64_t calls = 0;
  const int n = static_cast<int>(state.range(0));
  std::vector<core::TimerMgr::TimerPtr> shots;
  for (int i = 0; i < n; ++i) {
    shots.push_back(std::make_shared<core::Timer>(0.0f, 0.0f));
    shots.back()->EventUpdate += [&calls] { ++calls; };
  }
  auto round = [&] {
    for (auto& t : shots) {
      t->Restart(0.0f, 0.0f, -1.0f);
      mgr.AddTimer(t);
    }
    mgr.OnUpdate(0.016f);  // every timer steps once and ends
    mgr.OnUpdate(0.016f);  // every timer is dropped
  };
  round();
  for (auto _ : bench::Counted(state)) round();
  if (mgr.Count() != 0 || calls != static_cast<std::uint64_t>(n) * (state.iterations() + 1))
    state.SkipWithError("timers did not end once each");
  state.counters["timers"] = n;
  state.counters["ns/timer"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TimerMgrOneShotsEnd)->Arg(10)->Arg(1000)->Arg(10000);

void BM_RawVectorOneShotsEnd(benchmark::State& state) {
  struct Shot {
    bool done = false;
    std::function<void()> fn;
  };
  std::uint64_t calls = 0;
  const int n = static_cast<int>(state.range(0));
  std::vector<std::shared_ptr<Shot>> shots, list;
  for (int i = 0; i < n; ++i) shots.push_back(std::make_shared<Shot>(Shot{false, [&calls] { ++calls; }}));
  list.reserve(shots.size());
  auto round = [&] {
    for (auto& s : shots) {
      s->done = false;
      list.push_back(s);
    }
    for (auto& s : list) {
      s->fn();
      s->done = true;
    }
    std::erase_if(list, [](const auto& s) { return s->done; });
  };
  round();
  for (auto _ : bench::Counted(state)) round();
  benchmark::DoNotOptimize(calls);
  state.counters["timers"] = n;
}
BENCHMARK(BM_RawVectorOneShotsEnd)->Arg(10)->Arg(1000)->Arg(10000);

// The framework timer manager's tick over N entries that were all marked
// for removal: one tick calls none and drops all.
void BM_TimerManagerRemoveAll(benchmark::State& state) {
  struct Target final : engine::Behaviour, core::ITimerBehaviour {
    std::uint64_t calls = 0;
    void TimerUpdate() override { ++calls; }
  };
  engine::Debug::SetSink([](engine::LogType, std::string_view) {});
  engine::Engine::Reset();
  auto* go = engine::GameObject::Create("Timers");
  auto* tm = go->AddComponent<core::TimerManager>();
  auto* target = go->AddComponent<Target>();
  const int n = static_cast<int>(state.range(0));
  std::vector<core::TimerManager::Entry> entries;
  for (int i = 0; i < n; ++i) entries.push_back(std::make_shared<core::TimerInfo>("T", target));
  for (auto _ : bench::Counted(state)) {
    for (auto& e : entries) {
      e->delete_ = false;
      tm->AddTimerEvent(e);
    }
    for (auto& e : entries) tm->RemoveTimerEvent(e);
    tm->StartTimer(1.0f);  // ticks at once
  }
  if (tm->Count() != 0) state.SkipWithError("entries stayed");
  state.counters["entries"] = n;
  engine::Engine::Reset();
}
BENCHMARK(BM_TimerManagerRemoveAll)->Arg(10)->Arg(1000)->Arg(10000);

// Registering N distinct script time points (then dropping them).
void BM_ScriptTimerRegister(benchmark::State& state) {
  core::NormalScriptTimer t;
  const auto n = static_cast<std::uint64_t>(state.range(0));
  auto round = [&] {
    for (std::uint64_t i = 0; i < n; ++i) t.Register(1000000 + i);
    t.Reset();
  };
  round();
  for (auto _ : bench::Counted(state)) round();
  state.counters["points"] = static_cast<double>(n);
}
BENCHMARK(BM_ScriptTimerRegister)->Arg(10)->Arg(1000)->Arg(10000);

// The same work on the bare containers: a hash set for the duplicate test
// and a list of the points in their order.
void BM_RawHashSetRegister(benchmark::State& state) {
  std::unordered_set<std::uint64_t> set;
  std::vector<std::uint64_t> order;
  const auto n = static_cast<std::uint64_t>(state.range(0));
  for (auto _ : bench::Counted(state)) {
    for (std::uint64_t i = 0; i < n; ++i)
      if (set.insert(1000000 + i).second) order.push_back(1000000 + i);
    set.clear();
    order.clear();
  }
  state.counters["points"] = static_cast<double>(n);
}
BENCHMARK(BM_RawHashSetRegister)->Arg(10)->Arg(1000)->Arg(10000);

// A timer frame in which N registered points fall due at once (the points
// are registered again, by the callback, for the next round).
void BM_ScriptTimerFrameAllDue(benchmark::State& state) {
  core::NormalScriptTimer t;
  const auto n = static_cast<std::uint64_t>(state.range(0));
  std::uint64_t fired = 0;
  core::ScriptTimer::RegisterOnTimeCallback([&](std::uint64_t, bool) { ++fired; });
  std::uint64_t frame = 0;
  auto round = [&] {
    for (std::uint64_t i = 0; i < n; ++i) t.Register(frame * n + i);
    t.OnUpdate(frame * n + n);
    ++frame;
  };
  round();
  for (auto _ : bench::Counted(state)) round();
  if (fired != n * (state.iterations() + 1) || t.PendingCount() != 0) state.SkipWithError("points missed");
  state.counters["points"] = static_cast<double>(n);
  core::ScriptTimer::RegisterOnTimeCallback({});
}
BENCHMARK(BM_ScriptTimerFrameAllDue)->Arg(10)->Arg(1000)->Arg(10000);

// A timer frame with N points pending and none due (the common frame).
void BM_ScriptTimerFrameNoneDue(benchmark::State& state) {
  core::NormalScriptTimer t;
  const auto n = static_cast<std::uint64_t>(state.range(0));
  core::ScriptTimer::RegisterOnTimeCallback([](std::uint64_t, bool) {});
  for (std::uint64_t i = 0; i < n; ++i) t.Register(1000000 + i);
  std::uint64_t frame = 0;
  for (auto _ : bench::Counted(state)) t.OnUpdate(++frame % 1000);
  if (t.PendingCount() != n) state.SkipWithError("a point fired");
  state.counters["points"] = static_cast<double>(n);
  core::ScriptTimer::RegisterOnTimeCallback({});
}
BENCHMARK(BM_ScriptTimerFrameNoneDue)->Arg(10)->Arg(1000)->Arg(10000);

}  // namespace

ZQ_BENCH_RATIO(BM_GameManagerFrame, BM_RawModuleCalls);
ZQ_BENCH_RATIOS(BM_TimerMgrOneShotsEnd, BM_RawVectorOneShotsEnd, "10", "1000", "10000");
ZQ_BENCH_RATIOS(BM_ScriptTimerRegister, BM_RawHashSetRegister, "10", "1000", "10000");
ZQ_BENCH_MAIN();
