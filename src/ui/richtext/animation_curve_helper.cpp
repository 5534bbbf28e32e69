/*
 * Places a list's active children in world space and bends them sideways along a curve. The set-up
 * spreads the items vertically and then records their positions; each Update computes x afresh
 * from the recorded x and the item's present height. The spread needs the items gathered first.
 */
#include "ui/richtext/animation_curve_helper.h"

#include <algorithm>
#include <cmath>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"

namespace ui {

namespace {
constexpr float kNarrowLimit = 1.3333334f;
constexpr float kInfluence = 5.0f;
constexpr float kTimeScale = 0.5f;
}  // namespace

bool AnimationCurveHelper::IsNarrowScreen() {
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  const float q = w / h;
  // A 0 by 0 screen gives NaN and counts as not narrow; 1024x768 is narrow, 1920x1080 is not.
  return !std::isnan(q) && q <= kNarrowLimit;
}

void AnimationCurveHelper::SetAnimationCurveData(engine::GameObject* reference) {
  if (!engine::Ref<engine::GameObject>(reference)) {
    engine::Debug::LogError("[AnimationCurveHelper] SetAnimationCurveData needs a reference object");
    return;
  }
  engine::Transform* own = transform();
  bool anyActive = false;
  for (int i = 0; i < own->childCount(); ++i) anyActive = anyActive || own->GetChild(i)->gameObject()->activeSelf();
  // The spread reads the first item's height: with no item the list is left
  // as it was instead of half set up.
  if (!anyActive) {
    engine::Debug::LogWarning("[AnimationCurveHelper] " + gameObject()->name() + " has no active item to lay out");
    return;
  }
  // Read once here, so a later change of aspect takes effect only at the next set-up.
  narrowScreen_ = IsNarrowScreen();
  referenceY_ = reference->transform()->position().y;
  itemObjects_.clear();
  for (int i = 0; i < own->childCount(); ++i) {
    engine::GameObject* child = own->GetChild(i)->gameObject();
    if (!child->activeSelf()) continue;
    child->transform()->SetPosition(engine::Vector3(child->transform()->position().x, referenceY_, 0.0f));
    itemObjects_.emplace_back(child);
  }
  SpreadItemsVertically();
  RecordBasePositions();
  isRunning_ = true;
}

void AnimationCurveHelper::SpreadItemsVertically() {
  const engine::RectTransform* first = itemObjects_.front()->rectTransform();
  const float h = first ? first->rect().height : 0.0f;
  const int n = static_cast<int>(itemObjects_.size());
  // Steps to raise the stack by: 1 item gives 0, 2 give 1, 5 give 3, and 7 or more give 4 (3 when
  // narrow).
  const int a = n >= 7 ? (narrowScreen_ ? 3 : 4) : n / 2 + (n > 2 ? 1 : 0);
  const float lift = h * static_cast<float>(a) / 100.0f;
  const float g = narrowScreen_ ? 0.15f : 0.2f;
  for (int i = 0; i < n; ++i) {
    engine::Transform* t = itemObjects_[static_cast<std::size_t>(i)]->transform();
    const engine::Vector3 p = t->position();
    const float fi = static_cast<float>(i);
    // With height 100, five items and a wide screen, lift is 3 and the step 1.2, so the items
    // stand at +2.95, +1.75, +0.55, -0.65 and -1.85 from the reference.
    const float y = ((p.y + lift) + (h * fi) / -100.0f) + fi * -g + -0.05f;
    t->SetPosition(engine::Vector3(p.x, y, 0.0f));
  }
}

void AnimationCurveHelper::RecordBasePositions() {
  basePositions_.clear();
  for (const auto& item : itemObjects_) {
    // A lost item still gets an entry, which keeps both lists matched by index.
    const engine::Vector3 p = item ? item->transform()->position() : engine::Vector3(0.0f);
    basePositions_.emplace_back(p.x, p.y);
  }
}

float AnimationCurveHelper::SampleCurveAtDistance(float d) const {
  // Squaring makes the push fade quickly: distance 0 samples time 0.5, 2.5 samples 0.125, and 5 or
  // more samples 0.
  const float k = 1.0f - std::clamp(d / kInfluence, 0.0f, 1.0f);
  return positionCurve.Evaluate(k * k * kTimeScale);
}

void AnimationCurveHelper::ApplyCurveOffsets() {
  const float side = narrowScreen_ ? -1.5f : -1.7f;
  for (std::size_t i = 0; i < itemObjects_.size() && i < basePositions_.size(); ++i) {
    engine::GameObject* item = itemObjects_[i].get();
    if (!item) continue;  // destroyed since the set-up
    engine::Transform* t = item->transform();
    const engine::Vector3 p = t->position();
    const float v = SampleCurveAtDistance(std::fabs(p.y - referenceY_));
    // Starting from the recorded x keeps the push from adding up frame after frame; y stays as
    // scrolled.
    t->SetPosition(engine::Vector3((v + basePositions_[i].x) + side, p.y, 0.0f));
  }
}

void AnimationCurveHelper::Update() {
  // OnDisable clears the flag and enabling does not restore it, so the list needs a new
  // SetAnimationCurveData call.
  if (isRunning_) ApplyCurveOffsets();
}

}  // namespace ui
