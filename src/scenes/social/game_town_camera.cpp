// The town's follow camera (the player's, a point's or an area's
// configuration), the area effects, the scene sounds, and the sequences
// around the own home's door: the first-entry flight, leaving home, entering
// at once and going home. Animators are started through their parameters and
// followed by their current states; every delay is a timer of the base.
#include <algorithm>

#include "audio/audio_manager.h"
#include "camera/head_look_camera.h"
#include "camera/head_look_camera_config.h"
#include "characters/doll_control.h"
#include "core/facade.h"
#include "core/names.h"
#include "engine/animation/animation.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/navigation/navigation.h"
#include "engine/physics/physics.h"
#include "engine/objects/transform.h"
#include "lua/stack.h"
#include "scenes/social/area_effect_config.h"
#include "scenes/adventure/player_move_controller.h"
#include "scenes/social/game_town_scene_control.h"

namespace scenes {

namespace {

using camera::HeadLookCameraConfig;
using camera::HeadLookCameraConfigObj;
using camera::HeadLookCameraType;

// Highest level first, because ApplyCameraTarget takes the front entry: levels 1, 3, 2 become 3,
// 2, 1. Entries must not be null; OnOwnPlayerEnterArea adds only configurations that passed
// IsAreaConfig. The order among equal levels is not fixed, as std::sort is not stable.
void SortByLevel(std::vector<std::shared_ptr<HeadLookCameraConfig>>& list) {
  std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a->m_Level > b->m_Level; });
}

// An area's configuration; one without a configuration is of no kind.
bool IsAreaConfig(const HeadLookCameraConfigObj& cfg) {
  return cfg.m_Config && cfg.m_Config->m_HeadLookCameraType == HeadLookCameraType::Area;
}

bool IsState(const engine::Animator* anim, std::string_view state) {
  return anim && anim->currentStateName() == state;
}

void PlayDoorSound() {
  auto* audio =
      core::AppFacade::Instance().FindManager<audio::AudioManager>(core::ManagerName::AudioMgr);
  if (audio) audio->Play(audio::SoundType::SE, GameTownSceneControl::kDoorSoundId);
}

}  // namespace

camera::HeadLookCamera* GameTownSceneControl::HeadLookCamera() const { return m_HeadLookCamera.get(); }

// Looks on the controller's own object and keeps what it finds. The other methods here read the
// kept reference and skip their camera work while it is empty, so the animated entries call this
// first.
camera::HeadLookCamera* GameTownSceneControl::FindHeadLookCamera() {
  if (!m_HeadLookCamera)
    m_HeadLookCamera = engine::Ref<camera::HeadLookCamera>(gameObject()->GetComponent<camera::HeadLookCamera>());
  return m_HeadLookCamera.get();
}

// ---- camera target ----

void GameTownSceneControl::ApplyCameraTarget(engine::Transform* target,
                                             const std::shared_ptr<HeadLookCameraConfig>& config) {
  camera::HeadLookCamera* cam = m_HeadLookCamera.get();
  if (!cam) return;
  // A given configuration wins, then the highest-level area the player is in, then none at all.
  // With areas of level 5 and 2 entered and no configuration given, the level 5 one is used, and
  // only that case passes true.
  if (config)
    cam->SetTarget(target, config, false);
  else if (!m_AreaCameraConfigs.empty())
    cam->SetTarget(target, m_AreaCameraConfigs.front(), true);
  else
    cam->SetTarget(target, nullptr, false);
}

// Passes no configuration, so the choice falls to the entered areas. Whoever changes
// m_AreaCameraConfigs calls this afterwards to make the change visible.
void GameTownSceneControl::ApplyOwnCameraTarget() {
  if (PlayerMoveController* own = m_OwnMoveCtrl.get()) ApplyCameraTarget(own->transform(), nullptr);
}

