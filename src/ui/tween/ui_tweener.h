#pragma once
// The base of the UI tweens: after an optional delay, a tween moves one
// property of its object from a start to an end value over its duration, on
// scaled game time (a time scale of 0 holds it), one sample per frame. When
// it reaches its end it applies the end value, stops (the behaviour disables
// itself, so a finished tween costs nothing per frame) and runs its finished
// action. Derived tweens say what a sample does.
#include <functional>

#include "engine/objects/component.h"

namespace ui {

class UiTweener : public engine::Behaviour {
 public:
  float duration = 1.0f;  // seconds
  float delay = 0.0f;     // seconds before the tween begins to move

  // The action run when the tween reaches its end during its per-frame
  // update (replaces the one set before; empty for none).
  void SetActionOnFinished(std::function<void()> action) { onFinished_ = std::move(action); }

  // Starts from the beginning: applies the start value at once and enables
  // the behaviour. A duration of 0 or less applies the end value at once and
  // stops without running the finished action.
  void Play();
  // Stops where it is; the finished action does not run.
  void Stop();
  bool isPlaying() const noexcept { return playing_; }
  // How far the tween has come, 0..1.
  float tweenFactor() const noexcept { return factor_; }

  void Update() override;

 protected:
  // Applies the value at `factor` (0 = start, 1 = end).
  virtual void Sample(float factor) = 0;
  // Called by Play before the first sample (targets are gathered here).
  virtual void OnPlay() {}

 private:
  std::function<void()> onFinished_;
  float delayLeft_ = 0.0f;
  float elapsed_ = 0.0f;
  float factor_ = 0.0f;
  bool playing_ = false;
};

}  // namespace ui
