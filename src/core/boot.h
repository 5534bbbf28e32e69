#pragma once
// Booting the client. Boot() registers the boot scene "Scenes_Boot" with
// the engine and loads it: its objects are "GlobalGenerator" (which gets
// the application view), "GameManager" (which carries every framework
// manager and is kept across scene loads) and "Main", whose entry behaviour
// calls AppFacade::StartUp when it starts in the first frame. Install the
// higher layers' manager classes (ManagerTypes) and register their
// interfaces (GetLayers) before the first frame runs.
//
//   core::Boot();
//   return engine::Engine::Get().Run();
#include <string_view>

namespace core {

inline constexpr std::string_view kBootScene = "Scenes_Boot";

// Builds the boot scene's objects into the current scene (the scene builder).
void BuildBootScene();
// Registers the boot scene and asks the engine to load it at the next frame.
void Boot();

}  // namespace core
