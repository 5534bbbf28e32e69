#pragma once
// The town's scene controller: the own player, the other players, their pets
// and the town's NPCs as dolls of the scene doll base, walked on the
// navigation mesh; the named scene objects of the town; the follow camera's
// target, the area camera configurations and area effects; the entry
// sequences through the own home's door; and the touches (taps cast into the
// scene and reported hit by hit, the zoom pan, the joystick drag) reported
// to the town's scripts. The scripts decide; the controller does the scene
// work.
//
// Characters are kept by id in three tables of movement controllers, held
// by reference so that a controller or doll destroyed behind the table's
// back reads as absent rather than being touched. Every delay is a timer of
// the base, in scaled game time. Main thread only.
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "engine/physics/physics.h"
#include "engine/ui/canvas.h"
#include "lua/ref.h"
#include "scenes/social/scene_doll_base.h"
#include "scenes/social/scene_tap_picker.h"

namespace engine {
class Animator;
class Camera;
class Collider;
class GameObject;
class Material;
class Transform;
}  // namespace engine

namespace core {
class PoolCtrl;
class Timer;
}  // namespace core

namespace camera {
class HeadLookCamera;
class HeadLookCameraConfig;
class HeadLookCameraConfigObj;
}  // namespace camera
namespace gestures {
class GkPanRecognizer;
class GkTapRecognizer;
class GkTouchPadRecognizer;
}  // namespace gestures

namespace characters {
class DollControl;
}

namespace ui {
class BubbleInfo;
}

namespace scenes {

class PlayerMoveController;
class AreaEffectConfig;

// Named scene objects of the town; each value's name is also its object's name.
enum class SceneObjEnum {
  None = 0,
  PF_Born, PF_Start, PF_Home, PF_Arena, PF_RankList, PF_BossDoor, PF_Island, PF_Statue,
  PF_EndlessCity, PF_AirShip, PF_SpecialAmuse, PF_Institute, PF_Businessman, PF_AwakeWay,
  AF_Arena, AF_RankList, AF_BossDoor, AF_Island, AF_EndlessCity, AF_AirShip,
  Npc_1, Npc_2, Npc_3, Npc_4, Npc_5,
  Other_Door, Other_Born0, Other_BornPet, Other_StatueAnchor,
  SceneFuncObj_Num
};

// The kind of a tapped object, as the scripts receive it.
enum class SceneClickObjTypeEnum {
  None = 0, Walk = 1, PointFunc = 2, AreaFunc = 3, OwnPlayer = 4, OwnPet = 5, OtherPlayer = 6, OtherPet = 7
};

// The kind of a character whose model has loaded.
enum class LoadModelType { None = 0, OwnPlayer = 1, OtherPlayer = 2, Pet = 3, Npc = 4 };

class GameTownSceneControl : public SceneDollBase {
 public:
  using MoveRef = engine::Ref<PlayerMoveController>;

  // ---- names ----
  static constexpr int kSceneObjCount = static_cast<int>(SceneObjEnum::SceneFuncObj_Num);
  // The value's name ("PF_Born"), "" outside 0..30.
  static std::string_view SceneObjName(int value);
  static constexpr const char* kOwnPlayerDollName = "OwnPlayer";
  static constexpr const char* kGroundEffectName = "Ui_Arrow_02";
  static constexpr const char* kHologramRemoveName = "MAT_Town_01";
  static constexpr int kDoorSoundId = 235;

  GameTownSceneControl();
  ~GameTownSceneControl() override;

  // The live controller (null once it is destroyed).
  static GameTownSceneControl* GetInst();
  // Radius of RandomPoint's short form.
  static inline float s_RandomPointRadius = 3.0f;

  // ---- scene asset (set by the scene template or a test) ----
  // Paths below the controller's object in the scene asset, or set directly.
  engine::UiRef<engine::Transform> m_OwnHeroRoot;
  engine::UiRef<engine::Transform> m_OtherHeroRoot;
  engine::UiRef<engine::Transform> m_SceneObjsRoot;
  std::vector<engine::Ref<engine::GameObject>> m_CabHideSceneRoot;
  engine::Ref<engine::Animator> m_CameraMoveAnimator;
  engine::Ref<engine::Animator> m_HomeDoorAnimator;
  std::string m_RuntimeAnimatorController;
  std::shared_ptr<engine::Material> hologramMat;

