#include "ui/lists/list_motion.h"

#include <limits>

#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"

namespace ui {

using engine::Vector3;

namespace {
// The content's parent (the list's view) holds the content's own motion:
// positions there move when the list scrolls, and not when the list, its
// screen or the canvas moves as a whole.
const engine::Transform* ViewOf(const engine::RectTransform* content) { return content->parent(); }
}  // namespace

void ListMotion::Start(const engine::RectTransform* content) {
  if (!content) {
    startContentPos_ = lastContentPos_ = Vector3(0.0f);
    return;
  }
  const Vector3 p = content->position();
  const engine::Transform* view = ViewOf(content);
  const Vector3 start(p.x, p.y, 0.0f);
  startContentPos_ = view ? view->InverseTransformPoint(start) : start;
  lastContentPos_ = content->localPosition();
}

bool ListMotion::TrackPress(const engine::RectTransform* area) {
  const bool down = engine::Input::GetMouseButton(0) || engine::Input::touchCount() == 1;
  bool began = false;
  if (down && !isPressed_ && !ignoredPress_) {
    const engine::Vector2 at = engine::Input::touchCount() == 1 ? engine::Input::GetTouch(0).position
                                                               : engine::Vector2(engine::Input::mousePosition());
    if (!area || engine::RectTransformUtility::RectangleContainsScreenPoint(area, at)) began = true;
    else ignoredPress_ = true;
  }
  if (down && !ignoredPress_) {
    touchedSinceStop_ = true;
    isPressed_ = true;
    notPressed_ = false;
  } else {
    if (!down) ignoredPress_ = false;
    isPressed_ = false;
    notPressed_ = true;
  }
  return began;
}

ListMotion::Rest ListMotion::LateStep(engine::RectTransform* content, engine::ScrollRect* scroll, bool canLerp,
                                      Axes axes) {
  Rest rest;
  if (!content) return rest;
  const engine::Transform* view = ViewOf(content);
  const Vector3 pos = content->position();
  const Vector3 local = content->localPosition();
  // The motion in the view, measured in world units as the thresholds are.
  const Vector3 delta = view ? view->TransformVector(local - lastContentPos_) : local - lastContentPos_;
  // A frame that passed no time (the clock read the same tick twice) moves
  // no glide and tells nothing of rest: a gliding list would read as still
  // in it, or in the frame after it. The motion is judged over the next
  // frame that passes time, from where the content stood before this one.
  const bool timePassed = engine::Time::unscaledDeltaTime() > 0.0f;
  if (!isPressed_ && notPressed_) {
    const Vector3 start = view ? view->TransformPoint(startContentPos_) : startContentPos_;
    float best = std::numeric_limits<float>::infinity();
    Vector3 offset(0.0f);
    for (int i = 0; i < content->childCount(); ++i) {
      const engine::Transform* child = content->GetChild(i);
      if (!child->gameObject()->activeSelf()) continue;
      const Vector3 d = start - child->position();
      const float len = glm::length(d);
      if (len < best) {
        best = len;
        offset = d;
        rest.nearest = i;
      }
    }
    if (!timePassed) return rest;
    const float moved = glm::length(delta);
    if (moved == 0.0f && touchedSinceStop_) {
      rest.stopped = true;
      touchedSinceStop_ = false;
    }
    if (moved < 0.5f && canLerp) {
      if (axes == Axes::Horizontal) offset.y = 0.0f;
      else if (axes == Axes::Vertical) offset.x = 0.0f;
      const float dt = engine::Time::deltaTime();
      Vector3 velocity(0.0f);
      content->SetPosition(engine::SmoothDamp(pos, pos + offset, velocity, dt, dt));
      if (scroll) scroll->inertia = glm::length(velocity) < 0.01f;
    }
  }
  if (timePassed) lastContentPos_ = local;
  return rest;
}

}  // namespace ui
