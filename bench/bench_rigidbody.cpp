// Rigid bodies through the engine beside a bare btDiscreteDynamicsWorld doing
// the same work in the same process, at 1,000 and 10,000 bodies:
// - set-up and first use: N objects made with a sphere collider and a body,
//   then the first fixed step (every body's shape built, every body placed
//   in Bullet's world); the bare side makes N bodies and steps once;
// - the steady step, flying: spheres without gravity leave a grid at seeded
//   speeds and meet now and then;
// - the steady step, piled: spheres fall in columns on a floor (a static box
//   collider) and lie on it and on one another;
// - the same three with bodies of two spheres each (two colliders, each off
//   the body's origin), against bare bodies of one compound of two spheres;
// - one new static collider in a world of N bodies, then a step: the stall a
//   collider made while the world runs costs;
// - a scene of N bodies unloaded (every object destroyed, the frame that
//   destroys them), flying and piled, against the bare world's removal of
//   its bodies;
// - the set-up, the first step and then the first ray cast, which puts the
//   new colliders into the engine's tree for queries; the bare side casts
//   its ray into its dynamics world;
// - colliders leaving in one frame (BM_CollidersLeft): 500, 5,000 or 20,000
//   static box colliders (with a body in the world, so that they are
//   mirrored), 2D box colliders, or child colliders of one body, their
//   objects hidden or destroyed, and the step that follows; against
//   BM_PlainCollidersCleared, a plain vector of as many objects of a box
//   collider's size cleared;
// - the steady steps of both, flying and piled, and the set-up with the
//   first step, in turns in one loop (which goes first alternating), so that
//   the machine's drift from run to run falls on both alike: their ratio is
//   the row's counter.
// The engine's frame is Engine::Step of one fixed step: bodies placed from
// their objects, Bullet's step, the moved transforms written back and the
// trigger reports. The bare side is what a user of Bullet writes: one
// btSphereShape shared by every ball (one compound shared by every pair of
// spheres), each body made with its shape's inertia.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics2d.h"
#include "engine/physics/rigidbody.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

constexpr float kStep = 0.02f;
constexpr float kRadius = 0.5f;
// The steady steps run a fixed count on both sides, so that both worlds
// take the same steps from the same start (and none has been still long
// enough for Bullet to put bodies to sleep).
constexpr int kSteadySteps = 50;

enum class Scene { kFlying, kPiled };
// A ball (one sphere at the body's origin) or a pair (two smaller spheres
// side by side along x, neither at the origin), which fits where a ball does.
enum class Kind { kBall, kPair };
constexpr float kPairRadius = 0.3f;
constexpr float kPairOffset = 0.2f;

struct Start {
  btVector3 at;
  btVector3 velocity;
};

// Flying: a cube of spheres 1.5 apart with seeded speeds. Piled: columns on
// a square grid 1.05 apart, each sphere a little above the one below.
std::vector<Start> Starts(int n, Scene scene) {
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<Start> out;
  out.reserve(static_cast<std::size_t>(n));
  if (scene == Scene::kFlying) {
    int side = 1;
    while (side * side * side < n) ++side;
    for (int i = 0; i < n; ++i) {
      const btVector3 at(1.5f * static_cast<float>(i % side), 1.5f * static_cast<float>(i / side % side),
                         1.5f * static_cast<float>(i / (side * side)));
      out.push_back({at, btVector3(u(rng), u(rng), u(rng))});
    }
  } else {
    const int side = n >= 10000 ? 50 : 16;
    for (int i = 0; i < n; ++i) {
      const int col = i % (side * side), level = i / (side * side);
      const btVector3 at(1.05f * static_cast<float>(col % side) + 0.01f * u(rng), 0.6f + 1.1f * static_cast<float>(level),
                         1.05f * static_cast<float>(col / side) + 0.01f * u(rng));
      out.push_back({at, btVector3(0, 0, 0)});
    }
  }
  return out;
}

// ---- the engine --------------------------------------------------------------------