  // ---- script variables ----
  float PlayerMoveSpeed = 8.0f;
  bool MoveIsUseTimeDelta = true;
  float MoveDisPerFrame = 0.02f;
  float PlayerMoveAcceleration = 8.0f;
  float PlayerMoveAniSpeed = 1.0f;
  float OffsetOfDesAndMaster = 1.0f;
  float OffsetOfPetAndMaster = 3.0f;
  float m_fSyncPosTime = 3.0f;
  bool IsCanJoyStickUntilAutoGoto = true;
  float CheckCameraCanViewLength = 0.0f;
  float CheckCameraCanViewBound = 0.1f;
  float OwnPlayerLeaveHomeDoorOpenTime = 1.0f;
  float OwnPlayerLeaveHomeAniTime = 2.5f;
  bool CanClick = true;
  // Kept for the scripts; the controller never calls these two.
  lua::LuaFunction ClickObjFunc;
  lua::LuaFunction PanLeftCallback;

  // ---- lifecycle ----
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;
  void OnDestroy() override;

  // ---- scene (named objects, show states, shadows, hologram, marker) ----
  void LoadSceneNode() {}
  void Release();
  void SetClickObjCallbackLuaFunc(lua::LuaTable luaSelf, lua::LuaFunction onClickObj, lua::LuaFunction onClickEnd,
                                  lua::LuaFunction onOwnPlayerArrive, lua::LuaFunction onSyncPos,
                                  lua::LuaFunction onClickAction);
  void SetLoadModelOkFunc(std::function<void(int, int)> callback) { m_LoadModelOkCallback = std::move(callback); }
  bool GetSceneObjPos(int objId, engine::Vector3& pos) const;
  bool GetSceneObj(int objId, engine::GameObject*& obj) const;
  bool GetSceneBubbleInfo(int objId, ui::BubbleInfo*& info) const;
  void SetSceneObjHeadLookCameraTarget(int objId, bool setConfigToTarget);
  static bool ChangeGameObjectNameToSceneObjEnum(std::string_view objName, int& objEnum);
  void SetAllDollShowState(bool show);
  void SetCanHideObjShowState(bool show, bool keepSceneRoots, bool canClick);
  void SetNpcShowState(int npcId, bool show);
  void ResetModelShadowCaster();
  void AddHologramMaterial(engine::GameObject* target);
  void RemoveHologramMaterial(engine::GameObject* target);
  void CreateGroundEffect(const engine::Vector3& targetPos);
  void DeleteGroundEffect();
  engine::Vector3 WorldToScreenPoint(const engine::Vector3& worldPos) const;
  // The own player's doll object; OwnPetObj is the own pet's doll object.
  engine::GameObject* OwnPlayerObj() const;
  engine::GameObject* OwnPetObj() const;
  characters::DollControl* OwnPlayerDC() const;

