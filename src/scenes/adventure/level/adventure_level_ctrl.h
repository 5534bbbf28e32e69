#pragma once
// The scene controller of an adventure level: a side view in which the own
// player's character walks (joystick or automatic walks on the navigation
// mesh) with its pet beside it, event nodes (characters, monsters, objects)
// stand at the scene's anchors, and the camera follows the player sideways
// and upwards at a fixed depth, stopped at the level's ends by two limit
// objects. The scripts hold every rule: they create the characters, load and
// remove the nodes, move the camera and get the range, tap and pan reports.
//
// The dolls belong to the base's doll table; the movement controllers on
// their objects are held by reference, so one destroyed with its doll reads
// as absent. Every frame: the delayed calls, the base's update, then the
// camera follow. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "engine/physics/physics.h"
#include "engine/ui/canvas.h"
#include "lua/ref.h"
#include "scenes/social/scene_doll_base.h"
#include "scenes/social/scene_tap_picker.h"

namespace engine {
class Collider;
class GameObject;
class Transform;
}  // namespace engine
namespace camera {
class CameraModule;
class SubCamera;
}  // namespace camera
namespace gestures {
class GkPanRecognizer;
class GkTapRecognizer;
class GkTouchPadRecognizer;
struct GkRect;
}  // namespace gestures
namespace characters {
class ActorCtrlBase;
enum class AnimType : std::int32_t;
}  // namespace characters

namespace scenes {

class PlayerMoveController;

class AdventureLevelCtrl : public SceneDollBase {
 public:
  using ObjFunc = std::function<void(engine::GameObject*)>;
  using StayFunc = std::function<void(engine::GameObject*, bool)>;
  // (node id, model object, doll object)
  using NodeFunc = std::function<void(std::int32_t, engine::GameObject*, engine::GameObject*)>;
  using IdFunc = std::function<void(std::int32_t)>;
  using PosFunc = std::function<void(const engine::Vector2&)>;
  using MoveFunc = std::function<void(PlayerMoveController*, const engine::Vector3&, engine::GameObject*)>;
  using MoveRef = engine::Ref<PlayerMoveController>;

  static constexpr const char* kOwnPlayerName = "OwnPlayer";
  static constexpr float kPetYaw = 90.0f;
  static constexpr float kNodeStopDistance = 1.5f;
  static constexpr int kPointTries = 30;
  static constexpr float kPointSnap = 1.0f;
  static constexpr float kRandomWalkMinMove = 2.0f;
  static constexpr float kTapDistance = 1000.0f;
  static constexpr float kPanMinCm = 0.5f;

  AdventureLevelCtrl();
  ~AdventureLevelCtrl() override;

  // ---- public fields (scene and scripts) -----------------------------------
  engine::Vector3 m_MainCameraOrginPos{0.0f};
  engine::Vector3 m_CameraAndPlayerOffset{3.2f, -3.0f, 9.5f};
  engine::Ref<engine::GameObject> SceneObj;
  engine::Ref<engine::GameObject> PlayerRoot;
  engine::Ref<engine::GameObject> EventRoot;
  engine::Ref<engine::GameObject> PlayerMoveObj;
  engine::Ref<engine::GameObject> PlayerPetMoveObj;
  engine::Ref<engine::GameObject> PlayerModelObj;
  engine::Ref<engine::GameObject> PlayerPetModelObj;
  engine::Vector3 m_CameraPosOffset{-2.0f, -5.1f, 17.88f};
  engine::Vector3 m_CameraRot{10.0f, 0.0f, 0.0f};
  engine::Vector3 m_CameraOriginPos{0.0f};
  float PlayerMoveSpeed = 8.0f;
  bool MoveIsUseTimeDelta = false;
  float MoveDisPerFrame = 0.02f;
  bool PetMoveIsUseTimeDelta = false;
  float PetMoveDisPerFrame = 0.02f;
  float PetMoveSpeed = 8.5f;
  bool IsPetUseJoystickMode = false;
  float PlayerMoveAcceleration = 1000.0f;
  float PlayerMoveAniSpeed = 1.0f;
  float OffsetOfDesAndMaster = 1.0f;
  float OffsetOfPetAndMaster = 3.0f;
  float NpcForwardHalfAngle = 60.0f;
  bool IsCanJoyStickUntilAutoGoto = true;
  float NodeMoveSpeed = 8.0f;
  float NodeMoveAcceleration = 1000.0f;
  lua::LuaFunction PanLeftCallback;  // a slot for the scripts; never called here
  bool CanClick = true;
  // Where the scene asset names SceneObj, PlayerRoot and EventRoot: paths
  // below the controller's object, taken over when the level starts (a
  // field a script has set already is kept).
  engine::UiRef<engine::Transform> SceneObjPath;
  engine::UiRef<engine::Transform> PlayerRootPath;
  engine::UiRef<engine::Transform> EventRootPath;

