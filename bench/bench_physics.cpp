// Ray casts through the engine's physics (colliders on game objects, layer
// masks, hits sorted nearest first) beside raw Bullet doing the same casts
// over the same shapes (a btCollisionWorld over a btDbvtBroadphase, a
// callback that keeps every hit, then a sort). Every measured loop of the
// engine must allocate nothing.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics2d.h"
#include "engine/objects/transform.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

// Where the colliders stand: on the ray (every one is hit) or scattered in
// a 100-unit cube around it (a few are).
enum Layout { kOnTheRay = 0, kScattered = 1 };

struct Placed {
  int kind;  // 0 sphere, 1 box, 2 capsule
  btVector3 at;
};

std::vector<Placed> Place(int n, Layout layout) {
  std::vector<Placed> out;
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> u(-50.0f, 50.0f);
  for (int i = 0; i < n; ++i) {
    const btVector3 at = layout == kOnTheRay ? btVector3(0, 0, 5.0f + 3.0f * static_cast<float>(i))
                                             : btVector3(u(rng) * 0.2f, u(rng) * 0.2f, 50.0f + u(rng));
    out.push_back({i % 3, at});
  }
  return out;
}

const engine::Ray kRay{{0, 0, 0}, {0, 0, 1}};

void MakeEngineScene(const std::vector<Placed>& placed) {
  engine::Engine::Reset();
  for (const Placed& p : placed) {
    engine::GameObject* go = engine::GameObject::Create("Collider");
    go->transform()->SetPosition({p.at.x(), p.at.y(), p.at.z()});
    switch (p.kind) {
      case 0: go->AddComponent<engine::SphereCollider>()->set_radius(0.5f); break;
      case 1: go->AddComponent<engine::BoxCollider>()->set_size({1, 1, 1}); break;
      default: go->AddComponent<engine::CapsuleCollider>()->set_height(1.5f); break;
    }
  }
}

void BM_EngineRaycastAll(benchmark::State& state) {
  MakeEngineScene(Place(static_cast<int>(state.range(0)), static_cast<Layout>(state.range(1))));
  std::vector<engine::RaycastHit> hits;
  hits.reserve(1024);
  engine::Physics::RaycastAll(kRay, hits);  // first sync
  for (auto _ : bench::Counted(state)) {
    benchmark::DoNotOptimize(engine::Physics::RaycastAll(kRay, hits, engine::Physics::kInfinity,
                                                         engine::Physics::DefaultRaycastLayers));
  }
  state.counters["hits"] = static_cast<double>(hits.size());
  engine::Engine::Reset();
}

void BM_EngineRaycastNearest(benchmark::State& state) {
  MakeEngineScene(Place(static_cast<int>(state.range(0)), static_cast<Layout>(state.range(1))));
  engine::RaycastHit hit;
  for (auto _ : bench::Counted(state)) { benchmark::DoNotOptimize(engine::Physics::Raycast(kRay, hit)); }
  engine::Engine::Reset();
}

// One collider moves before every cast: the cast finds it among the others
// and brings only it to its transform.
void BM_EngineRaycastAllOneMoving(benchmark::State& state) {
  MakeEngineScene(Place(static_cast<int>(state.range(0)), static_cast<Layout>(state.range(1))));
  std::vector<engine::RaycastHit> hits;
  hits.reserve(1024);
  engine::Transform* mover = engine::GameObject::Find("Collider")->transform();
  const engine::Vector3 base = mover->position();
  float t = 0.0f;
  engine::Physics::RaycastAll(kRay, hits);
  for (auto _ : bench::Counted(state)) {
    t = t > 1.0f ? 0.0f : t + 0.01f;
    mover->SetPosition(base + engine::Vector3(0, 0, t));
    benchmark::DoNotOptimize(engine::Physics::RaycastAll(kRay, hits));
  }
  engine::Engine::Reset();
}

// ---- raw Bullet ----------------------------------------------------------------

struct RawWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btCollisionWorld world{&dispatcher, &broadphase, &config};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  explicit RawWorld(const std::vector<Placed>& placed) {
    for (const Placed& p : placed) {
      std::unique_ptr<btCollisionShape> s;
      switch (p.kind) {
        case 0: s = std::make_unique<btSphereShape>(0.5f); break;
        case 1: {
          auto b = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
          b->setMargin(0.0f);
          s = std::move(b);
          break;
        }
        default: s = std::make_unique<btCapsuleShape>(0.5f, 0.5f); break;
      }
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(s.get());
      btTransform xf;
      xf.setIdentity();
      xf.setOrigin(p.at);
      o->setWorldTransform(xf);
      world.addCollisionObject(o.get());
      shapes.push_back(std::move(s));
      objects.push_back(std::move(o));
    }
  }
  ~RawWorld() {
    for (auto& o : objects) world.removeCollisionObject(o.get());
  }
};

// Every hit into a reused list (what the engine's cast does without its
// layer test, its inside test and its hit records).
struct RawAllHits final : btCollisionWorld::RayResultCallback {
  std::vector<std::pair<btScalar, const btCollisionObject*>>* out;
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool) override {
    out->emplace_back(r.m_hitFraction, r.m_collisionObject);
    m_collisionObject = r.m_collisionObject;
    return m_closestHitFraction;
  }
};

