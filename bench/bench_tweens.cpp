// The UI tweens' per-frame cost: 10,000 float tweens (looping, easeInOutQuad)
// stepped by one engine frame, against a plain loop that advances the same
// factors and eases the same values; and the whole-array Bezier evaluator
// for 4 to 40 control points against a plain de Casteljau loop. Reported per
// tween or per evaluation; the measured loops must allocate nothing after
// warm-up.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"
#include "ui/tween/bezier_curve.h"
#include "ui/tween/ui_tween_float.h"

namespace {

constexpr int kTweens = 10000;
constexpr float kDt = 1.0f / 60.0f;

void PerTween(benchmark::State& state) {
  state.counters["per_tween"] = benchmark::Counter(
      static_cast<double>(kTweens), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_TweensFrame(benchmark::State& state) {
  engine::ResetWorld();
  for (int i = 0; i < kTweens; ++i) {
    auto* t = ui::UiTweenFloat::Begin(engine::GameObject::Create("T"), 0.0f, static_cast<float>(i), 1.0f + 0.001f * i,
                                      0.0f);
    t->method = ui::EaseType::easeInOutQuad;
    t->style = ui::UiTweener::Style::Loop;
  }
  for (int i = 0; i < 10; ++i) engine::Engine::Get().Step(kDt);  // starts run; buffers settle
  for (auto _ : bench::Counted(state)) engine::Engine::Get().Step(kDt);
  PerTween(state);
  engine::ResetWorld();
}

struct Plain {
  float from, to, duration, factor;
  float value;
};
float EaseInOutQuad(float start, float end, float v) {
  v /= 0.5f;
  end -= start;
  if (v < 1.0f) return end * 0.5f * v * v + start;
  v -= 1.0f;
  return -end * 0.5f * (v * (v - 2.0f) - 1.0f) + start;
}

void BM_PlainTweenLoop(benchmark::State& state) {
  std::vector<Plain> ts(kTweens);
  for (int i = 0; i < kTweens; ++i) ts[i] = {0.0f, static_cast<float>(i), 1.0f + 0.001f * i, 0.0f, 0.0f};
  for (auto _ : bench::Counted(state)) {
    for (Plain& t : ts) {
      t.factor += kDt / t.duration;
      if (t.factor > 1.0f) t.factor -= std::floor(t.factor);
      t.value = t.from + (t.to - t.from) * EaseInOutQuad(0.0f, 1.0f, t.factor);
    }
    benchmark::DoNotOptimize(ts.data());
    benchmark::ClobberMemory();
  }
  PerTween(state);
}

std::vector<engine::Vector3> Controls(int n) {
  std::vector<engine::Vector3> c;
  for (int i = 0; i < n; ++i) c.emplace_back(static_cast<float>(i), (i % 2) ? 1.0f : -1.0f, 0.0f);
  return c;
}

void BM_BezierGetPoint(benchmark::State& state) {
  const std::vector<engine::Vector3> c = Controls(static_cast<int>(state.range(0)));
  float t = 0.0f;
  for (auto _ : bench::Counted(state)) {
    t = t >= 1.0f ? 0.0f : t + 0.013f;
    benchmark::DoNotOptimize(ui::BezierCurve::GetPoint(t, c));
  }
}

void BM_PlainDeCasteljau(benchmark::State& state) {
  const std::vector<engine::Vector3> c = Controls(static_cast<int>(state.range(0)));
  std::vector<engine::Vector3> work(c.size());
  float t = 0.0f;
  for (auto _ : bench::Counted(state)) {
    t = t >= 1.0f ? 0.0f : t + 0.013f;
    work = c;
    for (std::size_t k = work.size(); k > 1; --k)
      for (std::size_t i = 0; i + 1 < k; ++i) work[i] = work[i] + (work[i + 1] - work[i]) * t;
    benchmark::DoNotOptimize(work[0]);
  }
}

}  // namespace

BENCHMARK(BM_TweensFrame);
BENCHMARK(BM_PlainTweenLoop);
BENCHMARK(BM_BezierGetPoint)->Arg(4)->Arg(10)->Arg(20)->Arg(40);
BENCHMARK(BM_PlainDeCasteljau)->Arg(4)->Arg(10)->Arg(20)->Arg(40);
ZQ_BENCH_RATIO(BM_TweensFrame, BM_PlainTweenLoop);
ZQ_BENCH_RATIO(BM_BezierGetPoint/4, BM_PlainDeCasteljau/4);
ZQ_BENCH_RATIO(BM_BezierGetPoint/10, BM_PlainDeCasteljau/10);
ZQ_BENCH_RATIO(BM_BezierGetPoint/20, BM_PlainDeCasteljau/20);
ZQ_BENCH_RATIO(BM_BezierGetPoint/40, BM_PlainDeCasteljau/40);
ZQ_BENCH_MAIN();
