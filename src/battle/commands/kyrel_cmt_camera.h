#pragma once
// The camera commands of battle timelines. For a stretch of a timeline they
// play an authored camera clip around an actor (KyrelCmtCameraAnim), carry
// the rig's parent node to a point of the battle (KyrelCmtCameraFocus), let
// the battle camera follow the owner (KyrelCmtCameraFollow), push the camera
// nearer or farther (KyrelCmtCameraNearFar) or turn it (KyrelCmtCameraRotate),
// and put the camera back when their stretch ends. They reach the camera only
// through the game manager's "CameraModule"; while one of them steers, the
// battle camera behaviour is switched off (and on again while the battle is
// paused).
//
// Two skills' timelines may steer the camera at once, so the pose they give
// back has one owner: the camera module's hold. The first command to steer
// takes it with the whole pose, one starting while it is held only moves
// the camera on from where it stands, and the last to end gives the pose
// back (the battle camera with it). A Stop of a command that is not playing
// (it never started in this run, as the timeline stops every command on its
// end frame) gives nothing back, so no rig is moved to a pose that was never
// taken. Every Play counts its phases
// from 0, so a looping timeline re-entering a span plays it again in full.
#include <cstdint>
#include <memory>
#include <vector>

#include "battle/timeline/kyrel_cmt_base.h"
#include "characters/actor_ctrl_base.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"

namespace engine {
class Animation;
class AnimationClip;
class Camera;
class Transform;
}  // namespace engine

namespace camera {
class CameraModule;
}

namespace battle {

// What the camera commands share: the camera module bound at Init, the
// command's own elapsed time, and the hand-off to the battle camera.
class KyrelCmtCameraBase : public KyrelCmtBase {
 public:
  // Base Init, then the game manager's "CameraModule" (throws without one,
  // which the timeline logs) and the elapsed time back to 0.
  void Init(KyrelCmtTimeLineCtrl* ctrl) override;

  float ElapsedTime() const { return m_fElapsedTime; }

  // Destroyed while it steers (its timeline gone mid-run, never stopped):
  // the camera is given back as its stop would, or the module, the battle
  // camera and the rig would stay as the command left them.
  void OnDestroy() override;

 protected:
  // The bound module; throws when it is gone.
  camera::CameraModule& Module() const;
  // The main camera through the module, taken as the one this play steers;
  // a camera without a parent node (or no camera at all) is logged.
  engine::Camera* CheckedCamera();
  // The bound module while its camera is still the one this play took; none
  // once that camera went (with its scene): the next scene's camera is not
  // this command's to move, nor to put the taken pose on.
  std::shared_ptr<camera::CameraModule> HeldModule() const;
  // Switches the main camera's BattleCamera, when it has one and is still
  // the camera this play took.
  void SetBattleCamera(bool on) const;
  // Pause: the battle camera steers while paused, the command after it.
  void HandOverOnPause(bool pause);
  void CountFrame();

  // The camera module's hold of the camera's pose: taken at Play (the first
  // command to steer saves the pose, a later one only joins) and given back
  // by the last to end, the battle camera with it.
  void TakePose();
  // True when this was the last to end and the pose went back.
  bool GivePose();
  // The end of a command that plays: not playing, the hold let go.
  void EndHold();

  // A command that moves one point of the rig (the parent node's position
  // or the camera's): one frame of its phases, then its time counted.
  using PointSetter = void (camera::CameraModule::*)(const engine::Vector3&);
  void StepPoint(PointSetter set, const engine::Vector3& origin, const engine::Vector3& dest, float first,
                 float third);

  std::weak_ptr<camera::CameraModule> m_kCameraModule;
  engine::Ref<engine::Camera> m_kHeldCamera;
  float m_fElapsedTime = 0.0f;
};

class KyrelCmtCameraFocus : public KyrelCmtCameraBase {
 public:
  enum class CameraTargetPos : std::int32_t { SELF = 0, TARGET = 1, SELF_CENTER = 2, TARGET_CENTER = 3 };

  float FirstTime = 0.0f;
  float ThirdTime = 0.0f;
  CameraTargetPos TargetPos = CameraTargetPos::SELF;

  void Play() override;
  void Stop(bool immediate) override;
  void OnPause(bool pause) override;
  void Update() override;

  const engine::Vector3& DestPos() const { return m_kDestPos; }
  const engine::Vector3& OriginParentPos() const { return m_kOriginParentPos; }

 private:
  engine::Vector3 m_kOriginParentPos{0.0f};
  engine::Vector3 m_kDestPos{0.0f};
};

class KyrelCmtCameraFollow : public KyrelCmtBase {
 public:
  void Init(KyrelCmtTimeLineCtrl* ctrl) override;
  void Play() override;
  void Stop(bool immediate) override;
  void OnPause(bool pause) override;
  void OnDestroy() override;

