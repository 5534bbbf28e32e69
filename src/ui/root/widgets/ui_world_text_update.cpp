#include "ui/root/widgets/ui_world_text_update.h"

#include <cmath>

#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"

namespace ui {

void UI_WorldText_Update::Start() {
  engine::GameObject* cam = engine::GameObject::Find("UICamera");
  _uiCamera = engine::Ref<engine::Camera>(cam ? cam->GetComponent<engine::Camera>() : nullptr);
}

void UI_WorldText_Update::LateUpdate() {
  engine::Camera* ui = _uiCamera.get();
  if (!ui) return;
  engine::Transform* t = target.get(this);
  if (!t) return;
  engine::Camera* main = engine::Camera::main();
  if (!main) return;
  const engine::Vector3 screen = main->WorldToScreenPoint(t->position());
  if (!(screen.z > 0.0f)) {
    // A target behind the main camera (or on its plane, or at no number)
    // has no place on the screen: its projection comes out mirrored through
    // the centre, so the element would show over whatever lies there. It
    // waits off the screen, three screens to the left and below, and comes
    // back over its target once the target is in front again.
    const engine::Vector4 r = ui->pixelRect();
    const float depth = std::isfinite(screen.z) ? -screen.z : ui->nearClipPlane;
    transform()->SetPosition(ui->ScreenToWorldPoint({r.x - 3.0f * r.z, r.y - 3.0f * r.w, depth}));
    return;
  }
  transform()->SetPosition(ui->ScreenToWorldPoint(screen) + offset);
}

void UI_WorldText_Update::CopyFrom(const engine::Component& other) {
  engine::Behaviour::CopyFrom(other);
  if (auto* o = dynamic_cast<const UI_WorldText_Update*>(&other)) {
    target.CopyFrom(o->target, o);
    offset = o->offset;
  }
}

}  // namespace ui