void BM_RawBulletRaycastAll(benchmark::State& state) {
  RawWorld raw(Place(static_cast<int>(state.range(0)), static_cast<Layout>(state.range(1))));
  std::vector<std::pair<btScalar, const btCollisionObject*>> hits;
  hits.reserve(1024);
  const btVector3 from(0, 0, 0), to(0, 0, 1.0e4f);
  for (auto _ : bench::Counted(state)) {
    hits.clear();
    RawAllHits cb;
    cb.out = &hits;
    raw.world.rayTest(from, to, cb);
    std::sort(hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    benchmark::DoNotOptimize(hits.data());
  }
  state.counters["hits"] = static_cast<double>(hits.size());
}

void BM_RawBulletRaycastNearest(benchmark::State& state) {
  RawWorld raw(Place(static_cast<int>(state.range(0)), static_cast<Layout>(state.range(1))));
  const btVector3 from(0, 0, 0), to(0, 0, 1.0e4f);
  for (auto _ : bench::Counted(state)) {
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    raw.world.rayTest(from, to, cb);
    benchmark::DoNotOptimize(cb.m_closestHitFraction);
  }
}

// ---- lines in the plane --------------------------------------------------------

// The pointers' case: lines from the centre of a 10 x 6 screen toward points
// around it, against its four edge stops and n small boxes scattered over it
// (on another layer, so the tree must pass them over).
std::vector<engine::Vector2> LineEnds() {
  std::vector<engine::Vector2> ends;
  for (int i = 0; i < 16; ++i) {
    const float a = 0.3926991f * static_cast<float>(i);
    ends.emplace_back(20.0f * std::cos(a), 20.0f * std::sin(a));
  }
  return ends;
}

struct Box2 {
  engine::Vector2 at, size;
  int layer;
};

std::vector<Box2> Plane2(int n) {
  std::vector<Box2> out{{{5, 0}, {0.2f, 6}, 5}, {{-5, 0}, {0.2f, 6}, 5}, {{0, 3}, {10, 0.2f}, 5}, {{0, -3}, {10, 0.2f}, 5}};
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> x(-4.5f, 4.5f), y(-2.5f, 2.5f);
  for (int i = 0; i < n; ++i) out.push_back({{x(rng), y(rng)}, {0.3f, 0.3f}, 8});
  return out;
}

void BM_EngineLinecast2D(benchmark::State& state) {
  engine::Engine::Reset();
  for (const Box2& b : Plane2(static_cast<int>(state.range(0)))) {
    engine::GameObject* go = engine::GameObject::Create("Box2D");
    go->SetLayer(b.layer);
    go->transform()->SetPosition({b.at, 0.0f});
    go->AddComponent<engine::BoxCollider2D>()->set_size(b.size);
  }
  const std::vector<engine::Vector2> ends = LineEnds();
  std::size_t i = 0;
  engine::Physics2D::Linecast({0, 0}, ends[0], 1 << 5);  // first sync
  for (auto _ : bench::Counted(state)) {
    const engine::RaycastHit2D h = engine::Physics2D::Linecast({0, 0}, ends[i++ % ends.size()], 1 << 5);
    benchmark::DoNotOptimize(h.point);
  }
  engine::Engine::Reset();
}

// Raw Bullet doing the same: the boxes (thin in z) in a collision world, the
// nearest hit on the edges' group along the line at z = 0.
void BM_RawBulletLinecast2D(benchmark::State& state) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  std::vector<std::unique_ptr<btBoxShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  for (const Box2& b : Plane2(static_cast<int>(state.range(0)))) {
    auto s = std::make_unique<btBoxShape>(btVector3(b.size.x * 0.5f, b.size.y * 0.5f, 1.0f));
    s->setMargin(0.0f);
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(s.get());
    btTransform xf;
    xf.setIdentity();
    xf.setOrigin(btVector3(b.at.x, b.at.y, 0));
    o->setWorldTransform(xf);
    world.addCollisionObject(o.get(), b.layer == 5 ? 1 : 2, -1);
    shapes.push_back(std::move(s));
    objects.push_back(std::move(o));
  }
  const std::vector<engine::Vector2> ends = LineEnds();
  std::size_t i = 0;
  const btVector3 from(0, 0, 0);
  for (auto _ : bench::Counted(state)) {
    const engine::Vector2 e = ends[i++ % ends.size()];
    const btVector3 to(e.x, e.y, 0);
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    cb.m_collisionFilterMask = 1;
    world.rayTest(from, to, cb);
    benchmark::DoNotOptimize(cb.m_hitPointWorld);
  }
  for (auto& o : objects) world.removeCollisionObject(o.get());
}

// ---- trigger reports -------------------------------------------------------------

