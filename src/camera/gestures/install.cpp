/*
 * Connects this layer's recognizers to the core's gesture system and to the characters layer, and
 * disconnects them again. Both work by writing shared registries: InstallGestures fills the slots
 * and UninstallGestures empties them.
 */
#include "camera/gestures/install.h"

#include "camera/lua_bindings.h"
#include "camera/gestures/characters_gestures.h"
#include "camera/gestures/gesture_kit.h"
#include "camera/gestures/gk_pan_recognizer.h"
#include "camera/gestures/gk_tap_recognizer.h"
#include "core/input_manager.h"
#include "script/lua_manager.h"

namespace camera {

void InstallGestures() {
  // The static's initializer runs once per program, so installing again after an uninstall does
  // not add the Lua binder a second time.
  static const bool bound = [] {
    script::LuaManager::AddBinder(&BindCamera);
    return true;
  }();
  (void)bound;
  auto& g = core::GetGestureSystem();
  g.makeTap = [](float maxDuration, float maxMovementCm) -> core::GestureSystem::RecognizerPtr {
    return std::make_shared<GkTapRecognizer>(maxDuration, maxMovementCm);
  };
  g.makePan = [](float minCm) -> core::GestureSystem::RecognizerPtr { return std::make_shared<GkPanRecognizer>(minCm); };
  g.add = [](const core::GestureSystem::RecognizerPtr& r) {
    GestureKit::addGestureRecognizer(std::dynamic_pointer_cast<GkAbstractGestureRecognizer>(r));
  };
  g.remove = [](const core::GestureSystem::RecognizerPtr& r) {
    GestureKit::removeGestureRecognizer(std::dynamic_pointer_cast<GkAbstractGestureRecognizer>(r));
  };
  // The model rotation by touch of the characters layer.
  characters::GetUpperLayers().gestures = &CharactersGestureLayer();
}

void UninstallGestures() {
  // Assigning a fresh GestureSystem clears all its slots at once. The Lua binder stays added, and
  // recognizers already registered are not taken out of GestureKit here.
  core::GetGestureSystem() = core::GestureSystem{};
  characters::GetUpperLayers().gestures = nullptr;
}

}  // namespace camera