  // ---- lifecycle, delayed calls, ranges ------------------------------------
  void ResetAll();
  void DelayCallLuaFunction(float delay, Callback callback);
  void SetEventRangeFunc(ObjFunc enter, ObjFunc exit, StayFunc stay);
  void OnEnterRange(engine::Collider* collider);
  void OnExitRange(engine::Collider* collider);
  void OnStayRange(engine::Collider* collider, bool inFront);

  // ---- own player and pet --------------------------------------------------
  void CreateOwnPlayer(const std::string& modelName, int modelScale, std::int32_t playerId, const std::string& name,
                       const engine::Vector3& bornPos, float unusedFloat, bool unusedFlag, bool castShadow);
  void CreatePet(const std::string& modelName, int modelScale, std::int32_t petId, const engine::Vector3& bornPos,
                 bool castShadow);
  void SetOwePlayerStopDistance(float distance);
  void SetOwnPlayerCanRunState(bool canRun);
  void SetCanUseJoyStick(bool on);
  void OwnPlayerPlayAnim(characters::AnimType type, float fade);
  void SetOwnPlayerShowState(bool show, bool player, bool pet);
  void SetOwnPlayerCustomPosRot(const engine::Vector3& pos, const engine::Quaternion& rot, bool keepAgentOff);
  void LetOwnPlayerAutoGoTo(const engine::Vector3& target, MoveFunc arrived);
  void StopOwnPlayerAutoGoTo();
  characters::ActorCtrlBase* GetOwnActorCtrl() const;
  characters::ActorCtrlBase* GetOwnPetActorCtrl() const;

  // ---- event nodes ---------------------------------------------------------
  void LoadNode(const std::string& modelName, int modelScale, engine::Transform* anchor, std::int32_t id,
                bool unusedFlag, bool navAgent, NodeFunc loaded);
  void NodeChangeModel(const std::string& modelName, int modelScale, std::int32_t id, NodeFunc changed);
  void SetNodeShowState(std::int32_t id, bool show);
  void SetAllNodeObjShowState(bool show, std::int32_t exceptId);
  void LetNodeStopMove(std::int32_t id);
  void LetNodeCanMove(std::int32_t id);
  void LetNodeStartMonsterEvent(std::int32_t id);
  void CallNodeStartMonsterEvent(std::int32_t id);
  bool NodeMonsterMoveToPlayer(std::int32_t id, bool& arrived);
  void NodeDie(std::int32_t id, bool goldBox, IdFunc died);
  void RemoveNode(std::int32_t id);
  engine::GameObject* GetNodeObj(std::int32_t id) const;
  engine::GameObject* GetNodeModelObj(std::int32_t id) const;
  characters::ActorCtrlBase* GetNodeActorCtrl(std::int32_t id) const;
  void SetNodeModelCustomPosRot(std::int32_t id, const engine::Vector3& pos, const engine::Quaternion& rot,
                                bool keepAgentOff);
  // True when a point of the navigation mesh was found (the point); false
  // with the centre after 30 misses.
  bool RandomPoint(const engine::Vector3& center, float range, engine::Vector3& point) const;
  void LetNpcRandomWalk(std::int32_t id, const engine::Vector3& center, float range);
  void LetNpcFaceToPlayer(std::int32_t id);
  void LetPlayerFaceToNpc(std::int32_t id);

