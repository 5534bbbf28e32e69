#include "ui/root/widgets/ui_world_text_update.h"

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
  // No visibility test: a target behind the camera lands wherever the
  // projection puts it, as the element has always done.
  const engine::Vector3 screen = main->WorldToScreenPoint(t->position());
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