  // ---- characters ----
  void CreateOwnPlayer(const std::string& modelName, int modelScale, int playerId, const std::string& playerName,
                       const engine::Vector3& position, bool isReCreate, bool castShadow, int hpOffsetY);
  void ReCreateOwnPlayer(const std::string& modelName, int modelScale, int playerId, const std::string& playerName,
                         bool hideOwnPlayer, bool castShadow, int hpOffsetY);
  void CreateOtherPlayer(const std::string& modelName, int modelScale, int playerId, const std::string& playerName,
                         const engine::Vector3& position, bool isReCreate, bool isRandomMove, int hpOffsetY);
  void CreatePet(const std::string& modelName, int modelScale, int ownerId, const engine::Vector3& position,
                 bool castShadow);
  void ReCreatePet(const std::string& modelName, int modelScale, int ownerId, bool castShadow);
  void CreateNPC(const std::string& modelName, int modelScale, int npcId, const std::string& playerName,
                 int hpOffsetY);
  void RemoveOnePlayer(int playerId, bool removePet);
  void RemoveOnePet(int ownerId);
  void RemoveAllPlayer();
  void RemoveOneNpc(int npcId);
  void RemoveAllNpc();
  static bool RandomPoint(const engine::Vector3& center, float range, engine::Vector3& result);
  static bool RandomPoint(const engine::Vector3& center, engine::Vector3& result) {
    return RandomPoint(center, s_RandomPointRadius, result);
  }
  bool RandomPetPoint(const engine::Vector3& center, const engine::Vector3& forward, engine::Vector3& result) const;
  void SetOnePlayerHeadWord(int playerId, const std::string& word, float duration, bool rotateWithCamera);
  void SetOwnHeadWord(const std::string& word, float duration, bool rotateWithCamera);
  void SetOneNPCHeadWord(int npcId, const std::string& word, float duration, bool rotateWithCamera);
  void ModifyPlayerNickName(int playerId, const std::string& playerName);
  void LetNPCPlayAni(int npcId, int animType);
  bool OwnPlayerGoto(const engine::Vector3& targetPos);
  bool OnePlayerGoto(int playerId, const engine::Vector3& targetPos);
  bool OwnPlayerGotoObj(engine::GameObject* targetObj);
  bool OnePlayerGotoObj(int playerId, engine::GameObject* targetObj);
  void SetOwnPlayerTargetObj(engine::GameObject* targetObj);
  void StopOwnPlayerWalk();
  void SetCanUseJoyStick(bool canUse);
  void SetOwnPlayerCanRunState(bool canRun);
  void SyncOwnPlayerPos(const engine::Vector3& position);
  bool GetOnePlayerPos(int playerId, engine::Vector3& pos) const;
  bool GetOwnPlayerPos(engine::Vector3& pos) const { return GetOnePlayerPos(m_OwnPlayerId, pos); }
  bool GetPetPos(int ownerId, engine::Vector3& pos) const;
  bool GetOwnPetPos(engine::Vector3& pos) const { return GetPetPos(m_OwnPlayerId, pos); }
  engine::GameObject* GetPetObj(int ownerId) const;
  // The own player's loaded model object.
  engine::GameObject* GetOwnPlayerObj() const;
  void SetPetFollow(int ownerId, bool stop);

  // ---- camera, door and entry sequences ----
  void ResetCameraTarget();
  void ChangeCameraDistanceByOffset(float offset);
  void CameraAniState(bool isPlaying);
  float GetHeadLookCameraYawAngle() const;
  void EnterTownWithFirstEnterTownAni(std::function<void()> onFinish);
  void EnterTownWithLeaveHomeAni(std::function<void()> onFinish);
  void EnterTownWithNoAni();
  void TryPlayLeaveHome();
  void TryPlayGoHome(float delay, std::function<void()> onFinish);
  void SetHomeDoorObstacleState(bool active);

  // ---- touch ----
  void SetOwnPlayerCanClick(bool canClick) { CanClick = canClick; }
  void SetJoyStickUIPenetrateArea(float widthRate, float heightRate);
  void SetPanCheckMoveValue(float panMinDistance, float zoomPanMinCm);
  void SetPanLeftCallbackFunc(std::function<void(const engine::Vector2&)> callback) {
    m_PanLeftCallback = std::move(callback);
  }
  void AddExcludeOnUIModuleList(const std::string& moduleName);

  // ---- read by tests and the tutorial ----
  int OwnPlayerId() const { return m_OwnPlayerId; }
  PlayerMoveController* OwnMoveCtrl() const;
  PlayerMoveController* FindPlayer(int playerId) const;
  PlayerMoveController* FindPet(int ownerId) const;
  PlayerMoveController* FindNpc(int npcId) const;
  std::size_t PlayerCount() const { return m_PlayerDic.size(); }
  std::size_t PetCount() const { return m_PetDic.size(); }
  std::size_t NpcCount() const { return m_NpcDic.size(); }
  std::size_t SoundConfigObjCount() const { return m_SoundConfigObjs.size(); }
  const std::vector<std::shared_ptr<camera::HeadLookCameraConfig>>& AreaCameraConfigs() const {
    return m_AreaCameraConfigs;
  }
  std::size_t ActiveAreaEffectCount() const { return m_ActiveAreaEffects.size(); }
  bool CameraAniStarted() const { return m_CameraAniStarted; }
  bool CameraAniPlaying() const { return m_CameraAniPlaying; }
  bool IsWalkingOut() const { return m_IsWalkingOut; }
  bool IsWalkingIn() const { return m_IsWalkingIn; }
  bool DoorOpening() const { return m_DoorOpening; }
  bool DoorClosing() const { return m_DoorClosing; }
  bool IsPanning() const { return m_PanDrag.started; }
  bool IsPanMoved() const { return m_PanDrag.moved; }
  core::PoolCtrl* GroundEffect() const;
  engine::GameObject* HomeDoorObstacle() const;
  camera::HeadLookCamera* HeadLookCamera() const;
  const std::shared_ptr<gestures::GkTapRecognizer>& TapRecognizer() const { return m_TapRecognizer; }
  const std::shared_ptr<gestures::GkPanRecognizer>& PanRecognizer() const { return m_PanRecognizer; }
  const std::shared_ptr<gestures::GkTouchPadRecognizer>& TouchPadRecognizer() const { return m_TouchPadRecognizer; }
  bool HasScriptCallbacks() const { return m_OnClickObjLuaFunc.IsAlive(); }

