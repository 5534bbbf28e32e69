// Battle timelines stepped by the core's timeline module.
// BM_Timelines: 8 timelines of 40 commands each (animation commands on the
// owner or the target, pause-animation commands on the owner, plain
// commands), on 10 actors, looping their 3 s, at 60 engine frames a second
// (the timeline module ticks every second frame); one iteration is one
// engine frame. BM_EngineFrame: the same scene and actors without the
// timelines. BM_Step/N: one UpdateFrame of a looping timeline of N plain
// commands; BM_PlainSpans/N: the same two passes (end, then start) over N
// spans in a plain vector. The per-frame loops may not allocate.
// BM_EffectSpawn/N: N effects (particles, a trail, a mesh) taken from their
// pool through KyrelBattleEngine::CreateEffect at a node, played, then all
// given back, after a warm-up round has filled the pool; BM_PlainSpawn/N:
// the same work on a plain free list of the same objects (take, place,
// activate, play; stop, deactivate, put back). "made" counts the clones
// made after the warm-up: 0.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "battle/install.h"
#include "battle/kyrel_actor_ctrl.h"
#include "battle/kyrel_battle_engine.h"
#include "battle/timeline/kyrel_cmt_timeline_ctrl.h"
#include "core/pools/pool_module.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/render/renderer.h"
#include "engine/objects/transform.h"
#include "engine/core/resets.h"
#include "engine/objects/template.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

using battle::KyrelActorCtrl;
using battle::KyrelCmtTimeLineCtrl;
using nlohmann::json;

constexpr int kActors = 10;
constexpr int kTimelines = 8;
constexpr int kCommands = 40;
constexpr float kFrame = 1.0f / 60.0f;

void Boot() {
  engine::ResetWorld();
  battle::InstallBattle();
  engine::GameObject::Create("GameManager");
  core::AppFacade::Instance().AddManager<core::GameManager>("GameManager");
  engine::Engine::Get().Step(kFrame);
}

std::vector<KyrelActorCtrl*> Actors() {
  static const char* const kSuffix[] = {"_Idle_01", "_Atk_01", "_Hurt_01", "_Skill_01", "_Show_01"};
  std::vector<KyrelActorCtrl*> out;
  for (int m = 0; m < kActors; ++m) {
    json clips = json::array();
    for (const char* s : kSuffix) clips.push_back({{"name", "Ani_Mob" + std::to_string(m) + s}, {"length", 1.0}});
    json model = {{"name", "Mob" + std::to_string(m)},
                  {"components", {{{"type", "Animation"}, {"playAutomatically", false}, {"clips", clips}}}},
                  {"children", {{{"name", "Body"}}}}};
    engine::GameObject* go = engine::Object::Instantiate(engine::Template(model));
    auto* a = go->AddComponent<KyrelActorCtrl>();
    a->Initialize(1, m % 2 + 1);
    out.push_back(a);
  }
  return out;
}

// A looping timeline of `count` commands; with `plain` only base commands.
json TimelineJson(int count, bool plain) {
  json children = json::array();
  json list = json::array();
  for (int i = 0; i < count; ++i) {
    const float start = static_cast<float>(i % 20) * 0.1f;
    json cmd = {{"Start", start}, {"End", start + 0.3f}};
    if (plain || i % 4 >= 2) {
      cmd["type"] = "KyrelCmtBase";
    } else if (i % 4 == 0) {
      cmd["type"] = "KyrelCmtAnimation";
      cmd["m_Anim"] = i % 8 == 0 ? 6 : 0;  // ATTACK or IDLE
      cmd["PlayForTarget"] = i % 16 == 4;
    } else {
      cmd["type"] = "KyrelCmtPauseAnimation";
    }
    const std::string name = "C" + std::to_string(i);
    children.push_back({{"name", name}, {"components", {cmd}}});
    list.push_back(name);
  }
  return {{"name", "Skill_Bench"},
          {"components",
           {{{"type", "KyrelCmtTimeLineCtrl"}, {"Length", 90}, {"IsLoop", true}, {"LoopStart", 0}, {"LoopEnd", 89},
             {"TimeLines", list}}}},
          {"children", children}};
}

KyrelCmtTimeLineCtrl* Start(const json& tpl, KyrelActorCtrl* owner, KyrelActorCtrl* target) {
  engine::GameObject* go = engine::Object::Instantiate(engine::Template(tpl));
  auto* t = go->GetComponent<KyrelCmtTimeLineCtrl>();
  t->Initialize(owner->gameObject(), target ? target->gameObject() : nullptr, battle::PlayTimeLineMode::DEFAULT_MODE,
                false, battle::CameraAnimMode::PLAY);
  return t;
}

void BM_Timelines(benchmark::State& state) {
  Boot();
  std::vector<KyrelActorCtrl*> actors = Actors();
  const json tpl = TimelineJson(kCommands, false);
  std::vector<KyrelCmtTimeLineCtrl*> timelines;
  for (int k = 0; k < kTimelines; ++k)
    timelines.push_back(Start(tpl, actors[k % kActors], actors[(k + 1) % kActors]));
  for (int i = 0; i < 400; ++i) engine::Engine::Get().Step(kFrame);  // warm-up: two passes of every loop
  for (auto _ : bench::Counted(state)) { engine::Engine::Get().Step(kFrame); }
  int frames = 0;
  for (KyrelCmtTimeLineCtrl* t : timelines) frames += t->GetCurrentFrame() + (t->IsPlaying() ? 0 : 1000);
  benchmark::DoNotOptimize(frames);
  state.counters["playing"] = static_cast<double>(frames < 1000);
  engine::ResetWorld();
}
BENCHMARK(BM_Timelines);

