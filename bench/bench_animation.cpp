// Clip calls on 50 character models, one frame per iteration.
// BM_ClipCalls: each model looks its clips up by name ("Ani_" + base name +
// suffix, as the animation controllers form them), cross-fades to the next
// clip every 10 frames, asks IsPlaying and reads the state's normalised time,
// then the engine steps one 1/30 s frame that advances every state, fires the
// events and moves the fades. BM_RawStates: the same time, wrap and fade
// arithmetic on a flat array without names, components or events. Neither
// may allocate (allocs/iter 0).
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/animation/animation.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

constexpr int kModels = 50;
constexpr float kFrame = 1.0f / 30.0f;
const std::array<const char*, 6> kSuffix = {"_Idle_01", "_Run_01", "_Attack_01", "_Hurt_01", "_Skill_01", "_Dead_01"};

void BM_ClipCalls(benchmark::State& state) {
  engine::ResetWorld();
  std::vector<engine::Animation*> models;
  std::vector<std::array<std::string, kSuffix.size()>> names(kModels);
  for (int m = 0; m < kModels; ++m) {
    auto* a = engine::GameObject::Create("Model" + std::to_string(m))->AddComponent<engine::Animation>();
    const std::string base = "Ani_Mob" + std::to_string(m);
    for (std::size_t c = 0; c < kSuffix.size(); ++c) {
      names[m][c] = base + kSuffix[c];
      auto clip = std::make_shared<engine::AnimationClip>(names[m][c], 0.5f + 0.1f * static_cast<float>(c));
      clip->wrapMode = c < 2 ? engine::WrapMode::Loop : engine::WrapMode::ClampForever;
      clip->AddEvent({0.2f, "OnHit", "", 0, 0});
      a->AddClip(clip, names[m][c]);
    }
    a->Play(names[m][0]);
    models.push_back(a);
  }
  int frame = 0;
  double sum = 0.0;
  for (auto _ : bench::Counted(state)) {
    for (int m = 0; m < kModels; ++m) {
      engine::Animation& a = *models[m];
      const std::string& next = names[m][static_cast<std::size_t>((frame / 10 + m) % kSuffix.size())];
      if (frame % 10 == 0) a.CrossFade(next, 0.2f);
      if (a.IsPlaying(next)) sum += a.GetState(next)->normalizedTime();
    }
    engine::Engine::Get().Step(kFrame);
    ++frame;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kModels);
  engine::ResetWorld();
}
BENCHMARK(BM_ClipCalls);

struct RawState {
  float time, length, weight, target;
  bool loop, enabled;
};

void BM_RawStates(benchmark::State& state) {
  std::vector<std::array<RawState, kSuffix.size()>> models(kModels);
  for (auto& m : models)
    for (std::size_t c = 0; c < m.size(); ++c) m[c] = {0.0f, 0.5f + 0.1f * static_cast<float>(c), c == 0 ? 1.0f : 0.0f, -1.0f, c < 2, c == 0};
  int frame = 0;
  double sum = 0.0;
  for (auto _ : bench::Counted(state)) {
    for (int m = 0; m < kModels; ++m) {
      auto& states = models[m];
      const std::size_t next = static_cast<std::size_t>((frame / 10 + m) % kSuffix.size());
      if (frame % 10 == 0) {
        for (auto& s : states) s.target = s.enabled ? 0.0f : -1.0f;
        states[next].enabled = true;
        states[next].target = 1.0f;
      }
      if (states[next].enabled) sum += states[next].time / states[next].length;
      for (auto& s : states) {
        if (!s.enabled) continue;
        s.time = s.loop ? std::fmod(s.time + kFrame, s.length) : std::min(s.time + kFrame, s.length);
        if (s.target >= 0.0f) {
          s.weight += s.weight < s.target ? kFrame * 5.0f : -kFrame * 5.0f;
          if (std::abs(s.weight - s.target) <= kFrame * 5.0f) {
            s.weight = s.target;
            s.enabled = s.target > 0.0f;
            s.target = -1.0f;
          }
        }
      }
    }
    ++frame;
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(state.iterations() * kModels);
}
BENCHMARK(BM_RawStates);

}  // namespace

ZQ_BENCH_RATIO(BM_ClipCalls, BM_RawStates);
ZQ_BENCH_MAIN();