  // ---- camera and screen switch --------------------------------------------
  void InitLevel();
  void SetUseSubCamera(bool on);
  void AddCameraLayerNames(const std::string& name);
  // A focus of no number or an endless one is refused with an error.
  void ResetCameraPos(const engine::Vector3& focus);
  void SetUpdateCameraPosState(bool on) { m_UpdateCameraPos = on; }
  void SetCameraPosLimit(const engine::Vector3& left, const engine::Vector3& right);
  void SetCameraPosLeftLimit(const engine::Vector3& left) { m_CameraPosLeftLimit = left; }
  void SetCameraPosRightLimit(const engine::Vector3& right) { m_CameraPosRightLimit = right; }
  void SetCameraPosLeftLimitObj(engine::GameObject* obj) { m_CameraPosLeftLimitObj = obj; }
  void SetCameraPosRightLimitObj(engine::GameObject* obj) { m_CameraPosRightLimitObj = obj; }
  void ResetLastOkCameraPos();
  engine::Camera* GetSubCamera() const;
  engine::Camera* GetUICamera() const;
  void SetSwitchScreenParam(std::int32_t depth, std::int32_t height);
  void DoSwitchScreen(float first, float second, bool mode, Callback done);
  void SetSwitchScreenBlackBGShow(bool show);
  void SetSwitchScreenPrefabName(const std::string& first, const std::string& second);
  void ReleaseSwitchScreen();

  // ---- touch ---------------------------------------------------------------
  void SetTapCallbackFunc(ObjFunc fn) { m_TapCallbackFunc = std::move(fn); }
  void SetPanLeftCallbackFunc(PosFunc fn) { m_PanLeftCallbackFunc = std::move(fn); }
  void SetPanCheckMoveValue(float moveValue, float minPanCm);
  void AddExcludeOnKyrelGUIModuleList(const std::string& name);

  // ---- inspection ----------------------------------------------------------
  PlayerMoveController* OwnPlayerMoveCtrl() const { return m_OwnPlayerMoveCtrl.get(); }
  PlayerMoveController* OwnPetMoveCtrl() const { return m_OwnPetMoveCtrl.get(); }
  PlayerMoveController* NodeMoveCtrl(std::int32_t id) const;
  std::size_t NodeCount() const { return m_NodeMoveCtrls.size(); }
  bool HasGestures() const { return m_TapRecognizer != nullptr; }
  const std::shared_ptr<gestures::GkPanRecognizer>& PanRecognizer() const { return m_PanRecognizer; }
  camera::SubCamera* SubCameraOf() const { return m_SubCamera.get(); }
  bool UsesSubCamera() const { return m_UseSubCamera; }
  const std::vector<std::string>& CameraLayerNames() const { return m_CameraLayerNames; }
  engine::Vector3 GetCameraPos() const;
  const engine::Vector3& LeftLastOkCameraPos() const { return m_LeftLastOkCameraPos; }
  const engine::Vector3& RightLastOkCameraPos() const { return m_RightLastOkCameraPos; }
  bool LeftHeld() const { return m_LeftHeld; }
  const engine::Vector3& CameraPosLeftLimit() const { return m_CameraPosLeftLimit; }
  const engine::Vector3& CameraPosRightLimit() const { return m_CameraPosRightLimit; }
  bool UpdateCameraPosOn() const { return m_UpdateCameraPos; }
  bool IsPanMoved() const { return m_TouchPad.moved; }
  float PanCheckMoveValue() const { return m_PanCheckMoveValue; }
  const engine::Ray& LastTapRay() const { return m_LastTapRay; }
  const std::vector<engine::RaycastHit>& LastTapHits() const { return m_TapPicker.hits(); }

