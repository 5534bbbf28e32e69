#pragma once
// Booting the client. Boot() registers the boot scene "Scenes_Boot" with
// the engine and loads it: its objects are "GlobalGenerator" (which gets
// the application view) and the framework's host made by BootFramework.
// Install the higher layers' manager classes (ManagerTypes) and register
// their interfaces (GetLayers) before the first frame runs.
//
//   core::Boot();
//   return engine::Engine::Get().Run();
//
// A launch through the resource update boots only the framework, once the
// update has passed: BootFramework().
#include <string_view>

namespace core {

inline constexpr std::string_view kBootScene = "Scenes_Boot";

// The framework's host: the object "GameManager", which carries every
// framework manager and is kept across scene loads, with the entry
// behaviour that calls AppFacade::StartUp when it starts. One framework per
// process: nothing happens while the facade has its game manager or a
// "GameManager" object stands.
void BootFramework();
// Builds the boot scene's objects into the current scene (the scene builder).
void BuildBootScene();
// Registers the boot scene and asks the engine to load it at the next frame.
void Boot();

}  // namespace core
