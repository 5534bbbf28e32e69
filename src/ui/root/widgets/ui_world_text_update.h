#pragma once
// A UI element that stays over a point of the 3D scene: after every frame's
// updates it projects its target through the main camera to the screen and
// back into the UI through the UI camera, then adds a fixed offset; while
// the target is behind the main camera the element waits off the screen. Object
// templates carry it with its target and offset; no code sets it up.
#include "engine/render/camera.h"
#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/ui/ui.h"

namespace ui {

class UI_WorldText_Update : public engine::Behaviour {
 public:
  // The followed object (by its transform, so that a template can point into
  // its own subtree or a caller can set any object).
  engine::UiRef<engine::Transform> target;
  engine::Vector3 offset{0.0f};

  void Start() override;
  void LateUpdate() override;
  void CopyFrom(const engine::Component& other) override;

  engine::Camera* uiCamera() const { return _uiCamera.get(); }

 private:
  // Found once, when the component starts; a camera added later is not seen.
  engine::Ref<engine::Camera> _uiCamera;
};

}  // namespace ui
