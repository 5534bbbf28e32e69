// One engine frame of a social scene's world-space extras: 200 HP bars
// following their (moving) units and facing the main camera, and 100 models
// casting one projected shadow (the shadow camera and projector fitted
// around their boxes after the updates, the frame's draws recorded). Beside
// it a plain loop doing the same maths on arrays with the same empty engine
// frame. Each reports the mean and the 99th percentile of a frame in
// nanoseconds; no measured loop may allocate.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "characters/shadow_projector.h"
#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/gameobject.h"
#include "engine/projector.h"
#include "engine/render.h"
#include "engine/transform.h"
#include "scenes/social/hp_bar_follow.h"
#include "support/alloc_counter.h"

namespace {

using engine::Bounds;
using engine::GameObject;
using engine::Vector3;

constexpr int kBars = 200;
constexpr int kCasters = 100;
constexpr float kFrame = 1.0f / 30.0f;

// Frame times of the measured loop, kept in storage made before it.
class FrameTimes {
 public:
  FrameTimes() { ns_.reserve(1 << 20); }
  template <class Fn>
  void Time(Fn&& fn) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    const auto t1 = std::chrono::steady_clock::now();
    if (ns_.size() < ns_.capacity()) ns_.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count());
  }
  void Report(benchmark::State& state) {
    if (ns_.empty()) return;
    double sum = 0.0;
    for (double v : ns_) sum += v;
    std::sort(ns_.begin(), ns_.end());
    state.counters["mean_ns"] = sum / static_cast<double>(ns_.size());
    state.counters["p99_ns"] = ns_[std::min(ns_.size() - 1, ns_.size() * 99 / 100)];
  }

 private:
  std::vector<double> ns_;
};

Vector3 Spot(int i, float t) {
  return {static_cast<float>(i % 20) * 2.0f + std::sin(t + static_cast<float>(i)) * 0.5f, 0.0f,
          static_cast<float>(i / 20) * 2.0f};
}

void BM_Frame200HpBars100Casters(benchmark::State& state) {
  engine::Engine::Reset();
  GameObject* cam = GameObject::Create("Main");
  cam->SetTag("MainCamera");
  cam->AddComponent<engine::Camera>();
  cam->transform()->SetPosition({20, 15, -25});
  cam->transform()->SetEulerAngles({30, 0, 0});
  GameObject* light = GameObject::Create("Parkour_light_Cha");
  light->transform()->SetEulerAngles({50, 30, 0});
  GameObject* shadowObj = GameObject::Create("ShadowProjector");
  shadowObj->AddComponent<engine::Projector>()->material = std::make_shared<engine::Material>("ShadowMat");
  auto* projector = shadowObj->AddComponent<characters::ShadowProjector>();
  projector->m_LightObject = light;
  projector->boundsOffset = 0.5f;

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
    r->localBounds = Bounds{{0, 0.85f, 0}, {0.3f, 0.85f, 0.2f}};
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
  ZQ_COUNT_ALLOCS(state, for (auto _ : state) times.Time(frame));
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
  const engine::Quaternion camRot = engine::Euler(30, 0, 0);
  const Vector3 camPos{20, 15, -25};
  const engine::Quaternion lightRot = engine::Euler(50, 30, 0);
  struct Bar {
    Vector3 parent{0.0f}, position{0.0f};
    engine::Quaternion rotation{1, 0, 0, 0};
    float scale = 1.0f;
  };
  std::vector<Bar> bars(kBars);
  std::vector<Vector3> casters(kCasters);
  const Bounds local{{0, 0.85f, 0}, {0.3f, 0.85f, 0.2f}};
  float t = 0.0f;
  float fitted = 0.0f;
  auto frame = [&] {
    t += kFrame;
    for (int i = 0; i < kBars; ++i) bars[static_cast<std::size_t>(i)].parent = Spot(i, t);
    for (int i = 0; i < kCasters; ++i) casters[static_cast<std::size_t>(i)] = Spot(i, t * 0.5f);
    for (Bar& b : bars) {
      b.rotation = camRot;
      b.position = b.parent + Vector3(0, 2, 0);
      const float world = std::pow(glm::distance(b.position, camPos), 0.4f) * 0.003f;
      const int fixed = static_cast<int>(1.0f * 100000.0f);
      b.scale = world / (static_cast<float>(fixed) / 100000.0f);
    }
    Bounds box{local.center + casters[0], local.extents};
    for (std::size_t i = 1; i < casters.size(); ++i) box.Encapsulate(Bounds{local.center + casters[i], local.extents});
    box.extents += Vector3(0.5f);
    const engine::Quaternion inv = glm::inverse(lightRot);
    const Vector3 lo = box.min(), hi = box.max();
    float hw = 0.0f, hh = 0.0f, nz = 1e30f, fz = -1e30f;
    for (int c = 0; c < 8; ++c) {
      const Vector3 corner{(c & 1) ? hi.x : lo.x, (c & 2) ? hi.y : lo.y, (c & 4) ? hi.z : lo.z};
      const Vector3 l = inv * (corner - box.center);
      hw = std::max(hw, std::abs(l.x));
      hh = std::max(hh, std::abs(l.y));
      nz = std::min(nz, l.z);
      fz = std::max(fz, l.z);
    }
    fitted = hw / (hh > 0.0f ? hh : 1.0f) + (fz - std::min(nz, 0.0f));
    benchmark::DoNotOptimize(bars.data());
    benchmark::DoNotOptimize(fitted);
    engine::Engine::Get().Step(kFrame);
  };
  frame();
  FrameTimes times;
  ZQ_COUNT_ALLOCS(state, for (auto _ : state) times.Time(frame));
  times.Report(state);
  engine::Engine::Reset();
}
BENCHMARK(BM_PlainLoopSameMaths);

}  // namespace

BENCHMARK_MAIN();
