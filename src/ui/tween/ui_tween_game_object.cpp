#include "ui/tween/ui_tween_game_object.h"

#include "engine/render/camera.h"
#include "engine/objects/transform.h"
#include "ui/tween/ui_root_access.h"

namespace ui {

bool ScreenAimOf(const engine::GameObject* to, engine::Vector3& target) {
  engine::Camera* main = engine::Camera::main();
  if (!to || !main) return false;
  engine::Camera* uiCamera = UiRootAccess::Camera();
  const engine::Vector3 aim = to->transform()->position() + engine::Vector3(0.0f, 1.0f, 0.0f);
  const engine::Vector3 screen = main->WorldToScreenPoint(aim);
  target = uiCamera ? uiCamera->ScreenToWorldPoint(screen) : screen;
  return true;
}

namespace {
engine::Vector3 Flight(const engine::GameObject* from, const engine::Vector3& target, float f,
                       const engine::Vector3& here) {
  // A start object gone mid-flight (its panel closed) would strand the
  // object where the last sample left it while the run still told its
  // finish: it flies on from where it stands.
  const engine::Vector3 start = from ? from->transform()->position() : here;
  return start + (target - start) * f;
}
}  // namespace

bool ScreenAimedPosition(const engine::GameObject* from, const engine::GameObject* to, float f,
                         const engine::Vector3& here, engine::Vector3& out) {
  engine::Vector3 target;
  if (!ScreenAimOf(to, target)) return false;
  out = Flight(from, target, f, here);
  return true;
}

void UiTweenScreenAimed::Aim(engine::GameObject* from, engine::GameObject* to, float duration, float delay) {
  hasAim_ = false;
  if (from) set_position(from->transform()->position());
  set_from(engine::Ref<engine::GameObject>(from));
  set_to(engine::Ref<engine::GameObject>(to));
  set_duration(duration);
  set_delay(delay);
  ArmEnd(duration);
}

void UiTweenScreenAimed::ApplyFactor(float f, bool) {
  engine::Vector3 target;
  if (ScreenAimOf(to().get(), target)) {
    lastAim_ = target;
    hasAim_ = true;
  } else if (to() || !hasAim_) {
    return;  // no main camera, or never a target to aim at: the object stays
  }
  // A target object gone mid-flight (its slot closed with its panel) is
  // flown on to where it was last aimed at, not left half way.
  set_position(Flight(from().get(), lastAim_, f, position()));
}

}  // namespace ui
