#pragma once
// Lets the player turn a shown model about its own vertical axis with a
// sideways drag that began on the model (or on the image that shows it
// through a render texture). An any-touch recognizer over the whole screen
// hit-tests each touch that enters it and marks the model as held; a pan
// recognizer turns the held model by -0.4 degrees per pixel of horizontal
// movement. A model counts as hit when the collider the ray meets sits on a
// direct child of rotateGameObject (or, through the UI camera, of
// RTTextureObj). Both recognizers are made anew at every enabling and
// unregistered at every disabling, which also lets go of a held model.
#include <memory>
#include <optional>
#include <string>

#include "core/input_manager.h"
#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"

namespace characters {

class ZorvikRotateController : public engine::Behaviour {
 public:
  static constexpr float kDegreesPerPixel = -0.4f;
  static constexpr float kMinPanCm = 0.5f;

  engine::Ref<engine::GameObject> rotateGameObject;
  engine::Ref<engine::GameObject> RTTextureObj;
  bool CanUICamera = false;

  std::shared_ptr<core::IGestureRecognizer> panRecognizer;
  std::shared_ptr<core::IGestureRecognizer> anyTouchRecognizer;
  bool isTouchOnModel = false;

  // A template names the two objects by paths below the controller's own
  // object ("" for the object itself); they are looked up when the
  // controller is enabled and nothing is set yet.
  std::optional<std::string> rotatePath;
  std::optional<std::string> rtTexturePath;

  void OnEnable() override;
  void OnDisable() override;

  void OnTouchEntered(core::IGestureRecognizer& recognizer);
  void OnTouchExited(core::IGestureRecognizer& recognizer);
  void OnPan(core::IGestureRecognizer& pan);

 private:
  // Whether a hit collider's object hangs directly under the object.
  static bool HitIsChildOf(engine::GameObject* hitObject, const engine::Ref<engine::GameObject>& owner);
};

void RegisterRotateComponents();

}  // namespace characters
