// The level's lifecycle (enable, disable, the per-frame order, ResetAll),
// its delayed script calls, the range reports and the own player and pet.
#include "scenes/adventure/level/adventure_level_ctrl.h"

#include <cmath>
#include <string>

#include "camera/sub_camera.h"
#include "characters/actor_ctrl_base.h"
#include "characters/animation_ctrl.h"
#include "characters/doll_control.h"
#include "characters/shadow_projector.h"
#include "engine/objects/gameobject.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics.h"
#include "engine/math/random.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "gestures/gk_pan_recognizer.h"
#include "gestures/gk_tap_recognizer.h"
#include "gestures/gk_touch_pad_recognizer.h"
#include "scenes/adventure/player_move_controller.h"
#include "util/debug_log.h"

namespace scenes {

using characters::ActorCtrlBase;
using characters::DollControl;
using engine::Vector3;

AdventureLevelCtrl::AdventureLevelCtrl() = default;
AdventureLevelCtrl::~AdventureLevelCtrl() = default;

// ---- lifecycle -------------------------------------------------------------

void AdventureLevelCtrl::OnEnable() { AddGestureRecognizers(); }

void AdventureLevelCtrl::Start() { ResolveSceneRefs(); }

void AdventureLevelCtrl::ResolveSceneRefs() {
  auto take = [this](engine::Ref<engine::GameObject>& field, const engine::UiRef<engine::Transform>& path) {
    if (field) return;
    if (engine::Transform* t = path.get(this)) field = t->gameObject();
  };
  take(SceneObj, SceneObjPath);
  take(PlayerRoot, PlayerRootPath);
  take(EventRoot, EventRootPath);
}

void AdventureLevelCtrl::OnDisable() {
  m_InDisable = true;
  ResetAll();
  m_InDisable = false;
}

void AdventureLevelCtrl::Update() {
  m_LevelTimers.OnUpdate(engine::Time::deltaTime());
  SceneDollBase::Update();
  UpdateCameraFollow();
}

void AdventureLevelCtrl::ResetAll() {
  if (PlayerMoveController* own = m_OwnPlayerMoveCtrl.get()) own->Release(false);
  m_OwnPlayerMoveCtrl.reset();
  if (PlayerMoveController* pet = m_OwnPetMoveCtrl.get()) pet->Release(false);
  m_OwnPetMoveCtrl.reset();
  characters::ShadowProjector::RemoveAllShadowCasterList();
  // Taken out first: a release may reach back into the level.
  std::map<std::int32_t, MoveRef> nodes = std::move(m_NodeMoveCtrls);
  m_NodeMoveCtrls.clear();
  for (auto& [id, ctrl] : nodes)
    if (ctrl) ctrl->Release(false);
  ReleaseAllDolls();
  m_LevelTimers.Clear();
  // The drag being tracked ends with the touches: the recognizers below
  // forget its finger, whose lift then ends nothing, and a drag left
  // standing would keep the next taps out.
  m_TouchPad.End();
  // A level that a script resets goes on at once with new characters: its
  // touches must go on with it, so the recognizers start afresh while the
  // component stays switched on (the disable handling leaves none).
  if (!m_InDisable && isActiveAndEnabled())
    RenewGestureRecognizers();
  else
    RemoveGestureRecognizers();
}

void AdventureLevelCtrl::DelayCallLuaFunction(float delay, Callback callback) {
  if (!callback) return;
  m_LevelTimers.Wait(delay, 0.0f, -1.0f, [cb = std::move(callback)] { cb(); });
}

// ---- ranges ----------------------------------------------------------------

void AdventureLevelCtrl::SetEventRangeFunc(ObjFunc enter, ObjFunc exit, StayFunc stay) {
  m_EnterRangeFunc = std::move(enter);
  m_ExitRangeFunc = std::move(exit);
  m_StayRangeFunc = std::move(stay);
}

namespace {
engine::GameObject* ObjectOf(engine::Collider* collider) {
  engine::Collider* c = engine::Ref<engine::Collider>(collider).get();
  return c ? c->gameObject() : nullptr;
}
}  // namespace

void AdventureLevelCtrl::OnEnterRange(engine::Collider* collider) {
  if (!m_EnterRangeFunc) return;
  if (engine::GameObject* go = ObjectOf(collider)) m_EnterRangeFunc(go);
}

void AdventureLevelCtrl::OnExitRange(engine::Collider* collider) {
  if (!m_ExitRangeFunc) return;
  if (engine::GameObject* go = ObjectOf(collider)) m_ExitRangeFunc(go);
}

void AdventureLevelCtrl::OnStayRange(engine::Collider* collider, bool inFront) {
  if (!m_StayRangeFunc) return;
  if (engine::GameObject* go = ObjectOf(collider)) m_StayRangeFunc(go, inFront);
}

// ---- helpers ---------------------------------------------------------------

DollControl* AdventureLevelCtrl::DollOf(PlayerMoveController* ctrl) {
  ctrl = engine::Ref<PlayerMoveController>(ctrl).get();
  return ctrl ? engine::Ref<DollControl>(ctrl->PlayerDoll()).get() : nullptr;
}

ActorCtrlBase* AdventureLevelCtrl::ActorOf(PlayerMoveController* ctrl) {
  DollControl* doll = DollOf(ctrl);
  return doll ? engine::Ref<ActorCtrlBase>(doll->ActorCtrl()).get() : nullptr;
}

bool AdventureLevelCtrl::IsPose(const Vector3& pos, const engine::Quaternion& rot, const char* operation) {
  // A character put where no number is would be drawn nowhere, off its
  // mesh for good, and the camera's follow of it would stand; a turn of no
  // number, or of no length (which has no direction), would turn it into
  // no number as well.
  const float len2 = glm::dot(rot, rot);
  if (engine::Finite(pos) && std::isfinite(len2) && len2 > 0.0f) return true;
  util::DebugLog::LogErrorFormat("{0}: a place or a turn of no number; the character stays", {operation});
  return false;
}

PlayerMoveController* AdventureLevelCtrl::TakeMoveCtrl(DollControl* doll) {
  engine::GameObject* go = doll->gameObject();
  auto* ctrl = go->GetComponent<PlayerMoveController>();
  if (!ctrl) ctrl = go->AddComponent<PlayerMoveController>();
  // A controller released by an earlier creation forgot its doll; it finds
  // it again here, or every later call on the character would do nothing.
  if (!ctrl->PlayerDoll()) ctrl->Rebind();
  return ctrl;
}

// ---- own player --------------------------------------------------------------

void AdventureLevelCtrl::CreateOwnPlayer(const std::string& modelName, int modelScale, std::int32_t playerId,
                                         const std::string&, const Vector3& bornPos, float, bool, bool castShadow) {
  if (PlayerMoveController* old = m_OwnPlayerMoveCtrl.get()) old->Release(false);
  ResolveSceneRefs();
  engine::Ref<AdventureLevelCtrl> self(this);
  DollControl* doll = GetOrCreateDoll(
      modelName, modelScale, kOwnPlayerName, PlayerRoot ? PlayerRoot->transform() : nullptr, bornPos,
      characters::DollTypeEnum::Player, true, false, false, [self, castShadow](DollControl* d) {
        if (self) self->OnOwnPlayerModelLoaded(d, castShadow);
      });
  if (!doll) return;
  PlayerMoveObj = doll->gameObject();
  const float s = static_cast<float>(modelScale) / 100.0f;
  doll->transform()->SetLocalScale({s, s, s});
  doll->SetBornPos(bornPos, kPetYaw);
  PlayerMoveController* ctrl = TakeMoveCtrl(doll);
  m_OwnPlayerMoveCtrl = ctrl;
  ctrl->PlayerID = playerId;
  ctrl->SetIsOwePlayer(true);
  ctrl->SetPlayerSpeed(PlayerMoveSpeed, PlayerMoveAcceleration);
  ctrl->SetPlayerMoveInfo(MoveIsUseTimeDelta, MoveDisPerFrame);
  ctrl->SetStopDistance(OffsetOfDesAndMaster);
  ctrl->EnterAreaFunc = [self](engine::Collider* c) {
    if (self) self->OnEnterRange(c);
  };
  ctrl->ExitAreaFunc = [self](engine::Collider* c) {
    if (self) self->OnExitRange(c);
  };
  ctrl->StayAreaFunc = [self](engine::Collider* c, bool front) {
    if (self) self->OnStayRange(c, front);
  };
  ctrl->SetIsCanJoyStickUntilAutoGoto(IsCanJoyStickUntilAutoGoto);
  ctrl->SetIsJoyStickMode(true);
  ctrl->SetForwardHalfAngle(NpcForwardHalfAngle);
}

void AdventureLevelCtrl::OnOwnPlayerModelLoaded(DollControl* doll, bool castShadow) {
  engine::GameObject* model = doll ? doll->ModelObj() : nullptr;
  if (!model) return;
  PlayerModelObj = model;
  SetOwnPlayerWalkAniSpeed(PlayerMoveAniSpeed);
  if (castShadow) characters::ShadowProjector::AddShadowCasterList(model, true, true);
}

void AdventureLevelCtrl::SetOwnPlayerWalkAniSpeed(float speed) {
  ActorCtrlBase* actor = ActorOf(m_OwnPlayerMoveCtrl.get());
  if (characters::AnimationCtrl* anim = actor ? actor->AnimCtrl() : nullptr)
    anim->SetAnimSpeed(characters::AnimType::WALK, speed);
}

// ---- pet ---------------------------------------------------------------------

int AdventureLevelCtrl::RandomPetAngle() {
  return engine::Random::Range(1, 10) >= 6 ? engine::Random::Range(70, 90) : engine::Random::Range(-90, -70);
}

Vector3 AdventureLevelCtrl::GetPetBornPos(const Vector3& center, const Vector3& forward) const {
  Vector3 back = -forward;
  if (glm::dot(back, back) > 0.0f) back = glm::normalize(back);
  Vector3 candidate = center;
  for (int i = 0; i < kPointTries; ++i) {
    const Vector3 dir = engine::Euler(0.0f, static_cast<float>(RandomPetAngle()), 0.0f) * back;
    candidate = center + dir * OffsetOfPetAndMaster;
    engine::NavMeshHit hit;
    if (engine::NavMesh::SamplePosition(candidate, hit, kPointSnap, engine::NavMesh::AllAreas)) return hit.position;
  }
  return candidate;
}

void AdventureLevelCtrl::CreatePet(const std::string& modelName, int modelScale, std::int32_t petId,
                                   const Vector3& bornPos, bool castShadow) {
  PlayerMoveController* own = m_OwnPlayerMoveCtrl.get();
  if (!own) return;
  if (PlayerMoveController* old = m_OwnPetMoveCtrl.get()) old->Release(false);
  ResolveSceneRefs();
  const Vector3 forward = own->transform()->forward();
  const Vector3 spawn = GetPetBornPos(bornPos, forward);
  engine::Ref<AdventureLevelCtrl> self(this);
  DollControl* doll = GetOrCreateDoll(
      modelName, modelScale, "Pet_" + std::to_string(petId), PlayerRoot ? PlayerRoot->transform() : nullptr, spawn,
      characters::DollTypeEnum::Pet, true, false, false, [self, castShadow](DollControl* d) {
        if (self) self->OnPetModelLoaded(d, castShadow);
      });
  if (!doll) return;
  PlayerPetMoveObj = doll->gameObject();
  doll->SetBornPos(spawn, kPetYaw);
  doll->transform()->SetForward(forward);
  const float s = static_cast<float>(modelScale) / 100.0f;
  doll->transform()->SetLocalScale({s, s, s});
  PlayerMoveController* pet = TakeMoveCtrl(doll);
  m_OwnPetMoveCtrl = pet;
  if (!pet->PlayerDoll())
    util::DebugLog::LogErrorFormat("petMoveCtrl.PlayerDoll[{0}] is null", {std::to_string(petId)});
  pet->PlayerID = 0;
  pet->SetPlayerSpeed(PetMoveSpeed, PlayerMoveAcceleration);
  pet->SetStopDistance(OffsetOfPetAndMaster);
  pet->SetPlayerMoveInfo(PetMoveIsUseTimeDelta, PetMoveDisPerFrame);
  pet->SetIsJoyStickMode(IsPetUseJoystickMode);
  pet->SetIsOwePet(true);
  pet->SetPetTarget(own->transform());
  own->SetPetMoveCtrl(pet);
}

void AdventureLevelCtrl::OnPetModelLoaded(DollControl* doll, bool castShadow) {
  engine::GameObject* model = doll ? doll->ModelObj() : nullptr;
  if (!model) return;
  PlayerPetModelObj = model;
  if (castShadow) characters::ShadowProjector::AddShadowCasterList(model, true, true);
}

// ---- own player's operations ---------------------------------------------------

void AdventureLevelCtrl::SetOwePlayerStopDistance(float distance) {
  DollControl* doll = DollOf(m_OwnPlayerMoveCtrl.get());
  engine::NavMeshAgent* agent = doll ? doll->NavAgent() : nullptr;
  if (!agent || !agent->isActiveAndEnabled()) return;
  OffsetOfDesAndMaster = distance;
  m_OwnPlayerMoveCtrl->SetStopDistance(distance);
}

void AdventureLevelCtrl::SetOwnPlayerCanRunState(bool canRun) {
  PlayerMoveController* own = m_OwnPlayerMoveCtrl.get();
  if (!own) return;
  own->SetIsJoyStickStop(!canRun);
  if (ActorCtrlBase* actor = ActorOf(own)) actor->PlayAnim(characters::AnimType::NONE);
}

void AdventureLevelCtrl::SetCanUseJoyStick(bool on) {
  if (PlayerMoveController* own = m_OwnPlayerMoveCtrl.get()) own->SetIsJoyStickMode(on);
}

void AdventureLevelCtrl::OwnPlayerPlayAnim(characters::AnimType type, float fade) {
  if (ActorCtrlBase* actor = ActorOf(m_OwnPlayerMoveCtrl.get())) actor->PlayAnim(type, fade);
}

void AdventureLevelCtrl::SetOwnPlayerShowState(bool show, bool player, bool pet) {
  PlayerMoveController* own = m_OwnPlayerMoveCtrl.get();
  if (player && own) own->SetShowState(show);
  PlayerMoveController* p = m_OwnPetMoveCtrl.get();
  if (!pet || !p) return;
  p->SetPetTarget(show && own ? own->transform() : nullptr);
  p->SetShowState(show);
}

void AdventureLevelCtrl::SetOwnPlayerCustomPosRot(const Vector3& pos, const engine::Quaternion& rot,
                                                  bool keepAgentOff) {
  DollControl* doll = DollOf(m_OwnPlayerMoveCtrl.get());
  if (doll && IsPose(pos, rot, "SetOwnPlayerCustomPosRot")) doll->SetPosRot(pos, rot, keepAgentOff);
}

void AdventureLevelCtrl::LetOwnPlayerAutoGoTo(const Vector3& target, MoveFunc arrived) {
  PlayerMoveController* own = m_OwnPlayerMoveCtrl.get();
  if (!own) return;
  // A walk the agent refuses (its target off the mesh) starts nothing: the
  // callback of the walk under way stays, or the refused one would be told
  // it had arrived when that walk ends, where it never went.
  // A target reached already is told so at once and starts nothing either:
  // a walk under way goes on (its destination stays) and keeps its callback
  // for its own end, or the new one would be told a second time, there.
  const float ahead = own->remainingDistance();
  const bool walkUnderWay = own->IsAutoMoving() || (ahead > 0.0f && ahead >= own->StopDistance());
  MoveFunc previous = std::move(own->StopMoveFunc);
  own->StopMoveFunc = std::move(arrived);
  bool already = false;
  if (own->GotoTarget(target, false, already)) return;
  if (!already || walkUnderWay) own->StopMoveFunc = std::move(previous);
}

void AdventureLevelCtrl::StopOwnPlayerAutoGoTo() {
  PlayerMoveController* own = m_OwnPlayerMoveCtrl.get();
  DollControl* doll = DollOf(own);
  engine::NavMeshAgent* agent = doll ? doll->NavAgent() : nullptr;
  if (!agent) return;
  own->StopMove();
  if (agent->isActiveAndEnabled()) agent->SetDestination(own->transform()->position());
}

ActorCtrlBase* AdventureLevelCtrl::GetOwnActorCtrl() const { return ActorOf(m_OwnPlayerMoveCtrl.get()); }
ActorCtrlBase* AdventureLevelCtrl::GetOwnPetActorCtrl() const { return ActorOf(m_OwnPetMoveCtrl.get()); }

}  // namespace scenes
