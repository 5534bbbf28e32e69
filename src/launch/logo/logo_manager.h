#pragma once
// The logo scene "Scenes_Logo", the first scene of a launch: its
// LogoManager makes sure the UI root exists, applies the graphics level the
// player stored ("GameSetting" -> "GraphicLevel", 2 when absent), opens the
// logo panel from the built-in resources and one second of game time later
// switches on the scene's update object, whose resource update module runs
// the launch. Only the first LogoManager of the process shows the logo; a
// later one switches the update object on at once.
#include <functional>

#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/object.h"
#include "engine/core/routine.h"
#include "launch/logo/ui_logo_panel.h"

namespace launch {

inline constexpr const char* kLogoScene = "Scenes_Logo";

class LogoManager : public engine::Behaviour {
 public:
  static constexpr const char* kLogoPanelPath = "UIPrefab/UI_Logo_Panel";
  static constexpr const char* kGameSettingKey = "GameSetting";
  static constexpr const char* kGraphicLevelKey = "GraphicLevel";
  static constexpr int kDefaultGraphicLevel = 2;
  static constexpr float kUpdateDelaySeconds = 1.0f;

  // Set by the scene data: the update object, inactive when the scene loads.
  engine::Ref<engine::GameObject> m_ResourceUpdate;
  // The logo panel's view, once the panel is open.
  engine::Ref<UI_Logo_Panel> m_LogoPanel;
  // True until the end of the first start of any LogoManager.
  static inline bool IsFirstTime = true;

  // Where the graphics level goes (the device layer's DeviceTool.ApplyGraphicLevel).
  // Without one the level is only logged.
  static void SetGraphicLevelApplier(std::function<void(int)> apply);

  void Start() override;
  void OnDestroy() override;

 private:
  void ApplyStoredGraphicLevel();
  void ShowLogo();
  void OnLogoPanelCreated(engine::GameObject* panel);
  engine::Routine DelayShowUpdate();
  void ActivateUpdateObject();

  bool panelCreated_ = false;
};

// Registers "Scenes_Logo": an inactive object "ResourceUpdate" with the
// resource update module, and an object "LogoManager" whose m_ResourceUpdate
// is that object. Also registers the logo panel's component kind.
void RegisterLogoScene();
// On a launch through the resource update, registers the launcher scene
// "Scenes_Launcher", where the login flow returns (a logout, the jump to the
// update check, a cache reset, a long pause), with the same objects: its
// LogoManager, no longer the first, switches the update object on at once,
// and the new module runs the update check again.
void RegisterLauncherSceneOfTheUpdate();

// Back to a fresh process: IsFirstTime true, no applier (tests).
void ResetLogoForTests();

}  // namespace launch
