#pragma once
// How the application core reaches the layers above it.
//
// Core sits below the script bridge, assets, net, config, UI, launcher,
// login, scenes, camera, battle, effects and SDK layers and never links to
// them. Where the core's own work needs one of them (the game manager starts
// the script layer, asks the resource manager to load, logs the player out
// after an SDK logout, ...), it calls through one of three seams that the
// higher layers fill at start-up, before AppFacade::StartUp runs (the
// client's boot is the place where they are wired):
//
//  1. Manager types by name (core/manager_types.h): the start-up command
//     registers the fourteen framework managers with the facade by their
//     fixed names; a higher layer installs its manager class under its name
//     (ManagerTypes::Install<script::LuaManager>(ManagerName::Lua)), and the
//     command creates or adopts that component on the "GameManager" object.
//  2. Interfaces that a higher layer's manager or module implements, found
//     through the facade or the game manager's module table:
//     ILuaManager (the script-state manager under "LuaManager"),
//     IResourceManager, ICameraRig (the "CameraModule" game module), and the
//     gesture recognizer interface of the input manager.
//  3. One small interface per upper layer below (ILoginLayer, IUiLayer,
//     ISdkLayer, ...): the few calls the core makes into that layer,
//     implemented by the layer and registered once in GetLayers(). A layer
//     that is not registered is skipped: its queries read false or nothing
//     and its actions do nothing, so the core runs on its own in tests and
//     before a layer is wired.
//
// Wiring, for example at the client's boot:
//
//   core::GetLayers().login = &login::CoreLoginLayer::Instance();
//   core::GetLayers().assets = &assets::CoreAssetLayer::Instance();
//   core::ManagerTypes::Install<script::LuaManager>(core::ManagerName::Lua);  // implements ILuaManager
//   core::Boot();
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/routine.h"

namespace engine {
class GameObject;
}