void GameTownSceneControl::OnOwnPlayerEnterArea(engine::Collider* collider) {
  if (!engine::Ref<engine::Collider>(collider)) return;
  engine::GameObject* go = collider->gameObject();
  // An object with a camera config of another kind (a point or the player)
  // is no area: it changes neither the camera nor any area effect.
  if (auto* cfg = go->GetComponent<HeadLookCameraConfigObj>()) {
    if (!IsAreaConfig(*cfg)) return;
    // The own player made anew where the one before it stood stays in the area.
    std::erase(m_LeftAreaConfigs, cfg->m_Config);
    if (std::find(m_AreaCameraConfigs.begin(), m_AreaCameraConfigs.end(), cfg->m_Config) ==
        m_AreaCameraConfigs.end())
      m_AreaCameraConfigs.push_back(cfg->m_Config);
    // Sorting comes before the target is applied, which reads only the front entry.
    SortByLevel(m_AreaCameraConfigs);
    ApplyOwnCameraTarget();
  }
  if (auto* fx = go->GetComponent<AreaEffectConfigObj>()) {
    for (const auto& entry : fx->m_Configs) {
      if (!entry) continue;
      // Taking the entry off the leaving list keeps LeaveMarkedAreas from stopping an effect whose
      // area the new body stands in.
      std::erase(m_LeftAreaEffects, entry);
      if (std::find(m_ActiveAreaEffects.begin(), m_ActiveAreaEffects.end(), entry) == m_ActiveAreaEffects.end())
        m_ActiveAreaEffects.push_back(entry);
      // The delayed start is scheduled on every entry into the area, even when the effect is
      // already listed as active. The entry is given the timer, as it is for the delayed stop.
      entry->HoldPendingTimer(SetDelayTimeCallback(entry->m_StartDelayTime, AreaEffectConfig::StartLater(entry)));
    }
  }
}

// Mirrors the entry: leaving the level 5 area while still in a level 2 one gives the camera the
// level 2 configuration, and leaving the last one applies the target with none. Effects stop after
// their own m_StopDelayTime.
void GameTownSceneControl::OnOwnPlayerExitArea(engine::Collider* collider) {
  if (!engine::Ref<engine::Collider>(collider)) return;
  engine::GameObject* go = collider->gameObject();
  if (auto* cfg = go->GetComponent<HeadLookCameraConfigObj>()) {
    if (!IsAreaConfig(*cfg)) return;
    std::erase(m_AreaCameraConfigs, cfg->m_Config);
    SortByLevel(m_AreaCameraConfigs);
    ApplyOwnCameraTarget();
  }
  if (auto* fx = go->GetComponent<AreaEffectConfigObj>()) {
    for (const auto& entry : fx->m_Configs) {
      if (!entry) continue;
      std::erase(m_ActiveAreaEffects, entry);
      entry->HoldPendingTimer(SetDelayTimeCallback(entry->m_StopDelayTime, AreaEffectConfig::StopLater(entry)));
    }
  }
}

// Only marks the areas as left; the active lists stay untouched, so a player recreated on the spot
// causes no change of view. OnOwnPlayerEnterArea takes marks away again, and LeaveMarkedAreas
// carries out those that remain.
void GameTownSceneControl::OwnBodyGone() {
  // A destroyed body gets no leave from the triggers: unless the next own
  // body is found in them, its areas would keep the camera's view and their
  // effects for good.
  for (const auto& config : m_AreaCameraConfigs)
    if (std::find(m_LeftAreaConfigs.begin(), m_LeftAreaConfigs.end(), config) == m_LeftAreaConfigs.end())
      m_LeftAreaConfigs.push_back(config);
  for (const auto& entry : m_ActiveAreaEffects)
    if (std::find(m_LeftAreaEffects.begin(), m_LeftAreaEffects.end(), entry) == m_LeftAreaEffects.end())
      m_LeftAreaEffects.push_back(entry);
  if (!m_LeftAreaConfigs.empty() || !m_LeftAreaEffects.empty()) m_LeftAreasFrame = engine::Time::frameCount();
}

