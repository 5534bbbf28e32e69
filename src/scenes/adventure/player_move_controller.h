#pragma once
// Walks one character of a social or adventure scene: the own character,
// other players, NPCs, map monsters and the companion that follows the own
// character. The controller sits on the character's root object, next to
// its navigation agent, with the character's doll on that object or below.
//
// Three ways of moving: automatic walks (a destination handed to the
// agent), joystick steering (own character only: the joystick's axes turned
// into direct moves of the agent every frame) and following (a companion
// heads for its owner's node every frame). On top of that it keeps the walk
// animation in step (and, for the own character, the walking-sound
// timeline), tells its owner when a walk starts and stops, and moves the
// audio listener with the own character. The trigger volumes the own
// character's trigger body meets are reported by its PlayerAreaTriggers
// (player_area_triggers.h), the name and head-word bubbles over the
// character kept by its PlayerOverheadText (player_overhead_text.h).
//
// Everything it refers to (agent, doll, followed node, companion, target
// object) belongs to the scene and is tested before each use: an object
// that is gone counts as missing, and an operation then does nothing or
// returns false. The owner's callbacks are called synchronously.
#include <cstdint>
#include <functional>
#include <string>

#include "core/timers/timer.h"
#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"
#include "scenes/adventure/player_area_triggers.h"
#include "scenes/adventure/player_overhead_text.h"

namespace engine {
class Collider;
class GameObject;
class NavMeshAgent;
class Transform;
}  // namespace engine
namespace characters {
class DollControl;
}
namespace core {
class GameObjectPool;
}
namespace battle {
class KyrelCmtTimeLineCtrl;
}

namespace scenes {

class PlayerMoveController : public engine::Behaviour {
 public:
  using MoveFunc = std::function<void(PlayerMoveController*, const engine::Vector3&, engine::GameObject*)>;
  using AreaFunc = std::function<void(engine::Collider*)>;
  using StayFunc = std::function<void(engine::Collider*, bool)>;

  // The agent shape the controller imposes.
  static constexpr float kAgentHeight = 1.65f;
  static constexpr float kAgentRadius = 0.01f;
  static constexpr float kAgentAngularSpeed = 1000.0f;
  // How far from a target the nearest mesh point may lie (snap, relocation).
  static constexpr float kSnapDistance = 10.0f;
  // Walk animation cross-fade.
  static constexpr float kWalkFade = 0.12f;
  // The own character's walking-sound timeline and its template.
  static constexpr const char* kMoveSoundName = "SSS_BHeroAudio_Move";

  PlayerMoveController();
  ~PlayerMoveController() override;

  // ---- public fields -------------------------------------------------------
  std::int32_t PlayerID = 0;
  MoveFunc StartMoveFunc;
  MoveFunc StopMoveFunc;
  AreaFunc EnterAreaFunc;
  AreaFunc ExitAreaFunc;
  StayFunc StayAreaFunc;
  bool CanClick = true;

  // ---- properties ----------------------------------------------------------
  // The doll; Init runs first when none is held (once per controller).
  characters::DollControl* PlayerDoll();
  bool IsJoyStickMode() const { return m_bIsJoyStickMode; }
  // Switched off while the stick steers, the steering ends as at a release
  // of the stick.
  void SetIsJoyStickMode(bool on);
  bool IsJoyStickStop() const { return m_bIsJoyStickStop; }
  void SetIsJoyStickStop(bool on) { m_bIsJoyStickStop = on; }
  bool IsCanJoyStickUntilAutoGoto() const { return m_bIsCanJoyStickUntilAutoGoto; }
  void SetIsCanJoyStickUntilAutoGoto(bool on) { m_bIsCanJoyStickUntilAutoGoto = on; }
  bool IsWalkingAniPlay() const { return m_bIsWalking; }
  engine::GameObject* MoveTargetObj() const { return m_MoveTargetObj.get(); }
  // The agent's remaining path length (0 without an agent).
  float remainingDistance() const;
  engine::Transform* PetTarget() const { return m_PetTarget.get(); }
  void SetPetTarget(engine::Transform* target) { m_PetTarget = target; }
  PlayerMoveController* PetMoveCtrl() const { return m_PetMoveCtrl.get(); }
  void SetPetMoveCtrl(PlayerMoveController* pet) { m_PetMoveCtrl = pet; }
  float ForwardHalfAngle() const { return m_fForwardHalfAngle; }
  void SetForwardHalfAngle(float degrees) { m_fForwardHalfAngle = degrees; }
  ui::BubbleInfo* BubblePlayerName() const;
  ui::BubbleInfo* BubbleHeadWord() const;