  // The own player's reports (connected when the own player is created).
  void OnOwnPlayerEnterArea(engine::Collider* collider);
  void OnOwnPlayerExitArea(engine::Collider* collider);
  void OnOwnPlayerStartMove();
  void OnOwnPlayerStopMove(engine::GameObject* targetObj);
  // The picking of one accepted tap: the ray from the scene camera through
  // the screen point, every hit sorted nearest first, classified and
  // reported. Allocates nothing once the hit list has grown to the scene.
  void PickAt(const engine::Vector2& screen);
  // The classification and reports of sorted hits.
  void OnClickObjFunc(std::vector<engine::RaycastHit>& hits);

 private:
  struct HitRecord {
    SceneClickObjTypeEnum kind = SceneClickObjTypeEnum::None;
    engine::Ref<engine::GameObject> obj;
    int id = -1;
  };

  // Scene.
  void InitSceneObjs();
  engine::Transform* SceneObj(int value) const;
  engine::Vector3 SceneObjPosOrZero(SceneObjEnum value) const;
  void StopSceneSounds();
  // Characters.
  PlayerMoveController* TakeMoveCtrl(characters::DollControl* doll, bool initAlways);
  static PlayerMoveController* Live(const std::map<int, MoveRef>& table, int id);
  static characters::DollControl* DollOf(const PlayerMoveController* ctrl);
  static engine::GameObject* ModelOf(const PlayerMoveController* ctrl);
  void RemoveCharacter(std::map<int, MoveRef>& table, int id, bool releaseWithDelay);
  // The listed player's live controller with its doll; an id listed whose
  // doll or controller is gone is logged as an error of `operation`.
  PlayerMoveController* WalkerOf(int playerId, const char* operation) const;
  void StopPlayerTimers(int playerId);
  // The own player's body went: the areas it stood in are marked to be left.
  void OwnBodyGone();
  // After a trigger pass has seen the next own body: the marked areas it is
  // not in are left, as the triggers report a leave.
  void LeaveMarkedAreas();
  void StopNpcAniTimer(int npcId);
  void ReportModelLoaded(int id, LoadModelType type);
  // Whether the doll is still the one the scene holds under the doll name:
  // a character removed, or made anew, while its model loaded leaves its old
  // doll parked until the model comes, and that model is no character's.
  bool HoldsDoll(const std::string& dollName, const characters::DollControl* doll) const;
  void OnOwnModelLoaded(characters::DollControl* doll);
  void SetOwnWalkSpeed();
  void OnOtherModelLoaded(characters::DollControl* doll, int id, LoadModelType type);
  void HideIfHideableOff(characters::DollControl* doll);
  void WanderStep(const MoveRef& ctrl);
  void ReportOwnDestination();
  // Camera and door.
  camera::HeadLookCamera* FindHeadLookCamera();
  void ApplyCameraTarget(engine::Transform* target, const std::shared_ptr<camera::HeadLookCameraConfig>& config);
  void ApplyOwnCameraTarget();
  void PlaySceneSounds();
  void UpdateCameraAni();
  void UpdateHomeDoor();
  void OpenHomeDoor();
  void CloseHomeDoor();
  void BeginLeaveHomeCamera();
  // The delayed steps of the walk through the door under way (leaving or
  // going home); a new walk stops them.
  void SequenceStep(float delay, std::function<void()> step);
  void StopSequenceSteps();
  void ShowOwnPlayer(bool show);
  // Touch.
  void AttachGestures();
  void DetachGestures();
  void OnTap(gestures::GkTapRecognizer& r);
  void InvokeClickAction(const HitRecord& record);
  void OnZoomPan(gestures::GkPanRecognizer& r);
  void OnZoomPanComplete(gestures::GkPanRecognizer& r);
  void OnPan(gestures::GkTouchPadRecognizer& r);
  void OnPanComplete(gestures::GkTouchPadRecognizer& r);