void GameTownSceneControl::LeaveMarkedAreas() {
  // The triggers of the removal's frame may have run before it.
  if (m_LeftAreasFrame < 0 || engine::Time::frameCount() <= m_LeftAreasFrame) return;
  m_LeftAreasFrame = -1;
  const std::vector<std::shared_ptr<HeadLookCameraConfig>> configs = std::move(m_LeftAreaConfigs);
  const std::vector<std::shared_ptr<AreaEffectConfig>> effects = std::move(m_LeftAreaEffects);
  m_LeftAreaConfigs.clear();
  m_LeftAreaEffects.clear();
  bool viewChanged = false;
  // The erase must stand left of the ||. The other way round, the short circuit would skip every
  // configuration after the first one erased. Erasing keeps the order by level, so no new sort is
  // needed.
  for (const auto& config : configs) viewChanged = std::erase(m_AreaCameraConfigs, config) > 0 || viewChanged;
  if (viewChanged) ApplyOwnCameraTarget();
  for (const auto& entry : effects) {
    // An effect that already left the active list has its stop scheduled by the exit trigger and
    // gets no second one here.
    if (!entry || std::erase(m_ActiveAreaEffects, entry) == 0) continue;
    entry->HoldPendingTimer(SetDelayTimeCallback(entry->m_StopDelayTime, AreaEffectConfig::StopLater(entry)));
  }
}

void GameTownSceneControl::OnOwnPlayerStartMove() {
  // A door walk moves the player too, and the camera then belongs to the sequence; applying the
  // target here would interfere with it. OnOwnPlayerStopMove holds back for the same reason.
  if (m_IsWalkingOut || m_IsWalkingIn || m_CameraAniPlaying) return;
  ApplyOwnCameraTarget();
}

void GameTownSceneControl::OnOwnPlayerStopMove(engine::GameObject* targetObj) {
  // Comes before the checks below, so the ground effect goes on every stop, including stops
  // without a target object.
  DeleteGroundEffect();
  if (m_IsWalkingOut || m_IsWalkingIn || m_CameraAniPlaying) return;
  if (!engine::Ref<engine::GameObject>(targetObj)) return;
  auto* cfg = targetObj->GetComponent<HeadLookCameraConfigObj>();
  // The arrived-at object becomes the camera's target only if its configuration asks for it. If
  // that holds no m_Config, ApplyCameraTarget falls back to the entered areas.
  if (cfg && cfg->m_IsSetConfigToTarget) ApplyCameraTarget(targetObj->transform(), cfg->m_Config);
  if (m_OnOwnPlayerArriveLuaFunc.IsAlive()) m_OnOwnPlayerArriveLuaFunc.Invoke<void>(m_LuaSelf, targetObj);
}

void GameTownSceneControl::ResetCameraTarget() {
  // Inside an area the camera keeps the area's view; this acts only when no area is entered and
  // the own player is in the table.
  if (m_PlayerDic.count(m_OwnPlayerId) && m_AreaCameraConfigs.empty()) ApplyOwnCameraTarget();
}

void GameTownSceneControl::ChangeCameraDistanceByOffset(float offset) {
  if (camera::HeadLookCamera* cam = m_HeadLookCamera.get()) cam->ChangeCameraDistanceByOffset(offset);
}

void GameTownSceneControl::CameraAniState(bool isPlaying) {
  if (camera::HeadLookCamera* cam = m_HeadLookCamera.get()) cam->CameraAniState(isPlaying, false);
}

float GameTownSceneControl::GetHeadLookCameraYawAngle() const {
  camera::HeadLookCamera* cam = m_HeadLookCamera.get();
  const HeadLookCameraConfig* now = cam ? cam->NowConfig() : nullptr;
  return now ? now->m_YawAngle : 0.0f;
}

void GameTownSceneControl::PlaySceneSounds() {
  for (const auto& obj : m_SoundConfigObjs)
    if (obj) obj->PlaySound();
}

