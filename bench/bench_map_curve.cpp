// The adventure map's per-frame curve query: BezierCurve::GetPointAt on a
// curve of N points (cubic segments, both handles set, resolution 30) at
// fractions spread over the curve, as AdventureMapCtrl asks it once a
// frame. Beside it, a plain loop of the same math over arrays of the same
// world positions, handles and directions: each segment's approximate
// length by 30 samples, the segment where the fraction falls, the cubic
// point there and the interpolated direction. Reported per curve point;
// the measured loops must allocate nothing.
#include <benchmark/benchmark.h>

#include <glm/geometric.hpp>
#include <vector>

#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/objects/transform.h"
#include "support/alloc_counter.h"
#include "ui/tween/bezier_curve.h"
#include "support/ratio.h"

namespace {

using engine::Vector3;
constexpr int kResolution = 30;
constexpr float kFractions[] = {0.13f, 0.37f, 0.58f, 0.81f, 0.97f};

// Point i of the track: a wide zigzag, handles along x, a turning direction.
Vector3 At(int i) { return Vector3(10.0f * static_cast<float>(i), 10.0f, (i % 2) ? 6.0f : -6.0f); }
Vector3 Handle(int) { return Vector3(3.0f, 0.0f, 0.0f); }
Vector3 Direction(int i) { return Vector3(30.0f, 15.0f * static_cast<float>(i), 0.0f); }

// The time per curve point, and N for the complexity fit.
void PerPoint(benchmark::State& state, int n) {
  state.SetComplexityN(n);
  state.counters["per_point"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BezierCurveGetPointAt(benchmark::State& state) {
  engine::ResetWorld();
  const int n = static_cast<int>(state.range(0));
  ui::BezierCurve* curve = engine::GameObject::Create("Track")->AddComponent<ui::BezierCurve>();
  curve->resolution = kResolution;
  for (int i = 0; i < n; ++i) {
    ui::BezierPoint* p = curve->AddPointAt(At(i), false);
    p->set_handle2(Handle(i));  // connected: handle1 is its negation
    p->set_direction(Direction(i));
  }
  engine::Engine::Get().Step(1.0f / 30.0f);
  Vector3 dir(0.0f);
  curve->GetPointAt(0.5f, dir);  // the cached length is made once
  std::size_t k = 0;
  for (auto _ : bench::Counted(state)) {
    const Vector3 p = curve->GetPointAt(kFractions[k++ % 5], dir);
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(dir);
  }
  PerPoint(state, n);
  engine::ResetWorld();
}

struct PlainTrack {
  std::vector<Vector3> pos, out, in, dir;
  float total = 0.0f;
};

Vector3 Cubic(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d, float t) {
  const float u = 1.0f - t;
  return u * u * u * a + 3.0f * u * u * t * b + 3.0f * u * t * t * c + t * t * t * d;
}

float SegmentLength(const PlainTrack& tr, std::size_t i) {
  Vector3 prev = tr.pos[i];
  float sum = 0.0f;
  for (int s = 0; s <= kResolution; ++s) {
    const Vector3 q =
        Cubic(tr.pos[i], tr.out[i], tr.in[i + 1], tr.pos[i + 1], static_cast<float>(s) / kResolution);
    sum += glm::distance(prev, q);
    prev = q;
  }
  return sum;
}

Vector3 PlainPointAt(const PlainTrack& tr, float t, Vector3& dir) {
  float c = 0.0f;
  for (std::size_t i = 0; i + 1 < tr.pos.size(); ++i) {
    const float d = SegmentLength(tr, i) / tr.total;
    if (t < c + d) {
      const float u = (t - c) / d;
      dir = tr.dir[i] + (tr.dir[i + 1] - tr.dir[i]) * u;
      return Cubic(tr.pos[i], tr.out[i], tr.in[i + 1], tr.pos[i + 1], u);
    }
    c += d;
  }
  dir = tr.dir.back();
  return tr.pos.back();
}

void BM_PlainCurvePointAt(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  PlainTrack tr;
  for (int i = 0; i < n; ++i) {
    tr.pos.push_back(At(i));
    tr.out.push_back(At(i) + Handle(i));
    tr.in.push_back(At(i) - Handle(i));
    tr.dir.push_back(Direction(i));
  }
  for (std::size_t i = 0; i + 1 < tr.pos.size(); ++i) tr.total += SegmentLength(tr, i);
  Vector3 dir(0.0f);
  std::size_t k = 0;
  for (auto _ : bench::Counted(state)) {
    const Vector3 p = PlainPointAt(tr, kFractions[k++ % 5], dir);
    benchmark::DoNotOptimize(p);
    benchmark::DoNotOptimize(dir);
  }
  PerPoint(state, n);
}

}  // namespace

BENCHMARK(BM_BezierCurveGetPointAt)->RangeMultiplier(4)->Range(4, 256)->Complexity(benchmark::oN);
BENCHMARK(BM_PlainCurvePointAt)->RangeMultiplier(4)->Range(4, 256)->Complexity(benchmark::oN);
ZQ_BENCH_RATIOS(BM_BezierCurveGetPointAt, BM_PlainCurvePointAt, "4", "16", "64", "256");
ZQ_BENCH_MAIN();
