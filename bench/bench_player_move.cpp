// 200 characters of a social or adventure scene, each walked by its
// movement controller over a navigation mesh: one engine frame runs the
// 200 controllers' per-frame steps and their agents' updates. Steady
// controllers only: all standing, or all walking a long straight path with
// nothing changing. Beside it a plain loop doing the same by hand: 200
// transforms moved along the same straight paths with the agent's speed-up
// and braking, the same models animated by the same engine frame. Each
// reports the mean and the 99th percentile of a frame in nanoseconds, the
// allocations per frame (none may happen) and the agent writes per frame
// (the controllers of steady characters must leave their agents alone).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "battle/kyrel_actor_ctrl.h"
#include "characters/doll_control.h"
#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics.h"
#include "engine/core/resets.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"
#include "scenes/adventure/player_move_controller.h"
#include "support/alloc_counter.h"
#include "support/frame_times.h"
#include "support/ratio.h"

namespace {

using characters::AnimType;
using engine::GameObject;
using engine::Vector3;
using scenes::PlayerMoveController;

constexpr int kCharacters = 200;
constexpr float kFrame = 1.0f / 30.0f;
constexpr float kEdge = 38.0f;  // the floor is 80 x 80; paths run from x -38 to x 38
// Slow enough that no walk ends within the measured frames (76 units at
// 0.1 a second are over 20000 frames).
constexpr float kSpeed = 0.1f;
constexpr float kAcceleration = 8.0f;
constexpr float kStop = 3.0f;  // the controller's stopping distance
constexpr int kWarmUp = 30;

// Character i starts at the floor's -x edge, in its own row along z.
Vector3 StartOf(int i) { return {-kEdge, 0.0f, -kEdge + 2.0f * kEdge * static_cast<float>(i) / kCharacters}; }
Vector3 GoalOf(int i) { return {kEdge, 0.0f, StartOf(i).z}; }

// The floor and its navigation mesh, and the data folder the dolls' shared
// material comes from.
void MakeWorld() {
  engine::ResetWorld();
  engine::Application::SetDataPath(ZQ_SOURCE_DIR "/data");
  GameObject* floor = GameObject::Create("Floor");
  floor->transform()->SetPosition({0, -0.5f, 0});
  floor->AddComponent<engine::BoxCollider>()->set_size({80, 1, 80});
  floor->AddComponent<engine::NavMeshSource>();
  engine::NavMeshBuildSettings s;
  s.cellSize = 0.3f;
  engine::NavMesh::Build(s);
}

// A character's model (its animation with an idle and a walk clip, its
// actor) under the character's object.
battle::KyrelActorCtrl* MakeModel(GameObject* character, const engine::Template& model) {
  GameObject* go = engine::Object::Instantiate(model, character->transform());
  auto* actor = go->AddComponent<battle::KyrelActorCtrl>();
  actor->Initialize(1, 1);
  return actor;
}

std::optional<engine::Template> ModelTemplate() {
  return engine::Template::Parse(
      R"({"name": "Mob", "components": [{"type": "Animation", "playAutomatically": false, "clips": [)"
      R"({"name": "Ani_Mob_Idle_01", "length": 1.0}, {"name": "Ani_Mob_Run_01", "length": 1.0}]}],)"
      R"( "children": [{"name": "Body"}]})");
}

template <class Frame>
void Measure(benchmark::State& state, Frame& frame) {
  bench_support::FrameTimes times;
  for (auto _ : bench::Counted(state)) times.Time(frame);
  times.Report(state);
}

double PerFrame(const benchmark::State& state, std::uint64_t n) {
  return static_cast<double>(n) / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// The engine: a doll, an agent and a movement controller on each
// character's object, as the scenes make them; walking ones sent to the
// far edge by GotoTarget.
void BM_Controllers200(benchmark::State& state, bool walking) {
  MakeWorld();
  const auto model = ModelTemplate();
  std::vector<PlayerMoveController*> ctrls;
  std::vector<engine::NavMeshAgent*> agents;
  for (int i = 0; i < kCharacters; ++i) {
    GameObject* go = GameObject::Create("Char" + std::to_string(i));
    auto* agent = go->AddComponent<engine::NavMeshAgent>();
    agent->Warp(StartOf(i));
    auto* doll = go->AddComponent<characters::DollControl>();
    doll->SetActorCtrl(MakeModel(go, *model));
    auto* pmc = go->AddComponent<PlayerMoveController>();
    pmc->PlayerDoll();  // Init, as the scenes do before configuring
    pmc->SetPlayerSpeed(kSpeed, kAcceleration);
    pmc->SetStopDistance(kStop);
    ctrls.push_back(pmc);
    agents.push_back(agent);
  }
  engine::Engine::Get().Step(kFrame);
  bool arrived = false;
  if (walking)
    for (int i = 0; i < kCharacters; ++i) ctrls[static_cast<std::size_t>(i)]->GotoTarget(GoalOf(i), false, arrived);
  auto frame = [] { engine::Engine::Get().Step(kFrame); };
  for (int i = 0; i < kWarmUp; ++i) frame();
  const auto writes = [&agents] {
    std::uint64_t n = 0;
    for (const engine::NavMeshAgent* a : agents) n += a->writes();
    return n;
  };
  const std::uint64_t before = writes();
  Measure(state, frame);
  state.counters["writes/frame"] = PerFrame(state, writes() - before);
  const auto still = std::count_if(ctrls.begin(), ctrls.end(), [](PlayerMoveController* p) {
    return p->IsWalkingAniPlay() && p->remainingDistance() >= kStop;
  });
  if (still != (walking ? kCharacters : 0)) state.SkipWithError("the characters did not keep their steady state");
  state.SetItemsProcessed(state.iterations() * kCharacters);
  engine::ResetWorld();
}
BENCHMARK_CAPTURE(BM_Controllers200, standing, false);
BENCHMARK_CAPTURE(BM_Controllers200, walking, true);

// By hand: the same models on bare character objects, moved along the same
// straight paths as the agent moves them (speeding up at the acceleration,
// braking towards the stopping distance, turned along the heading), the
// standing ones only tested against the stopping distance.
void BM_Raw200(benchmark::State& state, bool walking) {
  MakeWorld();
  const auto model = ModelTemplate();
  struct Walker {
    engine::Transform* t;
    Vector3 at, goal;
    float speedNow = 0.0f;
  };
  std::vector<Walker> walkers;
  for (int i = 0; i < kCharacters; ++i) {
    GameObject* go = GameObject::Create("Char" + std::to_string(i));
    go->transform()->SetPosition(StartOf(i));
    MakeModel(go, *model)->PlayAnim(walking ? AnimType::WALK : AnimType::NONE, 0.12f);
    walkers.push_back({go->transform(), StartOf(i), walking ? GoalOf(i) : StartOf(i)});
  }
  std::uint64_t moving = 0;
  auto frame = [&] {
    for (Walker& w : walkers) {
      const Vector3 to = w.goal - w.at;
      const float left = glm::length(to);
      if (left < kStop) continue;
      const float target = std::min(kSpeed, std::sqrt(2.0f * kAcceleration * std::max(left - kStop + 0.01f, 0.0f)));
      w.speedNow = std::min(target, w.speedNow + kAcceleration * kFrame);
      const Vector3 heading = to / left;
      w.at += heading * std::min(w.speedNow * kFrame, left);
      w.t->SetPosition(w.at);
      w.t->SetEulerAngles({0.0f, glm::degrees(std::atan2(heading.x, heading.z)), 0.0f});
      ++moving;
    }
    engine::Engine::Get().Step(kFrame);
  };
  for (int i = 0; i < kWarmUp; ++i) frame();
  const std::uint64_t before = moving;
  Measure(state, frame);
  state.counters["moved/frame"] = PerFrame(state, moving - before);
  state.SetItemsProcessed(state.iterations() * kCharacters);
  engine::ResetWorld();
}
BENCHMARK_CAPTURE(BM_Raw200, standing, false);
BENCHMARK_CAPTURE(BM_Raw200, walking, true);

}  // namespace

ZQ_BENCH_RATIO(BM_Controllers200/standing, BM_Raw200/standing);
ZQ_BENCH_RATIO(BM_Controllers200/walking, BM_Raw200/walking);
ZQ_BENCH_MAIN();
