#pragma once
// The frame-rate and memory figures for scripts ("ZQProfiler"): the rate is
// counted over RefreshInterval seconds of unscaled time (a frame longer than
// the interval, or any frame while the interval is no number, gives its own
// rate at once), and RefreshAction is called at each refresh; the memory
// figures are the engine's, in megabytes, read at every access. The profiler
// records while the component is enabled.
#include <functional>

#include "engine/objects/component.h"

namespace effects {

class ZQProfiler : public engine::Behaviour {
 public:
  float RefreshInterval = 1.0f;
  std::function<void()> RefreshAction;

  float FPS() const { return fps_; }
  static float TotalUsedMemory();
  static float TotalAllocMemory();
  static float ManagedUsedMemory();
  static float ManagedAllocMemory();

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  // One frame of `dt` unscaled seconds (Update passes the engine's).
  void Step(float dt);

 private:
  int frames_ = 0;
  float elapsed_ = 0.0f;
  float fps_ = 0.0f;
};

}  // namespace effects
