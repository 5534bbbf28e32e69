// Trigger stay processing of the own character: its trigger body stands in
// N range volumes under "EventRootNode" at once; every frame the engine's
// trigger pass finds the touching pairs and the movement controller runs
// its stay step for each (the filter, the forward cone, the volume's own
// report record). Beside it, raw Bullet doing the same detection (a contact
// test of the body against a btCollisionWorld of the same boxes into a
// reused list) and the same cone test by plain code. Reported per volume;
// the measured loops must allocate nothing.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/objects/transform.h"
#include "scenes/adventure/node_range.h"
#include "scenes/adventure/player_move_controller.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

constexpr float kFrame = 1.0f / 30.0f;

// Volume i: a box of 6 around a point on a ring of radius 1 around the
// character, facing +z (so about half of them have it in front).
btVector3 VolumeAt(int i, int n) {
  const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
  return {std::cos(a), 0.0f, std::sin(a)};
}

void BM_EngineTriggerStay(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::Engine::Reset();
  engine::GameObject* root = engine::GameObject::Create("EventRootNode");
  for (int i = 0; i < n; ++i) {
    const btVector3 at = VolumeAt(i, n);
    engine::GameObject* v = engine::GameObject::Create("Npc");
    v->transform()->SetParent(root->transform(), false);
    v->transform()->SetPosition({at.x(), at.y(), at.z()});
    auto* range = v->AddComponent<scenes::NodeRange>();
    range->SetRangeType(1);
    range->SetRangeLength(6, 6, 6);
  }
  engine::GameObject* own = engine::GameObject::Create("Own");
  auto* pmc = own->AddComponent<scenes::PlayerMoveController>();
  pmc->SetIsOwePlayer(true);
  int reports = 0;
  pmc->StayAreaFunc = [&reports](engine::Collider*, bool) { ++reports; };
  for (int i = 0; i < 3; ++i) engine::Engine::Get().Step(kFrame);  // enter, first stays
  for (auto _ : bench::Counted(state)) { engine::Engine::Get().Step(kFrame); }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["reports"] = reports;
  engine::Engine::Reset();
}

// ---- raw Bullet ----------------------------------------------------------------

struct Touching final : btCollisionWorld::ContactResultCallback {
  std::vector<const btCollisionObject*>* out;
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                           const btCollisionObjectWrapper* other, int, int) override {
    const btCollisionObject* o = other->getCollisionObject();
    if (out->empty() || out->back() != o) out->push_back(o);
    return 0;
  }
};

void BM_RawBulletTriggerStay(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  btBoxShape box(btVector3(3, 3, 3));
  std::vector<std::unique_ptr<btCollisionObject>> volumes;
  for (int i = 0; i < n; ++i) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(&box);
    btTransform xf;
    xf.setIdentity();
    xf.setOrigin(VolumeAt(i, n));
    o->setWorldTransform(xf);
    world.addCollisionObject(o.get());
    volumes.push_back(std::move(o));
  }
  btCapsuleShape capsule(0.5f, 0.7f);
  btCollisionObject body;
  body.setCollisionShape(&capsule);
  btTransform xf;
  xf.setIdentity();
  xf.setOrigin(btVector3(0, 0.85f, 0));
  body.setWorldTransform(xf);
  std::vector<const btCollisionObject*> now, before;
  now.reserve(static_cast<std::size_t>(n) * 4);
  before.reserve(now.capacity());
  Touching cb;
  cb.out = &now;
  std::vector<signed char> answer(static_cast<std::size_t>(n), -1);
  int reports = 0;
  const btVector3 forward(0, 0, 1);
  const float cosHalf = std::cos(60.0f * 3.14159265f / 180.0f);
  for (auto _ : bench::Counted(state)) {
    now.clear();
    world.contactTest(&body, cb);
    std::sort(now.begin(), now.end());
    now.erase(std::unique(now.begin(), now.end()), now.end());
    // Stays: pairs touching now and the frame before; each runs the cone test.
    for (const btCollisionObject* o : now) {
      if (!std::binary_search(before.begin(), before.end(), o)) continue;
      const std::size_t i = static_cast<std::size_t>(
          std::find_if(volumes.begin(), volumes.end(), [o](const auto& v) { return v.get() == o; }) -
          volumes.begin());
      const btVector3 v = xf.getOrigin() - o->getWorldTransform().getOrigin();
      const signed char front = v.length() > 0 && v.dot(forward) / v.length() >= cosHalf ? 1 : 0;
      if (answer[i] != front) {
        answer[i] = front;
        ++reports;
      }
    }
    before.swap(now);
  }
  state.SetItemsProcessed(state.iterations() * n);
  state.counters["reports"] = reports;
  for (auto& o : volumes) world.removeCollisionObject(o.get());
}

}  // namespace

BENCHMARK(BM_EngineTriggerStay)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_RawBulletTriggerStay)->Arg(1)->Arg(8)->Arg(64);
ZQ_BENCH_RATIOS(BM_EngineTriggerStay, BM_RawBulletTriggerStay, "1", "8", "64");
ZQ_BENCH_MAIN();
