// The cameras' per-frame work. BM_ModuleComposition: one frame of the camera
// module as a scene uses it (a controller writes Pos, Rot and the field of
// view, a timer the parent's offset, the module composes the parent node and
// the camera with the device tilt), against BM_RawComposition, the same
// transform writes done directly. Neither may allocate (allocs/iter 0).
//
// BM_FollowBlockCast/N: the follow camera's blocking stage on a scene of N
// box colliders (one in twenty tagged "Block_01"): every hit along the ray
// from the player to the camera, sorted nearest first, the first blocker
// taken. BM_FollowStep/N: the whole follow step with blocking on. Both
// against BM_BulletBlockCast/N, the same ray test straight on Bullet's
// collision world (all hits, then sorted) over the same boxes.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "camera/camera_module.h"
#include "camera/core_layer.h"
#include "camera/gravity_camera.h"
#include "camera/head_look_camera.h"
#include "camera/head_look_camera_config.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/services.h"
#include "engine/render/camera.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/core/resets.h"
#include "engine/objects/transform.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

using engine::Vector3;
constexpr float kFrame = 1.0f / 60.0f;

void Step(int frames = 1) {
  for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(kFrame);
}

// A rig of grandparent, parent and main camera with the device tilt on.
engine::Camera* Rig() {
  engine::GameObject* gp = engine::GameObject::Create("Grand");
  engine::GameObject* parent = engine::GameObject::Create("Parent");
  parent->transform()->SetParent(gp->transform(), false);
  engine::GameObject* go = engine::GameObject::Create("Main Camera");
  go->SetTag("MainCamera");
  go->transform()->SetParent(parent->transform(), false);
  go->AddComponent<camera::GravityCameraCfg>();
  return go->AddComponent<engine::Camera>();
}

void BM_ModuleComposition(benchmark::State& state) {
  engine::ResetWorld();
  engine::Camera* cam = Rig();
  camera::CameraModule m;
  m.GetCamera();
  float t = 0.0f;
  for (auto _ : bench::Counted(state)) {
    t += 0.01f;
    m.SetPos({t, 2.0f, -5.0f});
    m.SetRot(engine::Euler(30.0f, t, 0.0f));
    m.SetFov(45.0f);
    m.SetParentPosOffset({0.0f, std::sin(t), 0.0f});
    m.OnLateUpdate();
  }
  benchmark::DoNotOptimize(cam->transform()->position());
  engine::ResetWorld();
}
BENCHMARK(BM_ModuleComposition);

void BM_RawComposition(benchmark::State& state) {
  engine::ResetWorld();
  engine::Camera* cam = Rig();
  engine::Transform* t = cam->transform();
  engine::Transform* p = t->parent();
  float x = 0.0f;
  for (auto _ : bench::Counted(state)) {
    x += 0.01f;
    p->SetLocalPosition({0.0f, std::sin(x), 0.0f});
    p->SetLocalRotation(engine::kIdentity);
    t->SetLocalPosition(p->InverseTransformPoint({x, 2.0f, -5.0f}));
    t->SetLocalRotation(glm::inverse(p->rotation()) * engine::Euler(30.0f, x, 0.0f));
    cam->fieldOfView = 45.0f;
  }
  benchmark::DoNotOptimize(t->position());
  engine::ResetWorld();
}
BENCHMARK(BM_RawComposition);

// N boxes around the line from the player (origin) up and back to the camera.
struct Box {
  Vector3 centre, size;
  bool blocker;
};
std::vector<Box> Boxes(int n) {
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> spread(-3.0f, 3.0f), along(1.0f, 25.0f), side(0.3f, 1.5f);
  std::vector<Box> out;
  for (int i = 0; i < n; ++i) {
    const float d = along(rng);
    out.push_back({Vector3(spread(rng), d * 0.5f + spread(rng), -d), Vector3(side(rng), side(rng), side(rng)),
                   i % 20 == 19});
  }
  return out;
}

