#pragma once
// The island scene's controller, driven by the island's scripts: it creates
// the players' characters, walks them along paths of points, plays their
// animations, points the follow camera at a target, keeps drags of the view
// inside the area the scripts give, and reports taps, drag steps and drag
// ends to script functions. It also does the geometry of the off-screen
// pointers: whether a target is on screen, and where on the screen's edge a
// pointer stands and which way its arrow turns.
//
// It sits on the scene object of the follow camera (HeadLookCamera) and its
// configuration object (HeadLookCameraConfigObj); a drag moves the
// configuration's look offset, CameraFollowTarget puts it back. One live
// instance, in the class-wide Instance (cleared when it is destroyed).
//
// Camera-aligned coordinates: a world vector read in the scene camera's
// axes (x right, y up, z forward) through its transform's rotation and
// scale, without its position.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "camera/camera_near_plane.h"
#include "camera/head_look_camera_config.h"
#include "characters/actor_ctrl_base.h"
#include "engine/ui/event.h"
#include "engine/math/math.h"
#include "engine/core/routine.h"
#include "engine/ui/canvas.h"
#include "gestures/gk_pan_recognizer.h"
#include "gestures/gk_tap_recognizer.h"
#include "scenes/social/scene_char_ctrl.h"

namespace engine {
class Camera;
class GameObject;
class Transform;
}  // namespace engine
namespace ui {
class Tween;
}

namespace scenes {

class IsleOfConquestSceneControl : public SceneCharCtrl {
 public:
  using AnimType = characters::AnimType;
  using TapCallback = engine::Event<engine::GameObject*>;
  using PanCallback = engine::Event<float, float>;

  // How far ahead of the camera the point lies that drags keep inside the bound.
  static constexpr float kLookDistance = 18.0f;
  static constexpr float kTapReach = 1000.0f;
  static constexpr int kTapLayerMask = 1;       // layer 0
  static constexpr int kPointerStopMask = 32;   // layer 5: the screen-edge stops
  static constexpr float kWalkFade = 0.12f;
  static constexpr float kTurnTime = 0.2f;      // legs shorter than this do not turn the doll
  static constexpr const char* kMissingWalkDoll = "【冒险岛】找不到PlayerDoll：";

  // The live controller, or null.
  static IsleOfConquestSceneControl* Instance;

  IsleOfConquestSceneControl();
  ~IsleOfConquestSceneControl() override;

  // ---- set by the scene --------------------------------------------------------
  engine::UiRef<engine::Transform> m_dollRoot;  // parent of every player doll
  float WalkSpeed = 8.0f;                       // world units per second
  float DragSpeed = 0.008f;                     // world units per screen pixel of drag
  std::vector<float> RandomHeightList;

  // ---- script-facing -----------------------------------------------------------
  TapCallback OnGestureTapCallback;       // each tap on the scene: the tapped object, or none
  PanCallback OnGesturePanCallback;       // each drag step: world x and z of the step
  PanCallback OnGesturePanCompleteCallback;  // a drag's end: screen x and y
  std::function<void()> UpdateFun;        // run every frame after the base's work

  // A doll for the player under the id (nothing when it has one); when the
  // model has loaded it is scaled, its actor straightened, `loaded` called
  // with the actor's object, and the model left where it stands.
  void CreatePlayer(const std::string& id, const std::string& modelName, float scale,
                    std::function<void(engine::GameObject*)> loaded);
  void PlayPlayerAnime(int id, AnimType anim, bool stopDieFirst = false);
  // Walks the player along the path (x, y, z per point); done (may be
  // empty) runs at the last point. A walk under way for the id stops first.
  void MovePlayer(const std::string& id, const std::vector<float>& path, std::function<void()> done);
  // SceneCharCtrl's Clear, then the walk table empties (walks under way go on).
  void Clear() override;

  // Whether the target's position lies in the view rectangle, in front of the camera.
  bool IsInFrustum(engine::Transform* target);
  // Places the pointer where the line from the screen centre toward the
  // target meets the screen-edge stops and turns its arrow (first child)
  // toward the target. Where the line meets no stop the pointer keeps its place.
  void SetPointerRot(engine::Transform* target, engine::Transform* pointer);

  void CameraFollowTarget(engine::Transform* target);