// ---- entry sequences ----

void GameTownSceneControl::ShowOwnPlayer(bool show) {
  if (PlayerMoveController* own = m_OwnMoveCtrl.get()) own->SetShowState(show);
}

// Starts the first flight and leaves the rest to UpdateCameraAni: once Camera_02 has played,
// TryPlayLeaveHome walks the player out, and after Camera_03 onFinish is called. The player stays
// hidden and clicks stay off until the first step of that walk.
void GameTownSceneControl::EnterTownWithFirstEnterTownAni(std::function<void()> onFinish) {
  m_EnterTownCallback = std::move(onFinish);
  camera::HeadLookCamera* cam = FindHeadLookCamera();
  if (!cam) return;
  cam->CameraAniState(true, false);
  if (engine::Animator* anim = m_CameraMoveAnimator.get()) anim->SetBool("IsPlay", true);
  m_CameraAniStarted = true;
  ShowOwnPlayer(false);
  CanClick = false;
}

// Skips the flight and begins with the walk out; onFinish again waits for the end of Camera_03.
void GameTownSceneControl::EnterTownWithLeaveHomeAni(std::function<void()> onFinish) {
  m_EnterTownCallback = std::move(onFinish);
  FindHeadLookCamera();
  TryPlayLeaveHome();
}

// Setting IsPlay does not change the state at once, so this polls until one of the two states is
// current. Clearing m_CameraAniStarted then makes sure that its timer is set once and not on each
// later call.
void GameTownSceneControl::UpdateCameraAni() {
  engine::Animator* anim = m_CameraMoveAnimator.get();
  if (!anim || !m_CameraAniStarted) return;
  const engine::AnimatorStateInfo state = anim->GetCurrentAnimatorStateInfo(0);
  engine::Ref<GameTownSceneControl> self(this);
  if (state.IsName("Camera_02")) {
    m_CameraAniStarted = false;
    m_CameraAniPlaying = true;
    SetDelayTimeCallback(state.length, [self] {
      if (!self) return;
      self->m_CameraAniPlaying = false;
      // IsPlay is cleared before the walk begins, because TryPlayLeaveHome sets it again; in the
      // other order the new animation's start would be undone.
      if (engine::Animator* a = self->m_CameraMoveAnimator.get()) a->SetBool("IsPlay", false);
      self->TryPlayLeaveHome();
    });
  } else if (state.IsName("Camera_03")) {
    m_CameraAniStarted = false;
    m_CameraAniPlaying = true;
    SetDelayTimeCallback(state.length, [self] {
      if (!self) return;
      self->m_CameraAniPlaying = false;
      self->CameraAniState(false);
      if (engine::Animator* a = self->m_CameraMoveAnimator.get()) a->SetBool("IsPlay", false);
      // The callback is moved out and the member emptied before the call, so a callback that
      // starts another entry can store its own onFinish without having it wiped. The explicit
      // nullptr is needed because a moved-from std::function need not be empty.
      if (auto done = std::move(self->m_EnterTownCallback)) {
        self->m_EnterTownCallback = nullptr;
        done();
      }
    });
  }
}

void GameTownSceneControl::BeginLeaveHomeCamera() {
  if (camera::HeadLookCamera* cam = m_HeadLookCamera.get()) cam->CameraAniState(true, false);
  if (engine::Animator* anim = m_CameraMoveAnimator.get()) {
    // The controller goes in before the parameter is set, so that IsPlay reaches the controller
    // that is to play.
    anim->set_runtimeAnimatorController(m_RuntimeAnimatorController);
    anim->SetBool("IsPlay", true);
  }
  m_CameraAniStarted = true;
}

// Keeps the timer so that StopSequenceSteps can cancel it. Delays that must outlive a change of
// door walk use SetDelayTimeCallback instead.
void GameTownSceneControl::SequenceStep(float delay, std::function<void()> step) {
  m_SequenceTimers.push_back(m_TimerMgr.Wait(delay, 0.0f, -1.0f, std::move(step)));
}

