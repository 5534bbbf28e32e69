/*
 * Keeps the home's single own player and turns taps into script calls. CreateHomePlayer releases
 * the player before it, has the base make a doll and puts a movement behaviour on the doll's
 * object; the model may arrive during that call or later, so the body is fitted from both places.
 * While the controller is enabled, one tap recognizer feeds OnTap, which casts into the scene
 * through m_Picker and hands the hits to OnClickObjFunc. The shadow caster list is emptied before
 * a player is released or its model registered again.
 */
#include "scenes/social/game_home_scene_control.h"

#include "characters/shadow_projector.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "gestures/gesture_kit.h"
#include "gestures/gk_tap_recognizer.h"
#include "lua/stack.h"
#include "scenes/adventure/player_move_controller.h"
#include "ui/interaction/bubble_info.h"

namespace scenes {

engine::Ref<GameHomeSceneControl>& GameHomeSceneControl::Instance() {
  static engine::Ref<GameHomeSceneControl> s_Instance;
  return s_Instance;
}

GameHomeSceneControl* GameHomeSceneControl::GetInst() { return Instance().get(); }

GameHomeSceneControl::~GameHomeSceneControl() = default;

void GameHomeSceneControl::Awake() { Instance() = engine::Ref<GameHomeSceneControl>(this); }

void GameHomeSceneControl::OnEnable() { AttachTapGesture(); }

void GameHomeSceneControl::OnDisable() {
  DetachTapGesture();
  // The head-up canvas may still be hidden by SetCanHideObjShowState(false, ...); leaving the home
  // brings it back.
  ui::BubbleInfo::SetUICanvas3DObjShow(true);
}

void GameHomeSceneControl::AttachTapGesture() {
  // Enabling again while registered would hand every tap to the scene twice.
  if (m_TapRecognizer) return;
  auto tap = std::make_shared<gestures::GkTapRecognizer>(m_TapMaxDuration, m_TapMaxMovement);
  tap->gestureRecognizedEvent.Add<&GameHomeSceneControl::OnTap>(this);
  gestures::GestureKit::addGestureRecognizer(tap);
  m_TapRecognizer = std::move(tap);
}

// The handler is bound to this controller, so it is unbound before the recognizer is dropped.
// Emptying m_TapRecognizer is what lets the next OnEnable attach a new one.
void GameHomeSceneControl::DetachTapGesture() {
  if (!m_TapRecognizer) return;
  gestures::GestureKit::removeGestureRecognizer(m_TapRecognizer);
  m_TapRecognizer->gestureRecognizedEvent.Remove<&GameHomeSceneControl::OnTap>(this);
  m_TapRecognizer.reset();
}

void GameHomeSceneControl::CreateHomePlayer(const std::string& modelName, int modelScale, int playerId,
                                            const std::string& /*playerName*/, const engine::Vector3& /*position*/) {
  ReleaseObj();
  engine::Ref<GameHomeSceneControl> self(this);
  // Counted up before the doll is requested, so that a load finishing inside the request already
  // matches. If creation 1 is still loading when creation 2 starts, its late callback compares 1
  // with 2 and does nothing.
  const unsigned creation = ++m_OwnPlayerCreation;
  DollControl* doll =
      GetOrCreateDoll(modelName, modelScale, kOwnPlayerName, m_OwnHeroRoot.get(this), engine::Vector3(0.0f),
                      DollTypeEnum::Player, false, false, false, [self, creation](DollControl* loaded) {
                        // A doll replaced while its model was loading has left the
                        // table: its model goes back and is neither fitted nor shadowed.
                        if (self && creation == self->m_OwnPlayerCreation) self->OnOwnPlayerModelLoaded(loaded);
                      });
  if (!doll) {
    engine::Debug::LogError("GameHomeSceneControl.CreateHomePlayer: no own player made (the home has no m_OwnHeroRoot)");
    return;
  }
  doll->transform()->SetLocalPosition(engine::Vector3(0.0f));
  engine::GameObject* go = doll->gameObject();
  PlayerMoveController* move = go->GetComponent<PlayerMoveController>();
  if (!move) move = go->AddComponent<PlayerMoveController>();
  m_MoveCtrl = engine::Ref<PlayerMoveController>(move);
  move->PlayerID = playerId;
  move->SetIsOwePlayer(true);
  // A model that came at once (its pool was warm) arrived before the body
  // existed: fit the body now.
  if (doll->ModelObj()) move->UpdateCapsuleCollider();
}

void GameHomeSceneControl::OnOwnPlayerModelLoaded(DollControl* doll) {
  engine::GameObject* model = doll ? doll->ModelObj() : nullptr;
  if (!model) return;
  // During a load that finishes inside GetOrCreateDoll, m_MoveCtrl is not yet the new doll's
  // behaviour; the object comparison keeps another doll's body from being fitted to this model.
  if (m_MoveCtrl && m_MoveCtrl->gameObject() == doll->gameObject()) m_MoveCtrl->UpdateCapsuleCollider();
  if (auto* box = model->GetComponentInChildren<engine::BoxCollider>(false)) {
    if (box->gameObject()->activeSelf()) box->gameObject()->SetActive(false);
  }
  characters::ShadowProjector::AddShadowCasterList(model, true, true);
}

// Does nothing without a live behaviour, so CreateHomePlayer can call it for the first player too.
// The doll is found in the base's table by its object's name.
void GameHomeSceneControl::ReleaseObj() {
  if (!m_MoveCtrl) return;
  characters::ShadowProjector::RemoveAllShadowCasterList();
  RemoveDoll(m_MoveCtrl->gameObject()->name(), false, true);
  // Releasing the doll may have taken its object (and the behaviour) at once.
  if (m_MoveCtrl) m_MoveCtrl->Release(false);
}

engine::GameObject* GameHomeSceneControl::OwnPlayerModel() const {
  if (!m_MoveCtrl) return nullptr;
  DollControl* doll = m_MoveCtrl->PlayerDoll();
  return doll ? doll->ModelObj() : nullptr;
}

void GameHomeSceneControl::ResetModelShadowCaster() {
  characters::ShadowProjector::RemoveAllShadowCasterList();
  if (engine::GameObject* model = OwnPlayerModel()) characters::ShadowProjector::AddShadowCasterList(model, true, true);
}

void GameHomeSceneControl::SetCanHideObjShowState(bool show, bool includeOwnPlayer) {
  if (includeOwnPlayer) {
    if (engine::GameObject* model = OwnPlayerModel()) model->SetActive(show);
  }
  // The colliders are sought below the root's first child alone; the count is tested first because
  // GetChild(0) needs a child.
  if (engine::Transform* root = m_SceneObjsRoot.get(this); root && root->childCount() > 0) {
    for (engine::Collider* c : root->GetChild(0)->gameObject()->GetComponentsInChildren<engine::Collider>(false))
      c->SetEnabled(show);
  }
  ui::BubbleInfo::SetUICanvas3DObjShow(show);
}

void GameHomeSceneControl::AddExcludeOnUIModuleList(const std::string& moduleName) {
  // Names given while no recognizer is attached are ignored, not kept for the next OnEnable.
  if (m_TapRecognizer) gestures::GkAbstractGestureRecognizer::AddExcludeUIModuleList(moduleName);
}

void GameHomeSceneControl::OnTap(gestures::GkTapRecognizer& recognizer) {
  if (!SceneTapPicker::TakeDebounce()) return;
  if (recognizer.isOnUI) return;
  std::vector<engine::RaycastHit>& hits = m_Picker.Cast(recognizer.touchLocation());
  if (hits.empty()) return;
  OnClickObjFunc(hits);
}

void GameHomeSceneControl::OnClickObjFunc(const std::vector<engine::RaycastHit>& hits) {
  // With no hits ClickObjParam keeps its earlier value, and the callback still runs with it. OnTap
  // returns before this on an empty cast, so that case comes from direct callers.
  if (!hits.empty()) ClickObjParam = HitObjectName(hits.front());
  if (GetClickObjFun.IsAlive()) GetClickObjFun.Invoke<void>(ClickObjParam);
}

}  // namespace scenes
