#include "battle/commands/kyrel_cmt_camera.h"

#include <glm/geometric.hpp>
#include <stdexcept>
#include <string>

#include "battle/actors/kyrel_battle_formation.h"
#include "battle/commands/camera_phases.h"
#include "battle/commands/playing_commands.h"
#include "battle/kyrel_actor_ctrl.h"
#include "battle/kyrel_battle_engine.h"
#include "battle/timeline/kyrel_cmt_timeline_ctrl.h"
#include "camera/battle_camera.h"
#include "camera/camera_math.h"
#include "camera/camera_module.h"
#include "engine/animation/animation.h"
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"

namespace battle {

using engine::Quaternion;
using engine::Vector3;

// ---- shared ------------------------------------------------------------------

void KyrelCmtCameraBase::Init(KyrelCmtTimeLineCtrl* ctrl) {
  KyrelCmtBase::Init(ctrl);
  m_kCameraModule = camera::FindCameraModule();
  if (m_kCameraModule.expired()) throw std::runtime_error("[" + name() + "]no game module CameraModule");
  m_fElapsedTime = 0.0f;
}

camera::CameraModule& KyrelCmtCameraBase::Module() const {
  std::shared_ptr<camera::CameraModule> m = m_kCameraModule.lock();
  if (!m) throw std::runtime_error("[" + name() + "]no camera module (not initialised, or gone)");
  return *m;
}

engine::Camera* KyrelCmtCameraBase::CheckedCamera() {
  engine::Camera* cam = Module().GetCamera();
  if (!cam || !cam->transform()->parent()) engine::Debug::LogError("[KyrelCmtCameraAnim]no camera parent node");
  m_kHeldCamera = engine::Ref<engine::Camera>(cam);
  return cam;
}

std::shared_ptr<camera::CameraModule> KyrelCmtCameraBase::HeldModule() const {
  std::shared_ptr<camera::CameraModule> m = m_kCameraModule.lock();
  engine::Camera* held = m_kHeldCamera.get();
  return m && held && m->GetCamera() == held ? m : nullptr;
}

void KyrelCmtCameraBase::SetBattleCamera(bool on) const {
  // Only on the camera this play took: the next scene's battle camera is not
  // this command's to hand over at a pause, nor to switch off at a resume
  // (its stop gives nothing back there, so it would stay off for good).
  std::shared_ptr<camera::CameraModule> m = HeldModule();
  engine::Camera* cam = m ? m->GetCamera() : nullptr;
  if (auto* bc = cam ? cam->GetComponent<camera::BattleCamera>() : nullptr) bc->SetEnabled(on);
}

void KyrelCmtCameraBase::HandOverOnPause(bool pause) {
  if (pause == Paused) return;
  Paused = pause;
  SetBattleCamera(pause);
}

void KyrelCmtCameraBase::OnDestroy() {
  if (Playing) Stop(true);
}

void KyrelCmtCameraBase::CountFrame() { m_fElapsedTime += engine::Time::deltaTime(); }

void KyrelCmtCameraBase::StepPoint(PointSetter set, const Vector3& origin, const Vector3& dest, float first,
                                   float third) {
  if (!Playing || Paused) return;
  if (auto m = HeldModule()) {
    if (auto p = PhasePosition({first, third, EndTime - StartTime}, m_fElapsedTime, origin, dest)) ((*m).*set)(*p);
  }
  CountFrame();
}

void KyrelCmtCameraBase::TakePose() { Module().HoldPose(*this); }

bool KyrelCmtCameraBase::GivePose() {
  std::shared_ptr<camera::CameraModule> m = m_kCameraModule.lock();
  return m && m->ReleasePose(*this);
}

void KyrelCmtCameraBase::EndHold() {
  if (!Playing) return;
  Playing = false;
  GivePose();
}

namespace {

Vector3 WorldPos(const KyrelActorCtrl& a) { return a.transform()->position(); }

}  // namespace

// ---- focus -----------------------------------------------------------------------

void KyrelCmtCameraFocus::Play() {
  camera::CameraModule& m = Module();
  // The focus point first: a missing actor fails before the rig is touched.
  Vector3 dest;
  switch (TargetPos) {
    case CameraTargetPos::SELF: dest = WorldPos(Require(OwnerCtrl, "owner")); break;
    case CameraTargetPos::TARGET: dest = WorldPos(Require(TargetCtrl, "target")); break;
    case CameraTargetPos::SELF_CENTER:
      dest = KyrelBattleFormation::GetFormationCenterPos(Require(OwnerCtrl, "owner").ForceID);
      break;
    case CameraTargetPos::TARGET_CENTER:
      dest = KyrelBattleFormation::GetFormationCenterPos(Require(TargetCtrl, "target").ForceID);
      break;
  }
  Playing = true;
  m_fElapsedTime = 0.0f;
  CheckedCamera();
  TakePose();
  SetBattleCamera(false);
  m_kDestPos = dest;
  // Another command may steer already: the approach starts where it holds
  // the rig, and the place given back is the one the first found.
  m_kOriginParentPos = m.ParentPos();
}

void KyrelCmtCameraFocus::Stop(bool) { EndHold(); }

void KyrelCmtCameraFocus::OnPause(bool pause) { HandOverOnPause(pause); }

void KyrelCmtCameraFocus::Update() {
  StepPoint(&camera::CameraModule::SetParentPos, m_kOriginParentPos, m_kDestPos, FirstTime, ThirdTime);
}

// ---- follow -----------------------------------------------------------------------

void KyrelCmtCameraFollow::Init(KyrelCmtTimeLineCtrl* ctrl) {
  KyrelCmtBase::Init(ctrl);
  m_bOwnerGone = false;
  KyrelActorCtrl* owner = Owner();
  if (!owner) return;
  owner->AfterReleaseOnce(GetInstanceID(), [self = engine::Ref<KyrelCmtCameraFollow>(this), owner] {
    if (KyrelCmtCameraFollow* f = self.get()) f->OnOwnerReleased(owner);
  });
}

namespace {

// The follows playing now. The camera follows the owner of the last of
// them; when one ends, the camera goes back to the owner of the latest still
// following, and only the last to end turns it to the self side's ranged view.
PlayingCommands<KyrelCmtCameraFollow> gFollowers{"battle::KyrelCmtCameraFollow"};

}  // namespace

void KyrelCmtCameraFollow::Unlist() {
  gFollowers.Remove(this);
}

void KyrelCmtCameraFollow::LetGo(const KyrelActorCtrl* gone) {
  Unlist();
  const auto& followers = gFollowers.list();
  for (auto it = followers.rbegin(); it != followers.rend(); ++it) {
    const KyrelCmtCameraFollow* f = it->get();
    KyrelActorCtrl* owner = f ? f->OwnerCtrl.get() : nullptr;
    if (!owner || owner == gone || !f->Playing || f->Paused || f->m_bOwnerGone) continue;
    KyrelBattleEngine::CameraLookAtActor(owner, false);
    return;
  }
  KyrelBattleEngine::CameraLookAtPos(3, false);
}

void KyrelCmtCameraFollow::OnOwnerReleased(const KyrelActorCtrl* actor) {
  if (OwnerCtrl.get() != actor) return;
  m_bOwnerGone = true;
  if (Playing) {
    LetGo(actor);
  } else {
    Unlist();
  }
}

void KyrelCmtCameraFollow::Play() {
  KyrelActorCtrl& owner = Require(OwnerCtrl, "owner");
  Playing = true;
  if (m_bOwnerGone) {
    Unlist();
    return;
  }
  gFollowers.Add(this);
  KyrelBattleEngine::CameraLookAtActor(&owner, false);
}

void KyrelCmtCameraFollow::Stop(bool) {
  if (!Playing) return;
  Playing = false;
  LetGo(nullptr);
}

void KyrelCmtCameraFollow::OnPause(bool pause) {
  if (pause == Paused) return;
  Paused = pause;
  if (!pause && !m_bOwnerGone) KyrelBattleEngine::CameraLookAtActor(OwnerCtrl.get(), false);
}

void KyrelCmtCameraFollow::OnDestroy() {
  // Its timeline gone mid-span (its pool cleared, its object destroyed): no
  // Stop comes, and the battle camera would follow the owner for the rest of
  // the battle. A battle gone with its scene has no view to turn to.
  if (!Playing) return;
  if (engine::GameObject::Find("BattleCamera/Node3_SelfRangeAttack")) Stop(true);
  Unlist();
  Playing = false;
}

// ---- near / far ----------------------------------------------------------------------

void KyrelCmtCameraNearFar::Play() {
  camera::CameraModule& m = Module();
  const KyrelActorCtrl& owner = Require(OwnerCtrl, "owner");
  const KyrelActorCtrl& target = Require(TargetCtrl, "target");
  engine::Camera* cam = m.GetCamera();
  if (!cam) throw std::runtime_error("[" + name() + "]no main camera");
  Playing = true;
  m_fElapsedTime = 0.0f;
  CheckedCamera();
  // Sideways offsets: x of each actor in the camera node's own space.
  const engine::Transform* view = cam->transform();
  const float ownerSide = view->InverseTransformPoint(WorldPos(owner)).x;
  const float targetSide = view->InverseTransformPoint(WorldPos(target)).x;
  m_kDestPos = NearFarGoal(m.Pos(), m.Rot(), ownerSide, targetSide, OffsetY, Distance);
  m_kOriginPos = m.Pos();
  TakePose();
  SetBattleCamera(false);
}

void KyrelCmtCameraNearFar::Stop(bool) { EndHold(); }

void KyrelCmtCameraNearFar::OnPause(bool pause) { HandOverOnPause(pause); }

void KyrelCmtCameraNearFar::Update() {
  StepPoint(&camera::CameraModule::SetPos, m_kOriginPos, m_kDestPos, FirstTime, ThirdTime);
}

// ---- rotation -----------------------------------------------------------------------

KyrelActorCtrl* KyrelCmtCameraRotate::PivotActor() const {
  return m_eRotationAxis == RotationAxisType::Self ? OwnerCtrl.get() : TargetCtrl.get();
}

engine::Transform* KyrelCmtCameraRotate::PivotNode() {
  if (m_bPivotGone) return nullptr;
  if (engine::Transform* t = m_kPivotNode.get()) return t;
  KyrelActorCtrl* actor = PivotActor();
  engine::GameObject* node = actor ? actor->GetRoot(m_eEffectNode) : nullptr;
  m_kPivotNode = engine::Ref<engine::Transform>(node ? node->transform() : nullptr);
  return m_kPivotNode.get();
}

void KyrelCmtCameraRotate::Play() {
  camera::CameraModule& m = Module();
  engine::Camera* cam = m.GetCamera();
  // What the turn needs, before the rig is touched.
  if (RotateType == CameraRotateType::ROTATE_TO_TARGET) {
    Require(TargetCtrl, "target");
    if (!cam) throw std::runtime_error("[" + name() + "]no main camera");
  }
  // A pivot the actor lacks was logged by its lookup; an orbit around it then
  // leaves the camera where it stands until Stop.
  m_kPivotNode.reset();
  m_bPivotGone = false;
  engine::Transform* pivot = PivotNode();
  if (KyrelActorCtrl* actor = m_eRotationAxis == RotationAxisType::Camera ? nullptr : PivotActor())
    actor->AfterReleaseOnce(GetInstanceID(), [self = engine::Ref<KyrelCmtCameraRotate>(this), actor] {
      if (KyrelCmtCameraRotate* r = self.get()) r->OnPivotActorReleased(actor);
    });
  Playing = true;
  m_fElapsedTime = 0.0f;
  CheckedCamera();
  TakePose();
  SetBattleCamera(false);
  switch (RotateType) {
    case CameraRotateType::ROTATE_TO_TARGET: {
      const engine::Transform* view = cam->transform();
      m_kTargetRot = TurnToward(view->forward(), view->position(), WorldPos(*TargetCtrl), m.Rot());
      break;
    }
    case CameraRotateType::ROTATE_BY: m_kTargetRot = engine::Euler(m_kRotate) * m.Rot(); break;
    case CameraRotateType::ROTATE_TO: m_kTargetRot = engine::Euler(m_kRotate); break;
  }
  m_kStartRot = m.Rot();
  m_kStartPos = m.Pos();
  m_fRadius = pivot ? glm::length(m.Pos() - pivot->position()) : 0.0f;
}

Quaternion KyrelCmtCameraRotate::GetRotAtTime(float t) const {
  return PhaseRotation({FirstTime, ThirdTime, EndTime - StartTime}, t, m_kStartRot, m_kTargetRot);
}

void KyrelCmtCameraRotate::Update() {
  if (!Playing || Paused) return;
  if (auto m = HeldModule()) {
    const Quaternion r = GetRotAtTime(m_fElapsedTime);
    if (m_eRotationAxis == RotationAxisType::Camera) {
      m->SetRot(r);
    } else if (engine::Transform* pivot = PivotNode()) {
      m->SetPos(OrbitPosition(pivot->position(), r, m_fRadius));
      m->SetRot(camera::LookAlong(pivot->position() - m->Pos(), m->Rot()));
    }
  }
  CountFrame();
}

void KyrelCmtCameraRotate::OnPivotActorReleased(const KyrelActorCtrl* actor) {
  if (!Playing || PivotActor() != actor) return;
  m_bPivotGone = true;
  m_kPivotNode.reset();
}

void KyrelCmtCameraRotate::Stop(bool) {
  if (!Playing) return;
  EndHold();
  m_kPivotNode.reset();
}

void KyrelCmtCameraRotate::OnPause(bool pause) { HandOverOnPause(pause); }

// ---- camera animation -------------------------------------------------------------------

void KyrelCmtCameraAnim::Init(KyrelCmtTimeLineCtrl* ctrl) {
  KyrelCmtCameraBase::Init(ctrl);
  m_kAnimation.reset();
  if (engine::Camera* cam = Module().GetCamera()) {
    engine::Animation* a = cam->GetComponent<engine::Animation>();
    if (!a) a = cam->gameObject()->AddComponent<engine::Animation>();
    m_kAnimation = engine::Ref<engine::Animation>(a);
  }
}

bool KyrelCmtCameraAnim::Skipped() const {
  const KyrelCmtTimeLineCtrl* t = Ctrl();
  return !m_kAnimation || !m_kAnimClip || !t || t->CameraMode() == CameraAnimMode::SKIP;
}

void KyrelCmtCameraAnim::Play() {
  if (Skipped()) return;
  camera::CameraModule& m = Module();
  // The actors each start position reads, before the camera is taken.
  KyrelActorCtrl& owner = Require(OwnerCtrl, "owner");
  // SELF without a target turns to nothing and approaches nothing, as with
  // the owner for target.
  const bool needsTarget = StartPos == CameraStartPos::TARGET || StartPos == CameraStartPos::TARGET_CENTER;
  KyrelActorCtrl* target = needsTarget ? &Require(TargetCtrl, "target") : TargetCtrl.get();
  if (StartPos == CameraStartPos::SELF && !target) target = &owner;
  Playing = true;
  m_fElapsedTime = 0.0f;
  CheckedCamera();
  // Another command's hold ends here, so the pose saved below is the restored one.
  m.StartCameraAnim(HolderId(), [self = engine::Ref<KyrelCmtCameraAnim>(this)] {
    if (KyrelCmtCameraAnim* c = self.get()) c->OnCameraAnimEnd();
  });
  TakePose();
  const float mirror = MirrorFactor(Ctrl()->PlayMode() == PlayTimeLineMode::DUNGEON_MODE,
                                    owner.ForceID == KyrelBattleEngine::PlayerForce, MirrorCamera);
  m.Enable = false;
  SetBattleCamera(false);
  m_kOriginParentPos = m.ParentPos();
  m_kOriginParentRot = m.ParentRot();
  m_kOriginPos = m.Pos();
  m.SetParentScale(Vector3(mirror, 1.0f, 1.0f) * owner.transform()->localScale().x);

  const Quaternion turn = engine::Euler(0.0f, -90.0f * mirror, 0.0f);
  const engine::Transform* ot = owner.transform();
  switch (StartPos) {
    case CameraStartPos::SELF: {
      m.SetParentPos(ot->position() + (owner.IsShow() ? engine::vec::zero : Vector3(0.0f, 1000.0f, 0.0f)));
      Quaternion rot = ot->rotation() * turn;
      if (target != &owner) rot = rot * engine::FromToRotation(ot->forward(), WorldPos(*target) - ot->position());
      m.SetParentRot(rot);
      m_kMoveStartPos = m.ParentPos();
      m_kMoveEndPos = m.ParentPos() + ApproachOffset(ot->position(), WorldPos(*target), KyrelBattleFormation::DefaultDis());
      break;
    }
    case CameraStartPos::TARGET:
      m.SetParentPos(WorldPos(*target));
      m.SetParentRot(target->transform()->rotation() * turn);
      break;
    case CameraStartPos::SELF_CENTER:
      m.SetParentPos(KyrelBattleFormation::GetFormationCenterPos(owner.ForceID));
      break;
    case CameraStartPos::TARGET_CENTER:
      m.SetParentPos(KyrelBattleFormation::GetFormationCenterPos(target->ForceID));
      break;
    case CameraStartPos::SELF_NO_ROTATE:
      m.SetParentPos(ot->position());
      m.SetParentRot(ot->rotation() * turn);
      break;
  }
  // A template's number outside these places nothing: the clip plays in the
  // rig where it stands.
  m_kAnimation->AddClip(m_kAnimClip, kClipName);
  m_kAnimation->Play(kClipName);
}

void KyrelCmtCameraAnim::Update() {
  if (Skipped() || !Playing || Paused) return;
  if (StartPos == CameraStartPos::SELF) {
    if (auto f = ApproachFraction(m_fElapsedTime, FirstTime, EndTime - StartTime - ThirdTime))
      if (auto m = HeldModule()) m->SetParentPos(engine::Lerp(m_kMoveStartPos, m_kMoveEndPos, *f));
  }
  CountFrame();
}

void KyrelCmtCameraAnim::Stop(bool) {
  // A play holds the camera module even when the camera it took has gone
  // since (and its animation with it): the hold is given back all the same.
  if (Skipped() && !Playing) return;
  Playing = false;
  // Ends the hold only when this command still has it.
  if (auto m = m_kCameraModule.lock()) m->StopCameraAnim(HolderId());
}

void KyrelCmtCameraAnim::OnCameraAnimEnd() {
  std::shared_ptr<camera::CameraModule> m = m_kCameraModule.lock();
  if (engine::Animation* a = m_kAnimation.get(); a && a->GetState(kClipName)) a->RemoveClip(kClipName);
  if (!m) return;
  if (HeldModule()) m->SetParentScale(engine::vec::one);
  m->Enable = true;
  // The last of the commands steering gives the pose back (the rig it placed
  // gone with its scene, the next scene's stays as it is); while another
  // still steers the camera stays off the battle camera, in that one's hands.
  // The rig stands restored at once, before a command taking over reads it.
  if (GivePose()) m->OnLateUpdate();
}

void KyrelCmtCameraAnim::OnPause(bool pause) {
  if (!m_kAnimation || !m_kAnimClip || pause == Paused) return;
  Paused = pause;
  // A command that lost the camera to another camera animation gave its
  // hold back then, and its stop gives nothing back: the clip, the module
  // and the battle camera are no longer its own to freeze or hand over. A
  // resume that switched them off would leave the camera still for good.
  std::shared_ptr<camera::CameraModule> m = m_kCameraModule.lock();
  if (!m || m->CameraAnimId() != HolderId()) return;
  if (engine::AnimationState* s = m_kAnimation->GetState(kClipName)) {
    s->speed = pause ? 0.0f : 1.0f;
    return;
  }
  m->Enable = pause;
  SetBattleCamera(pause);
}

}  // namespace battle
