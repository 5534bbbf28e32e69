#pragma once
// Code-driven tweens: a position or rotation of a transform, a vector or
// float property or a material's colour moved to an end value over a
// duration, and delayed actions, each with an easing and a
// completion action. One runner (an object kept across scene loads, made on
// first use) steps them once per frame in its update, on scaled game time
// (a time scale of 0 holds them) unless a tween ignores the time scale.
//
// A tween starts moving on the frame after the one that made it and takes
// its start value then; when its time is up it applies the end value, ends
// and runs its completion action (in that frame). A tween whose transform
// has been destroyed is dropped without running its action. Tweens are
// stepped in the order they were made; those made by a completion action
// begin on the next frame.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/pool_function.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "ui/tween/tween_settings.h"

namespace engine {
class Material;
class Transform;
}

namespace ui {

// The eased fraction of t in 0..1.
float Evaluate(Ease ease, float t);

class Tween {
 public:
  // Settings, read from the first step on.
  Tween& SetEase(Ease e) {
    ease_ = e;
    return *this;
  }
  // Replaces the completion action (kept in a pooled block, as the tween
  // itself is: a chain of short tweens, each made by the last one's action,
  // allocates nothing once its first run has warmed the pools).
  Tween& OnComplete(engine::PoolFunction<void()> action) {
    onComplete_ = std::move(action);
    return *this;
  }
  Tween& SetUpdate(bool ignoreTimeScale) {
    ignoreTimeScale_ = ignoreTimeScale;
    return *this;
  }
  // Ends it where it is; with complete, it jumps to its end value and runs its action first.
  void Kill(bool complete = false);

  bool IsActive() const { return active_; }
  bool IsComplete() const { return complete_; }
  float duration() const { return duration_; }
  float elapsed() const { return elapsed_; }
  Ease ease() const { return ease_; }

  virtual ~Tween() = default;

 protected:
  Tween(float duration, engine::Transform* target);
  virtual void Begin() {}
  virtual void Apply(float /*eased*/) {}

 private:
  friend struct TweenRunnerAccess;
  // One frame; false once it has ended.
  bool Step(float dt);
  void Complete();

  engine::Ref<engine::Transform> target_;
  bool hasTarget_;
  float duration_;
  float elapsed_ = 0.0f;
  Ease ease_;
  bool ignoreTimeScale_ = false;
  bool active_ = true;
  bool begun_ = false;
  bool complete_ = false;
  int madeInFrame_;
  engine::PoolFunction<void()> onComplete_;
};

using TweenPtr = std::shared_ptr<Tween>;

namespace Tweens {
// The transform's world position to `to` over `duration` seconds.
TweenPtr DOMove(engine::Transform* target, const engine::Vector3& to, float duration);
// The transform's world rotation to `to` over `duration` seconds (shortest arc).
TweenPtr DORotateQuaternion(engine::Transform* target, const engine::Quaternion& to, float duration);
// A vector value reached through a getter and a setter (a named property of
// a plain object, such as a camera configuration's look offset) to `to` over
// `duration` seconds; the start value is read on its first step. The tween
// holds no transform: whoever owns the value keeps the setter safe to call.
TweenPtr DOVector(std::function<engine::Vector3()> getter, std::function<void(const engine::Vector3&)> setter,
                  const engine::Vector3& to, float duration);
// A float reached through a getter and a setter (a volume) to `to` over
// `duration` seconds; Kill stops it where it is.
TweenPtr DOFloat(std::function<float()> getter, std::function<void(float)> setter, float to, float duration);
// A colour property of a material ("_Color" unless named) to `to` over
// `duration` seconds; the tween keeps the material alive while it runs.
TweenPtr DOColor(std::shared_ptr<engine::Material> material, const engine::Color& to, float duration,
                 std::string property = "_Color");
// Runs the action once after `delay` seconds (real time unless told otherwise).
TweenPtr DelayedCall(float delay, std::function<void()> action, bool ignoreTimeScale = true);
// Tweens running now.
int ActiveCount();
// Ends every tween without running their actions (the runner's reset).
void KillAll();
}  // namespace Tweens

}  // namespace ui
