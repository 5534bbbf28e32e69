#pragma once
// The home scene's controller: one per home scene, reached by the home's
// scripts through GetInst (or LuaHelper.GetHomeSceneControl). It creates and
// releases the own player's doll (with its movement behaviour and projected
// shadow), hides and shows the own player's model, the tappable objects'
// colliders and the head-up canvas, and reports the nearest tapped scene
// object by name to a script callback.
//
// It owns one tap recognizer while it is enabled. Its doll table, timers and
// per-frame work are the base's.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "engine/physics/physics.h"
#include "engine/ui/canvas.h"
#include "lua/ref.h"
#include "scenes/social/scene_doll_base.h"
#include "scenes/social/scene_tap_picker.h"

namespace gestures {
class GkTapRecognizer;
}  // namespace gestures

namespace scenes {

class PlayerMoveController;

class GameHomeSceneControl : public SceneDollBase {
 public:
  static constexpr const char* kOwnPlayerName = "OwnPlayer";

  // For the scripts (the controller never reads it); back to true at the
  // end of the game manager's reset.
  static inline bool isFirstEnterHome = true;

  GameHomeSceneControl() = default;
  ~GameHomeSceneControl() override;

  // The controller of the loaded home scene; none once it is gone.
  static GameHomeSceneControl* GetInst();

  // ---- script-facing -------------------------------------------------------
  // Releases any own player, then creates its doll under m_OwnHeroRoot and
  // its movement behaviour. playerName and position are not used.
  void CreateHomePlayer(const std::string& modelName, int modelScale, int playerId, const std::string& playerName,
                        const engine::Vector3& position);
  void ReleaseObj();
  // Records the first hit's object name (hits nearest first) and reports it.
  void OnClickObjFunc(const std::vector<engine::RaycastHit>& hits);
  void SetCanHideObjShowState(bool show, bool includeOwnPlayer);
  void ResetModelShadowCaster();
  void AddExcludeOnUIModuleList(const std::string& moduleName);

  // Called with the tapped object's name.
  lua::LuaFunction GetClickObjFun;
  // The last tapped object's name (none before the first tap).
  std::optional<std::string> ClickObjParam;

  // ---- scene settings (the scene asset: paths below the controller) -------
  engine::UiRef<engine::Transform> m_OwnHeroRoot;
  engine::UiRef<engine::Transform> m_SceneObjsRoot;
  float m_TapMaxDuration = 0.5f;
  float m_TapMaxMovement = 5.0f;

  // ---- inspection ----------------------------------------------------------
  PlayerMoveController* MoveCtrl() const { return m_MoveCtrl.get(); }
  gestures::GkTapRecognizer* TapRecognizer() const { return m_TapRecognizer.get(); }
  SceneTapPicker& Picker() { return m_Picker; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void AttachTapGesture();
  void DetachTapGesture();
  void OnTap(gestures::GkTapRecognizer& recognizer);
  void OnOwnPlayerModelLoaded(DollControl* doll);
  // The own player's model while its behaviour, doll and model all exist.
  engine::GameObject* OwnPlayerModel() const;

  static engine::Ref<GameHomeSceneControl>& Instance();

  engine::Ref<PlayerMoveController> m_MoveCtrl;
  // Counts own-player creations: a model load reports only for the latest.
  unsigned m_OwnPlayerCreation = 0;
  std::shared_ptr<gestures::GkTapRecognizer> m_TapRecognizer;
  SceneTapPicker m_Picker{"GameHomeSceneControl"};
};

}  // namespace scenes