  // ---- operations ----------------------------------------------------------
  void Init();
  // Finds the doll (and the agent) again after a Release: Init runs once per
  // controller, so a controller whose doll is created again takes it here.
  void Rebind();
  void SetPlayerSpeed(float speed, float acceleration);
  void SetPlayerMoveInfo(bool useTimeDelta, float disPerFrame);
  void SetStopDistance(float distance);
  void SetIsOwePlayer(bool own);
  void SetIsOwePet(bool pet) { m_bIsOwePet = pet; }
  void SetTagetObj(engine::GameObject* target) { m_MoveTargetObj = target; }
  // Starts an automatic walk; true when the agent took the destination.
  // `arrived` is true (and the result false) when the target already lies
  // within the stopping distance + 0.5, horizontally.
  bool GotoTarget(const engine::Vector3& target, bool snap, bool& arrived);
  bool GotoTargetObj(engine::GameObject* target, bool snap, bool& arrived);
  // One direct step of the agent by the offset (facing along it).
  void SetTargetDirection(const engine::Vector3& offset);
  // The agent's destination becomes its own position: the walk ends
  // through the ordinary arrival (StopMoveFunc).
  void StopMove();
  // Own character: the agent is warped onto its position (its path drops).
  void StopWalk();
  void StopWalkAni();
  void UpdateCapsuleCollider();
  // Inert afterwards: stops the walk animation, drops the timers, forgets
  // the doll, releases both bubbles' UI (1 s later when delayed).
  void Release(bool delayed);

  // Overhead texts and showing.
  void SetShowState(bool show);
  void SetPlayerName(const std::string& name, bool atHeadMark, float viewLength, float viewBound);
  void SetPlayerHeadWord(const std::string& text, float duration, bool rotateWithCamera, bool lowered,
                         float viewLength, float viewBound);

  // ---- inspection ----------------------------------------------------------
  bool IsOwePlayer() const { return m_bIsOwePlayer; }
  bool IsOwePet() const { return m_bIsOwePet; }
  bool IsAutoMoving() const { return m_bIsAutoMoving; }
  bool IsJoyStickMoving() const { return m_bJoyStickMoving; }
  bool Inited() const { return m_bInited; }
  float MoveSpeed() const { return m_fMoveSpeed; }
  float MoveAcceleration() const { return m_fMoveAcceleration; }
  float StopDistance() const { return m_fStopDistance; }
  bool MoveIsUseTimeDelta() const { return m_bMoveIsUseTimeDelta; }
  float MoveDisPerFrame() const { return m_fMoveDisPerFrame; }
  engine::NavMeshAgent* NavAgent() const;
  const core::TimerMgr& Timers() const { return m_TimerMgr; }
  const std::string& MoveSoundName() const { return m_sMoveSoundName; }
  bool MoveSoundWanted() const { return m_bMoveSoundWanted; }
  bool MoveSoundLoaded() const { return m_bMoveSoundLoaded; }
  // Whether a load of the walking-sound template is under way.
  bool MoveSoundLoading() const { return m_bMoveSoundLoading; }
  // The walking-sound timeline while it plays, else null.
  battle::KyrelCmtTimeLineCtrl* MoveSoundTimeLine() const;

