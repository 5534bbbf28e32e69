// The scene switch's cost per frame while it waits for a scene load, and a
// whole switch, each against the plain engine load doing the same work: an
// asynchronous additive load of the same scene description, waited for by
// one routine that reads its progress every frame. The waiting frames must
// allocate nothing (allocs/iter reads 0).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/objects/component_registry.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/objects/scene.h"
#include "engine/objects/scene_ref.h"
#include "scenes/scene_scheduler_native.h"
#include "scenes/scene_waits.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

using engine::GameObject;
using engine::SceneManager;
using S = scenes::SceneSchedulerNative;

constexpr const char* kScene = "Bench_Scene";
constexpr float kFrame = 1.0f / 60.0f;

// A scene of `roots` roots of four objects each.
std::shared_ptr<const engine::SceneDescription> Scene(int roots) {
  std::string text = R"({"format": 1, "name": "Bench_Scene", "roots": [)";
  for (int i = 0; i < roots; ++i) {
    if (i) text += ",";
    text += R"({"name": "Root_)" + std::to_string(i) + R"(", "children": [{"name": "a"}, {"name": "b"}, {"name": "c"}]})";
  }
  return engine::SceneDescription::Parse(text + "]}", "bench");
}

void Step(int frames = 1) {
  for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(kFrame);
}

// A clean engine with the scene registered and a scheduler on its host, the
// scene declared under id 1 and no transition (the waits alone are measured).
S* Fresh(int roots) {
  engine::ResetWorld();
  scenes::SetWaitTimeLimit(1.0e9f);
  SceneManager::RegisterScene(kScene, Scene(roots));
  GameObject* host = GameObject::Create("GameManager");
  engine::Object::DontDestroyOnLoad(host);
  S* s = host->AddComponent<S>();
  S::AddScene(1, kScene);
  S::SetMainScene(1, kScene);
  S::SetNeedLoading(false, false);
  return s;
}

// Holds a load at 0.9, so that its waiters poll it frame after frame.
void Hold(engine::AsyncOperation* op) {
  if (op) op->SetAllowSceneActivation(false);
}

void BM_SwitchWaitingFrame(benchmark::State& state) {
  S* s = Fresh(static_cast<int>(state.range(0)));
  S::Goto(1, {}, {}, {}, 0.0f);
  Hold(s->Core.Loader(kScene)->LoadOperation().get());
  Step(10);  // built and held; the switch, the group load and the loader wait
  float progress = 0.0f;
  for (auto _ : bench::Counted(state)) {
    Step();
    progress += S::GetLoadProgress();
  }
  benchmark::DoNotOptimize(progress);
  if (!S::IsBusy()) state.SkipWithError("the switch was not waiting");
  engine::ResetWorld();
}
BENCHMARK(BM_SwitchWaitingFrame)->Arg(4)->Arg(64);

// The same frame with one routine waiting on the engine's load directly.
class PlainLoader : public engine::Behaviour {
 public:
  std::shared_ptr<engine::AsyncOperation> op;
  float progress = 0.0f;
  engine::Routine Load() {
    op = SceneManager::LoadSceneAsync(kScene, engine::LoadSceneMode::Additive);
    Hold(op.get());
    auto done = [this] {
      progress = op->progress();
      return op->isDone();
    };
    co_await engine::WaitUntil{done};
  }
};

void BM_PlainLoadWaitingFrame(benchmark::State& state) {
  Fresh(static_cast<int>(state.range(0)));
  auto* loader = GameObject::Find("GameManager")->AddComponent<PlainLoader>();
  loader->StartRoutine(loader->Load());
  Step(10);
  float progress = 0.0f;
  for (auto _ : bench::Counted(state)) {
    Step();
    progress += loader->progress;
  }
  benchmark::DoNotOptimize(progress);
  engine::ResetWorld();
}
BENCHMARK(BM_PlainLoadWaitingFrame)->Arg(4)->Arg(64);

