/*
 * Maps the tween's factor to a curve parameter and writes the resulting point to a transform.
 * Begin sets the target and mode, SetPath then supplies points for that mode, and each ApplyFactor
 * goes through set_value to GetBezierPoint. UI points may arrive before the screen scale is known;
 * they stay raw in path_ until ResolveScale can divide them, and nothing moves until then.
 */
#include "ui/tween/ui_tween_bezier.h"

#include <algorithm>

#include "engine/core/debug.h"
#include "engine/objects/transform.h"
#include "ui/tween/ui_root_access.h"

namespace ui {

UiTweenBezier* UiTweenBezier::Begin(engine::GameObject* go, bool isUIRT, float duration, float delay) {
  UiTweenBezier* c = UiTweener::Begin<UiTweenBezier>(go, duration);
  if (!c) return nullptr;
  c->set_value(0.0f);  // a reused tween goes to its curve's start with its old target and mode
  c->pathFrom_ = 0.0f;
  c->pathTo_ = 1.0f;
  c->set_duration(duration);
  c->set_delay(delay);
  c->target = engine::Ref<engine::Transform>(go->transform());
  c->isUIRT = isUIRT;
  // Comes last because a duration not above 0 applies the end at once, which needs the target and
  // mode set above.
  c->ArmEnd(duration);
  return c;
}

void UiTweenBezier::Start() {
  // No extra first step here: a Bezier tween steps once in its first frame.
  if (!target) target = engine::Ref<engine::Transform>(transform());
}

// Looks at the tween's own transform, not at `target`, and gives null when that is not a
// rectangle.
engine::RectTransform* UiTweenBezier::cachedRectTransform() {
  if (!rect_) rect_ = engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(transform()));
  return rect_.get();
}

void UiTweenBezier::set_path(std::vector<engine::Vector3> points) {
  if (points.size() < 3) {
    engine::Debug::LogError("[UiTweenBezier] a path needs three or four points, not " +
                            std::to_string(points.size()));
    return;
  }
  // These points are used as given: clearing the flag keeps ResolveScale from dividing them, even
  // in UI mode.
  path_ = std::move(points);
  awaitingScale_ = false;
}

void UiTweenBezier::SetPath(const engine::Vector3& p0, const engine::Vector3& p1, const engine::Vector3& p2) {
  if (isUIRT) SetUiPath({p0, p1, p2});
  else path_ = {p0, p1, p2};
}

void UiTweenBezier::SetPath(const engine::Vector3& p0, const engine::Vector3& p1, const engine::Vector3& p2,
                            const engine::Vector3& p3) {
  if (isUIRT) SetUiPath({p0, p1, p2, p3});
  else path_ = {p0, p1, p2, p3};
}

void UiTweenBezier::SetUiPath(std::vector<engine::Vector3> points) {
  path_ = std::move(points);
  awaitingScale_ = true;
  if (!ResolveScale()) return;
  // Shows the first point at once instead of leaving the rectangle where it was until the next
  // step.
  if (engine::RectTransform* r = cachedRectTransform()) r->SetAnchoredPosition(engine::Vector2(path_.front()));
}

bool UiTweenBezier::ResolveScale() {
  if (!awaitingScale_) return true;
  const float scale = UiRootAccess::WidthScale();
  // Also turns away NaN. With a scale of 2, a point at (200, 100) becomes (100, 50); clearing the
  // flag afterwards makes the division happen once per path.
  if (!(scale > 0.0f)) return false;
  for (engine::Vector3& p : path_) p /= scale;
  awaitingScale_ = false;
  return true;
}

engine::Vector3 UiTweenBezier::GetBezierPoint(float t, const engine::Vector3& p0, const engine::Vector3& p1,
                                              const engine::Vector3& p2) {
  const float u = 1.0f - t;
  // The weights sum to 1: at t = 0.5 they are 0.25, 0.5 and 0.25.
  return p0 * (u * u) + p1 * ((u + u) * t) + p2 * (t * t);
}

engine::Vector3 UiTweenBezier::GetBezierPoint(float t, const engine::Vector3& p0, const engine::Vector3& p1,
                                              const engine::Vector3& p2, const engine::Vector3& p3) {
  const float u = 1.0f - t;
  return p0 * (u * (u * u)) + p1 * ((u * u) * 3.0f * t) + p2 * ((t * t) * (u * 3.0f)) + p3 * ((t * t) * t);
}

engine::Vector3 UiTweenBezier::GetBezierPoint(float t) {
  if (path_.size() == 4) return GetBezierPoint(t, path_[0], path_[1], path_[2], path_[3]);
  if (path_.size() >= 3) return GetBezierPoint(t, path_[0], path_[1], path_[2]);
  return engine::Vector3(0.0f);
}

void UiTweenBezier::set_value(float p) {
  // Stored before the checks, so value() follows the tween even while there is no target, path or
  // scale to move with.
  value_ = p;
  if (!target) return;
  if (path_.size() < 3) return;
  if (isUIRT) {
    if (!ResolveScale()) return;  // UI points wait for the screen scale
    if (engine::RectTransform* r = cachedRectTransform()) r->SetAnchoredPosition(engine::Vector2(GetBezierPoint(p)));
  } else if (isWorld) {
    target->SetPosition(GetBezierPoint(p));
  } else {
    target->SetLocalPosition(GetBezierPoint(p));
  }
}

void UiTweenBezier::ApplyFactor(float factor, bool) {
  // An overshooting factor such as 1.1 is held at 1, since beyond the ends the polynomial would
  // leave the curve.
  set_value(std::clamp(pathFrom_ + (pathTo_ - pathFrom_) * factor, 0.0f, 1.0f));
}

}  // namespace ui