 protected:
  void Start() override;
  void Update() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ResolveSceneRefs();
  static characters::DollControl* DollOf(PlayerMoveController* ctrl);
  // Whether a script's place and turn for a character are a place and a
  // turn (numbers throughout, the turn of some length); an error line
  // names the operation otherwise.
  static bool IsPose(const engine::Vector3& pos, const engine::Quaternion& rot, const char* operation);
  static characters::ActorCtrlBase* ActorOf(PlayerMoveController* ctrl);
  PlayerMoveController* TakeMoveCtrl(characters::DollControl* doll);
  void OnOwnPlayerModelLoaded(characters::DollControl* doll, bool castShadow);
  void OnPetModelLoaded(characters::DollControl* doll, bool castShadow);
  void SetOwnPlayerWalkAniSpeed(float speed);
  engine::Vector3 GetPetBornPos(const engine::Vector3& center, const engine::Vector3& forward) const;
  static int RandomPetAngle();

  void OnNodeStopMove(PlayerMoveController* ctrl);
  void OnMonsterNodeStopMove(PlayerMoveController* ctrl);
  void ReportMonster(PlayerMoveController* ctrl);
  MoveFunc NodeStop(void (AdventureLevelCtrl::*fn)(PlayerMoveController*));
  void ForgetNodeDoll(std::int32_t id);

  void ApplyCameraMode();
  void AddSwitchScreenCameras();
  void SetCameraPos(const engine::Vector3& pos);
  void SetCameraRot(const engine::Vector3& euler);
  void UpdateCameraFollow();
  engine::Vector3 ApplyCameraLimitObjs(const engine::Vector3& candidate);
  camera::CameraModule* CameraModuleOf() const;
  engine::Camera* ModuleCamera() const;

  void AddGestureRecognizers();
  void RemoveGestureRecognizers();
  void RenewGestureRecognizers();
  void HookTapRecognizer();
  void HookPanRecognizer();
  void HookTouchPadRecognizer();
  static gestures::GkRect ScreenRect();
  void OnTap(gestures::GkTapRecognizer& r);
  void OnPan(gestures::GkPanRecognizer&) {}
  void OnPanComplete(gestures::GkPanRecognizer&) {}
  void OnTouchPad(gestures::GkTouchPadRecognizer& r);
  void OnTouchPadComplete(gestures::GkTouchPadRecognizer& r);

  bool m_UseSubCamera = false;
  engine::Ref<camera::SubCamera> m_SubCamera;
  std::weak_ptr<camera::CameraModule> m_CameraModule;
  bool m_HasCameraModule = false;
  std::vector<std::string> m_CameraLayerNames;
  engine::Vector3 m_CameraPosLeftLimit{0.0f};
  engine::Vector3 m_CameraPosRightLimit{0.0f};
  engine::Ref<engine::GameObject> m_CameraPosLeftLimitObj;
  engine::Ref<engine::GameObject> m_CameraPosRightLimitObj;
  core::TimerMgr m_LevelTimers;  // the delayed calls (the base keeps its own)
  bool m_UpdateCameraPos = true;
  MoveRef m_OwnPlayerMoveCtrl;
  MoveRef m_OwnPetMoveCtrl;
  std::map<std::int32_t, MoveRef> m_NodeMoveCtrls;
  ObjFunc m_EnterRangeFunc;
  ObjFunc m_ExitRangeFunc;
  StayFunc m_StayRangeFunc;
  // A held camera position, with whether one is held: a held position of
  // exactly zero is a position like any other.
  engine::Vector3 m_LeftLastOkCameraPos{0.0f};
  engine::Vector3 m_RightLastOkCameraPos{0.0f};
  bool m_LeftHeld = false;
  bool m_RightHeld = false;
  std::shared_ptr<gestures::GkTapRecognizer> m_TapRecognizer;
  std::shared_ptr<gestures::GkPanRecognizer> m_PanRecognizer;
  std::shared_ptr<gestures::GkTouchPadRecognizer> m_TouchPadRecognizer;
  float m_TapMaxDuration = 0.5f;
  float m_TapMaxMovementCm = 5.0f;
  float m_PanCheckMoveValue = 1.0f;
  // The touch pad's touch: started, moved beyond m_PanCheckMoveValue, start.
  TouchPadDrag m_TouchPad;
  SceneTapPicker m_TapPicker{"AdventureLevelCtrl"};
  engine::Ray m_LastTapRay{};
  PosFunc m_PanLeftCallbackFunc;
  ObjFunc m_TapCallbackFunc;
  bool m_InDisable = false;
};

}  // namespace scenes