  static engine::Ref<GameTownSceneControl>& Instance();

  std::map<int, engine::Ref<engine::Transform>> m_SceneObjDic;
  std::map<int, MoveRef> m_PlayerDic;
  std::map<int, MoveRef> m_PetDic;
  std::map<int, MoveRef> m_NpcDic;
  // Repeating timers that belong to one player (its wandering, the own
  // player's destination report): stopped when the player goes.
  std::map<int, std::vector<std::shared_ptr<core::Timer>>> m_PlayerTimers;
  // Each NPC's way back to idle after the animation asked last: a newer
  // animation, or the NPC's removal, stops it.
  std::map<int, std::shared_ptr<core::Timer>> m_NpcAniTimers;
  engine::Ref<camera::HeadLookCamera> m_HeadLookCamera;
  int m_OwnPlayerId = 0;
  MoveRef m_OwnMoveCtrl;
  engine::Vector3 m_LastSyncedDest{0.0f};
  engine::Ref<engine::GameObject> m_HomeDoorObstacle;
  bool m_HideableShown = true;
  std::vector<engine::Ref<camera::HeadLookCameraConfigObj>> m_SoundConfigObjs;

  lua::LuaTable m_LuaSelf;
  lua::LuaFunction m_OnClickObjLuaFunc, m_OnClickEndLuaFunc, m_OnOwnPlayerArriveLuaFunc, m_OnSyncPosLuaFunc,
      m_OnClickActionLuaFunc;
  std::function<void(int, int)> m_LoadModelOkCallback;
  std::function<void(const engine::Vector2&)> m_PanLeftCallback;

  engine::Ref<core::PoolCtrl> m_GroundEffect;
  bool m_OwnShadow = false;
  bool m_OwnPetShadow = false;

  std::vector<std::shared_ptr<camera::HeadLookCameraConfig>> m_AreaCameraConfigs;
  std::vector<std::shared_ptr<AreaEffectConfig>> m_ActiveAreaEffects;
  // The areas a removed own player stood in: its body went without the
  // triggers reporting a leave. What the next own body is not found in by
  // the trigger pass after the removal (frame m_LeftAreasFrame) is left then.
  std::vector<std::shared_ptr<camera::HeadLookCameraConfig>> m_LeftAreaConfigs;
  std::vector<std::shared_ptr<AreaEffectConfig>> m_LeftAreaEffects;
  int m_LeftAreasFrame = -1;
  bool m_CameraAniStarted = false;
  bool m_CameraAniPlaying = false;
  std::function<void()> m_EnterTownCallback;
  std::vector<std::shared_ptr<core::Timer>> m_SequenceTimers;
  bool m_IsWalkingOut = false;
  bool m_IsWalkingIn = false;
  bool m_DoorOpening = false;
  bool m_DoorClosing = false;

  // The scene camera and the hits of the last tap (reused tap after tap).
  SceneTapPicker m_TapPicker{"GameTownSceneControl"};
  std::vector<engine::Ref<engine::Collider>> m_TapColliders;
  std::shared_ptr<gestures::GkTapRecognizer> m_TapRecognizer;
  std::shared_ptr<gestures::GkPanRecognizer> m_PanRecognizer;
  std::shared_ptr<gestures::GkTouchPadRecognizer> m_TouchPadRecognizer;
  float m_TapMaxDuration = 0.5f;
  float m_TapMaxMovement = 5.0f;
  float m_PanMinDistance = 1.0f;
  TouchPadDrag m_PanDrag;
  float m_JoyStickAreaWidthRate = 0.4f;
  float m_JoyStickAreaHeightRate = 0.8f;
};

}  // namespace scenes
