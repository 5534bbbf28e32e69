#include "ui/tween/ui_tween_game_object.h"

#include "engine/render/camera.h"
#include "engine/objects/transform.h"
#include "ui/tween/ui_root_access.h"

namespace ui {

bool ScreenAimedPosition(const engine::GameObject* from, const engine::GameObject* to, float f,
                         const engine::Vector3& here, engine::Vector3& out) {
  engine::Camera* main = engine::Camera::main();
  if (!to || !main) return false;
  engine::Camera* uiCamera = UiRootAccess::Camera();
  const engine::Vector3 aim = to->transform()->position() + engine::Vector3(0.0f, 1.0f, 0.0f);
  const engine::Vector3 screen = main->WorldToScreenPoint(aim);
  const engine::Vector3 target = uiCamera ? uiCamera->ScreenToWorldPoint(screen) : screen;
  // A start object gone mid-flight (its panel closed) would strand the
  // object where the last sample left it while the run still told its
  // finish: it flies on from where it stands.
  const engine::Vector3 start = from ? from->transform()->position() : here;
  out = start + (target - start) * f;
  return true;
}

void UiTweenScreenAimed::Aim(engine::GameObject* from, engine::GameObject* to, float duration, float delay) {
  if (from) set_position(from->transform()->position());
  set_from(engine::Ref<engine::GameObject>(from));
  set_to(engine::Ref<engine::GameObject>(to));
  set_duration(duration);
  set_delay(delay);
  ArmEnd(duration);
}

void UiTweenScreenAimed::ApplyFactor(float f, bool) {
  engine::Vector3 p;
  if (ScreenAimedPosition(from().get(), to().get(), f, position(), p)) set_position(p);
}

}  // namespace ui