void GameTownSceneControl::StopSequenceSteps() {
  for (const auto& timer : m_SequenceTimers)
    if (timer) timer->Stop();
  m_SequenceTimers.clear();
}

void GameTownSceneControl::TryPlayLeaveHome() {
  // A walk through the door replaces the one under way: its delayed steps
  // would otherwise move, show or hide the player in the middle of this one.
  StopSequenceSteps();
  // The last step of an earlier walk out disables this animator, so it has to be enabled before
  // BeginLeaveHomeCamera uses it.
  if (engine::Animator* anim = m_CameraMoveAnimator.get()) anim->SetEnabled(true);
  CanClick = false;
  OpenHomeDoor();
  if (PlayerMoveController* own = m_OwnMoveCtrl.get()) own->SetIsJoyStickMode(false);
  SetHomeDoorObstacleState(false);
  BeginLeaveHomeCamera();
  engine::Ref<GameTownSceneControl> self(this);
  // With a door time of 1 and an animation time of 2, the player appears and starts walking at 1,
  // and gets the joystick back at 3, when the door obstacle returns as well. The second step is
  // queued inside the first, so the delays add up, and stopping the first also prevents the
  // second.
  SequenceStep(OwnPlayerLeaveHomeDoorOpenTime, [self] {
    if (!self) return;
    if (PlayerMoveController* own = self->m_OwnMoveCtrl.get()) {
      own->SetShowState(true);
      // The walk out runs from Other_Born0 to PF_Born, so the doll is placed at the start before
      // the goto is given. TryPlayGoHome uses the same two points the other way round.
      if (characters::DollControl* doll = DollOf(own))
        doll->SetBornPos(self->SceneObjPosOrZero(SceneObjEnum::Other_Born0), 180.0f);
      self->OwnPlayerGoto(self->SceneObjPosOrZero(SceneObjEnum::PF_Born));
      self->m_IsWalkingOut = true;
    }
    self->CanClick = true;
    self->SequenceStep(self->OwnPlayerLeaveHomeAniTime, [self] {
      if (!self) return;
      if (engine::Animator* anim = self->m_CameraMoveAnimator.get()) anim->SetEnabled(false);
      if (PlayerMoveController* own = self->m_OwnMoveCtrl.get()) own->SetIsJoyStickMode(true);
      self->SetHomeDoorObstacleState(true);
    });
  });
}

// Uses no sequence timer and does not touch m_EnterTownCallback. IsPlay and m_CameraAniStarted are
// left alone as well, so this entry starts no camera animation for UpdateCameraAni to follow.
void GameTownSceneControl::EnterTownWithNoAni() {
  SetPetFollow(m_OwnPlayerId, false);
  if (camera::HeadLookCamera* cam = m_HeadLookCamera.get()) {
    cam->ChangeCameraImmediately = true;
    cam->CameraAniState(true, false);
    cam->CameraAniState(false, true);
  }
  CanClick = true;
  if (engine::Animator* anim = m_CameraMoveAnimator.get()) anim->set_runtimeAnimatorController(m_RuntimeAnimatorController);
  OpenHomeDoor();
}

