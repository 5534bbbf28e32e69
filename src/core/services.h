#pragma once
// How the application core reaches the layers above it.
//
// Core sits below the script bridge, assets, net, config, UI, launcher,
// login, camera, battle and SDK layers and never links to them. Where the
// core's own work needs one of them (the game manager starts the script
// layer, asks the resource manager to load, logs the player out after an SDK
// logout, ...), it calls through one of three seams that the higher layers
// fill at start-up, before AppFacade::StartUp runs (the client's boot is the
// place where they are wired):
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
//  3. The hooks below: plain callbacks for class-wide services of higher
//     layers (singletons, flags, static resets). Every hook may stay empty:
//     an empty hook is skipped (or reads false / nothing), so the core runs on
//     its own in tests and before a layer is wired.
//
// Wiring, for example at the client's boot:
//
//   auto& s = core::GetServices();
//   s.resourceManager = [] { return &assets::ResourceManager::GetInst(nullptr); };
//   s.messageManager = [] {  // a singleton: the game manager only references it
//     return std::shared_ptr<core::GameModule>(&net::MessageManager::Instance(), [](core::GameModule*) {});
//   };
//   s.cameraModule = [] { return std::make_shared<camera::CameraModule>(); };  // implements ICameraRig
//   s.isInGame = [] { return login::LoginManager::Instance().IsInGame(); };
//   core::ManagerTypes::Install<script::LuaManager>(core::ManagerName::Lua);  // implements ILuaManager
//   core::Boot();
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/routine.h"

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

struct Services {
  // --- script layer and utilities ---------------------------------------
  std::function<bool()> badWordInitialize;  // BadWordFilterManager.Initialize
  std::function<void()> badWordRelease;
  // --- assets -----------------------------------------------------------
  std::function<IResourceManager*()> resourceManager;  // ResourceManager.GetInst(none)
  std::function<bool()> isLoadingBundle;               // AssetBundleModule.IsLoadingAB
  std::function<void()> resetBundleModule;             // AssetBundleModuleReset
  std::function<void()> resetResourceTables;           // ResourceManager.Reset
  // AssetBundleModule.LoadPrefabSync(bundle, user): a loaded template or none.
  std::function<engine::GameObject*(const std::string& bundle, const std::string& user)> loadPrefabSync;
  std::function<void(const std::string& bundle, const std::string& user)> releaseBundle;
  // --- UI, screens, texts -----------------------------------------------
  std::function<void()> waitingOverlayCreate;          // UI_Waiting_Panel_Manager.GetInstance
  std::function<void(bool)> waitingOverlaySetSilent;   // SetForceSilentMode
  std::function<bool()> isIOSSPMode;                   // ResourceUpdateModule.IsIOSSPMode
  std::function<void()> switchScreenReleaseAll;        // UI_SwitchScreen_Update.ReleaseAll
  std::function<void()> closeFadeIfExists;             // IsExist ? GetInst().CloseUI()
  std::function<void()> languageClear;                 // LanguageService.Instance.Clear
  std::function<void()> panelClear;                    // PanelManager.Clear
  std::function<void()> stringConstReset;              // StringConst.Reset
  std::function<void(bool)> setFirstEnterHome;         // GameHomeSceneControl.isFirstEnterHome
  std::function<void()> keepResolution;                // DeviceTool.KeepResolution
  std::function<void()> tweenDefaults;                 // dead-target watch on, linear easing
  // --- login and SDK ------------------------------------------------------
  std::function<bool()> isInGame;              // LoginManager.Instance.IsInGame
  std::function<void()> logout;                // LoginManager.Instance.Logout
  std::function<void()> jumpToCheckUpdate;     // LoginManager.Instance.JumpToCheckUpdate
  std::function<bool()> sdkLogoutSucc;         // SDKManager.isLogoutSucc
  std::function<bool()> sdkSwitchAcc;          // SDKManager.isSwitchAcc
  std::function<void()> sdkClearSwitchAcc;     // isSwitchAcc = false
  std::function<void()> sdkInitialize;         // SDKManager.Instance.Initialize
  // --- launcher remote checks (routines run on the game manager) --------
  std::function<engine::Routine(std::function<void()> done)> checkAppState;
  std::function<engine::Routine(std::string name, std::function<void(bool)> done)> checkFunctionState;
  // --- battle -------------------------------------------------------------
  std::function<bool()> battleIsPaused;  // KyrelBattleEngine.IsPause
  // --- game modules of higher layers (registered by the game manager) ----
  // MessageManager.Instance, RoleController.Instance: singletons the game
  // manager only references; CameraModule: a new module per game manager.
  std::function<std::shared_ptr<GameModule>()> messageManager;
  std::function<std::shared_ptr<GameModule>()> roleController;
  std::function<std::shared_ptr<GameModule>()> cameraModule;
};

// The process-wide hooks (main thread). Install before AppFacade::StartUp.
Services& GetServices();
// Restores every hook to empty (tests).
void ResetServices();

}  // namespace core