 private:
  // Actors are pooled: the owner going back to its pool during the run lets
  // the camera go to where the stop sends it, and the rest of the run no
  // longer aims at it, or the battle camera would follow the object through
  // its pool and on to its next use. Each actor bound tells this command
  // of its next release once.
  void OnOwnerReleased(const KyrelActorCtrl* actor);
  // Leaves the follows playing now.
  void Unlist();
  // Leaves them and hands the camera to the latest still following (none
  // following `gone`), or to the self side's ranged view.
  void LetGo(const KyrelActorCtrl* gone);
  bool m_bOwnerGone = false;
};

class KyrelCmtCameraNearFar : public KyrelCmtCameraBase {
 public:
  float OffsetY = 0.0f;
  float FirstTime = 0.0f;
  float ThirdTime = 0.0f;
  float Distance = 0.0f;

  void Play() override;
  void Stop(bool immediate) override;
  void OnPause(bool pause) override;
  void Update() override;

  const engine::Vector3& DestPos() const { return m_kDestPos; }
  const engine::Vector3& OriginPos() const { return m_kOriginPos; }

 private:
  engine::Vector3 m_kOriginPos{0.0f};
  engine::Vector3 m_kDestPos{0.0f};
};

class KyrelCmtCameraRotate : public KyrelCmtCameraBase {
 public:
  enum class CameraRotateType : std::int32_t { ROTATE_TO = 0, ROTATE_BY = 1, ROTATE_TO_TARGET = 2 };
  enum class RotationAxisType : std::int32_t { Camera = 0, Self = 1, Target = 2 };

  CameraRotateType RotateType = CameraRotateType::ROTATE_TO;
  float FirstTime = 0.0f;
  float ThirdTime = 0.0f;

  const engine::Vector3& Rotate() const { return m_kRotate; }
  void SetRotate(const engine::Vector3& v) { m_kRotate = v; }
  RotationAxisType RotationAxis() const { return m_eRotationAxis; }
  void SetRotationAxis(RotationAxisType a) { m_eRotationAxis = a; }
  characters::RootType EffectNode() const { return m_eEffectNode; }
  void SetEffectNode(characters::RootType n) { m_eEffectNode = n; }

  void Play() override;
  void Stop(bool immediate) override;
  void OnPause(bool pause) override;
  void Update() override;

  // The pivot, looked up once per play on the actor the axis names; none
  // once that actor went back to its pool during the play.
  engine::Transform* PivotNode();
  const engine::Quaternion& TargetRot() const { return m_kTargetRot; }
  float Radius() const { return m_fRadius; }

 private:
  engine::Quaternion GetRotAtTime(float t) const;
  KyrelActorCtrl* PivotActor() const;
  // Actors are pooled: the pivot's actor going back to its pool during the
  // play ends the orbit (the camera stays where it left it until the stop),
  // or the camera would orbit the object through its pool and on to its
  // next use. Each actor bound tells this command of its next release once.
  void OnPivotActorReleased(const KyrelActorCtrl* actor);

  engine::Vector3 m_kRotate{0.0f};
  RotationAxisType m_eRotationAxis = RotationAxisType::Camera;
  characters::RootType m_eEffectNode = characters::RootType::ROOT;
  engine::Vector3 m_kStartPos{0.0f};
  engine::Quaternion m_kStartRot = engine::kIdentity;
  engine::Quaternion m_kTargetRot = engine::kIdentity;
  engine::Ref<engine::Transform> m_kPivotNode;
  bool m_bPivotGone = false;
  float m_fRadius = 0.0f;
};

class KyrelCmtCameraAnim : public KyrelCmtCameraBase {
 public:
  enum class CameraStartPos : std::int32_t { SELF = 0, TARGET = 1, SELF_CENTER = 2, TARGET_CENTER = 3, SELF_NO_ROTATE = 4 };
  // The one name every camera animation command plays its clip under.
  static constexpr const char* kClipName = "CameraAnim";

  CameraStartPos StartPos = CameraStartPos::SELF;
  std::shared_ptr<engine::AnimationClip> m_kAnimClip;
  bool MirrorCamera = true;
  float FirstTime = 0.0f;
  float ThirdTime = 0.0f;

  void Init(KyrelCmtTimeLineCtrl* ctrl) override;
  void Play() override;
  void Stop(bool immediate) override;
  void OnPause(bool pause) override;
  void Update() override;
  // The end of a hold of the camera: the clip removed, the rig restored.
  void OnCameraAnimEnd();

  engine::Animation* CameraAnimation() const { return m_kAnimation.get(); }

 private:
  // No clip, no animation component or a skipped camera: nothing to do.
  bool Skipped() const;
  int HolderId() const { return static_cast<int>(GetInstanceID()); }

  engine::Ref<engine::Animation> m_kAnimation;
  engine::Vector3 m_kOriginPos{0.0f};
  engine::Vector3 m_kOriginParentPos{0.0f};
  engine::Quaternion m_kOriginParentRot = engine::kIdentity;
  engine::Vector3 m_kMoveStartPos{0.0f};
  engine::Vector3 m_kMoveEndPos{0.0f};
};

// The component kinds of the camera commands, with their authored fields.
void RegisterCameraCommands();

}  // namespace battle
