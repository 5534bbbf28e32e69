// A tap in the town: the controller's picking (the ray from the scene
// camera through the touch point, every hit sorted nearest first, each hit
// classified by its object: configured objects, dolls, blocking tags, the
// walk layer) over 5,000 colliders, beside the raw engine work it stands on
// (Physics::RaycastAll into a reused list and a sort of the hits). The
// measured loops must allocate nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/render/camera.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "scenes/social/game_town_scene_control.h"
#include "scenes/social/ray_hit_comparer.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

constexpr int kColliders = 5000;

// A town of 5,000 boxes in a 200 x 200 square, a tenth of them stacked in
// a column under the screen's centre so that the tap meets many, and a main
// camera looking straight down.
engine::Camera* MakeTown() {
  engine::Engine::Reset();
  engine::Screen::SetResolution(1280, 720);
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-100.0f, 100.0f);
  for (int i = 0; i < kColliders; ++i) {
    engine::GameObject* go = engine::GameObject::Create(i % 10 == 0 ? "Column" : "House");
    const bool column = i % 10 == 0;
    go->transform()->SetPosition(column ? engine::Vector3(0.0f, static_cast<float>(i / 10) * 0.05f, 0.0f)
                                        : engine::Vector3(u(rng), 0.0f, u(rng)));
    go->AddComponent<engine::BoxCollider>()->set_size({0.5f, 0.02f, 0.5f});
    if (i % 7 == 0) go->SetTag("block");
  }
  engine::GameObject* camObj = engine::GameObject::Create("Main Camera");
  camObj->SetTag("MainCamera");
  camObj->transform()->SetPosition({0.0f, 60.0f, 0.0f});
  camObj->transform()->SetEulerAngles({90.0f, 0.0f, 0.0f});
  return camObj->AddComponent<engine::Camera>();
}

const engine::Vector2 kCentre{640.0f, 360.0f};

void BM_TownTap(benchmark::State& state) {
  MakeTown();
  auto* town = engine::GameObject::Create("Town")->AddComponent<scenes::GameTownSceneControl>();
  town->PickAt(kCentre);  // the first tap grows the hit list and finds the camera
  for (auto _ : bench::Counted(state)) { town->PickAt(kCentre); }
  engine::Engine::Reset();
}

void BM_RawRaycastAllAndSort(benchmark::State& state) {
  engine::Camera* cam = MakeTown();
  std::vector<engine::RaycastHit> hits;
  const engine::Ray ray = cam->ScreenPointToRay({kCentre.x, kCentre.y, 0.0f});
  engine::Physics::RaycastAll(ray, hits, 1000.0f, engine::Physics::AllLayers);
  for (auto _ : bench::Counted(state)) {
    engine::Physics::RaycastAll(cam->ScreenPointToRay({kCentre.x, kCentre.y, 0.0f}), hits, 1000.0f,
                                engine::Physics::AllLayers);
    std::sort(hits.begin(), hits.end(),
              [](const engine::RaycastHit& a, const engine::RaycastHit& b) { return a.distance < b.distance; });
    benchmark::DoNotOptimize(hits.data());
  }
  state.counters["hits"] = static_cast<double>(hits.size());
  engine::Engine::Reset();
}

}  // namespace

BENCHMARK(BM_TownTap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawRaycastAllAndSort)->Unit(benchmark::kMicrosecond);
ZQ_BENCH_RATIO(BM_TownTap, BM_RawRaycastAllAndSort);
ZQ_BENCH_MAIN();
