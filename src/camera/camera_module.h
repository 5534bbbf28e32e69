#pragma once
// The camera game module ("CameraModule"): the one owner of the scene's camera
// rig, the engine's current main camera with its parent node (optional) and
// that node's parent (optional). Code that frames the scene never moves the
// camera itself: it writes base values (Pos, Rot, ParentPos, ParentRot, Fov)
// and offsets (ParentPosOffset, RotOffset, FovOffset) here, and after all
// per-frame updates the module composes them onto the parent node and the
// camera (OnLateUpdate). It follows the main camera: on the first access
// after the main camera changed it hands the old camera back (its saved
// transform and its culling mask) and captures the new camera's pose and
// field of view as fresh base values with the offsets cleared.
//
// Besides the rig it hides and shows the camera through its culling mask,
// keeps a black sub-camera drawn above it, a token for the one camera
// animation that may run, a saved field of view, and the device tilt and the
// screen adaptation of the field of view (its two companions).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "camera/gravity_camera.h"
#include "core/camera_rig.h"
#include "core/game_module.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"

namespace engine {
class Camera;
class Transform;
}  // namespace engine

namespace camera {

class ICameraChangeListener;
class SubCamera;

// What the camera module's hold of the pose keeps: the camera it was taken
// from, who holds it (by instance id, with a handle to tell the gone), and
// the pose to give back.
struct CameraPoseHold {
  engine::Ref<engine::Camera> camera;
  std::vector<std::pair<std::int64_t, engine::Ref<engine::Object>>> holders;
  engine::Vector3 parentLocalPos{0.0f};
  engine::Quaternion parentLocalRot = engine::kIdentity;
  engine::Vector3 localPos{0.0f};
  engine::Quaternion localRot = engine::kIdentity;
  float nearClipPlane = 0.0f;
  float farClipPlane = 0.0f;
  bool battleCamera = false;
};

// The hold of the field of view by the zooms playing together: the camera it
// was taken from, its holders (as above) and the field of view to give back.
struct CameraFovHold {
  engine::Ref<engine::Camera> camera;
  std::vector<std::pair<std::int64_t, engine::Ref<engine::Object>>> holders;
  float fov = 0.0f;
};

class CameraModule : public core::GameModule,
                     public core::ICameraRig,
                     public std::enable_shared_from_this<CameraModule> {
 public:
  static constexpr const char* kBlackCameraPath = "BattleCamera/CameraNode/Camera/BlackCamera";

  CameraModule();
  ~CameraModule() override;

  // While false the composition still drives the parent node but leaves the
  // camera's own pose, its field of view and the audio listener alone.
  bool Enable = true;

  // Rig values. Pos and Rot are world values stored in the parent's space
  // (converted through the parent's world transform at the call; a position
  // that is not finite there is not taken, as a zero rotation is not);
  // ParentPos the same in the grandparent's space (and not taken either when
  // not finite there); ParentRot is the parent's local
  // rotation; ParentScale reads and writes the parent's local scale at once.
  engine::Vector3 Pos();
  void SetPos(const engine::Vector3& worldPos);
  engine::Quaternion Rot();
  void SetRot(const engine::Quaternion& worldRot);
  engine::Vector3 ParentPos();
  void SetParentPos(const engine::Vector3& worldPos);
  engine::Quaternion ParentRot();
  void SetParentRot(const engine::Quaternion& localRot);
  engine::Vector3 ParentScale();
  void SetParentScale(const engine::Vector3& scale);
  const engine::Vector3& ParentPosOffset() const { return m_kParentPosOffset; }
  void SetParentPosOffset(const engine::Vector3& offset) override { m_kParentPosOffset = offset; }
  const engine::Quaternion& RotOffset() const { return m_kRotOffset; }
  void SetRotOffset(const engine::Quaternion& offset);
  float Fov() const override { return m_fFov; }
  void SetFov(float fov) override { m_fFov = fov; }
  float FovOffset() const { return m_fFovOffset; }
  void SetFovOffset(float offset) override { m_fFovOffset = offset; }

  // The bound main camera, after the main-camera check; null without one.
  engine::Camera* GetCamera();
  // Captures the base values from the main camera.
  void OnStart() override;
  // Composes the rig onto the scene objects.
  void OnLateUpdate() override;
  // Re-binds when the engine's main camera is another than the bound one;
  // true when it did (that frame composes nothing).
  bool CheckMainCamera();

  // false hides the camera (culling mask 0, the mask kept), true shows it
  // again with the kept mask. Hiding twice keeps the first mask.
  void ActiveCamera(bool show);
  bool IsHidden() const { return m_MaskCache.has_value(); }
  // The mask kept for the camera while the module hides it (what a show
  // gives back), or null: the camera is not the bound one, or not hidden.
  int* KeptMask(const engine::Camera& camera);
  // The camera's local rotation as the composition applies it.
  engine::Quaternion GetFinalRot() const;

  void SaveFov() override;
  float LoadFov() const override { return m_fSavedFov; }

  // The black sub-camera at kBlackCameraPath, made once; shown or hidden.
  void CreateBlackCamera();
  void ShowBlackCamera(bool show);
  SubCamera* BlackCamera() const;

  // The one camera animation that owns the camera: starting another runs
  // the replaced one's stop callback first; stopping the owner runs its own.
  void StartCameraAnim(int id, std::function<void()> onStop);
  void StopCameraAnim(int id);
  int CameraAnimId() const { return m_CameraAnimId; }

  // The hold of the camera's pose by the commands that steer it for a while
  // (two skills' timelines may steer at once). The first to take it saves
  // the whole pose it will give back: the parent node's place and
  // rotation, the camera's place and rotation within it, its near and far
  // planes and whether its battle camera behaviour was on. Those that take
  // it while it is held only join; the last of them to let go puts the
  // pose back, onto the camera it was taken from only (the next scene's
  // camera is not theirs). A holder gone without letting go is dropped
  // when the hold is next taken or let go.
  void HoldPose(engine::Object& holder);
  // True when this holder was the last and the pose was given back.
  bool ReleasePose(const engine::Object& holder);

  // The hold of the field of view by the zooms (two skills' zooms may play
  // at once), in the same shape: the first saves the camera's field of view,
  // those that take it while it is held only join, and the last to let go
  // puts the saved field of view back as the base value, onto the camera it
  // was taken from only. HeldFov is the saved one while held on the bound
  // camera: what every zoom of those playing together returns to.
  void HoldFov(engine::Object& holder);
  std::optional<float> HeldFov();
  // True when this holder was the last and the field of view was given back.
  bool ReleaseFov(const engine::Object& holder);

  // The teardown before a return to login: a hidden camera is shown again.
  void ResetModule() override;

  // What the core's camera timers read.
  float CameraFieldOfView() override;
  engine::Transform* CameraTransform() override;

  GravityCameraRotator& GravityRotator() { return m_kGravityRotator; }

 private:
  engine::Transform* Parent() const;
  engine::Transform* GrandParent() const;

  engine::Ref<engine::Camera> m_kCamera;
  engine::Ref<SubCamera> m_kBlackCamera;
  GravityCameraRotator m_kGravityRotator;
  std::unique_ptr<ICameraChangeListener> m_kFovAdapter;
  int m_CameraAnimId = 0;
  std::function<void()> m_kCameraAnimCallback;
  std::optional<CameraPoseHold> m_kPoseHold;
  std::optional<CameraFovHold> m_kFovHold;
  // The culling mask kept while the camera is hidden (a mask of 0 included).
  std::optional<int> m_MaskCache;
  engine::Vector3 m_kParentLocalPos{0.0f};
  engine::Quaternion m_kParentLocalRot = engine::kIdentity;
  engine::Vector3 m_kLocalPos{0.0f};
  engine::Vector3 m_kParentPosOffset{0.0f};
  engine::Quaternion m_kLocalRot = engine::kIdentity;
  engine::Quaternion m_kRotOffset = engine::kIdentity;
  float m_fFov = 0.0f;
  float m_fFovOffset = 0.0f;
  float m_fSavedFov = 0.0f;
};

// The game manager's "CameraModule", or null (no game manager, or another
// module under that name). Callers keep the weak handle, not the pointer.
std::shared_ptr<CameraModule> FindCameraModule();

// A rotation as scripts and scenes hand them in: a zero (or not finite)
// quaternion is no rotation and reads as empty; others come back unit length.
std::optional<engine::Quaternion> AsRotation(const engine::Quaternion& q);

}  // namespace camera
