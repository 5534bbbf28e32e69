#pragma once
// Frames of a fixed 1/30 s for the adventure fixtures.
#include "engine/core/engine.h"

namespace adventure_test {

struct FrameSteps {
  static constexpr float kFrame = 1.0f / 30.0f;
  static void Step(int n = 1) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(kFrame);
  }
  template <class F>
  static bool StepUntil(F done, int maxFrames = 900) {
    for (int i = 0; i < maxFrames && !done(); ++i) Step();
    return done();
  }
};

}  // namespace adventure_test
