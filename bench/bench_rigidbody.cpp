// One fixed step of 1,000 rigid bodies: the engine's frame of one step
// (bodies placed from their objects, Bullet's dynamics world stepped, the
// moved transforms written back, the bodies' trigger tests) beside a bare
// btDiscreteDynamicsWorld stepping the same spheres, each in a compound
// shape as the engine builds it. The spheres fly without gravity from a
// grid at seeded speeds, meeting now and then. The engine's step must
// allocate nothing.
#include <benchmark/benchmark.h>

#include <btBulletDynamicsCommon.h>

#include <memory>
#include <random>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/physics/physics.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

constexpr float kStep = 0.02f;

struct Start {
  btVector3 at;
  btVector3 velocity;
};

std::vector<Start> Starts(int n) {
  std::mt19937 rng(42);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  std::vector<Start> out;
  for (int i = 0; i < n; ++i) {
    const btVector3 at(1.5f * static_cast<float>(i % 10), 1.5f * static_cast<float>(i / 10 % 10),
                       1.5f * static_cast<float>(i / 100));
    out.push_back({at, btVector3(u(rng), u(rng), u(rng))});
  }
  return out;
}

void BM_EngineStepBodies(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::Engine::Reset();
  engine::Time::SetFixedDeltaTime(kStep);
  std::vector<engine::Rigidbody*> bodies;
  for (const Start& s : Starts(n)) {
    engine::GameObject* go = engine::GameObject::Create("Ball");
    go->transform()->SetPosition({s.at.x(), s.at.y(), s.at.z()});
    go->AddComponent<engine::SphereCollider>()->set_radius(0.5f);
    auto* rb = go->AddComponent<engine::Rigidbody>();
    rb->useGravity = false;
    rb->angularDrag = 0.0f;
    bodies.push_back(rb);
  }
  const std::vector<Start> starts = Starts(n);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const btVector3& v = starts[i].velocity;
    bodies[i]->set_velocity({v.x(), v.y(), v.z()});
  }
  for (int i = 0; i < 20; ++i) engine::Engine::Get().Step(kStep);  // warm: every list at its size
  for (auto _ : bench::Counted(state)) { engine::Engine::Get().Step(kStep); }
  engine::Engine::Reset();
}

void BM_RawBulletStepBodies(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, 0, 0));
  btSphereShape sphere(0.5f);
  std::vector<std::unique_ptr<btCompoundShape>> shapes;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  for (const Start& s : Starts(n)) {
    auto shape = std::make_unique<btCompoundShape>();
    btTransform local;
    local.setIdentity();
    shape->addChildShape(local, &sphere);
    btVector3 inertia;
    shape->calculateLocalInertia(1.0f, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, shape.get(), inertia);
    info.m_startWorldTransform.setIdentity();
    info.m_startWorldTransform.setOrigin(s.at);
    auto body = std::make_unique<btRigidBody>(info);
    body->setLinearVelocity(s.velocity);
    world.addRigidBody(body.get());
    shapes.push_back(std::move(shape));
    bodies.push_back(std::move(body));
  }
  for (int i = 0; i < 20; ++i) world.stepSimulation(kStep, 0);
  for (auto _ : bench::Counted(state)) world.stepSimulation(kStep, 0);
  for (auto& b : bodies) world.removeRigidBody(b.get());
}

}  // namespace

BENCHMARK(BM_EngineStepBodies)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawBulletStepBodies)->Arg(1000)->Unit(benchmark::kMicrosecond);
ZQ_BENCH_RATIO(BM_EngineStepBodies/1000, BM_RawBulletStepBodies/1000);

ZQ_BENCH_MAIN();
