#include "scenes/adventure/player_move_controller.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "assets/resource_manager.h"
#include "audio/audio_manager.h"
#include "battle/kyrel_battle_engine.h"
#include "battle/timeline/kyrel_cmt_timeline_ctrl.h"
#include "characters/actor_ctrl_base.h"
#include "characters/doll_control.h"
#include "core/pools/pool_module.h"
#include "engine/core/kept_string.h"
#include "engine/objects/gameobject.h"
#include "engine/navigation/navigation.h"
#include "engine/objects/object.h"
#include "engine/physics/physics.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "lua/ref.h"
#include "script/util.h"
#include "ui/interaction/joystick_axes.h"

namespace scenes {

using characters::AnimType;
using characters::DollControl;
using engine::NavMeshAgent;
using engine::Vector3;
using Bubble = ui::BubbleInfo;

PlayerMoveController::PlayerMoveController() = default;
PlayerMoveController::~PlayerMoveController() {
  // An end callback of this controller left on a timeline would call into
  // freed memory: the timeline keeps nothing of it.
  if (battle::KyrelCmtTimeLineCtrl* t = m_MoveSoundEndSetOn.get())
    if (const auto* end = t->CompleteCallFunc.target<MoveSoundEnded>(); end && end->controller == this)
      t->CompleteCallFunc = nullptr;
}

// ---- agent --------------------------------------------------------------------------

NavMeshAgent* PlayerMoveController::NavAgent() const { return m_NavAgent.get(); }

bool PlayerMoveController::AgentEnabled() const {
  const NavMeshAgent* a = m_NavAgent.get();
  return a && a->enabled();
}

bool PlayerMoveController::AgentActive() const {
  const NavMeshAgent* a = m_NavAgent.get();
  return a && a->enabled() && a->gameObject()->activeInHierarchy();
}

void PlayerMoveController::ApplyAgentShape(NavMeshAgent& agent) const {
  agent.height = kAgentHeight;
  agent.radius = kAgentRadius;
  agent.angularSpeed = kAgentAngularSpeed;
  agent.obstacleAvoidanceType = engine::ObstacleAvoidanceType::LowQualityObstacleAvoidance;
}

float PlayerMoveController::remainingDistance() const {
  const NavMeshAgent* a = m_NavAgent.get();
  return a ? a->remainingDistance() : 0.0f;
}

// ---- set-up -------------------------------------------------------------------------

void PlayerMoveController::Init() {
  if (m_bInited) return;
  m_PlayerDoll = gameObject()->GetComponentInChildren<DollControl>(true);
  m_NavAgent = gameObject()->GetComponent<NavMeshAgent>();
  if (AgentActive()) {
    NavMeshAgent& a = *m_NavAgent;
    ApplyAgentShape(a);
    a.speed = m_fMoveSpeed;
    a.acceleration = m_fMoveAcceleration;
  }
  // The own character is turned by the controller, not by its agent.
  if (m_NavAgent && m_bIsOwePlayer) m_NavAgent->updateRotation = false;
  UpdateCapsuleCollider();
  m_bInited = true;
}

void PlayerMoveController::Rebind() {
  if (!m_bInited) return Init();
  m_PlayerDoll = gameObject()->GetComponentInChildren<DollControl>(true);
  m_NavAgent = gameObject()->GetComponent<NavMeshAgent>();
}

void PlayerMoveController::Start() { Init(); }

DollControl* PlayerMoveController::PlayerDoll() {
  if (!m_PlayerDoll) Init();
  return m_PlayerDoll.get();
}

void PlayerMoveController::SetPlayerSpeed(float speed, float acceleration) {
  m_fMoveSpeed = speed;
  if (AgentActive()) m_NavAgent->speed = speed;
  m_fMoveAcceleration = acceleration;
  if (AgentActive()) m_NavAgent->acceleration = acceleration;
}

void PlayerMoveController::SetPlayerMoveInfo(bool useTimeDelta, float disPerFrame) {
  m_bMoveIsUseTimeDelta = useTimeDelta;
  m_fMoveDisPerFrame = disPerFrame;
}

void PlayerMoveController::SetStopDistance(float distance) {
  if (!AgentActive()) return;
  m_fStopDistance = distance;
  m_NavAgent->stoppingDistance = distance;
}

void PlayerMoveController::SetIsOwePlayer(bool own) {
  m_bIsOwePlayer = own;
  m_bCanWarpStop = own;
  if (!own) return;
  engine::GameObject* go = gameObject();
  auto* body = go->GetComponent<engine::Rigidbody>();
  if (!body) body = go->AddComponent<engine::Rigidbody>();
  body->useGravity = false;
  body->constraints = engine::RigidbodyConstraints::FreezeAll;
  auto* capsule = go->GetComponent<engine::CapsuleCollider>();
  if (!capsule) capsule = go->AddComponent<engine::CapsuleCollider>();
  capsule->set_radius(0.5f);
  capsule->set_height(1.7f);
  capsule->set_center(Vector3(0.0f, capsule->height() * 0.5f, 0.0f));
  capsule->set_isTrigger(true);
  // Marked after Init (the scenes create the controller first): what Init
  // does for the own character is done now, or its agent would go on
  // turning it and its trigger body keep the default size.
  if (m_bInited) {
    if (m_NavAgent) m_NavAgent->updateRotation = false;
    UpdateCapsuleCollider();
  }
}

void PlayerMoveController::UpdateCapsuleCollider() {
  if (!m_bIsOwePlayer) return;
  DollControl* doll = m_PlayerDoll.get();
  if (!doll) return;
  engine::GameObject* model = doll->ModelObj();
  if (!engine::Ref<engine::GameObject>(model)) return;
  auto* box = model->GetComponentInChildren<engine::BoxCollider>(true);
  auto* capsule = gameObject()->GetComponent<engine::CapsuleCollider>();
  if (!box || !capsule) return;
  capsule->set_height(box->size().y);
  capsule->set_center(box->center());
}

// ---- walking ------------------------------------------------------------------------

Vector3 PlayerMoveController::DollPosition() const {
  const DollControl* doll = m_PlayerDoll.get();
  return doll ? doll->transform()->position() : transform()->position();
}

void PlayerMoveController::CallMove(const MoveFunc& fn) {
  if (fn) fn(this, DollPosition(), m_MoveTargetObj.get());
}

bool PlayerMoveController::GotoTarget(const Vector3& targetIn, bool snap, bool& arrived) {
  arrived = false;
  if (!AgentActive()) return false;
  NavMeshAgent& agent = *m_NavAgent;
  Vector3 target = targetIn;
  if (snap) {
    engine::NavMeshHit hit;
    if (engine::NavMesh::SamplePosition(target, hit, kSnapDistance)) target = hit.position;
  }
  const Vector3 p = transform()->position();
  const Vector3 flat(target.x, p.y, target.z);
  if (static_cast<double>(glm::length(flat - p)) <
      static_cast<double>(agent.stoppingDistance) + 0.5) {
    if (m_bIsOwePlayer) CallMove(StopMoveFunc);
    arrived = true;
    return false;
  }
  bool accepted = false;
  try {
    accepted = agent.SetDestination(target);
  } catch (const std::exception&) {
    accepted = false;
  }
  if (!accepted) return false;
  agent.set_isStopped(false);
  m_bWalkOrdered = true;
  // A walk ordered while the stick steers (a range the stick walked into
  // sends the player somewhere) takes over from it: the stick waits from
  // now until the walk arrives. Left steering, the stick would go on moving
  // the player against the walk, the walk would never arrive while the
  // stick is held, and the stick's release would cancel it.
  if (m_bJoyStickMoving && m_bIsWalking && m_bIsCanJoyStickUntilAutoGoto) {
    m_bJoyStickMoving = false;
    m_bIsAutoMoving = true;
  }
  const Vector3 d = target - p;
  if (glm::length(d) > 0.0f) transform()->SetForward(glm::normalize(d));
  return true;
}

bool PlayerMoveController::GotoTargetObj(engine::GameObject* target, bool snap, bool& arrived) {
  arrived = false;
  if (!AgentActive()) return false;
  // A target that is gone leads nowhere.
  if (!engine::Ref<engine::GameObject>(target)) return false;
  const engine::Ref<engine::GameObject> previous = m_MoveTargetObj;
  m_MoveTargetObj = target;
  const bool ok = GotoTarget(target->transform()->position(), snap, arrived);
  // A refused walk leaves no target behind for the next walk's reports.
  if (!ok && !arrived) m_MoveTargetObj = previous;
  return ok;
}

void PlayerMoveController::SetTargetDirection(const Vector3& offset) {
  if (!AgentActive()) return;
  m_NavAgent->Move(offset);
  if (glm::length(offset) > 0.0f) m_NavAgent->transform()->SetForward(glm::normalize(offset));
}

void PlayerMoveController::StopMove() {
  if (!AgentEnabled()) return;
  m_NavAgent->SetDestination(transform()->position());
}

void PlayerMoveController::StopWalk() {
  if (!m_NavAgent || !m_bCanWarpStop) return;
  m_NavAgent->Warp(m_NavAgent->transform()->position());
}

void PlayerMoveController::StartWalkAni() {
  DollControl* doll = m_PlayerDoll.get();
  if (!doll) return;
  characters::ActorCtrlBase* actor = doll->ActorCtrl();
  if (!engine::Ref<characters::ActorCtrlBase>(actor)) return;
  actor->PlayAnim(AnimType::WALK, kWalkFade);
  if (!m_bIsOwePlayer) return;
  m_bMoveSoundWanted = true;
  if (m_MoveSoundTimeLine) return;
  if (m_bMoveSoundLoaded) return PlayMoveSound();
  if (m_bMoveSoundLoading) return;
  m_bMoveSoundLoading = true;
  // The answer may come after this controller is gone: it then gives its
  // reference back itself. The name is a kept string, so a walk start whose
  // template is loaded builds and drops it without allocating.
  const engine::Ref<PlayerMoveController> self(this);
  const engine::KeptString name(m_sMoveSoundName);
  assets::ResourceManager::LoadPrefabAsyncAndCreatePool(name, [self, name](core::GameObjectPool* pool) {
    if (PlayerMoveController* c = self.get()) return c->OnMoveSoundLoaded(pool);
    assets::ResourceManager::ReleaseResource(name);
  });
}

void PlayerMoveController::OnMoveSoundLoaded(core::GameObjectPool* pool) {
  m_bMoveSoundLoading = false;
  if (!pool) {
    // Nothing loaded: the request is given back, and the next walk start
    // asks again.
    assets::ResourceManager::ReleaseResource(m_sMoveSoundName);
    return;
  }
  m_bMoveSoundLoaded = true;
  if (m_bMoveSoundWanted && !m_MoveSoundTimeLine) PlayMoveSound();
}

void PlayerMoveController::PlayMoveSound() {
  DollControl* doll = m_PlayerDoll.get();
  engine::GameObject* model = doll ? doll->ModelObj() : nullptr;
  if (!engine::Ref<engine::GameObject>(model)) return;
  // The play's use of the pool ends with its timeline (the battle engine
  // gives it back), so walking leaves the count as it was.
  battle::KyrelCmtTimeLineCtrl* t = battle::KyrelBattleEngine::PlayTimeLine(
      m_sMoveSoundName, model, model, battle::PlayTimeLineMode::DUNGEON_MODE, false, battle::CameraAnimMode::PLAY);
  if (!t || !t->IsPlaying()) return;
  m_MoveSoundTimeLine = t;
  t->CompleteCallFunc = MoveSoundEnded{this, t};
  m_MoveSoundEndSetOn = engine::Ref<battle::KyrelCmtTimeLineCtrl>(t);
}

void PlayerMoveController::OnMoveSoundEnded(const battle::KyrelCmtTimeLineCtrl* timeline) {
  // The clone is back in its pool and may be handed to another player.
  if (m_MoveSoundTimeLine.raw() == timeline) m_MoveSoundTimeLine.reset();
}

void PlayerMoveController::StopMoveSound(bool immediate) {
  battle::KyrelCmtTimeLineCtrl* t = m_MoveSoundTimeLine.get();
  m_MoveSoundTimeLine.reset();
  if (t) t->Stop(immediate);
}

battle::KyrelCmtTimeLineCtrl* PlayerMoveController::MoveSoundTimeLine() const { return m_MoveSoundTimeLine.get(); }

void PlayerMoveController::StopWalkAni() {
  DollControl* doll = m_PlayerDoll.get();
  characters::ActorCtrlBase* actor = doll ? doll->ActorCtrl() : nullptr;
  if (engine::Ref<characters::ActorCtrlBase>(actor)) actor->PlayAnim(AnimType::NONE);
  // The sound stops also when the doll has gone: nothing else would end
  // its loop.
  if (!m_bIsOwePlayer) return;
  m_bMoveSoundWanted = false;
  StopMoveSound(true);
}

bool PlayerMoveController::UpdateJoyStickMove() {
  Vector3 input(ui::JoystickAxes::GetAxis("Horizontal"), 0.0f, ui::JoystickAxes::GetAxis("Vertical"));
  // Each axis runs -1..1: a stick pushed to a corner reads a longer vector
  // than one pushed straight, and must not walk faster for it.
  if (const float len2 = glm::dot(input, input); len2 > 1.0f) input /= std::sqrt(len2);
  if (glm::dot(input, input) <= 0.01f || m_bIsJoyStickStop || (m_bIsCanJoyStickUntilAutoGoto && m_bIsAutoMoving)) {
    if (m_bJoyStickMoving) EndJoyStickMove();
    return false;
  }
  m_MoveTargetObj.reset();
  if (!m_bJoyStickMoving) {
    if (AgentEnabled()) m_NavAgent->set_isStopped(true);
    m_bJoyStickMoving = true;
    StartWalkAni();
    m_bIsWalking = true;
    // The event's arguments never change: made once.
    static const std::vector<lua::Value> kBeginArgs{lua::Value(std::string("OnJoystickModeBegin"))};
    static const std::string kModule = "EventManager", kFunction = "OnGlobalEvent";
    script::Util::CallMethod(kModule, kFunction, kBeginArgs);
  }
  SetTargetDirection(input * StepLength());
  return true;
}

float PlayerMoveController::StepLength() const {
  const float scale = m_bMoveIsUseTimeDelta ? engine::Time::foregroundScaledDeltaTime() : m_fMoveDisPerFrame;
  // A speed or a step of the wrong sign (a script's slip) would carry the
  // character backwards: against the stick, or a companion away from its
  // owner for good. It stands until the setting is good again, as a walk
  // on the mesh does.
  if (!(m_fMoveSpeed >= 0.0f) || !(scale >= 0.0f)) return 0.0f;
  return m_fMoveSpeed * scale;
}

void PlayerMoveController::EndJoyStickMove() {
  m_bJoyStickMoving = false;
  if (AgentEnabled()) {
    m_NavAgent->set_isStopped(false);
    m_NavAgent->SetDestination(transform()->position());
  }
}

void PlayerMoveController::SetIsJoyStickMode(bool on) {
  m_bIsJoyStickMode = on;
  // Left standing, the steering would keep the agent stopped, and the
  // release the stick's return then sees would cancel whatever walk was
  // ordered meanwhile.
  if (!on && m_bJoyStickMoving) EndJoyStickMove();
}

void PlayerMoveController::Relocate(NavMeshAgent& agent, const Vector3& near) {
  engine::NavMeshHit hit;
  if (!engine::NavMesh::SamplePosition(near, hit, kSnapDistance)) return;
  if (DollControl* doll = m_PlayerDoll.get()) doll->transform()->SetPosition(hit.position);
  agent.Warp(hit.position);
}

void PlayerMoveController::Follow(NavMeshAgent& agent, bool& endFrame) {
  endFrame = false;
  const Vector3 t = m_PetTarget->position();
  if (m_bIsJoyStickMode) {
    const Vector3 d = t - DollPosition();
    const float gap = glm::length(d);
    // A distance below 0 is none: kept as it is, it would carry every last
    // step past the owner to the far side, and the companion would step
    // past it and back for as long as it follows.
    const float keep = std::max(agent.stoppingDistance, 0.0f);
    if (gap > keep) {
      float step = StepLength();
      // A step that would pass the followed node (a long frame's, a load's
      // hitch) ends where the companion keeps its distance instead of
      // beyond its owner, from where it would have to walk all the way back.
      if (step > gap) step = gap - keep;
      SetTargetDirection(d / gap * step);
      agent.set_isStopped(true);
      StartWalkAni();
      m_bIsWalking = true;
      endFrame = true;
    }
    return;
  }
  if (agent.isOnNavMesh()) {
    bool accepted = false;
    try {
      accepted = agent.SetDestination(t);
    } catch (const std::exception&) {
      accepted = false;
    }
    if (!accepted) Relocate(agent, t);
    return;
  }
  Relocate(agent, t);
}

void PlayerMoveController::Update() {
  m_TimerMgr.OnUpdate(engine::Time::deltaTime());
  DollControl* doll = m_PlayerDoll.get();
  if (!doll || !engine::Ref<characters::ActorCtrlBase>(doll->ActorCtrl())) return;
  if (m_bIsOwePlayer && m_bIsJoyStickMode && UpdateJoyStickMove()) return;
  if (AgentActive()) {
    NavMeshAgent& a = *m_NavAgent;
    if (a.stoppingDistance != m_fStopDistance) a.stoppingDistance = m_fStopDistance;
    if (a.speed != m_fMoveSpeed) a.speed = m_fMoveSpeed;
    if (a.acceleration != m_fMoveAcceleration) a.acceleration = m_fMoveAcceleration;
    if (a.angularSpeed != kAgentAngularSpeed) ApplyAgentShape(a);
    if (m_PetTarget) {
      bool endFrame = false;
      Follow(a, endFrame);
      if (endFrame) return;
    }
  }
  // A callback or the follow step may have taken the doll or the agent away.
  doll = m_PlayerDoll.get();
  if (!AgentActive() || !doll) return;
  characters::ActorCtrlBase* actor = doll->ActorCtrl();
  if (!engine::Ref<characters::ActorCtrlBase>(actor)) return;
  if (m_bIsOwePlayer) {
    audio::AudioManager::CameraModuleMode = false;
    audio::AudioManager::SetAudioListenerPos(transform()->position());
  }
  if (doll->transform() != transform()) doll->transform()->SetLocalRotation(transform()->localRotation());
  const NavMeshAgent& a = *m_NavAgent;
  const float r = a.remainingDistance();
  const float s = a.stoppingDistance;
  // Arrived below the stopping distance, or at the path's end: with a
  // stopping distance of 0 or below (or no number) the agent walks onto the
  // point itself, where nothing is left below it, and the walk would never
  // end (the walk shown for good, the stick held off by the walk).
  if (r < s || r <= NavMeshAgent::kPathEndDistance) {
    // A walking sound left playing is stopped like a walk. A walk that
    // ended while the doll had no model yet (ordered with the character's
    // creation) was never seen walking: it arrives now all the same, or
    // its caller would wait for good.
    if (!m_bIsWalking && !m_bWalkOrdered && (!m_bIsOwePlayer || !m_MoveSoundTimeLine)) return;
    m_bIsWalking = false;
    m_bWalkOrdered = false;
    StopWalkAni();
    CallMove(StopMoveFunc);
    // A walk the arrival's callback ordered (the next leg of a scripted
    // round) goes on as this one did: the stick still waits for it. Taken
    // for ended, it would give the held stick the player from the next
    // frame, and the new walk would be told it arrived where the stick
    // let go of it.
    if (!m_bWalkOrdered) m_bIsAutoMoving = false;
  } else {
    if (m_bIsWalking && actor->IsPlayingAnim(AnimType::WALK)) return;
    m_bIsWalking = true;
    StartWalkAni();
    CallMove(StartMoveFunc);
    m_bIsAutoMoving = true;
  }
}

void PlayerMoveController::OnDisable() { StopWalkAni(); }

void PlayerMoveController::Release(bool delayed) {
  StopWalkAni();
  m_bWalkOrdered = false;
  m_TimerMgr.Clear();
  m_PlayerDoll.reset();
  m_OverheadText.Release(delayed);
}

void PlayerMoveController::OnDestroy() {
  if (m_bMoveSoundLoaded) {
    m_bMoveSoundLoaded = false;
    StopMoveSound(false);
    assets::ResourceManager::ReleaseResource(m_sMoveSoundName);
  }
  Release(false);
}

// ---- trigger volumes and overhead texts ---------------------------------------------

void PlayerMoveController::OnTriggerEnter(engine::Collider* other) { m_AreaTriggers.OnEnter(other); }
void PlayerMoveController::OnTriggerStay(engine::Collider* other) { m_AreaTriggers.OnStay(other); }
void PlayerMoveController::OnTriggerExit(engine::Collider* other) { m_AreaTriggers.OnExit(other); }

Bubble* PlayerMoveController::BubblePlayerName() const { return m_OverheadText.PlayerName(); }
Bubble* PlayerMoveController::BubbleHeadWord() const { return m_OverheadText.HeadWord(); }

void PlayerMoveController::SetShowState(bool show) {
  DollControl* doll = m_PlayerDoll.get();
  if (!doll) return;
  engine::GameObject* model = doll->ModelObj();
  if (!engine::Ref<engine::GameObject>(model)) return;
  model->SetActive(show);
  m_OverheadText.SetShown(show);
}

void PlayerMoveController::SetPlayerName(const std::string& name, bool atHeadMark, float viewLength,
                                         float viewBound) {
  m_OverheadText.SetPlayerName(name, atHeadMark, viewLength, viewBound);
}

void PlayerMoveController::SetPlayerHeadWord(const std::string& text, float duration, bool rotateWithCamera,
                                             bool lowered, float viewLength, float viewBound) {
  m_OverheadText.SetPlayerHeadWord(text, duration, rotateWithCamera, lowered, viewLength, viewBound);
}

}  // namespace scenes
