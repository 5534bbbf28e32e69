// A social scene's tap cast (the scene camera kept between taps, a ray
// through the touch point against every layer up to 1000 units, the hits
// sorted nearest first with the shared comparer) beside the plain code doing
// the same work: the camera's ray, Physics.RaycastAll into a reused vector
// and a sort by distance. Every measured loop must allocate nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "scenes/social/scene_tap_picker.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

// A camera looking along +z and `n` boxes straight ahead, every one on the
// ray through the screen's centre, placed far to near so the sort has work.
engine::Camera* MakeScene(int n) {
  engine::Engine::Reset();
  engine::Screen::SetResolution(1920, 1080);
  engine::GameObject* cam = engine::GameObject::Create("SceneCamera");
  cam->SetTag("MainCamera");
  cam->transform()->SetPosition({0, 0, -10});
  auto* c = cam->AddComponent<engine::Camera>();
  for (int i = 0; i < n; ++i) {
    engine::GameObject* go = engine::GameObject::Create("Box");
    go->transform()->SetPosition({0, 0, 5.0f + 3.0f * static_cast<float>(n - i)});
    go->AddComponent<engine::BoxCollider>()->set_size({1, 1, 1});
  }
  return c;
}

const engine::Vector2 kCentre{960, 540};

void BM_SceneTapCast(benchmark::State& state) {
  MakeScene(static_cast<int>(state.range(0)));
  // No game manager here: the look-up's error line comes once, silenced.
  const engine::Debug::Sink previous = engine::Debug::SetSink([](engine::LogType, std::string_view) {});
  scenes::SceneTapPicker picker("Bench");
  picker.hits().reserve(1024);
  picker.Cast(kCentre);  // the camera looked up, the colliders synced
  for (auto _ : bench::Counted(state)) { benchmark::DoNotOptimize(picker.Cast(kCentre).size()); }
  state.counters["hits"] = static_cast<double>(picker.hits().size());
  engine::Debug::SetSink(previous);
  engine::Engine::Reset();
}

void BM_PlainTapCast(benchmark::State& state) {
  engine::Camera* cam = MakeScene(static_cast<int>(state.range(0)));
  std::vector<engine::RaycastHit> hits;
  hits.reserve(1024);
  engine::Physics::RaycastAll(cam->ScreenPointToRay({kCentre.x, kCentre.y, 0}), hits, 1000.0f);
  for (auto _ : bench::Counted(state)) {
    const engine::Ray ray = cam->ScreenPointToRay({kCentre.x, kCentre.y, 0});
    engine::Physics::RaycastAll(ray, hits, 1000.0f, engine::Physics::AllLayers);
    std::sort(hits.begin(), hits.end(),
              [](const engine::RaycastHit& a, const engine::RaycastHit& b) { return a.distance < b.distance; });
    benchmark::DoNotOptimize(hits.size());
  }
  engine::Engine::Reset();
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int n : {10, 100, 1000}) b->Arg(n);
}

}  // namespace

BENCHMARK(BM_SceneTapCast)->Apply(Sizes);
BENCHMARK(BM_PlainTapCast)->Apply(Sizes);

ZQ_BENCH_RATIOS(BM_SceneTapCast, BM_PlainTapCast, "10", "100", "1000");
ZQ_BENCH_MAIN();
