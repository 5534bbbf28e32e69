/*
 * Turns a model by a horizontal drag that began on it. While the component is enabled, the
 * any-touch recognizer tests by raycast what lies under the finger and sets isTouchOnModel, and
 * the pan recognizer turns rotateGameObject as long as that flag holds. The end of the touch or
 * disabling the component clears it.
 */
#include "characters/zorvik_rotate_controller.h"

#include "camera/characters_gestures.h"
#include "characters/rotate.h"
#include "engine/render/camera.h"
#include "engine/objects/component_registry.h"
#include "engine/physics/physics.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "ui/root/ui_manager.h"

namespace characters {

namespace {
using camera::CharactersGestures;
using Event = core::IGestureRecognizer::Event;
}  // namespace

namespace {
// Fills only an unset reference, so a target found or assigned earlier stays. An empty path stands
// for the component's own object; a path that finds nothing leaves the reference unset, and the
// next enable tries again.
void Resolve(engine::Ref<engine::GameObject>& ref, const std::optional<std::string>& path, engine::Transform* from) {
  if (ref || !path) return;
  if (engine::Transform* t = path->empty() ? from : from->Find(*path)) ref = t->gameObject();
}
}  // namespace

void ZorvikRotateController::OnEnable() {
  Resolve(rotateGameObject, rotatePath, transform());
  Resolve(RTTextureObj, rtTexturePath, transform());
  // The screen size is read here, so a later change reaches the recognizer only at the next
  // enable.
  anyTouchRecognizer = CharactersGestures::MakeAnyTouch(0.0f, 0.0f, static_cast<float>(engine::Screen::width()),
                                                        static_cast<float>(engine::Screen::height()));
  anyTouchRecognizer->AddHandler(Event::Recognized, this, [this](core::IGestureRecognizer& r) { OnTouchEntered(r); });
  anyTouchRecognizer->AddHandler(Event::Complete, this, [this](core::IGestureRecognizer& r) { OnTouchExited(r); });
  CharactersGestures::Add(anyTouchRecognizer);
  panRecognizer = CharactersGestures::MakePan(kMinPanCm);
  panRecognizer->AddHandler(Event::Recognized, this, [this](core::IGestureRecognizer& r) { OnPan(r); });
  CharactersGestures::Add(panRecognizer);
}

void ZorvikRotateController::OnDisable() {
  if (panRecognizer) CharactersGestures::Remove(panRecognizer);
  if (anyTouchRecognizer) CharactersGestures::Remove(anyTouchRecognizer);
  // The recognizers that would tell of the holding touch's end are gone: a
  // finger that lifts meanwhile is never heard of, and the next drag (from
  // anywhere) would find the model still held.
  isTouchOnModel = false;
}

// Compares the direct parent only: a hit on the owner itself or on a grandchild of it does not
// count, nor does any hit while the owner is unset.
bool ZorvikRotateController::HitIsChildOf(engine::GameObject* hitObject, const engine::Ref<engine::GameObject>& owner) {
  engine::Transform* parent = hitObject ? hitObject->transform()->parent() : nullptr;
  return parent && owner && parent->gameObject() == owner.get();
}

void ZorvikRotateController::OnTouchEntered(core::IGestureRecognizer& recognizer) {
  engine::Camera* main = engine::Camera::main();
  // Without a main camera the UI camera is not tried either.
  if (!main) return;
  const engine::Vector2 at = CharactersGestures::Read(recognizer).touchLocation;
  const engine::Vector3 point(at.x, at.y, 0.0f);
  engine::RaycastHit hit;
  if (engine::Physics::Raycast(main->ScreenPointToRay(point), hit)) {
    // A hit on anything else ends the test: the UI camera is not asked.
    if (HitIsChildOf(hit.gameObject(), rotateGameObject)) isTouchOnModel = true;
    return;
  }
  if (!CanUICamera) return;
  ui::UIManager* root = ui::UIManager::GetInst();
  engine::Camera* uiCamera = root ? root->UICamera() : nullptr;
  if (!uiCamera || !engine::Physics::Raycast(uiCamera->ScreenPointToRay(point), hit)) return;
  // Through the UI camera a child of RTTextureObj counts as well, so touching it lets the drag
  // turn rotateGameObject.
  if (HitIsChildOf(hit.gameObject(), rotateGameObject) || HitIsChildOf(hit.gameObject(), RTTextureObj))
    isTouchOnModel = true;
}

void ZorvikRotateController::OnTouchExited(core::IGestureRecognizer&) { isTouchOnModel = false; }

void ZorvikRotateController::OnPan(core::IGestureRecognizer& pan) {
  const camera::GestureReading r = CharactersGestures::Read(pan);
  // A reading on the UI is skipped without clearing the flag, so later readings of the same touch
  // can go on turning the model.
  if (r.isOnUI || !isTouchOnModel || !rotateGameObject) return;
  // Each event adds its own horizontal step to the present rotation; a purely vertical one adds
  // zero degrees.
  rotateGameObject->transform()->Rotate(engine::vec::up, kDegreesPerPixel * r.deltaTranslation.x, engine::Space::Self);
}

void RegisterRotateComponents() {
  engine::ComponentRegistry::Register<Rotate>("Rotate");
  engine::ComponentRegistry::Register<ZorvikRotateController>("ZorvikRotateController", [](auto& f, auto& c) {
    f("CanUICamera", c.CanUICamera);
    // The template's values go into the path fields; OnEnable turns them into objects.
    f("rotateGameObject", engine::IfSet(c.rotatePath));
    f("RTTextureObj", engine::IfSet(c.rtTexturePath));
  });
}

}  // namespace characters
