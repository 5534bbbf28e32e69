// The engine's component kinds, registered once at start-up: the UI kinds
// by family (the *_kinds.cpp files of this folder), then the rendering,
// animation, audio, physics and navigation kinds from their own folders.
// The families are files of their own so that they compile in parallel.
#include <mutex>

#include "engine/animation/animation.h"
#include "engine/audio/audio.h"
#include "engine/navigation/navigation.h"
#include "engine/objects/component_registry.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics2d.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/ui/ui_fields.h"

namespace engine {
namespace {

void RegisterAll() {
  ui_types::RegisterCanvasAndGraphics();
  ui_types::RegisterSelectables();
  ui_types::RegisterLayouts();
  RegisterRenderComponents();
  RegisterMeshComponents();
  RegisterAnimationComponents();
  RegisterAudioComponents();
  RegisterPhysicsComponents();
  RegisterPhysics2DComponents();
  RegisterNavigationComponents();
}

}  // namespace

void RegisterUiComponents() {
  static std::once_flag once;
  std::call_once(once, [] { ComponentRegistry::RegisterEngineKinds(RegisterAll); });
}

}  // namespace engine
