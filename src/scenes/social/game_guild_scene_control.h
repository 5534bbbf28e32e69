#pragma once
// The guild hall's controller: one per guild scene, reached by the hall's
// scripts through GetInst (or LuaHelper.GetGuildSceneControl). It creates
// the dolls of the members present (each with a movement behaviour and a
// name bubble; other players may wander between the registered scene
// objects), removes them, walks them, labels them, and reports the nearest
// tapped scene object and where a pan began to script callbacks. Taps over
// the UI pass in the joystick's lower-left area when no UI object took them.
//
// It owns a tap recognizer and a full-screen touch-pad recognizer (pans)
// while it is enabled. Its doll table, timers and per-frame work are the
// base's; each wandering member has one timer there, stopped with the member.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/timers/timer.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "engine/physics/physics.h"
#include "engine/ui/canvas.h"
#include "lua/ref.h"
#include "scenes/social/scene_doll_base.h"
#include "scenes/social/scene_tap_picker.h"

namespace gestures {
class GkTapRecognizer;
class GkTouchPadRecognizer;
}  // namespace gestures

namespace scenes {

class PlayerMoveController;

class GameGuildSceneControl : public SceneDollBase {
 public:
  static constexpr const char* kDollPrefix = "OtherPlayer_";

  GameGuildSceneControl() = default;
  ~GameGuildSceneControl() override;

  // The controller of the loaded guild scene; none once it is gone.
  static GameGuildSceneControl* GetInst();

  // ---- script-facing -------------------------------------------------------
  void CreateOtherPlayer(const std::string& modelName, int modelScale, std::int32_t playerId,
                         const std::string& playerName, const engine::Vector3& position, bool isRandomMove,
                         int hpOffsetY, bool isOwnPlayer);
  void RemoveOnePlayer(std::int32_t playerId);
  void RemoveAllPlayer();
  // Whether a walk began; false (logged) for a member whose doll is gone.
  bool OnePlayerGoto(std::int32_t playerId, const engine::Vector3& targetPos);
  bool OnePlayerGotoObj(std::int32_t playerId, engine::GameObject* targetObj);
  // Always true: a navigation-mesh point near the centre, or the centre.
  static bool RandomPoint(const engine::Vector3& center, float range, engine::Vector3& result);
  static bool RandomPoint(const engine::Vector3& center, engine::Vector3& result);
  void SetOnePlayerHeadWord(std::int32_t playerId, const std::string& word, float duration, bool rotateWithCamera);
  void ModifyPlayerNickName(std::int32_t playerId, const std::string& playerName);
  // The first registration of an id stays.
  void SetSceneObjPos(std::int32_t objId, engine::Transform* trans);
  // false (pos zero) for an id not registered or whose object is gone.
  bool GetSceneObjPos(std::int32_t objId, engine::Vector3& pos) const;
  // Records the nearest hit's object name (hits nearest first) and reports it.
  void OnClickObjFunc(const std::vector<engine::RaycastHit>& hits);
  void SetPanLeftCallbackFunc(lua::LuaFunction callback);
  void SetJoyStickUIPenetrateArea(float widthRate, float heightRate);
  void AddExcludeOnUIModuleList(const std::string& moduleName);
  // Removes every member and drops the base's dolls and timers; the
  // recognizers, scene objects and callbacks stay.
  void Release();

  lua::LuaFunction GetClickObjFun;
  std::optional<std::string> ClickObjParam;
  float PlayerMoveSpeed = 8.0f;
  float PlayerMoveAcceleration = 100.0f;
  float PlayerMoveAniSpeed = 1.0f;
  bool IsCanJoyStickUntilAutoGoto = true;

  static inline float s_RandomPointRadius = 3.0f;

  // ---- scene settings (the scene asset) ------------------------------------
  engine::UiRef<engine::Transform> m_OtherHeroRoot;
  float m_TapMaxDuration = 0.5f;
  float m_TapMaxMovement = 5.0f;
  float m_PanMinDistance = 1.0f;
  float m_JoyStickAreaWidthRate = 0.4f;
  float m_JoyStickAreaHeightRate = 0.8f;

  // ---- inspection ----------------------------------------------------------
  PlayerMoveController* FindPlayer(std::int32_t playerId) const;
  std::size_t PlayerCount() const { return m_PlayerDic.size(); }
  bool HasWanderTimer(std::int32_t playerId) const { return m_WanderTimers.count(playerId) != 0; }
  gestures::GkTapRecognizer* TapRecognizer() const { return m_TapRecognizer.get(); }
  gestures::GkTouchPadRecognizer* PanRecognizer() const { return m_PanRecognizer.get(); }
  bool IsPanning() const { return m_IsPanning; }
  const engine::Vector2& PanStartPos() const { return m_PanStartPos; }
  SceneTapPicker& Picker() { return m_Picker; }
  static std::string DollName(std::int32_t playerId) { return kDollPrefix + std::to_string(playerId); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 protected:
  void OnDestroy() override;

 private:
  void ActivateScene();
  void AttachGestures();
  void DetachGestures();
  void WanderStep(const engine::Ref<PlayerMoveController>& move);
  void OnTap(gestures::GkTapRecognizer& recognizer);
  void OnPan(gestures::GkTouchPadRecognizer& recognizer);
  void OnPanComplete(gestures::GkTouchPadRecognizer& recognizer);
  // Takes one member off the table: its wander timer stops, its behaviour
  // (while it lives) releases its bubbles, its doll leaves the doll table.
  void RemoveMember(std::int32_t playerId, bool delayedBubbles);
  // The member's live behaviour with a live doll; none (logged for `what`) otherwise.
  PlayerMoveController* MemberWithDoll(std::int32_t playerId, const char* what) const;

  static engine::Ref<GameGuildSceneControl>& Instance();
  static const DollControl::LoadedCallback& OnDollLoaded();

  std::map<std::int32_t, engine::Ref<PlayerMoveController>> m_PlayerDic;
  std::map<std::int32_t, engine::Ref<engine::Transform>> m_SceneObjDic;
  std::map<std::int32_t, core::TimerMgr::TimerPtr> m_WanderTimers;
  std::vector<std::int32_t> m_IdScratch;
  std::shared_ptr<gestures::GkTapRecognizer> m_TapRecognizer;
  std::shared_ptr<gestures::GkTouchPadRecognizer> m_PanRecognizer;
  lua::LuaFunction m_PanLeftCallback;
  bool m_IsPanning = false;
  engine::Vector2 m_PanStartPos{0.0f};
  SceneTapPicker m_Picker{"GameGuildSceneControl"};
};

}  // namespace scenes
