// The UI tweens' per-frame cost: 1,000, 10,000 and 100,000 float tweens
// (looping, easeInOutQuad) stepped by one engine frame, against a plain loop
// that advances the same factors and eases the same values; their set-up
// (begun on new objects, then the first frame); and the whole-array Bezier evaluator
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

constexpr float kDt = 1.0f / 60.0f;

void PerTween(benchmark::State& state, int tweens) {
  state.counters["per_tween"] = benchmark::Counter(
      static_cast<double>(tweens), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void MakeTweens(int n) {
  for (int i = 0; i < n; ++i) {
    auto* t = ui::UiTweenFloat::Begin(engine::GameObject::Create("T"), 0.0f, static_cast<float>(i),
                                      1.0f + 0.001f * static_cast<float>(i % 1000), 0.0f);
    t->set_method(ui::EaseType::easeInOutQuad);
    t->set_style(ui::UiTweener::Style::Loop);
  }
}

// N tweens stepped by one engine frame.
void BM_TweensFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::ResetWorld();
  MakeTweens(n);
  for (int i = 0; i < 10; ++i) engine::Engine::Get().Step(kDt);  // starts run; buffers settle
  for (auto _ : bench::Counted(state)) engine::Engine::Get().Step(kDt);
  PerTween(state, n);
  engine::ResetWorld();
}

// Set-up and first use: N tweens begun on new objects and their first
// frame (each tween's start), the world cleared outside the timing.
void BM_TweensBeginAndFirstFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::ResetWorld();
  for (auto _ : bench::Counted(state)) {
    MakeTweens(n);
    engine::Engine::Get().Step(kDt);
    state.PauseTiming();
    engine::ResetWorld();
    state.ResumeTiming();
  }
  PerTween(state, n);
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
  const int n = static_cast<int>(state.range(0));
  std::vector<Plain> ts(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    ts[static_cast<std::size_t>(i)] = {0.0f, static_cast<float>(i), 1.0f + 0.001f * static_cast<float>(i % 1000), 0.0f, 0.0f};
  for (auto _ : bench::Counted(state)) {
    for (Plain& t : ts) {
      t.factor += kDt / t.duration;
      if (t.factor > 1.0f) t.factor -= std::floor(t.factor);
      t.value = t.from + (t.to - t.from) * EaseInOutQuad(0.0f, 1.0f, t.factor);
    }
    benchmark::DoNotOptimize(ts.data());
    benchmark::ClobberMemory();
  }
  PerTween(state, n);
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

BENCHMARK(BM_TweensFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TweensBeginAndFirstFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTweenLoop)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BezierGetPoint)->Arg(4)->Arg(10)->Arg(20)->Arg(40);
BENCHMARK(BM_PlainDeCasteljau)->Arg(4)->Arg(10)->Arg(20)->Arg(40);
ZQ_BENCH_RATIO(BM_TweensFrame/1000, BM_PlainTweenLoop/1000);
ZQ_BENCH_RATIO(BM_TweensFrame/10000, BM_PlainTweenLoop/10000);
ZQ_BENCH_RATIO(BM_TweensFrame/100000, BM_PlainTweenLoop/100000);
ZQ_BENCH_RATIO(BM_BezierGetPoint/4, BM_PlainDeCasteljau/4);
ZQ_BENCH_RATIO(BM_BezierGetPoint/10, BM_PlainDeCasteljau/10);
ZQ_BENCH_RATIO(BM_BezierGetPoint/20, BM_PlainDeCasteljau/20);
ZQ_BENCH_RATIO(BM_BezierGetPoint/40, BM_PlainDeCasteljau/40);
ZQ_BENCH_MAIN();
