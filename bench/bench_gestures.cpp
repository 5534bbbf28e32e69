// Frames of the gesture framework: 16 recognizers (4 taps, 4 pans, 4 touch
// pads, 2 swipes, 2 any-touch) with subscribed handlers, fed two fingers
// that go down, pinch and pan for 20 frames and lift, over and over, against
// the same frames with the hub and no recognizers (the engine's own input
// and frame). The measured loops must allocate nothing (allocs/iter 0).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "gestures/gesture_kit.h"
#include "gestures/gk_pan_recognizer.h"
#include "gestures/gk_swipe_recognizer.h"
#include "gestures/gk_tap_recognizer.h"
#include "gestures/gk_touch_pad_recognizer.h"
#include "support/alloc_counter.h"
#include "support/ratio.h"

namespace {

using gestures::GestureKit;

constexpr float kDt = 1.0f / 60.0f;
constexpr int kFrames = 10000;

struct Counts {
  int taps = 0, pans = 0, panEnds = 0, pads = 0, swipes = 0, entered = 0;
};

void Build(bool withRecognizers, Counts& counts) {
  engine::Engine::Reset();
  engine::Input::Reset();
  GestureKit::ResetForTests();
  engine::Screen::SetResolution(1920, 1080);
  GestureKit& hub = GestureKit::instance();
  if (!withRecognizers) return;
  for (int i = 0; i < 4; ++i) {
    auto tap = std::make_shared<gestures::GkTapRecognizer>();
    tap->gestureRecognizedEvent.Add(&counts, [&counts](gestures::GkTapRecognizer&) { ++counts.taps; });
    GestureKit::addGestureRecognizer(tap);
    auto pan = std::make_shared<gestures::GkPanRecognizer>(0.5f);
    pan->gestureRecognizedEvent.Add(&counts, [&counts](gestures::GkPanRecognizer& p) {
      counts.pans += p.deltaTranslation.x != 0.0f ? 1 : 0;
    });
    pan->gestureCompleteEvent.Add(&counts, [&counts](gestures::GkPanRecognizer&) { ++counts.panEnds; });
    GestureKit::addGestureRecognizer(pan);
    auto pad = std::make_shared<gestures::GkTouchPadRecognizer>(gestures::GkRect::FullScreen());
    pad->gestureRecognizedEvent.Add(&counts, [&counts](gestures::GkTouchPadRecognizer&) { ++counts.pads; });
    GestureKit::addGestureRecognizer(pad);
  }
  for (int i = 0; i < 2; ++i) {
    auto swipe = std::make_shared<gestures::GkSwipeRecognizer>();
    swipe->gestureRecognizedEvent.Add(&counts, [&counts](gestures::GkSwipeRecognizer&) { ++counts.swipes; });
    GestureKit::addGestureRecognizer(swipe);
    auto any = std::make_shared<gestures::GkAnyTouchRecognizer>(gestures::GkRect::FullScreen());
    any->onEnteredEvent.Add(&counts, [&counts](gestures::GkAnyTouchRecognizer&) { ++counts.entered; });
    GestureKit::addGestureRecognizer(any);
  }
  benchmark::DoNotOptimize(hub.recognizers().size());
}

// Frame f of the cycle: two fingers down, 20 frames of spreading and
// drifting right, both up, one frame without touches.
void Drive(int f) {
  const int phase = f % 23;
  const float t = static_cast<float>(phase);
  const engine::Vector2 a(800.0f - 4.0f * t + 6.0f * t, 540.0f), b(1100.0f + 4.0f * t + 6.0f * t, 560.0f);
  if (phase == 0) {
    engine::Input::InjectPointerDown(0, a);
    engine::Input::InjectPointerDown(1, b);
  } else if (phase <= 20) {
    engine::Input::InjectPointerMove(0, a);
    engine::Input::InjectPointerMove(1, b);
  } else if (phase == 21) {
    engine::Input::InjectPointerUp(0, a);
    engine::Input::InjectPointerUp(1, b);
  }
  engine::Engine::Get().Step(kDt);
}

void Run(benchmark::State& state, bool withRecognizers) {
  Counts counts;
  Build(withRecognizers, counts);
  // Warm up: the first cycles size the engine's and the hub's lists.
  for (int f = 0; f < 3 * 23; ++f) Drive(f);
  int frame = 0;
  for (auto _ : bench::Counted(state)) {
    for (int i = 0; i < kFrames; ++i) Drive(frame++);
  }
  state.counters["time/frame"] =
      benchmark::Counter(static_cast<double>(kFrames) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["taps"] = counts.taps;
  state.counters["pans"] = counts.pans;
  state.counters["pads"] = counts.pads;
  benchmark::DoNotOptimize(counts);
  GestureKit::ResetForTests();
}

void BM_FramesWith16Recognizers(benchmark::State& state) { Run(state, true); }
BENCHMARK(BM_FramesWith16Recognizers)->Unit(benchmark::kMillisecond);

void BM_FramesWithTheHubAlone(benchmark::State& state) { Run(state, false); }
BENCHMARK(BM_FramesWithTheHubAlone)->Unit(benchmark::kMillisecond);

}  // namespace

ZQ_BENCH_RATIO(BM_FramesWith16Recognizers, BM_FramesWithTheHubAlone);
ZQ_BENCH_MAIN();