namespace core {

class GameModule;

// The script-state manager ("LuaManager"), implemented by the script bridge.
class ILuaManager {
 public:
  virtual ~ILuaManager() = default;
  // Creates the loader and the state, opens the libraries, runs "Main.lua".
  // False when a script error or a missing `Main` ended the start (logged).
  virtual bool InitStart() = 0;
  // Closes the state; every script reference reads released afterwards.
  virtual void Close() = 0;
  // False when the file is missing or its script raised an error (logged).
  virtual bool DoFile(std::string_view file) = 0;
  virtual void DoString(std::string_view chunk) = 0;
  // Calls module.func() with no arguments; results are ignored. A script
  // error is logged by the implementation.
  virtual void CallMethod(std::string_view module, std::string_view func) = 0;
};

// The resource manager of the asset layer.
class IResourceManager {
 public:
  virtual ~IResourceManager() = default;
  virtual bool ResourceLoadOk() const = 0;
  // Calls back at once when loaded; otherwise starts the load (a call made
  // while one runs is not called back).
  virtual void LoadResource(std::function<void()> onLoaded) = 0;
};

// The script bridge, beyond the script state itself.
class IScriptLayer {
 public:
  virtual ~IScriptLayer() = default;
  // Closes every script-driven panel and forgets them (the game's reset).
  virtual void ClearPanels() = 0;
};

// The asset layer: the resource manager and the bundle module.
class IAssetLayer {
 public:
  virtual ~IAssetLayer() = default;
  // The resource manager that loads the resources before the scripts start;
  // null when there is none.
  virtual IResourceManager* Resources() = 0;
  // Whether a bundle load is in progress (the reset waits for it to end).
  virtual bool IsLoadingBundle() = 0;
  // Unloads every bundle and clears the bundle module's records.
  virtual void ResetBundles() = 0;
  // Clears the resource manager's tables of loaded configurations.
  virtual void ResetResourceTables() = 0;
  // Loads the bundle of a template for a user (taking a reference) and gives
  // its template object, or null when it cannot be loaded.
  virtual engine::GameObject* LoadPrefabSync(const std::string& bundle, const std::string& user) = 0;
  // Drops the user's reference to a bundle taken by LoadPrefabSync.
  virtual void ReleaseBundle(const std::string& bundle, const std::string& user) = 0;
};

// The session layer: the message dispatch module.
class INetLayer {
 public:
  virtual ~INetLayer() = default;
  // The game module that hands the session's inbound messages to their
  // handlers; a singleton the game manager only references.
  virtual std::shared_ptr<GameModule> MessageModule() = 0;
};

// The configuration layer: localised and launcher texts.
class IConfigLayer {
 public:
  virtual ~IConfigLayer() = default;
  // Forgets the loaded localised texts so that the next read loads them again.
  virtual void ClearLanguage() = 0;
  // Forgets the launcher's built-in texts and the chosen language.
  virtual void ResetLauncherTexts() = 0;
};

// The UI layer: overlays, screen switches and tween settings.
class IUiLayer {
 public:
  virtual ~IUiLayer() = default;
  // Makes sure the waiting overlay exists before the scripts start.
  virtual void CreateWaitingOverlay() = 0;
  // Keeps the waiting overlay silent (no spinner) whatever scripts ask.
  virtual void SetWaitingOverlayForceSilent(bool on) = 0;
  // Drops every captured screen switch and its textures.
  virtual void ReleaseScreenSwitches() = 0;
  // Closes the fade overlay when it exists (never creates it).
  virtual void CloseFade() = 0;
  // The game's tween defaults: tweens of destroyed targets end, linear easing.
  virtual void ApplyTweenDefaults() = 0;
};

// The launcher: its review mode and its remote checks.
class ILaunchLayer {
 public:
  virtual ~ILaunchLayer() = default;
  // Whether the client runs in the store-review mode (silent waiting overlay).
  virtual bool IsIOSSPMode() = 0;
  // Asks the server whether the app may pay; calls done when answered.
  virtual engine::Routine CheckAppState(std::function<void()> done) = 0;
  // Asks the server whether the named function is open; done(open).
  virtual engine::Routine CheckFunctionState(std::string name, std::function<void(bool)> done) = 0;
};

// The login layer: the player's session and the role controller.
class ILoginLayer {
 public:
  virtual ~ILoginLayer() = default;
  // Whether the player has entered the game (past role selection).
  virtual bool IsInGame() = 0;
  // Leaves the game and goes back to the login screen.
  virtual void Logout() = 0;
  // Returns to the launcher so that it checks for a resource update again.
  virtual void JumpToCheckUpdate() = 0;
  // The game module that keeps the player's roles; a singleton the game
  // manager only references.
  virtual std::shared_ptr<GameModule> RoleModule() = 0;
};

// The scene layer.
class IScenesLayer {
 public:
  virtual ~IScenesLayer() = default;
  // Marks whether the next arrival at the home scene is the first one.
  virtual void SetFirstEnterHome(bool first) = 0;
  // The scripts' state has closed: what their scene scheduler still holds,
  // and a switch of theirs under way, goes with it.
  virtual void ReleaseScriptScenes() = 0;
};

// The camera layer.
class ICameraLayer {
 public:
  virtual ~ICameraLayer() = default;
  // A new camera game module (it implements ICameraRig), one per game manager.
  virtual std::shared_ptr<GameModule> CreateCameraModule() = 0;
};

// The battle layer.
class IBattleLayer {
 public:
  virtual ~IBattleLayer() = default;
  // Whether the battle is paused (pooled objects' delayed releases wait).
  virtual bool IsPaused() = 0;
};

// The effects and device-adaptation layer.
class IEffectsLayer {
 public:
  virtual ~IEffectsLayer() = default;
  // Puts the screen back to the resolution kept for this device.
  virtual void KeepResolution() = 0;
};

// The platform SDK: the requests it leaves for the game manager.
class ISdkLayer {
 public:
  virtual ~ISdkLayer() = default;
  // Whether the SDK reported a finished logout that the game must follow.
  virtual bool LogoutSucceeded() = 0;
  // Whether the SDK asks to switch to another account.
  virtual bool AccountSwitchRequested() = 0;
  // Marks the account switch request as handled.
  virtual void ClearAccountSwitch() = 0;
  // Sets the SDK up again (after its logout), clearing its requests.
  virtual void Initialize() = 0;
  // Starts the platform SDK (its native initialisation), once the launch is made.
  virtual void Init() = 0;
};

// The registered upper layers; null where none is registered.
struct Layers {
  IScriptLayer* script = nullptr;
  IAssetLayer* assets = nullptr;
  INetLayer* net = nullptr;
  IConfigLayer* config = nullptr;
  IUiLayer* ui = nullptr;
  ILaunchLayer* launch = nullptr;
  ILoginLayer* login = nullptr;
  IScenesLayer* scenes = nullptr;
  ICameraLayer* camera = nullptr;
  IBattleLayer* battle = nullptr;
  IEffectsLayer* effects = nullptr;
  ISdkLayer* sdk = nullptr;
};

// The process-wide registry (main thread). Register before AppFacade::StartUp.
Layers& GetLayers();
// Unregisters every layer (tests).
void ResetServices();

}  // namespace core
