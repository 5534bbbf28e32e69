// The UI tweens' per-frame cost: 1,000, 10,000 and 100,000 float tweens
// (looping, easeInOutQuad) stepped by one engine frame, against a plain loop
// that advances the same factors and eases the same values; their set-up
// (begun on new objects, then the first frame); and the whole-array Bezier evaluator
// for 4 to 40 control points against a plain de Casteljau loop. Reported per
// tween or per evaluation; the measured loops must allocate nothing after
// warm-up. After the run, the cost a tween at 100,000 over its cost at 1,000
// in each repetition of the frame (the n-th run of one size against the n-th
// of the other, in real and in CPU time), so that a shared machine's
// passing load shows as what it is.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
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

// Each run's cost a tween a frame, in ns of real and of CPU time, by tween
// count in the order the runs came.
struct RunCost {
  double real, cpu;
};
std::map<int, std::vector<RunCost>>& FrameRuns() {
  static std::map<int, std::vector<RunCost>> runs;
  return runs;
}
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// N tweens stepped by one engine frame.
void BM_TweensFrame(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  engine::ResetWorld();
  MakeTweens(n);
  for (int i = 0; i < 10; ++i) engine::Engine::Get().Step(kDt);  // starts run; buffers settle
  const auto real0 = std::chrono::steady_clock::now();
  const double cpu0 = ThreadCpuSeconds();
  for (auto _ : bench::Counted(state)) engine::Engine::Get().Step(kDt);
  const double real = std::chrono::duration<double>(std::chrono::steady_clock::now() - real0).count();
  const double cpu = ThreadCpuSeconds() - cpu0;
  const double per = 1e9 / (static_cast<double>(state.iterations()) * n);
  FrameRuns()[n].push_back({real * per, cpu * per});
  PerTween(state, n);
  engine::ResetWorld();
}

// The n-th run at 100,000 against the n-th at 1,000.
void PrintRunRatios() {
  const std::vector<RunCost>& small = FrameRuns()[1000];
  const std::vector<RunCost>& large = FrameRuns()[100000];
  const std::size_t runs = std::min(small.size(), large.size());
  if (runs == 0) return;
  std::printf("\nBM_TweensFrame, a tween at 100,000 over a tween at 1,000, run by run (ns real/cpu):\n");
  double worst = 0;
  for (std::size_t i = 0; i < runs; ++i) {
    const double r = large[i].real / small[i].real, c = large[i].cpu / small[i].cpu;
    worst = std::max({worst, r, c});
    std::printf("  run %2zu: %6.2f / %6.2f at 1,000, %6.2f / %6.2f at 100,000: %5.2fx real, %5.2fx cpu\n", i + 1,
                small[i].real, small[i].cpu, large[i].real, large[i].cpu, r, c);
  }
  std::printf("  highest: %.2fx\n", worst);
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

// A fixed number of frames (about a fifth of a second's work), so that each
// repetition is one call and the run-by-run ratios pair the reported runs.
BENCHMARK(BM_TweensFrame)->Arg(1000)->Iterations(20000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TweensFrame)->Arg(10000)->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TweensFrame)->Arg(100000)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TweensBeginAndFirstFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainTweenLoop)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BezierGetPoint)->Arg(4)->Arg(10)->Arg(20)->Arg(40);
BENCHMARK(BM_PlainDeCasteljau)->Arg(4)->Arg(10)->Arg(20)->Arg(40);
ZQ_BENCH_RATIO(BM_TweensFrame/1000/iterations:20000, BM_PlainTweenLoop/1000);
ZQ_BENCH_RATIO(BM_TweensFrame/10000/iterations:2000, BM_PlainTweenLoop/10000);
ZQ_BENCH_RATIO(BM_TweensFrame/100000/iterations:200, BM_PlainTweenLoop/100000);
ZQ_BENCH_RATIOS(BM_BezierGetPoint, BM_PlainDeCasteljau, "4", "10", "20", "40");
int main(int argc, char** argv) {
  const int code = bench::RunWithRatios(argc, argv);
  PrintRunRatios();
  return code;
}