// The own character's case: one body with a trigger capsule walking along a
// row of n trigger boxes (areas 4 apart, so it touches one now and then),
// one engine frame per iteration (the trigger pass with its enter, stay and
// exit reports, and nothing else in the world). Raw Bullet does the
// contact test of the same capsule against the same boxes.
struct TriggerEar : engine::Behaviour {
  int reports = 0;
  void OnTriggerEnter(engine::Collider*) override { ++reports; }
  void OnTriggerStay(engine::Collider*) override { ++reports; }
  void OnTriggerExit(engine::Collider*) override { ++reports; }
};

constexpr float kAreaGap = 4.0f;

void BM_EngineTriggerFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::Engine::Reset();
  for (int i = 0; i < n; ++i) {
    engine::GameObject* go = engine::GameObject::Create("Area");
    go->transform()->SetPosition({kAreaGap * static_cast<float>(i), 0, 0});
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->set_size({1, 2, 1});
    box->set_isTrigger(true);
  }
  engine::GameObject* walker = engine::GameObject::Create("Walker");
  // Moved by its transform, as a walking character's body is.
  walker->AddComponent<engine::Rigidbody>()->isKinematic = true;
  auto* cap = walker->AddComponent<engine::CapsuleCollider>();
  cap->set_isTrigger(true);
  auto* ear = walker->AddComponent<TriggerEar>();
  float x = 0.0f;
  const float end = kAreaGap * static_cast<float>(n);
  for (int i = 0; i < 200; ++i) engine::Engine::Get().Step(1.0f / 30.0f);  // warm: every list at its size
  for (auto _ : bench::Counted(state)) {
    x = x > end ? 0.0f : x + 0.1f;
    walker->transform()->SetPosition({x, 0, 0});
    engine::Engine::Get().Step(1.0f / 30.0f);
  }
  state.counters["reports"] = static_cast<double>(ear->reports);
  engine::Engine::Reset();
}

void BM_RawBulletTriggerContact(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld world(&dispatcher, &broadphase, &config);
  btBoxShape box(btVector3(0.5f, 1.0f, 0.5f));
  box.setMargin(0.0f);
  std::vector<std::unique_ptr<btCollisionObject>> areas;
  for (int i = 0; i < n; ++i) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(&box);
    btTransform xf;
    xf.setIdentity();
    xf.setOrigin(btVector3(kAreaGap * static_cast<float>(i), 0, 0));
    o->setWorldTransform(xf);
    world.addCollisionObject(o.get());
    areas.push_back(std::move(o));
  }
  btCapsuleShape capsule(0.5f, 1.0f);
  btCollisionObject walker;
  walker.setCollisionShape(&capsule);
  world.addCollisionObject(&walker);
  struct Touches final : btCollisionWorld::ContactResultCallback {
    int count = 0;
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      ++count;
      return 0;
    }
  };
  float x = 0.0f;
  const float end = kAreaGap * static_cast<float>(n);
  int touches = 0;
  for (auto _ : bench::Counted(state)) {
    x = x > end ? 0.0f : x + 0.1f;
    btTransform xf;
    xf.setIdentity();
    xf.setOrigin(btVector3(x, 0, 0));
    walker.setWorldTransform(xf);
    world.updateSingleAabb(&walker);
    Touches cb;
    world.contactTest(&walker, cb);
    touches += cb.count;
  }
  state.counters["touches"] = static_cast<double>(touches);
  for (auto& o : areas) world.removeCollisionObject(o.get());
  world.removeCollisionObject(&walker);
}

// Colliders and layout (0: on the ray, 1: scattered).
void Sizes(benchmark::internal::Benchmark* b) {
  for (int layout : {0, 1})
    for (int n : {10, 100, 1000}) b->Args({n, layout});
}

}  // namespace

BENCHMARK(BM_EngineRaycastAll)->Apply(Sizes);
BENCHMARK(BM_RawBulletRaycastAll)->Apply(Sizes);
BENCHMARK(BM_EngineRaycastNearest)->Apply(Sizes);
BENCHMARK(BM_RawBulletRaycastNearest)->Apply(Sizes);
BENCHMARK(BM_EngineRaycastAllOneMoving)->Apply(Sizes);
BENCHMARK(BM_EngineLinecast2D)->Arg(0)->Arg(100)->Arg(1000);
BENCHMARK(BM_RawBulletLinecast2D)->Arg(0)->Arg(100)->Arg(1000);
BENCHMARK(BM_EngineTriggerFrame)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_RawBulletTriggerContact)->Arg(10)->Arg(100)->Arg(1000);

ZQ_BENCH_RATIOS(BM_EngineRaycastAll, BM_RawBulletRaycastAll, "10/0", "100/0", "1000/0", "10/1", "100/1", "1000/1");
ZQ_BENCH_RATIOS(BM_EngineRaycastNearest, BM_RawBulletRaycastNearest,
                "10/0", "100/0", "1000/0", "10/1", "100/1", "1000/1");
ZQ_BENCH_RATIOS(BM_EngineLinecast2D, BM_RawBulletLinecast2D, "0", "100", "1000");
ZQ_BENCH_RATIOS(BM_EngineTriggerFrame, BM_RawBulletTriggerContact, "10", "100", "1000");
ZQ_BENCH_MAIN();