// A whole switch to the scene (no waits but the load), then the scene
// unloaded again, against a plain load of it and its unload.
void BM_SwitchWhole(benchmark::State& state) {
  S* s = Fresh(static_cast<int>(state.range(0)));
  for (auto _ : bench::Counted(state)) {
    S::Goto(1, {}, {}, {}, 0.0f);
    while (S::IsBusy()) Step();
    S::ClearScene(1);
    s->Core.CurrentSceneId = 0;  // as a Clear would leave it, keeping the table
  }
  engine::ResetWorld();
}
BENCHMARK(BM_SwitchWhole)->Arg(4)->Arg(64);

void BM_PlainLoadWhole(benchmark::State& state) {
  Fresh(static_cast<int>(state.range(0)));
  auto* loader = GameObject::Find("GameManager")->AddComponent<PlainLoader>();
  for (auto _ : bench::Counted(state)) {
    engine::RoutineHandle h = loader->StartRoutine([](PlainLoader* l) -> engine::Routine {
      l->op = SceneManager::LoadSceneAsync(kScene, engine::LoadSceneMode::Additive);
      co_await engine::NextFrame{};
      auto done = [l] {
        l->progress = l->op->progress();
        return l->op->isDone();
      };
      co_await engine::WaitUntil{done};
    }(loader));
    while (h.running()) Step();
    SceneManager::UnloadSceneNow(kScene);
  }
  engine::ResetWorld();
}
BENCHMARK(BM_PlainLoadWhole)->Arg(4)->Arg(64);

// A scene whose every root holds a component with two references kept by
// path, one to an object of the next root ("/Root_k/b") and one to its own
// child ("a"), loaded whole and unloaded, against the same scene whose
// components keep no references: the references' lookups at the end of
// the build, per reference, at several sizes.
struct Holder : engine::Behaviour {
  engine::Ref<engine::Transform> other, own;
};

std::shared_ptr<const engine::SceneDescription> ReferringScene(int roots, bool refs) {
  static const bool registered = [] {
    engine::ComponentRegistry::Register<Holder>("BenchHolder", [](auto& f, auto& c) {
      f("other", engine::SceneRef(c.other));
      f("own", engine::SceneRef(c.own));
    });
    return true;
  }();
  (void)registered;
  std::string text = R"({"format": 1, "name": "Bench_Refs", "roots": [)";
  for (int i = 0; i < roots; ++i) {
    if (i) text += ",";
    const std::string fields =
        refs ? R"(, "other": "/Root_)" + std::to_string((i + 1) % roots) + R"(/b", "own": "a")" : "";
    text += R"({"name": "Root_)" + std::to_string(i) + R"(", "components": [{"type": "BenchHolder")" + fields +
            R"(}], "children": [{"name": "a"}, {"name": "b"}, {"name": "c"}]})";
  }
  return engine::SceneDescription::Parse(text + "]}", "bench");
}

void LoadReferringScene(benchmark::State& state, bool refs) {
  engine::ResetWorld();
  const int roots = static_cast<int>(state.range(0));
  SceneManager::RegisterScene("Bench_Refs", ReferringScene(roots, refs));
  for (auto _ : bench::Counted(state)) {
    SceneManager::LoadScene("Bench_Refs", engine::LoadSceneMode::Additive);
    Step();
    SceneManager::UnloadSceneNow("Bench_Refs");
  }
  state.counters["ns/root"] = benchmark::Counter(static_cast<double>(state.iterations()) * roots,
                                                 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  engine::ResetWorld();
}
void BM_LoadWithReferences(benchmark::State& state) { LoadReferringScene(state, true); }
void BM_LoadWithoutReferences(benchmark::State& state) { LoadReferringScene(state, false); }
BENCHMARK(BM_LoadWithReferences)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_LoadWithoutReferences)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

ZQ_BENCH_MAIN();