void MakeFloor() {
  engine::GameObject* floor = engine::GameObject::Create("Floor");
  floor->transform()->SetPosition({30.0f, -0.5f, 30.0f});
  floor->AddComponent<engine::BoxCollider>()->set_size({200.0f, 1.0f, 200.0f});
}

std::vector<engine::Rigidbody*> MakeBodies(int n, Scene scene, Kind kind = Kind::kBall) {
  engine::Time::SetFixedDeltaTime(kStep);
  if (scene == Scene::kPiled) MakeFloor();
  std::vector<engine::Rigidbody*> bodies;
  bodies.reserve(static_cast<std::size_t>(n));
  for (const Start& s : Starts(n, scene)) {
    engine::GameObject* go = engine::GameObject::Create("Ball");
    go->transform()->SetPosition({s.at.x(), s.at.y(), s.at.z()});
    if (kind == Kind::kBall) {
      go->AddComponent<engine::SphereCollider>()->set_radius(kRadius);
    } else {
      for (const float x : {-kPairOffset, kPairOffset}) {
        auto* c = go->AddComponent<engine::SphereCollider>();
        c->set_radius(kPairRadius);
        c->set_center({x, 0.0f, 0.0f});
      }
    }
    auto* rb = go->AddComponent<engine::Rigidbody>();
    rb->useGravity = scene == Scene::kPiled;
    rb->angularDrag = 0.0f;
    rb->set_velocity({s.velocity.x(), s.velocity.y(), s.velocity.z()});
    bodies.push_back(rb);
  }
  return bodies;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Times the set-up and the first step by hand in each iteration (the clear
// outside the timing) and reports both parts and the heap calls of both.
template <class Make, class First, class Clear>
void MakeAndFirst(benchmark::State& state, Make make, First first, Clear clear) {
  double makeSeconds = 0, firstSeconds = 0;
  bench::AllocationCounts total{};
  for (auto _ : state) {
    const bench::AllocationCounts a0 = bench::Allocations();
    const auto t0 = std::chrono::steady_clock::now();
    make();
    const auto t1 = std::chrono::steady_clock::now();
    first();
    const auto t2 = std::chrono::steady_clock::now();
    const bench::AllocationCounts a1 = bench::Allocations();
    state.SetIterationTime(Seconds(t0, t2));
    makeSeconds += Seconds(t0, t1);
    firstSeconds += Seconds(t1, t2);
    total.allocs += a1.allocs - a0.allocs;
    total.own += a1.own - a0.own;
    state.PauseTiming();
    clear();
    state.ResumeTiming();
  }
  const double it = static_cast<double>(state.iterations());
  state.counters["make_ms"] = 1e3 * makeSeconds / it;
  state.counters["first_step_ms"] = 1e3 * firstSeconds / it;
  bench::ReportAllocations(state, {}, total, it);
}

// A ray along the flying cube's first row (it meets the first ball).
const engine::Ray kRowRay{{-10.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};

// Making N bodies and their first step (and a ray cast after it, with
// `query`); the world is cleared outside the timing.
void EngineMakeAndFirst(benchmark::State& state, Kind kind, bool query = false) {
  const int n = static_cast<int>(state.range(0));
  engine::Engine::Reset();
  MakeAndFirst(
      state, [n, kind] { MakeBodies(n, Scene::kFlying, kind); },
      [query] {
        engine::Engine::Get().Step(kStep);
        if (query && !engine::Physics::Raycast(kRowRay)) std::abort();
      },
      [] { engine::Engine::Reset(); });
}

// A scene of N bodies, stepped and queried (as a scene played for a while
// is), then every object destroyed: the frame that destroys them (Destroy,
// then the frame's destruction) is timed; the next scene is made outside it.
void EngineUnload(benchmark::State& state, Scene scene) {
  const int n = static_cast<int>(state.range(0));
  engine::Engine::Reset();
  bench::AllocationCounts total{};
  for (auto _ : state) {
    state.PauseTiming();
    engine::Engine::Reset();
    std::vector<engine::Rigidbody*> bodies = MakeBodies(n, scene);
    for (int i = 0; i < 20; ++i) engine::Engine::Get().Step(kStep);
    engine::Physics::Raycast(kRowRay);
    std::vector<engine::GameObject*> objects;
    objects.reserve(bodies.size() + 1);
    for (engine::Rigidbody* rb : bodies) objects.push_back(rb->gameObject());
    if (engine::GameObject* floor = engine::GameObject::Find("Floor")) objects.push_back(floor);
    const bench::AllocationCounts a0 = bench::Allocations();
    state.ResumeTiming();
    for (engine::GameObject* go : objects) engine::GameObject::Destroy(go);
    engine::Engine::Get().Step(kStep);
    state.PauseTiming();
    const bench::AllocationCounts a1 = bench::Allocations();
    total.allocs += a1.allocs - a0.allocs;
    total.own += a1.own - a0.own;
    if (engine::Physics::colliderCount() != 0) std::abort();
    state.ResumeTiming();
  }
  bench::ReportAllocations(state, {}, total, static_cast<double>(state.iterations()));
  engine::Engine::Reset();
}

void EngineSteady(benchmark::State& state, Scene scene, int warm, Kind kind = Kind::kBall) {
  const int n = static_cast<int>(state.range(0));
  engine::Engine::Reset();
  MakeBodies(n, scene, kind);
  for (int i = 0; i < warm; ++i) engine::Engine::Get().Step(kStep);  // every list at its size
  for (auto _ : bench::Counted(state)) engine::Engine::Get().Step(kStep);
  engine::Engine::Reset();
}

// Where the engine's set-up goes: N objects made and placed (stage 0), each
// with its sphere collider too (stage 1: the collider's component and its
// place in the collision world that queries use), and each with its body too
// (stage 2: the body's component and its shape built; the same as
// BM_EngineMakeAndFirstStep's make_ms). No step; cleared outside the timing.
void BM_EngineMakeStages(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const int stage = static_cast<int>(state.range(1));
  engine::Engine::Reset();
  MakeAndFirst(
      state,
      [n, stage] {
        if (stage == 2) {
          MakeBodies(n, Scene::kFlying);
          return;
        }
        for (const Start& s : Starts(n, Scene::kFlying)) {
          engine::GameObject* go = engine::GameObject::Create("Ball");
          go->transform()->SetPosition({s.at.x(), s.at.y(), s.at.z()});
          if (stage == 1) go->AddComponent<engine::SphereCollider>()->set_radius(kRadius);
        }
      },
      [] {}, [] { engine::Engine::Reset(); });
}

// The bare counterpart of stage 1's collision world: N sphere objects added
// to a btCollisionWorld that keeps no pairs, as the engine's query world is.
void BM_RawBulletQueryObjects(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  struct QueryWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btNullPairCache pairs;
    btDbvtBroadphase broadphase{&pairs};
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    btSphereShape sphere{kRadius};
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    ~QueryWorld() {
      for (auto& o : objects) world.removeCollisionObject(o.get());
    }
  };
  std::unique_ptr<QueryWorld> w;
  MakeAndFirst(
      state,
      [&w, n] {
        w = std::make_unique<QueryWorld>();
        w->broadphase.m_deferedcollide = true;
        w->objects.reserve(static_cast<std::size_t>(n));
        for (const Start& s : Starts(n, Scene::kFlying)) {
          auto o = std::make_unique<btCollisionObject>();
          o->setCollisionShape(&w->sphere);
          btTransform at;
          at.setIdentity();
          at.setOrigin(s.at);
          o->setWorldTransform(at);
          w->world.addCollisionObject(o.get());
          w->objects.push_back(std::move(o));
        }
      },
      [] {}, [&w] { w.reset(); });
}

void BM_EngineMakeAndFirstStep(benchmark::State& state) { EngineMakeAndFirst(state, Kind::kBall); }
void BM_EngineMakeFirstStepAndQuery(benchmark::State& state) { EngineMakeAndFirst(state, Kind::kBall, true); }
void BM_EngineUnloadFlying(benchmark::State& state) { EngineUnload(state, Scene::kFlying); }
void BM_EngineUnloadPiled(benchmark::State& state) { EngineUnload(state, Scene::kPiled); }
void BM_EngineStepFlying(benchmark::State& state) { EngineSteady(state, Scene::kFlying, 20); }
void BM_EngineStepPiled(benchmark::State& state) { EngineSteady(state, Scene::kPiled, 60); }
void BM_EnginePairsMakeAndFirstStep(benchmark::State& state) { EngineMakeAndFirst(state, Kind::kPair); }
void BM_EnginePairsStepFlying(benchmark::State& state) { EngineSteady(state, Scene::kFlying, 20, Kind::kPair); }
void BM_EnginePairsStepPiled(benchmark::State& state) { EngineSteady(state, Scene::kPiled, 60, Kind::kPair); }

// One new static collider (a box standing apart) and the step after it; the
// box goes again outside the timing.
void BM_EngineNewColliderStep(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::Engine::Reset();
  MakeBodies(n, Scene::kFlying);
  for (int i = 0; i < 20; ++i) engine::Engine::Get().Step(kStep);
  for (auto _ : bench::Counted(state)) {
    engine::GameObject* box = engine::GameObject::Create("Post");
    box->transform()->SetPosition({-50.0f, 0.0f, 0.0f});
    box->AddComponent<engine::BoxCollider>();
    engine::Engine::Get().Step(kStep);
    state.PauseTiming();
    engine::GameObject::DestroyImmediate(box);
    state.ResumeTiming();
  }
  engine::Engine::Reset();
}

// ---- colliders leaving in one frame -------------------------------------------------

// N static box colliders (a body in the world, so that the dynamics world
// mirrors them), N 2D box colliders, or one body with N child colliders,
// each placed by a first step; then every collider's object hidden or
// destroyed and the frame that follows (a scene switch, a level unloaded).
enum LeaveKind { kStatic3D = 0, kFlat2D = 1, kOnOneBody = 2 };
enum LeaveHow { kHidden = 0, kDestroyed = 1 };

void MakeLeavers(int kind, int n, std::vector<engine::GameObject*>& out) {
  engine::Engine::Reset();
  engine::Time::SetFixedDeltaTime(kStep);
  out.clear();
  engine::GameObject* holder = engine::GameObject::Create("Body");
  holder->transform()->SetPosition({0.0f, 500.0f, 0.0f});
  engine::Rigidbody* body = holder->AddComponent<engine::Rigidbody>();
  body->useGravity = false;
  for (int i = 0; i < n; ++i) {
    engine::GameObject* go = engine::GameObject::Create("Collider");
    const engine::Vector3 at(1.5f * static_cast<float>(i % 100), 0.0f, 1.5f * static_cast<float>(i / 100));
    if (kind == kFlat2D) {
      go->transform()->SetPosition({at.x, at.z, 0.0f});
      go->AddComponent<engine::BoxCollider2D>();
    } else if (kind == kOnOneBody) {
      go->transform()->SetParent(holder->transform(), false);
      go->transform()->SetLocalPosition(at);
      go->AddComponent<engine::BoxCollider>();
    } else {
      go->transform()->SetPosition(at);
      go->AddComponent<engine::BoxCollider>();
    }
    out.push_back(go);
  }
  engine::Engine::Get().Step(kStep);
  if (kind == kFlat2D) engine::Physics2D::Linecast({-1.0f, -1.0f}, {-2.0f, -2.0f});
}

void BM_CollidersLeft(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const int n = static_cast<int>(state.range(1));
  const int how = static_cast<int>(state.range(2));
  std::vector<engine::GameObject*> objects;
  objects.reserve(static_cast<std::size_t>(n));
  bench::AllocationCounts counted;
  for (auto _ : state) {
    state.PauseTiming();
    MakeLeavers(kind, n, objects);
    state.ResumeTiming();
    const bench::AllocationCounts before = bench::Allocations();
    for (engine::GameObject* go : objects) {
      if (how == kHidden)
        go->SetActive(false);
      else
        engine::Object::Destroy(go);
    }
    engine::Engine::Get().Step(kStep);
    if (kind == kFlat2D) engine::Physics2D::Linecast({-1.0f, -1.0f}, {-2.0f, -2.0f});
    const bench::AllocationCounts after = bench::Allocations();
    bench::AddAllocations(counted, before, after);
  }
  bench::ReportAllocations(state, {}, counted, static_cast<double>(state.iterations()));
  engine::Engine::Reset();
}

// What a user writes: as many plain objects of a box collider's size in a
// plain vector, cleared.
void BM_PlainCollidersCleared(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<unsigned char[]>> rows;
  bench::AllocationCounts counted;
  for (auto _ : state) {
    state.PauseTiming();
    rows.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) rows.emplace_back(new unsigned char[sizeof(engine::BoxCollider)]());
    state.ResumeTiming();
    const bench::AllocationCounts before = bench::Allocations();
    rows.clear();
    benchmark::ClobberMemory();
    const bench::AllocationCounts after = bench::Allocations();
    bench::AddAllocations(counted, before, after);
  }
  bench::ReportAllocations(state, {}, counted, static_cast<double>(state.iterations()));
}

// ---- bare Bullet -------------------------------------------------------------------

struct RawWorld {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  btSphereShape sphere{kRadius};
  btSphereShape small{kPairRadius};
  btCompoundShape pair{false};
  btBoxShape floorBox{btVector3(100.0f, 0.5f, 100.0f)};
  btCollisionObject floor;
  std::vector<std::unique_ptr<btRigidBody>> bodies;

  RawWorld(int n, Scene scene, Kind kind = Kind::kBall) {
    world.setGravity(scene == Scene::kPiled ? btVector3(0, -9.81f, 0) : btVector3(0, 0, 0));
    if (scene == Scene::kPiled) {
      // As the engine mirrors a static collider: a plain collision object.
      floorBox.setMargin(0.0f);
      floor.setCollisionShape(&floorBox);
      floor.setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      btTransform at;
      at.setIdentity();
      at.setOrigin(btVector3(30.0f, -0.5f, 30.0f));
      floor.setWorldTransform(at);
      world.addCollisionObject(&floor, btBroadphaseProxy::StaticFilter,
                               btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    }
    btCollisionShape* shape = &sphere;
    btVector3 inertia;
    sphere.calculateLocalInertia(1.0f, inertia);
    if (kind == Kind::kPair) {
      btTransform local;
      local.setIdentity();
      for (const float x : {-kPairOffset, kPairOffset}) {
        local.setOrigin(btVector3(x, 0, 0));
        pair.addChildShape(local, &small);
      }
      // The moments of the two spheres about the body's centre (each its
      // own and its offset's), where Bullet's compound would take its box.
      small.calculateLocalInertia(0.5f, inertia);
      inertia = 2.0f * inertia + btVector3(0, 1, 1) * (2.0f * 0.5f * kPairOffset * kPairOffset);
      shape = &pair;
    }
    bodies.reserve(static_cast<std::size_t>(n));
    for (const Start& s : Starts(n, scene)) {
      btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape, inertia);
      info.m_startWorldTransform.setIdentity();
      info.m_startWorldTransform.setOrigin(s.at);
      auto body = std::make_unique<btRigidBody>(info);
      body->setLinearVelocity(s.velocity);
      world.addRigidBody(body.get());
      bodies.push_back(std::move(body));
    }
  }
  ~RawWorld() {
    for (int i = world.getNumCollisionObjects() - 1; i >= 0; --i)
      world.removeCollisionObject(world.getCollisionObjectArray()[i]);
  }
};

void RawMakeAndFirst(benchmark::State& state, Kind kind, bool query = false) {
  const int n = static_cast<int>(state.range(0));
  std::unique_ptr<RawWorld> w;
  MakeAndFirst(
      state, [&w, n, kind] { w = std::make_unique<RawWorld>(n, Scene::kFlying, kind); },
      [&w, query] {
        w->world.stepSimulation(kStep, 0);
        if (!query) return;
        const btVector3 from(kRowRay.origin.x, kRowRay.origin.y, kRowRay.origin.z);
        btCollisionWorld::ClosestRayResultCallback hit(from, from + btVector3(1.0e6f, 0, 0));
        w->world.rayTest(hit.m_rayFromWorld, hit.m_rayToWorld, hit);
        if (!hit.hasHit()) std::abort();
      },
      [&w] { w.reset(); });
}

// The bare world's bodies removed as Bullet's own examples take a world
// down: the last collision object first, each deleted after.
void RawUnload(benchmark::State& state, Scene scene) {
  const int n = static_cast<int>(state.range(0));
  bench::AllocationCounts total{};
  for (auto _ : state) {
    state.PauseTiming();
    auto w = std::make_unique<RawWorld>(n, scene);
    for (int i = 0; i < 20; ++i) w->world.stepSimulation(kStep, 0);
    const bench::AllocationCounts a0 = bench::Allocations();
    state.ResumeTiming();
    btCollisionObjectArray& objects = w->world.getCollisionObjectArray();
    for (int i = objects.size() - 1; i >= 0; --i) w->world.removeCollisionObject(objects[i]);
    w->bodies.clear();
    state.PauseTiming();
    const bench::AllocationCounts a1 = bench::Allocations();
    total.allocs += a1.allocs - a0.allocs;
    total.own += a1.own - a0.own;
    w.reset();
    state.ResumeTiming();
  }
  bench::ReportAllocations(state, {}, total, static_cast<double>(state.iterations()));
}

void RawSteady(benchmark::State& state, Scene scene, int warm, Kind kind = Kind::kBall) {
  RawWorld w(static_cast<int>(state.range(0)), scene, kind);
  for (int i = 0; i < warm; ++i) w.world.stepSimulation(kStep, 0);
  for (auto _ : bench::Counted(state)) w.world.stepSimulation(kStep, 0);
}

void BM_RawBulletMakeAndFirstStep(benchmark::State& state) { RawMakeAndFirst(state, Kind::kBall); }
void BM_RawBulletMakeFirstStepAndQuery(benchmark::State& state) { RawMakeAndFirst(state, Kind::kBall, true); }
void BM_RawBulletUnloadFlying(benchmark::State& state) { RawUnload(state, Scene::kFlying); }
void BM_RawBulletUnloadPiled(benchmark::State& state) { RawUnload(state, Scene::kPiled); }
void BM_RawBulletStepFlying(benchmark::State& state) { RawSteady(state, Scene::kFlying, 20); }
void BM_RawBulletStepPiled(benchmark::State& state) { RawSteady(state, Scene::kPiled, 60); }
void BM_RawBulletPairsMakeAndFirstStep(benchmark::State& state) { RawMakeAndFirst(state, Kind::kPair); }
void BM_RawBulletPairsStepFlying(benchmark::State& state) { RawSteady(state, Scene::kFlying, 20, Kind::kPair); }
void BM_RawBulletPairsStepPiled(benchmark::State& state) { RawSteady(state, Scene::kPiled, 60, Kind::kPair); }

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One side's work in a row in turns, timed: its real and thread CPU time
// added up.
template <class Work>
void Timed(Work&& work, double& cpu, double& real) {
  const double c = ThreadCpuSeconds();
  const auto t = std::chrono::steady_clock::now();
  work();
  real += Seconds(t, std::chrono::steady_clock::now());
  cpu += ThreadCpuSeconds() - c;
}

// Each iteration runs both sides once, which goes first alternating:
// `engine` and `bare` timed, `afterEngine` and `afterBare` after them
// untimed; with `kCounted`, the loop's heap calls are counted (its counters
// set after, outside the count). Reports each side's time an iteration and
// their ratio.
template <bool kCounted, class Engine, class Bare, class AfterEngine, class AfterBare>
void InTurns(benchmark::State& state, Engine engine, Bare bare, AfterEngine afterEngine, AfterBare afterBare) {
  double engineReal = 0, bareReal = 0, engineCpu = 0, bareCpu = 0;
  auto engineTurn = [&] {
    Timed(engine, engineCpu, engineReal);
    afterEngine();
  };
  auto bareTurn = [&] {
    Timed(bare, bareCpu, bareReal);
    afterBare();
  };
  auto run = [&](auto& loop) {
    bool engineFirst = true;
    for ([[maybe_unused]] auto _ : loop) {
      if (engineFirst) {
        engineTurn();
        bareTurn();
      } else {
        bareTurn();
        engineTurn();
      }
      engineFirst = !engineFirst;
    }
  };
  if constexpr (kCounted) {
    bench::Counted counted(state);
    run(counted);
  } else {
    run(state);
  }
  const double it = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["engine_ms"] = 1e3 * engineReal / it;
  state.counters["bare_ms"] = 1e3 * bareReal / it;
  state.counters["ratio_real"] = bareReal > 0 ? engineReal / bareReal : 0.0;
  state.counters["ratio_cpu"] = bareCpu > 0 ? engineCpu / bareCpu : 0.0;
}

// The engine's step and the bare world's, the same worlds as the steady rows,
// in turns: each iteration one step of each.
void StepsInTurns(benchmark::State& state, Scene scene, int warm) {
  const int n = static_cast<int>(state.range(0));
  engine::Engine::Reset();
  MakeBodies(n, scene);
  RawWorld w(n, scene);
  for (int i = 0; i < warm; ++i) {
    engine::Engine::Get().Step(kStep);
    w.world.stepSimulation(kStep, 0);
  }
  InTurns<true>(
      state, [] { engine::Engine::Get().Step(kStep); }, [&w] { w.world.stepSimulation(kStep, 0); }, [] {}, [] {});
  engine::Engine::Reset();
}

// Making N bodies and their first step, the engine's and the bare world's in
// turns, each world cleared outside the timing.
void BM_MakeAndFirstStepInTurns(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::Engine::Reset();
  std::unique_ptr<RawWorld> w;
  InTurns<false>(
      state,
      [n] {
        MakeBodies(n, Scene::kFlying);
        engine::Engine::Get().Step(kStep);
      },
      [&w, n] {
        w = std::make_unique<RawWorld>(n, Scene::kFlying);
        w->world.stepSimulation(kStep, 0);
      },
      [] { engine::Engine::Reset(); }, [&w] { w.reset(); });
}

void BM_StepFlyingInTurns(benchmark::State& state) { StepsInTurns(state, Scene::kFlying, 20); }
void BM_StepPiledInTurns(benchmark::State& state) { StepsInTurns(state, Scene::kPiled, 60); }

// The same new static box in the bare world: one collision object added,
// the step, the object removed outside the timing.
void BM_RawBulletNewColliderStep(benchmark::State& state) {
  RawWorld w(static_cast<int>(state.range(0)), Scene::kFlying);
  for (int i = 0; i < 20; ++i) w.world.stepSimulation(kStep, 0);
  for (auto _ : bench::Counted(state)) {
    btBoxShape box(btVector3(0.5f, 0.5f, 0.5f));
    btCollisionObject post;
    post.setCollisionShape(&box);
    btTransform at;
    at.setIdentity();
    at.setOrigin(btVector3(-50.0f, 0.0f, 0.0f));
    post.setWorldTransform(at);
    w.world.addCollisionObject(&post, btBroadphaseProxy::StaticFilter,
                               btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    w.world.stepSimulation(kStep, 0);
    state.PauseTiming();
    w.world.removeCollisionObject(&post);
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_EngineMakeAndFirstStep)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBulletMakeAndFirstStep)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineMakeFirstStepAndQuery)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBulletMakeFirstStepAndQuery)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineUnloadFlying)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBulletUnloadFlying)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineUnloadPiled)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBulletUnloadPiled)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineMakeStages)
    ->ArgsProduct({{1000, 10000}, {0, 1, 2}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBulletQueryObjects)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineStepFlying)->Arg(1000)->Arg(10000)->Iterations(kSteadySteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBulletStepFlying)->Arg(1000)->Arg(10000)->Iterations(kSteadySteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineStepPiled)->Arg(1000)->Arg(10000)->Iterations(kSteadySteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBulletStepPiled)->Arg(1000)->Arg(10000)->Iterations(kSteadySteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnginePairsMakeAndFirstStep)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawBulletPairsMakeAndFirstStep)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnginePairsStepFlying)->Arg(1000)->Arg(10000)->Iterations(kSteadySteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBulletPairsStepFlying)->Arg(1000)->Arg(10000)->Iterations(kSteadySteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnginePairsStepPiled)->Arg(1000)->Iterations(kSteadySteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBulletPairsStepPiled)->Arg(1000)->Iterations(kSteadySteps)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MakeAndFirstStepInTurns)->Arg(1000)->Arg(4000)->Arg(10000)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepFlyingInTurns)->Arg(1000)->Arg(10000)->Iterations(kSteadySteps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepPiledInTurns)->Arg(1000)->Arg(10000)->Iterations(kSteadySteps)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineNewColliderStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBulletNewColliderStep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CollidersLeft)
    ->ArgsProduct({{kStatic3D, kFlat2D, kOnOneBody}, {500, 5000, 20000}, {kHidden, kDestroyed}})
    ->ArgNames({"kind", "count", "leave"})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_PlainCollidersCleared)->Arg(500)->Arg(5000)->Arg(20000)->Unit(benchmark::kMicrosecond)->UseRealTime();