  // ---- class-wide entry points of the scripts (they act on Instance) ----------
  static void Lua_CameraFollowTarget(engine::Transform* target);
  static void Lua_InitSceneBound(const std::vector<float>& points);
  static float Lua_GetRandomHeight();
  static void Lua_RegisterGestureEventHandlers(std::function<void(engine::GameObject*)> tap,
                                               std::function<void(float, float)> pan,
                                               std::function<void(float, float)> panEnd);
  static void Lua_ClearGestureEventHandlers();

  // ---- lookups (each cached once found) ----------------------------------------
  engine::Camera* CurCamera();
  engine::Camera* UiCamera();
  camera::HeadLookCameraConfig* HeadLook();

  // ---- inspection --------------------------------------------------------------
  const engine::Vector3& PanStep() const { return m_PanStep; }
  const engine::Vector3& DefaultLookOffset() const { return m_DefaultLookOffset; }
  const engine::Vector3& BoundFarLeft() const { return m_BoundFarLeft; }
  const engine::Vector3& BoundNearRight() const { return m_BoundNearRight; }
  const std::vector<float>& BoundPoints() const { return m_BoundPoints; }
  float SavedDistancePect() const { return m_SavedDistancePect; }
  bool HasWalkEntry(const std::string& id) const { return m_WalkRoutines.count(id) != 0; }
  const std::shared_ptr<gestures::GkTapRecognizer>& TapRecognizer() const { return m_TapRecognizer; }
  const std::shared_ptr<gestures::GkPanRecognizer>& PanRecognizer() const { return m_PanRecognizer; }
  bool HasScriptHandlers(bool& tap, bool& pan, bool& panEnd) const;
  // No instance (the engine's reset).
  static void ResetForTests();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 protected:
  void Update() override;
  void OnDestroy() override;

 private:
  struct Walk;

  void OnTap(gestures::GkTapRecognizer& tap);
  void OnPan(gestures::GkPanRecognizer& pan);
  void OnPanComplete(gestures::GkPanRecognizer& pan);
  engine::Vector3 GetLookPoint();
  engine::Routine WalkPath(std::string id, std::vector<float> path, std::function<void()> done,
                           std::shared_ptr<Walk> walk);
  void StopWalk(const std::string& id);
  // A walk of the id's doll (that very doll) is under way.
  bool IsWalking(const std::string& id, const DollControl* doll) const;
  // The bound's corners as the camera sees it now; false when no pair is usable.
  static bool ComputeBoundCorners(const std::vector<float>& points, const engine::Camera& cam,
                                  engine::Vector3& farLeft, engine::Vector3& nearRight);
  std::optional<engine::Vector3> ProjectOntoNearPlane(engine::Transform* target);
  static IsleOfConquestSceneControl& Live(const char* entry);

  engine::Vector3 m_PanStep{0.0f};
  engine::Vector3 m_DefaultLookOffset{0.0f, 1.0f, 0.0f};
  struct WalkEntry {
    engine::RoutineHandle routine;
    std::shared_ptr<Walk> walk;
    // The doll the walk moves: a doll made anew under the id is not it.
    engine::Ref<DollControl> doll;
  };
  std::map<std::string, WalkEntry> m_WalkRoutines;
  float m_SavedDistancePect = 0.0f;
  std::shared_ptr<gestures::GkTapRecognizer> m_TapRecognizer;
  std::shared_ptr<gestures::GkPanRecognizer> m_PanRecognizer;
  engine::Ref<engine::Camera> m_SceneCamera;
  std::shared_ptr<camera::HeadLookCameraConfig> m_HeadLookConfig;
  engine::Vector3 m_BoundFarLeft{0.0f};
  engine::Vector3 m_BoundNearRight{0.0f};
  std::vector<float> m_BoundPoints;
  engine::Ref<engine::Camera> m_UICamera;
  engine::Vector2 m_ViewCentre{0.5f, 0.5f};
  camera::CameraNearPlane m_NearPlane;

  // The forwarders of the last script registration, by slot: a new one
  // takes the place of the one before it in the same slot.
  std::optional<engine::ListenerId> m_TapScriptHandler;
  std::optional<engine::ListenerId> m_PanScriptHandler;
  std::optional<engine::ListenerId> m_PanCompleteScriptHandler;
};

}  // namespace scenes
