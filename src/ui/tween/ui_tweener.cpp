#include "ui/tween/ui_tweener.h"

#include <algorithm>

#include "engine/core/time.h"

namespace ui {

namespace {
// The same tolerance the frame timers use, so that a tween and a timer of
// equal length end in the same frame.
constexpr float kEndTolerance = 0.00001f;
}  // namespace

void UiTweener::Play() {
  delayLeft_ = std::max(delay, 0.0f);
  elapsed_ = 0.0f;
  factor_ = 0.0f;
  OnPlay();
  if (!(duration > 0.0f)) {
    factor_ = 1.0f;
    Sample(1.0f);
    Stop();
    return;
  }
  Sample(0.0f);
  playing_ = true;
  SetEnabled(true);
}

void UiTweener::Stop() {
  playing_ = false;
  SetEnabled(false);
}

void UiTweener::Update() {
  if (!playing_) return;
  float dt = engine::Time::deltaTime();
  if (delayLeft_ > 0.0f) {
    delayLeft_ -= dt;
    if (delayLeft_ > 0.0f) return;
    dt = -delayLeft_;  // what is left of this frame after the delay
    delayLeft_ = 0.0f;
  }
  elapsed_ += dt;
  if (elapsed_ + kEndTolerance < duration) {
    factor_ = elapsed_ / duration;
    Sample(factor_);
    return;
  }
  factor_ = 1.0f;
  Sample(1.0f);
  Stop();
  // A copy: the action may set a new one or restart this tween.
  if (onFinished_) {
    std::function<void()> action = onFinished_;
    action();
  }
}

}  // namespace ui