  // ---- engine notifications ------------------------------------------------
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnTriggerEnter(engine::Collider* other) override;
  void OnTriggerStay(engine::Collider* other) override;
  void OnTriggerExit(engine::Collider* other) override;

 private:
  bool AgentActive() const;
  bool AgentEnabled() const;
  void ApplyAgentShape(engine::NavMeshAgent& agent) const;
  bool UpdateJoyStickMove();
  // The steering ends: the agent walks again, to where the character stands.
  void EndJoyStickMove();
  void StartWalkAni();
  // The load callback of the walking-sound template (null: it did not load).
  void OnMoveSoundLoaded(core::GameObjectPool* pool);
  // The walking-sound timeline's end callback: the controller and the
  // timeline alone, so that it lives in std::function's own room (a walk
  // start sets it without allocating). The controller takes it back from the
  // timeline when it goes (see the destructor).
  struct MoveSoundEnded {
    PlayerMoveController* controller;
    const battle::KyrelCmtTimeLineCtrl* timeline;
    void operator()() const {
      if (controller->IsAlive()) controller->OnMoveSoundEnded(timeline);
    }
  };
  void PlayMoveSound();
  // The walking-sound timeline ended (stopped here or by anyone else).
  void OnMoveSoundEnded(const battle::KyrelCmtTimeLineCtrl* timeline);
  void StopMoveSound(bool immediate);
  void Follow(engine::NavMeshAgent& agent, bool& endFrame);
  // How far this frame's step carries the character: the speed times the
  // frame's time or the fixed step per frame; 0 when either is below 0 or
  // no number.
  float StepLength() const;
  void Relocate(engine::NavMeshAgent& agent, const engine::Vector3& near);
  engine::Vector3 DollPosition() const;
  void CallMove(const MoveFunc& fn);

  // The helpers read the doll, the companion's controller and the timers.
  friend class PlayerAreaTriggers;
  friend class PlayerOverheadText;

  bool m_bIsOwePlayer = false;
  bool m_bIsOwePet = false;
  engine::Ref<engine::NavMeshAgent> m_NavAgent;
  engine::Ref<characters::DollControl> m_PlayerDoll;
  bool m_bIsWalking = false;
  engine::Ref<engine::GameObject> m_MoveTargetObj;
  core::TimerMgr m_TimerMgr;
  float m_fMoveSpeed = 3.5f;
  bool m_bMoveIsUseTimeDelta = false;
  float m_fMoveDisPerFrame = 0.018f;
  float m_fMoveAcceleration = 8.0f;
  float m_fStopDistance = 3.0f;
  engine::Ref<engine::Transform> m_PetTarget;
  engine::Ref<PlayerMoveController> m_PetMoveCtrl;
  bool m_bCanWarpStop = false;
  bool m_bIsJoyStickMode = false;
  bool m_bIsCanJoyStickUntilAutoGoto = true;
  bool m_bIsAutoMoving = false;
  // A walk the agent accepted whose end has not been reported yet: one that
  // ends before the per-frame step saw it walking (the doll's model not yet
  // in) is still told its arrival.
  bool m_bWalkOrdered = false;
  bool m_bIsJoyStickStop = false;
  float m_fForwardHalfAngle = 60.0f;
  bool m_bInited = false;
  bool m_bJoyStickMoving = false;
  engine::Ref<battle::KyrelCmtTimeLineCtrl> m_MoveSoundTimeLine;
  bool m_bMoveSoundLoaded = false;
  // The timeline the end callback was last given to.
  engine::Ref<battle::KyrelCmtTimeLineCtrl> m_MoveSoundEndSetOn;
  std::string m_sMoveSoundName = kMoveSoundName;
  bool m_bMoveSoundWanted = false;
  // A load of the template is under way: walk starts meanwhile ask for
  // nothing more, so that one load holds one reference.
  bool m_bMoveSoundLoading = false;
  PlayerAreaTriggers m_AreaTriggers{*this};
  PlayerOverheadText m_OverheadText{*this};
};

}  // namespace scenes
