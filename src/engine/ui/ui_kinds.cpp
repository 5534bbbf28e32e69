// Registration of the UI, camera and rendering components with the
// component registry: their template names and the properties templates
// carry (and Instantiate copies). The kinds are registered by family in
// ui_types_*.cpp, which share ui_types_parts.h, so that they compile in
// parallel (one file for all of them took half a minute).
#include <mutex>

#include "engine/navigation/navigation.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics2d.h"
#include "engine/render/renderer.h"
#include "engine/ui/kind_fields.h"

namespace engine {
namespace {

void RegisterAll() {
  ui_types::RegisterCanvasAndGraphics();
  ui_types::RegisterSelectables();
  ui_types::RegisterLayoutAndCamera();
  RegisterRenderComponents();
  RegisterPhysicsComponents();
  RegisterPhysics2DComponents();
  RegisterNavigationComponents();
}

}  // namespace

void RegisterUiComponents() {
  static std::once_flag once;
  std::call_once(once, RegisterAll);
}

}  // namespace engine
