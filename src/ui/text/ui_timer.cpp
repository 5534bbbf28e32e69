#include "ui/text/ui_timer.h"

#include <cmath>
#include <cstdio>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"

namespace ui {

void UITimer::Awake() { timeText_ = engine::Ref<engine::Text>(gameObject()->GetComponent<engine::Text>()); }

std::string UITimer::Format(float left) {
  // The count's last frame leaves a little below zero: that shows as zero.
  if (!(left > 0.0f)) left = 0.0f;
  const float minutes = std::floor(left / 60.0f);
  const float seconds = std::floor(std::fmod(left, 60.0f));
  char buf[48];
  std::snprintf(buf, sizeof buf, "%02.0f : %02.0f", minutes, seconds);
  return buf;
}

void UITimer::Update() {
  if (!isRunning_ || !(LeftTime > 0.0f)) return;
  // A time of no end (a template's number past a float reads as one) has
  // no minutes or seconds to show: it is not counted, as one of no number.
  if (std::isinf(LeftTime)) {
    if (!toldEndless_)
      engine::Debug::LogError("[UITimer] " + gameObject()->name() + ": the time to count has no end; it is not counted");
    toldEndless_ = true;
    return;
  }
  if (LeftTime != leftGiven_) left_ = LeftTime;
  left_ -= engine::Time::deltaTime();
  LeftTime = static_cast<float>(left_);
  leftGiven_ = LeftTime;
  shown_ = Format(LeftTime);
  if (engine::Text* t = timeText_.get()) t->AssignText(shown_);
}

}  // namespace ui