ZQ_BENCH_RATIOS(BM_EngineMakeAndFirstStep, BM_RawBulletMakeAndFirstStep,
                "1000/manual_time", "2000/manual_time", "4000/manual_time", "10000/manual_time");
ZQ_BENCH_RATIO(BM_EngineMakeFirstStepAndQuery/1000/manual_time, BM_RawBulletMakeFirstStepAndQuery/1000/manual_time);
ZQ_BENCH_RATIO(BM_EngineMakeFirstStepAndQuery/10000/manual_time, BM_RawBulletMakeFirstStepAndQuery/10000/manual_time);
ZQ_BENCH_RATIO(BM_EngineUnloadFlying/1000, BM_RawBulletUnloadFlying/1000);
ZQ_BENCH_RATIO(BM_EngineUnloadFlying/10000, BM_RawBulletUnloadFlying/10000);
ZQ_BENCH_RATIO(BM_EngineUnloadPiled/1000, BM_RawBulletUnloadPiled/1000);
ZQ_BENCH_RATIO(BM_EngineUnloadPiled/10000, BM_RawBulletUnloadPiled/10000);
ZQ_BENCH_RATIO(BM_EngineStepFlying/1000/iterations:50, BM_RawBulletStepFlying/1000/iterations:50);
ZQ_BENCH_RATIO(BM_EngineStepFlying/10000/iterations:50, BM_RawBulletStepFlying/10000/iterations:50);
ZQ_BENCH_RATIO(BM_EngineStepPiled/1000/iterations:50, BM_RawBulletStepPiled/1000/iterations:50);
ZQ_BENCH_RATIO(BM_EngineStepPiled/10000/iterations:50, BM_RawBulletStepPiled/10000/iterations:50);
ZQ_BENCH_RATIO(BM_EnginePairsMakeAndFirstStep/1000/manual_time, BM_RawBulletPairsMakeAndFirstStep/1000/manual_time);
ZQ_BENCH_RATIO(BM_EnginePairsMakeAndFirstStep/10000/manual_time, BM_RawBulletPairsMakeAndFirstStep/10000/manual_time);
ZQ_BENCH_RATIO(BM_EnginePairsStepFlying/1000/iterations:50, BM_RawBulletPairsStepFlying/1000/iterations:50);
ZQ_BENCH_RATIO(BM_EnginePairsStepFlying/10000/iterations:50, BM_RawBulletPairsStepFlying/10000/iterations:50);
ZQ_BENCH_RATIO(BM_EnginePairsStepPiled/1000/iterations:50, BM_RawBulletPairsStepPiled/1000/iterations:50);
ZQ_BENCH_RATIO(BM_EngineNewColliderStep/1000, BM_RawBulletNewColliderStep/1000);
ZQ_BENCH_RATIO(BM_EngineNewColliderStep/10000, BM_RawBulletNewColliderStep/10000);

ZQ_BENCH_MAIN();