// The follow camera on the player, blocking on, settled behind its curve.
camera::HeadLookCamera* FollowScene(int n) {
  engine::ResetWorld();
  core::GetLayers().camera = &camera::CoreLayer();
  engine::GameObject* cam = engine::GameObject::Create("Main Camera");
  cam->SetTag("MainCamera");
  cam->AddComponent<engine::Camera>();
  engine::GameObject::Create("GameManager");
  core::AppFacade::Instance().AddManager<core::GameManager>("GameManager");
  for (const Box& b : Boxes(n)) {
    engine::GameObject* go = engine::GameObject::Create("Box");
    go->transform()->SetPosition(b.centre);
    if (b.blocker) go->SetTag(camera::HeadLookCamera::kBlockTag);
    go->AddComponent<engine::BoxCollider>()->set_size(b.size);
  }
  engine::GameObject* player = engine::GameObject::Create("Player");
  engine::GameObject* ctrl = engine::GameObject::Create("Town");
  ctrl->AddComponent<camera::HeadLookCameraConfigObj>();
  auto* follow = ctrl->AddComponent<camera::HeadLookCamera>();
  follow->IsUseCameraBlock = true;
  follow->tempCameraChangeSpeed = 10.0f;
  follow->SetTarget(player->transform(), nullptr, false);
  Step(3);
  return follow;
}

void BM_FollowBlockCast(benchmark::State& state) {
  FollowScene(static_cast<int>(state.range(0)));
  const engine::Vector3 from(0.0f), to(0.0f, 15.0f, -26.0f);
  engine::Ray ray;
  ray.origin = from;
  ray.direction = glm::normalize(to - from);
  const float reach = glm::length(to - from);
  std::vector<engine::RaycastHit> hits;
  hits.reserve(64);
  int blocked = 0;
  for (auto _ : bench::Counted(state)) {
    engine::Physics::RaycastAll(ray, hits, reach, engine::Physics::AllLayers);
    std::sort(hits.begin(), hits.end(),
              [](const engine::RaycastHit& a, const engine::RaycastHit& b) { return a.distance < b.distance; });
    for (const auto& h : hits)
      if (h.gameObject()->CompareTag(camera::HeadLookCamera::kBlockTag)) {
        ++blocked;
        break;
      }
  }
  state.counters["hits"] = static_cast<double>(hits.size());
  benchmark::DoNotOptimize(blocked);
  engine::ResetWorld();
}
BENCHMARK(BM_FollowBlockCast)->Arg(10)->Arg(100)->Arg(1000);

void BM_FollowStep(benchmark::State& state) {
  camera::HeadLookCamera* follow = FollowScene(static_cast<int>(state.range(0)));
  for (auto _ : bench::Counted(state)) { follow->FollowStep(kFrame, false); }
  benchmark::DoNotOptimize(follow->WantedPos());
  engine::ResetWorld();
}
BENCHMARK(BM_FollowStep)->Arg(10)->Arg(100)->Arg(1000);

// Bullet's collision world with the same boxes, and its all-hits ray test.
void BM_BulletBlockCast(benchmark::State& state) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  std::vector<std::unique_ptr<btBoxShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<bool> blocker;
  for (const Box& b : Boxes(static_cast<int>(state.range(0)))) {
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(b.size.x, b.size.y, b.size.z) * 0.5f));
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shapes.back().get());
    btTransform tr;
    tr.setIdentity();
    tr.setOrigin(btVector3(b.centre.x, b.centre.y, b.centre.z));
    o->setWorldTransform(tr);
    o->setUserIndex(static_cast<int>(blocker.size()));
    blocker.push_back(b.blocker);
    world.addCollisionObject(o.get());
    objects.push_back(std::move(o));
  }
  const btVector3 from(0, 0, 0), to(0, 15, -26);
  struct Hit {
    float fraction;
    int index;
  };
  std::vector<Hit> hits;
  hits.reserve(64);
  int blocked = 0;
  for (auto _ : bench::Counted(state)) {
    btCollisionWorld::AllHitsRayResultCallback cb(from, to);
    world.rayTest(from, to, cb);
    hits.clear();
    for (int i = 0; i < cb.m_collisionObjects.size(); ++i)
      hits.push_back({cb.m_hitFractions[i], cb.m_collisionObjects[i]->getUserIndex()});
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.fraction < b.fraction; });
    for (const Hit& h : hits)
      if (blocker[static_cast<std::size_t>(h.index)]) {
        ++blocked;
        break;
      }
  }
  state.counters["hits"] = static_cast<double>(hits.size());
  benchmark::DoNotOptimize(blocked);
  for (auto& o : objects) world.removeCollisionObject(o.get());
}
BENCHMARK(BM_BulletBlockCast)->Arg(10)->Arg(100)->Arg(1000);

}  // namespace

ZQ_BENCH_RATIO(BM_ModuleComposition, BM_RawComposition);
ZQ_BENCH_RATIOS(BM_FollowBlockCast, BM_BulletBlockCast, "10", "100", "1000");
ZQ_BENCH_MAIN();
