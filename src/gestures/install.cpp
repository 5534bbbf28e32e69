#include "gestures/install.h"

#include <memory>

#include "core/input_manager.h"
#include "engine/core/resets.h"
#include "gestures/gesture_kit.h"
#include "gestures/gk_pan_recognizer.h"
#include "gestures/gk_tap_recognizer.h"
#include "gestures/lua_bindings.h"
#include "script/lua_manager.h"

namespace gestures {

void InstallGestures() {
  static engine::OncePerWorld bound;
  bound([] {
    script::LuaManager::AddBinder(&BindGestures);
  });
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
}

void UninstallGestures() { core::GetGestureSystem() = core::GestureSystem{}; }

}  // namespace gestures
