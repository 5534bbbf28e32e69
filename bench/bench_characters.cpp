// The animation control on 50 character models made from templates (twelve
// clips each, "Ani_Mob<N>" + the type suffixes).
// BM_SetAnimNames: every model derives its base name and builds the clip
// lists of all 38 types (as each actor does at its initialisation).
// BM_CallAnim: each model plays a type through AnimationCtrl::CallAnim
// every 10 frames (the type's rule: wrap mode, layer, restart, fade, speed)
// and asks IsPlayingAnim, then the engine steps one 1/30 s frame.
// BM_RawCrossFade: the same frames with the clip names picked by hand and
// Animation::CrossFade called directly. The per-frame loops may not
// allocate (allocs/iter 0).
#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "battle/kyrel_actor_ctrl.h"
#include "characters/animation_ctrl.h"
#include "engine/animation/animation.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/objects/template.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

using characters::AnimType;

constexpr int kModels = 50;
constexpr float kFrame = 1.0f / 30.0f;
const std::array<const char*, 12> kSuffix = {"_Idle_01", "_Run_01",     "_Atk_01",   "_Atk_02",
                                             "_Hurt_01", "_Skill_01",   "_Skill_02", "_Death_01",
                                             "_Born_01", "_Idle_Spe_01", "_Won_01",   "_Show_01"};
// The types played in turn, and the clip each finds.
const std::array<AnimType, 6> kTypes = {AnimType::IDLE, AnimType::WALK, AnimType::ATTACK,
                                        AnimType::HURT, AnimType::SKILL1, AnimType::WIN1};
const std::array<int, 6> kClipOf = {0, 1, 2, 4, 5, 10};

std::vector<battle::KyrelActorCtrl*> MakeModels() {
  engine::ResetWorld();
  std::vector<battle::KyrelActorCtrl*> actors;
  for (int m = 0; m < kModels; ++m) {
    std::string clips;
    for (const char* s : kSuffix)
      clips += std::string(clips.empty() ? "" : ",") + "{\"name\": \"Ani_Mob" + std::to_string(m) + s +
               "\", \"length\": 1.0}";
    auto tpl = engine::Template::Parse("{\"name\": \"Mob" + std::to_string(m) +
                                       "\", \"components\": [{\"type\": \"Animation\", \"playAutomatically\": false,"
                                       " \"clips\": [" + clips + "]}], \"children\": [{\"name\": \"Body\"}]}");
    engine::GameObject* go = engine::Object::Instantiate(*tpl);
    actors.push_back(go->AddComponent<battle::KyrelActorCtrl>());
  }
  return actors;
}

void BM_SetAnimNames(benchmark::State& state) {
  std::vector<battle::KyrelActorCtrl*> actors = MakeModels();
  for (auto _ : bench::Counted(state)) {
    for (battle::KyrelActorCtrl* a : actors) a->EnsureAnimCtrl().SetAnimNames();
  }
  benchmark::DoNotOptimize(actors.front()->AnimCtrl()->ModelName());
  state.SetItemsProcessed(state.iterations() * kModels);
  engine::ResetWorld();
}
BENCHMARK(BM_SetAnimNames);

void BM_CallAnim(benchmark::State& state) {
  std::vector<battle::KyrelActorCtrl*> actors = MakeModels();
  for (battle::KyrelActorCtrl* a : actors) a->Initialize(1, 1);
  int frame = 0;
  int playing = 0;
  for (auto _ : bench::Counted(state)) {
    for (int m = 0; m < kModels; ++m) {
      characters::AnimationCtrl& c = *actors[m]->AnimCtrl();
      const AnimType t = kTypes[static_cast<std::size_t>((frame / 10 + m) % kTypes.size())];
      if (frame % 10 == 0) c.CallAnim(t, 0.2f, engine::WrapMode::Default, 1.0f, true);
      playing += c.IsPlayingAnim(t);
    }
    engine::Engine::Get().Step(kFrame);
    ++frame;
  }
  benchmark::DoNotOptimize(playing);
  state.SetItemsProcessed(state.iterations() * kModels);
  engine::ResetWorld();
}
BENCHMARK(BM_CallAnim);

void BM_RawCrossFade(benchmark::State& state) {
  std::vector<battle::KyrelActorCtrl*> actors = MakeModels();
  std::vector<engine::Animation*> anims;
  std::vector<std::array<std::string, kSuffix.size()>> names(kModels);
  for (int m = 0; m < kModels; ++m) {
    anims.push_back(actors[m]->GetComponent<engine::Animation>());
    for (std::size_t c = 0; c < kSuffix.size(); ++c) names[m][c] = "Ani_Mob" + std::to_string(m) + kSuffix[c];
  }
  int frame = 0;
  int playing = 0;
  for (auto _ : bench::Counted(state)) {
    for (int m = 0; m < kModels; ++m) {
      const std::size_t k = static_cast<std::size_t>((frame / 10 + m) % kTypes.size());
      const std::string& name = names[m][static_cast<std::size_t>(kClipOf[k])];
      if (frame % 10 == 0) anims[m]->CrossFade(name, 0.2f);
      playing += anims[m]->IsPlaying(name);
    }
    engine::Engine::Get().Step(kFrame);
    ++frame;
  }
  benchmark::DoNotOptimize(playing);
  state.SetItemsProcessed(state.iterations() * kModels);
  engine::ResetWorld();
}
BENCHMARK(BM_RawCrossFade);

}  // namespace

ZQ_BENCH_RATIO(BM_CallAnim, BM_RawCrossFade);
ZQ_BENCH_MAIN();
