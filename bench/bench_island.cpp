// The island's per-frame pointer work: for 8 off-screen targets (some behind
// the camera) the visibility test and the placement of a pointer on the
// screen's edge stops with its arrow turned, through the island controller,
// beside plain code doing the same arithmetic (the camera's matrices, the
// near-plane projection, a segment met against the four edge boxes, the
// arrow's angle). Neither may allocate per frame.
#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <nlohmann/json.hpp>

#include "camera/install.h"
#include "engine/render/camera.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/physics/physics2d.h"
#include "engine/core/resets.h"
#include "engine/objects/template.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "scenes/social/island_install.h"
#include "scenes/social/isle_of_conquest_scene_control.h"
#include "support/alloc_counter.h"
#include "ui/root/ui_manager.h"
#include "support/ratio.h"

namespace {

using engine::Vector2;
using engine::Vector3;

constexpr int kTargets = 8;

// Targets in the camera's own axes: around the view, two behind it.
const std::array<Vector3, kTargets> kLocal = {{{40, 0, 10}, {-40, 0, 10}, {0, 30, 10}, {0, -30, 10},
                                               {25, 25, 10}, {-25, -25, 10}, {6, 1, -8}, {-6, -1, -8}}};

struct Scene {
  engine::Camera* cam = nullptr;
  engine::Camera* ui = nullptr;
  scenes::IsleOfConquestSceneControl* ctrl = nullptr;
  std::vector<engine::Transform*> targets, pointers;
  struct Edge {
    Vector2 centre, half;
  };
  std::array<Edge, 4> edges{};
};

Scene Build() {
  engine::ResetWorld();
  engine::Screen::SetResolution(1334, 750);
  camera::InstallCameras();
  scenes::InstallIsland();
  Scene s;
  auto tpl = engine::Template::Parse(R"({"name": "IsleCtrl", "components": [
      {"type": "IsleOfConquestSceneControl"}, {"type": "HeadLookCameraConfigObj"}]})");
  s.ctrl = engine::Object::Instantiate(*tpl)->GetComponent<scenes::IsleOfConquestSceneControl>();
  engine::GameObject* camObj = engine::GameObject::Create("Main Camera");
  camObj->SetTag("MainCamera");
  s.cam = camObj->AddComponent<engine::Camera>();
  camObj->transform()->SetPositionAndRotation({0, 10, -10}, engine::Euler(45, 0, 0));
  ui::UIManager::GetInst();
  s.ui = s.ctrl->UiCamera();
  const Vector3 lo = s.ui->ViewportToWorldPoint({0, 0, 0}), hi = s.ui->ViewportToWorldPoint({1, 1, 0});
  const float w = hi.x - lo.x, h = hi.y - lo.y, t = 0.02f * h;
  const Vector2 mid((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f);
  s.edges = {{{{lo.x + t * 0.5f, mid.y}, {t * 0.5f, h * 0.5f}},
              {{hi.x - t * 0.5f, mid.y}, {t * 0.5f, h * 0.5f}},
              {{mid.x, lo.y + t * 0.5f}, {w * 0.5f, t * 0.5f}},
              {{mid.x, hi.y - t * 0.5f}, {w * 0.5f, t * 0.5f}}}};
  for (const auto& e : s.edges) {
    engine::GameObject* go = engine::GameObject::Create("Edge");
    go->SetLayer(5);
    go->transform()->SetPosition(Vector3(e.centre, 0.0f));
    go->AddComponent<engine::BoxCollider2D>()->set_size(e.half * 2.0f);
  }
  for (const Vector3& l : kLocal) {
    engine::GameObject* target = engine::GameObject::Create("Target");
    target->transform()->SetPosition(camObj->transform()->TransformPoint(l));
    s.targets.push_back(target->transform());
    engine::GameObject* pointer = engine::GameObject::Create("Pointer");
    engine::GameObject::Create("Arrow")->transform()->SetParent(pointer->transform(), false);
    s.pointers.push_back(pointer->transform());
  }
  return s;
}

