#include "ui/tween/ui_tween_shake.h"

#include <cmath>

#include "engine/math/random.h"
#include "engine/objects/transform.h"

namespace ui {

UiTweenShake* UiTweenShake::Begin(engine::GameObject* go, const engine::Vector3& limit, float duration,
                                  float delay) {
  UiTweenShake* t = UiTweener::Begin<UiTweenShake>(go, duration);
  if (!t) return nullptr;
  // A shake begun again starts from where the object stands now, not from
  // where the first shake found it (a restart mid-shake keeps the old base).
  if (t->target_ && !t->isActiveAndEnabled()) t->target_.reset();
  if (t->target_ && t->offset_ == engine::Vector3(0.0f)) t->target_.reset();
  t->target();
  t->limit = limit;
  t->set_duration(duration);
  t->set_delay(delay);
  t->ArmEnd(duration);
  return t;
}

engine::Transform* UiTweenShake::target() {
  if (!target_) {
    target_ = engine::Ref<engine::Transform>(transform());
    rect_ = dynamic_cast<engine::RectTransform*>(target_.get());
    CaptureBase();
  }
  return target_.get();
}

void UiTweenShake::CaptureBase() {
  engine::Transform* t = target_.get();
  baseLocalPosition_ = t->localPosition();
  basePosition_ = t->position();
  baseLocalScale_ = t->localScale();
  baseLocalEulerAngles_ = t->localEulerAngles();
  baseEulerAngles_ = t->eulerAngles();
  offset_ = engine::Vector3(0.0f);
}

void UiTweenShake::set_value(const engine::Vector3& v) {
  offset_ = v;
  ApplyOffset();
}

void UiTweenShake::ApplyFactor(float factor, bool) {
  const float k = 1.0f - factor;
  offset_.x = engine::Random::Range(-k * limit.x, k * limit.x);
  offset_.y = engine::Random::Range(-k * limit.y, k * limit.y);
  offset_.z = engine::Random::Range(-k * limit.z, k * limit.z);
  ApplyOffset();
}

void UiTweenShake::ApplyOffset() {
  engine::Transform* t = target();
  if (!t) return;
  // An axis whose strength is no number or endless has no sound offset
  // (no number, or endless times the end's zero): it stays on its base.
  for (int i = 0; i < 3; ++i)
    if (!std::isfinite(offset_[i])) offset_[i] = 0.0f;
  switch (shakeType) {
    case eShake::Scale:
      t->SetLocalScale(baseLocalScale_ + offset_);
      return;
    case eShake::Position:
      if (space == 1) {
        lastPosition_ = baseLocalPosition_ + offset_;
        if (rect_) rect_->SetAnchoredPosition(engine::Vector2(lastPosition_));
        else t->SetLocalPosition(lastPosition_);
      } else {
        lastPosition_ = basePosition_ + offset_;
        if (rect_) rect_->SetAnchoredPosition3D(lastPosition_);
        else t->SetPosition(lastPosition_);
      }
      return;
    default:  // Rotation, and any other value
      if (space == 1) t->SetLocalEulerAngles(baseLocalEulerAngles_ + offset_);
      else t->SetEulerAngles(baseEulerAngles_ + offset_);
      return;
  }
}

}  // namespace ui