void BM_EngineFrame(benchmark::State& state) {
  Boot();
  std::vector<KyrelActorCtrl*> actors = Actors();
  for (int i = 0; i < 400; ++i) engine::Engine::Get().Step(kFrame);
  for (auto _ : bench::Counted(state)) { engine::Engine::Get().Step(kFrame); }
  benchmark::DoNotOptimize(actors.front());
  engine::ResetWorld();
}
BENCHMARK(BM_EngineFrame);

void BM_Step(benchmark::State& state) {
  Boot();
  std::vector<KyrelActorCtrl*> actors = Actors();
  KyrelCmtTimeLineCtrl* t = Start(TimelineJson(static_cast<int>(state.range(0)), true), actors[0], actors[1]);
  for (int i = 0; i < 200; ++i) t->UpdateFrame();
  for (auto _ : bench::Counted(state)) { t->UpdateFrame(); }
  benchmark::DoNotOptimize(t->GetCurrentFrame());
  state.SetItemsProcessed(state.iterations() * state.range(0));
  engine::ResetWorld();
}
BENCHMARK(BM_Step)->Arg(10)->Arg(40)->Arg(160)->Arg(640);

// The same spans and passes without components: frames of the times,
// stop at the end frame, start inside the span, loop at the end.
void BM_PlainSpans(benchmark::State& state) {
  struct Span {
    float start;
    float end;
    bool playing;
  };
  const int n = static_cast<int>(state.range(0));
  std::vector<Span> spans;
  for (int i = 0; i < n; ++i) {
    const float start = static_cast<float>(i % 20) * 0.1f;
    spans.push_back({start, start + 0.3f, false});
  }
  auto frameOf = [](float s) { return static_cast<int>(std::nearbyint(s * 30.0f)); };
  int frame = 0;
  int plays = 0;
  for (auto _ : bench::Counted(state)) {
    for (Span& s : spans)
      if (frameOf(s.end) == frame) s.playing = false;
    for (Span& s : spans)
      if (!s.playing && frameOf(s.start) <= frame && frame < frameOf(s.end)) {
        s.playing = true;
        ++plays;
      }
    frame = frame >= 89 ? 0 : frame + 1;
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(plays);
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_PlainSpans)->Arg(10)->Arg(40)->Arg(160)->Arg(640);

json EffectJson() {
  return {{"name", "Fx_Bench"},
          {"components",
           {{{"type", "ParticleSystem"}, {"emissionRate", 20.0}}, {{"type", "TrailRenderer"}}, {{"type", "MeshRenderer"}}}}};
}

void BM_EffectSpawn(benchmark::State& state) {
  Boot();
  const int n = static_cast<int>(state.range(0));
  engine::GameObject* prototype = engine::Object::Instantiate(engine::Template(EffectJson()));
  prototype->SetActive(false);
  engine::GameObject* node = engine::GameObject::Create("Node");
  std::vector<core::PoolCtrl*> out(static_cast<std::size_t>(n), nullptr);
  auto round = [&] {
    for (int i = 0; i < n; ++i)
      out[static_cast<std::size_t>(i)] = battle::KyrelBattleEngine::CreateEffect("Fx_Bench", node, false, 0.0f, true, prototype);
    for (core::PoolCtrl* c : out) c->Release();
  };
  round();  // warm-up: the pool holds n clones
  core::GameObjectPool* pool =
      dynamic_cast<core::PoolModule*>(core::AppFacade::Instance().GetManager<core::GameManager>("GameManager")
                                          ->FindGameModule("PoolModule"))
          ->GetPool("Fx_Bench");
  const int before = pool->GetAllCount();
  for (auto _ : bench::Counted(state)) { round(); }
  state.counters["made"] = static_cast<double>(pool->GetAllCount() - before);
  state.SetItemsProcessed(state.iterations() * n);
  engine::ResetWorld();
}
BENCHMARK(BM_EffectSpawn)->Arg(1)->Arg(16)->Arg(64);

// The same take, place, activate and play, then stop, deactivate and put
// back, on a plain free list of clones under one root.
void BM_PlainSpawn(benchmark::State& state) {
  Boot();
  const int n = static_cast<int>(state.range(0));
  engine::GameObject* root = engine::GameObject::Create("Root");
  engine::GameObject* node = engine::GameObject::Create("Node");
  std::vector<engine::GameObject*> free;
  for (int i = 0; i < n; ++i) {
    engine::GameObject* go = engine::Object::Instantiate(engine::Template(EffectJson()));
    go->transform()->SetParent(root->transform(), false);
    go->SetActive(false);
    free.push_back(go);
  }
  std::vector<engine::GameObject*> out;
  out.reserve(free.size());
  for (auto _ : bench::Counted(state)) {
    for (int i = 0; i < n; ++i) {
      engine::GameObject* go = free.back();
      free.pop_back();
      go->transform()->SetPositionAndRotation(node->transform()->position(), engine::kIdentity);
      go->SetActive(true);
      go->GetComponent<engine::ParticleSystem>()->Play(false);
      out.push_back(go);
    }
    for (engine::GameObject* go : out) {
      go->GetComponent<engine::ParticleSystem>()->Stop(false);
      go->transform()->SetParent(root->transform(), true);
      go->SetActive(false);
      free.push_back(go);
    }
    out.clear();
  }
  state.SetItemsProcessed(state.iterations() * n);
  engine::ResetWorld();
}
BENCHMARK(BM_PlainSpawn)->Arg(1)->Arg(16)->Arg(64);

}  // namespace

ZQ_BENCH_RATIOS(BM_Step, BM_PlainSpans, "10", "40", "160", "640");
ZQ_BENCH_RATIOS(BM_EffectSpawn, BM_PlainSpawn, "1", "16", "64");
ZQ_BENCH_MAIN();