void BM_IslandPointers(benchmark::State& state) {
  Scene s = Build();
  int inView = 0;
  for (int i = 0; i < kTargets; ++i) s.ctrl->SetPointerRot(s.targets[i], s.pointers[i]);  // caches warm
  for (auto _ : bench::Counted(state)) {
    for (int i = 0; i < kTargets; ++i) {
      inView += s.ctrl->IsInFrustum(s.targets[i]) ? 1 : 0;
      s.ctrl->SetPointerRot(s.targets[i], s.pointers[i]);
    }
    benchmark::DoNotOptimize(inView);
  }
  engine::ResetWorld();
}

// ---- plain code -------------------------------------------------------------------

// The segment from a to b met with an axis-aligned box: the entry fraction.
bool Meet(const Vector2& a, const Vector2& b, const Scene::Edge& e, float& t) {
  float t0 = 0.0f, t1 = 1.0f;
  for (int k = 0; k < 2; ++k) {
    const float d = b[k] - a[k], lo = e.centre[k] - e.half[k] - a[k], hi = e.centre[k] + e.half[k] - a[k];
    if (d == 0.0f) {
      if (lo > 0.0f || hi < 0.0f) return false;
      continue;
    }
    float ta = lo / d, tb = hi / d;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  t = t0;
  return true;
}

void BM_PlainPointers(benchmark::State& state) {
  Scene s = Build();
  const engine::Transform* ct = s.cam->transform();
  const glm::mat4 view = s.cam->worldToCameraMatrix(), proj = s.cam->projectionMatrix();
  const glm::mat4 vp = proj * view;
  const glm::mat4 uiInv = glm::inverse(s.ui->projectionMatrix() * s.ui->worldToCameraMatrix());
  const Vector3 fwd = ct->forward();
  const Vector3 centre = ct->position() + fwd * s.cam->nearClipPlane;
  auto toViewport = [&](const Vector3& p) {
    const glm::vec4 c = vp * glm::vec4(p, 1.0f);
    return Vector3(c.x / c.w * 0.5f + 0.5f, c.y / c.w * 0.5f + 0.5f, -(view * glm::vec4(p, 1.0f)).z);
  };
  auto uiWorld = [&](const Vector2& v) {
    const glm::vec4 w = uiInv * glm::vec4(v.x * 2.0f - 1.0f, v.y * 2.0f - 1.0f, -1.0f, 1.0f);
    return Vector2(w.x / w.w, w.y / w.w);
  };
  std::array<Vector3, kTargets> placed{};
  std::array<float, kTargets> angles{};
  int inView = 0;
  for (auto _ : bench::Counted(state)) {
    for (int i = 0; i < kTargets; ++i) {
      Vector3 p = s.targets[i]->position();
      const Vector3 v0 = toViewport(p);
      inView += v0.z > 0.0f && v0.x >= 0.0f && v0.x <= 1.0f && v0.y >= 0.0f && v0.y <= 1.0f ? 1 : 0;
      const float behind = glm::dot(fwd, p - centre);
      if (behind <= 0.0f) p -= fwd * (behind - 1e-6f);
      const Vector3 v = toViewport(p);
      const Vector2 from = uiWorld(Vector2(0.5f));
      const Vector2 to = uiWorld(Vector2(v.x, v.y));
      float best = 2.0f;
      float t = 0.0f;
      for (const auto& e : s.edges)
        if (Meet(from, to, e, t)) best = std::min(best, t);
      if (best <= 1.0f) placed[i] = Vector3(from + (to - from) * best, 0.0f);
      Vector2 d = Vector2(v.x, v.y) - Vector2(0.5f);
      const float len = glm::length(d);
      d = len > 1e-5f ? d / len : Vector2(0.0f);
      const float a = glm::degrees(std::acos(std::clamp(-d.y, -1.0f, 1.0f)));
      angles[i] = d.x < 0.0f ? -a : a;
    }
    benchmark::DoNotOptimize(placed.data());
    benchmark::DoNotOptimize(angles.data());
    benchmark::DoNotOptimize(inView);
  }
  engine::ResetWorld();
}

}  // namespace

BENCHMARK(BM_IslandPointers);
BENCHMARK(BM_PlainPointers);

ZQ_BENCH_RATIO(BM_IslandPointers, BM_PlainPointers);
ZQ_BENCH_MAIN();
