// One engine frame of a social scene's world-space extras: 200 HP bars
// following their (moving) units and facing the main camera, and 100 models
// casting one projected shadow (the shadow camera and projector fitted
// around their boxes after the updates, the frame's draws recorded). Beside
// it a plain loop doing the same maths on arrays with the same empty engine
// frame. Each reports the mean and the 99th percentile of a frame in
// nanoseconds; no measured loop may allocate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "characters/shadow_projector.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/render/renderer.h"
#include "engine/objects/transform.h"
#include "scenes/social/hp_bar_follow.h"
#include "support/alloc_counter.h"
#include "support/frame_times.h"
#include "support/social_scene.h"
#include "support/ratio.h"

namespace {

using engine::Bounds;
using engine::GameObject;
using engine::Vector3;

constexpr int kBars = 200;
constexpr int kCasters = 100;
constexpr float kFrame = 1.0f / 30.0f;

using bench_support::FrameTimes;

using bench_support::Spot;

void BM_Frame200HpBars100Casters(benchmark::State& state) {
  engine::Engine::Reset();
  characters::ShadowProjector* projector = bench_support::MakeCameraLightAndShadow();

  std::vector<engine::Transform*> units, models;
  for (int i = 0; i < kBars; ++i) {
    GameObject* unit = GameObject::Create("Unit");
    GameObject* bar = GameObject::Create("HpBar");
    bar->transform()->SetParent(unit->transform());
    bar->AddComponent<scenes::HpBarFollow3DGameObject>()->SetTransformOffset({0, 2, 0});
    units.push_back(unit->transform());
  }
  engine::Engine::Get().Step(kFrame);  // the projector starts
  for (int i = 0; i < kCasters; ++i) {
    GameObject* model = GameObject::Create("Model");
    model->SetLayer(8);
    GameObject* body = GameObject::Create("Body");
    body->SetLayer(8);
    body->transform()->SetParent(model->transform());
    auto* r = body->AddComponent<engine::SkinnedMeshRenderer>();
    r->set_localBounds(bench_support::kCasterBox);
    r->set_sharedMaterial(std::make_shared<engine::Material>("Skin"));
    characters::ShadowProjector::AddShadowCasterList(model, true, i == 0);
    models.push_back(model->transform());
  }
  float t = 0.0f;
  auto frame = [&] {
    t += kFrame;
    for (int i = 0; i < kBars; ++i) units[static_cast<std::size_t>(i)]->SetPosition(Spot(i, t));
    for (int i = 0; i < kCasters; ++i) models[static_cast<std::size_t>(i)]->SetPosition(Spot(i, t * 0.5f));
    engine::Engine::Get().Step(kFrame);
  };
  for (int i = 0; i < 5; ++i) frame();  // the texture, the log's entries
  FrameTimes times;
  for (auto _ : bench::Counted(state)) times.Time(frame);
  times.Report(state);
  benchmark::DoNotOptimize(projector->shadowCamera()->orthographicSize);
  engine::Engine::Reset();
}
BENCHMARK(BM_Frame200HpBars100Casters);

// The same maths on plain arrays: bars placed, faced and sized, boxes moved
// and joined, and the light camera fitted to the box's corners; the same
// empty engine frame.
void BM_PlainLoopSameMaths(benchmark::State& state) {
  engine::Engine::Reset();
  const engine::Quaternion camRot = engine::Euler(bench_support::kMainCameraEuler);
  struct Bar {
    Vector3 parent{0.0f}, position{0.0f};
    engine::Quaternion rotation{1, 0, 0, 0};
    float scale = 1.0f;
  };
  std::vector<Bar> bars(kBars);
  std::vector<Vector3> casters(kCasters);
  const Bounds& local = bench_support::kCasterBox;
  float t = 0.0f;
  float fitted = 0.0f;
  auto frame = [&] {
    t += kFrame;
    for (int i = 0; i < kBars; ++i) bars[static_cast<std::size_t>(i)].parent = Spot(i, t);
    for (int i = 0; i < kCasters; ++i) casters[static_cast<std::size_t>(i)] = Spot(i, t * 0.5f);
    for (Bar& b : bars) {
      b.rotation = camRot;
      b.position = b.parent + Vector3(0, 2, 0);
      b.scale = bench_support::PlainBarScale(b.position);
    }
    Bounds box{local.center + casters[0], local.extents};
    for (std::size_t i = 1; i < casters.size(); ++i) box.Encapsulate(Bounds{local.center + casters[i], local.extents});
    fitted = bench_support::PlainShadowFit(box);
    benchmark::DoNotOptimize(bars.data());
    benchmark::DoNotOptimize(fitted);
    engine::Engine::Get().Step(kFrame);
  };
  frame();
  FrameTimes times;
  for (auto _ : bench::Counted(state)) times.Time(frame);
  times.Report(state);
  engine::Engine::Reset();
}
BENCHMARK(BM_PlainLoopSameMaths);

}  // namespace

ZQ_BENCH_RATIO(BM_Frame200HpBars100Casters, BM_PlainLoopSameMaths);
ZQ_BENCH_MAIN();