void GameTownSceneControl::TryPlayGoHome(float delay, std::function<void()> onFinish) {
  StopSequenceSteps();
  CanClick = false;
  ShowOwnPlayer(true);
  if (PlayerMoveController* own = m_OwnMoveCtrl.get()) {
    if (characters::DollControl* doll = DollOf(own))
      doll->SetBornPos(SceneObjPosOrZero(SceneObjEnum::PF_Born), 0.0f);
    OwnPlayerGoto(SceneObjPosOrZero(SceneObjEnum::Other_Born0));
    m_IsWalkingIn = true;
  }
  OpenHomeDoor();
  engine::Ref<GameTownSceneControl> self(this);
  // The walk in ends when the delay is over, not on arrival, so the delay has to cover the way to
  // the door. The callback comes last and finds the player hidden and m_IsWalkingIn cleared.
  SequenceStep(delay, [self, done = std::move(onFinish)] {
    if (!self) return;
    self->CloseHomeDoor();
    self->ShowOwnPlayer(false);
    self->m_IsWalkingIn = false;
    if (done) done();
  });
  // Set after OwnPlayerGoto, so that 0 holds whatever distance the goto left, and the player walks
  // right up to the point.
  if (PlayerMoveController* own = m_OwnMoveCtrl.get()) own->SetStopDistance(0.0f);
  SetPetFollow(m_OwnPlayerId, true);
  PlayerMoveController* pet = Live(m_PetDic, m_OwnPlayerId);
  characters::DollControl* petDoll = DollOf(pet);
  // The pet gets its own destination, Other_BornPet; without a pet, a doll or an agent the player
  // goes in alone.
  if (petDoll && m_OwnMoveCtrl)
    if (engine::NavMeshAgent* agent = petDoll->NavAgent())
      agent->SetDestination(SceneObjPosOrZero(SceneObjEnum::Other_BornPet));
}

void GameTownSceneControl::SetHomeDoorObstacleState(bool active) {
  if (engine::GameObject* obstacle = m_HomeDoorObstacle.get()) obstacle->SetActive(active);
}

// ---- the door ----

void GameTownSceneControl::UpdateHomeDoor() {
  engine::Animator* door = m_HomeDoorAnimator.get();
  PlayerMoveController* own = m_OwnMoveCtrl.get();
  if (!door || !own) return;
  engine::Ref<GameTownSceneControl> self(this);
  // The walk out is over once the agent is within its stopping distance, for example 0.3 left with
  // a distance of 0.5. Clearing the flag first lets the pet's delayed change be scheduled only
  // once.
  if (m_IsWalkingOut) {
    characters::DollControl* doll = DollOf(own);
    engine::NavMeshAgent* agent = doll ? doll->NavAgent() : nullptr;
    if (agent && agent->remainingDistance() <= agent->stoppingDistance) {
      m_IsWalkingOut = false;
      SetDelayTimeCallback(1.0f, [self] {
        if (self) self->SetPetFollow(self->m_OwnPlayerId, false);
      });
    }
  }
  // m_DoorOpening lasts from the request until the animator is seen in DoorOpen. The parameter is
  // cleared one state length later; the timer holds the animator itself, which may be gone by
  // then.
  if (m_DoorOpening && IsState(door, "DoorOpen")) {
    m_DoorOpening = false;
    engine::Ref<engine::Animator> held(door);
    SetDelayTimeCallback(door->GetCurrentAnimatorStateInfo(0).length, [held] {
      if (held) held->SetBool("DoorOpen", false);
    });
  }
  // Closing counts as finished when the door is back in Default, and its parameter is cleared at
  // once so that the next opening starts without it.
  if (m_DoorClosing && IsState(door, "Default")) {
    m_DoorClosing = false;
    door->SetBool("DoorClose", false);
  }
}

// Opens only from Default, so repeated calls while the door is opening or open neither restart it
// nor repeat the sound. UpdateHomeDoor finishes what is begun here.
void GameTownSceneControl::OpenHomeDoor() {
  engine::Animator* door = m_HomeDoorAnimator.get();
  if (m_DoorOpening || !door) return;
  if (!IsState(door, "Default")) return;
  m_DoorOpening = true;
  door->SetBool("DoorOpen", true);
  PlayDoorSound();
}

void GameTownSceneControl::CloseHomeDoor() {
  engine::Animator* door = m_HomeDoorAnimator.get();
  if (m_DoorClosing || !door) return;
  // A door that has not reached DoorOpen is left as it is: no flag, no parameter, no sound.
  if (!IsState(door, "DoorOpen")) return;
  m_DoorClosing = true;
  door->SetBool("DoorClose", true);
  PlayDoorSound();
}

}  // namespace scenes
