/*
 * Switches a challenge map's presentation and lends the camera to boss views. Focus records the
 * camera pose, turns the map control off and starts a move to the boss's anchor; Back starts the
 * return move, and the mover's finish callback, set in Awake, turns the map control on again.
 * m_bRestoreMapCtrl tells that callback which of the two moves has ended. Taps go from the
 * recognizer through a ray cast to the scripts' TapAction.
 */
#include "scenes/adventure/adv_challenge_ctrl.h"

#include "camera/camera_module.h"
#include "camera/lerp_move_camera.h"
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/physics/physics.h"
#include "engine/objects/transform.h"
#include "gestures/gesture_kit.h"
#include "gestures/gk_tap_recognizer.h"
#include "lua/stack.h"
#include "scenes/adventure/adventure_map_ctrl.h"

namespace scenes {

using engine::Vector3;

AdvChallengeCtrl::AdvChallengeCtrl() : m_kTapRecognizer(std::make_shared<gestures::GkTapRecognizer>()) {}

AdvChallengeCtrl::~AdvChallengeCtrl() {
  // The recognizer is shared and can outlive this control, so the handler bound to this object has
  // to come off here.
  m_kTapRecognizer->gestureRecognizedEvent.Remove<&AdvChallengeCtrl::OnTapRecognized>(this);
}

void AdvChallengeCtrl::Awake() {
  m_kCameraModule = camera::FindCameraModule();
  m_kTapRecognizer->gestureRecognizedEvent.Add<&AdvChallengeCtrl::OnTapRecognized>(this);
  // The mover may outlive this control: a move that ends after it went finds nothing to restore.
  if (camera::LerpMoveCamera* lerp = m_kCamLerp.get())
    lerp->OnMoveFinished = [self = engine::Ref<AdvChallengeCtrl>(this)] {
      if (AdvChallengeCtrl* c = self.get()) c->OnCamMoveFinished();
    };
}

void AdvChallengeCtrl::OnEnable() {
  gestures::GestureKit::addGestureRecognizer(m_kTapRecognizer);
  if (engine::GameObject* island = engine::GameObject::Find("FileIsland")) {
    if (island->activeInHierarchy()) m_kIslandMapCtrl = island->GetComponent<AdventureMapCtrl>();
  }
}

void AdvChallengeCtrl::OnDisable() {
  gestures::GestureKit::removeGestureRecognizer(m_kTapRecognizer);
  if (camera::LerpMoveCamera* lerp = m_kCamLerp.get()) lerp->StopMove();
}

void AdvChallengeCtrl::Focus(std::int32_t bossIndex, bool immediately) {
  // Index 3 looks up "CameraAnchors/boss_3". Without such an anchor the call ends before the map
  // control, the saved pose or the flags change.
  m_kFocusAnchor = transform()->Find("CameraAnchors/boss_" + std::to_string(bossIndex));
  engine::Transform* anchor = m_kFocusAnchor.get();
  if (!anchor) return;
  // An enabled map control writes the camera pose in its own Update and would pull against the
  // move. The restore flag is cleared before the move starts, so that arriving at the boss does
  // not turn the map back on.
  if (AdventureMapCtrl* map = m_kMapCtrl.get()) map->SetEnabled(false);
  m_bRestoreMapCtrl = false;
  if (auto module = m_kCameraModule.lock()) {
    m_kSavedCamPos = module->Pos();
    m_kSavedCamRot = module->Rot();
  }
  m_bFocused = true;
  camera::LerpMoveCamera* lerp = m_kCamLerp.get();
  if (!lerp) {
    engine::Debug::LogError("[AdvChallengeCtrl]no camera mover: the camera stays");
    return;
  }
  if (immediately) lerp->SetTarget(anchor);
  else lerp->MoveTo(anchor->position(), anchor->rotation());
}

void AdvChallengeCtrl::Back() {
  m_bRestoreMapCtrl = true;
  camera::LerpMoveCamera* lerp = m_kCamLerp.get();
  if (!m_bFocused) {
    // No move is needed, so no finish callback would come; the map control is restored directly.
    OnCamMoveFinished();
  } else if (!lerp) {
    engine::Debug::LogError("[AdvChallengeCtrl]no camera mover: the camera stays");
  } else if (AdventureMapCtrl* island = m_kIslandMapCtrl.get()) {
    // The island's pose is read at the time of the return, so it follows the island's current
    // place on its curve; the pose saved by Focus serves only without that map.
    Vector3 pos(0.0f);
    engine::Quaternion rot = engine::kIdentity;
    island->GetCurrentCamPosAndRot(pos, rot);
    lerp->MoveTo(pos, rot);
  } else {
    lerp->MoveTo(m_kSavedCamPos, m_kSavedCamRot);
  }
  if (AdventureMapCtrl* map = m_kMapCtrl.get()) map->EnableTap(false);
}

void AdvChallengeCtrl::OnCamMoveFinished() {
  if (!m_bRestoreMapCtrl) return;
  if (AdventureMapCtrl* map = m_kMapCtrl.get()) map->SetEnabled(true);
}

void AdvChallengeCtrl::EnableCtrl(bool on) {
  engine::GameObject* enter = m_kMapFuncEnter.get();
  if (!enter) return;
  enter->SetActive(!on);
  if (AdventureMapCtrl* map = m_kMapCtrl.get()) map->EnableTap(!on);
  if (engine::Transform* anchors = m_kBossAnchors.get()) anchors->gameObject()->SetActive(on);
  // EnableTap(true) above does nothing while the map control is disabled, as it is after Focus.
  // Enabling the control here lets its OnEnable attach both pan and tap.
  if (!on) {
    if (AdventureMapCtrl* map = m_kMapCtrl.get()) map->SetEnabled(true);
  }
}

// The order matters: Back reads m_bFocused to choose between a camera move and a direct restore,
// so the flag is cleared last. Back also takes the map's taps off, and EnableCtrl(false) has to
// follow to put them back.
void AdvChallengeCtrl::Reset() {
  LuaSelf = lua::LuaTable();
  TapAction = lua::LuaFunction();
  Back();
  EnableCtrl(false);
  m_bFocused = false;
}

engine::Transform* AdvChallengeCtrl::GetBossAnchor(std::int32_t bossIndex) const {
  engine::Transform* anchors = m_kBossAnchors.get();
  return anchors ? anchors->Find("boss_" + std::to_string(bossIndex)) : nullptr;
}

void AdvChallengeCtrl::OnTapRecognized(gestures::GkTapRecognizer& recognizer) {
  if (recognizer.isOnUI || !TapAction) return;
  engine::Camera* cam = engine::Camera::main();
  if (!cam) return;
  const engine::Vector2 at = recognizer.touchLocation();
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(cam->ScreenPointToRay(Vector3(at.x, at.y, 0.0f)), hit, engine::Physics::kInfinity,
                                kTapLayerMask) ||
      !hit.collider)
    return;
  TapAction.Invoke<void>(LuaSelf, hit.collider->gameObject()->name());
}

}  // namespace scenes
