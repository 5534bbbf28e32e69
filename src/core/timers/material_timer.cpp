/*
 * Each step turns the accumulated step time into a fraction, blends the start and end values by it
 * and writes the result through the target's renderer to its material. The base timer calls OnInit
 * once, just before the first OnUpdate, and decides when steps happen and end. The constructor
 * used fixes whether the float or the vector pair is written.
 */
#include "core/timers/material_timer.h"

#include <algorithm>

#include "engine/render/material.h"
#include "engine/render/renderer.h"

namespace core {

MaterialTimer::MaterialTimer(float triggerTime, float holdTime, float lerpTime, engine::GameObject* target,
                             std::string propertyName, float fromValue, float toValue)
    : Timer(triggerTime, holdTime) {
  lerpTime_ = lerpTime;
  target_ = engine::Ref<engine::GameObject>(target);
  propertyName_ = std::move(propertyName);
  fromValue_ = fromValue;
  toValue_ = toValue;
  isFloat_ = true;
}

MaterialTimer::MaterialTimer(float triggerTime, float holdTime, float lerpTime, engine::GameObject* target,
                             std::string propertyName, const engine::Vector4& fromVector,
                             const engine::Vector4& toVector)
    : Timer(triggerTime, holdTime) {
  lerpTime_ = lerpTime;
  target_ = engine::Ref<engine::GameObject>(target);
  propertyName_ = std::move(propertyName);
  fromVector_ = fromVector;
  toVector_ = toVector;
  isFloat_ = false;
}

float MaterialTimer::Fraction() const {
  if (lerpTime_ == 0.0f) return 1.0f;
  return std::clamp(lerpElapsed_ / lerpTime_, 0.0f, 1.0f);
}

void MaterialTimer::Write(float value) {
  // A missing target, renderer or material skips only this write; OnUpdate still advances the
  // clock, so a later write lands at the current fraction.
  if (!target_) return;
  auto* r = target_->GetComponent<engine::Renderer>();
  if (!r) return;
  if (auto m = r->material()) m->SetFloat(propertyName_, value);
}

void MaterialTimer::Write(const engine::Vector4& value) {
  if (!target_) return;
  auto* r = target_->GetComponent<engine::Renderer>();
  if (!r) return;
  if (auto m = r->material()) m->SetVector(propertyName_, value);
}

void MaterialTimer::OnInit() {
  if (isFloat_) {
    Write(fromValue_);
  } else {
    Write(fromVector_);
  }
}

void MaterialTimer::OnUpdate(float stepTime) {
  const float f = Fraction();
  if (isFloat_) {
    Write(fromValue_ + f * (toValue_ - fromValue_));
  } else {
    Write(fromVector_ + (toVector_ - fromVector_) * f);
  }
  // Added after the write, so the first step uses fraction 0: with lerpTime_ 1 and steps of 0.5,
  // the fractions are 0, 0.5, 1.
  lerpElapsed_ += stepTime;
}

}  // namespace core
