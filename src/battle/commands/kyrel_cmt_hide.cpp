#include "battle/commands/kyrel_cmt_hide.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "battle/actors/kyrel_battle_formation.h"
#include "battle/commands/playing_commands.h"
#include "battle/kyrel_actor_ctrl.h"
#include "battle/timeline/kyrel_cmt_timeline_ctrl.h"
#include "camera/camera_module.h"
#include "engine/render/camera.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/render/renderer.h"
#include "engine/core/resets.h"
#include "engine/objects/scene.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "script/lua_manager.h"

namespace battle {

// ---- hide creatures ------------------------------------------------------------

namespace {

// The battle scripts hide or show a side (or the listed slots of it); they
// have done so when the call returns. Without a script state nothing is called.
void ShowSide(int force, bool show) { script::LuaManager::CallModule("Battle", "ShowZorvik", force, show); }
void ShowSlots(int force, bool show, const std::vector<int>& ids) {
  script::LuaManager::CallModule("Battle", "ShowZorvik", force, show, ids);
}

// The hide-creatures commands hiding now (playing, not paused). Showing
// again is computed afresh and brings back whole sides, so when one of them
// ends, the others still hiding hide again what they name: the creatures
// come back only when the last that hid them lets go.
PlayingCommands<KyrelCmtHideZorviks> gHiders{"battle::KyrelCmtHideZorviks"};

}  // namespace

bool KyrelCmtHideZorviks::HasActors() const {
  using T = HideZorvikType;
  const bool ownerOnly = HideType == T::SELF_OTHER || HideType == T::SELF;
  const bool needsOwner = ownerOnly || HideType == T::BOTH;
  return !((needsOwner && !OwnerCtrl) || (!ownerOnly && !TargetCtrl));
}

void KyrelCmtHideZorviks::BeginHiding() {
  gHiders.Add(this);
  ApplyHide(true);
}

void KyrelCmtHideZorviks::EndHiding(bool show) {
  gHiders.Remove(this);
  if (!show) return;
  ApplyHide(false);
  // The show may have brought back what others still hide. The scripts'
  // calls may end some of them on the way; each still listed then is asked
  // once, in the order they began.
  const PlayingCommands<KyrelCmtHideZorviks>::List& hiders = gHiders.list();
  for (std::size_t i = 0; i < hiders.size(); ++i) {
    KyrelCmtHideZorviks* h = hiders[i].get();
    if (!h || h == this || !h->Playing || h->Paused || !h->HasActors()) continue;
    h->ApplyHide(true);
  }
}

bool KyrelCmtHideZorviks::Gated() const {
  const KyrelCmtTimeLineCtrl* t = Ctrl();
  return HideType == HideZorvikType::SELF_OTHER && t && t->CameraMode() == CameraAnimMode::SKIP;
}

void KyrelCmtHideZorviks::ApplyHide(bool hide) {
  using T = HideZorvikType;
  switch (HideType) {
    case T::SELF_OTHER: {
      KyrelActorCtrl& owner = Require(OwnerCtrl, "owner");
      ShowSide(owner.ForceID, !hide);
      if (hide) owner.Show(true);
      break;
    }
    case T::BOTH: {
      KyrelActorCtrl& owner = Require(OwnerCtrl, "owner");
      KyrelActorCtrl& target = Require(TargetCtrl, "target");
      ShowSide(owner.ForceID, !hide);
      ShowSide(target.ForceID, !hide);
      if (hide) owner.Show(true);
      break;
    }
    case T::TARGET_FORCE:
    case T::TARGET_OTHER:
    case T::TARGET_OTHER_ROW:
    case T::TARGET_OTHER_COL: {
      KyrelActorCtrl& target = Require(TargetCtrl, "target");
      // Showing again always brings the whole side back.
      if (!hide) {
        ShowSide(target.ForceID, true);
      } else if (HideType == T::TARGET_OTHER_ROW) {
        ShowSlots(target.ForceID, false, KyrelBattleFormation::GetSameRowIds(target.FormationID));
      } else if (HideType == T::TARGET_OTHER_COL) {
        ShowSlots(target.ForceID, false, KyrelBattleFormation::GetSameColIds(target.FormationID));
      } else {
        ShowSide(target.ForceID, false);
        if (HideType == T::TARGET_OTHER) target.Show(true);
      }
      break;
    }
    case T::SELF: Require(OwnerCtrl, "owner").Show(!hide); break;
    case T::TARGET: Require(TargetCtrl, "target").Show(!hide); break;
  }
}

void KyrelCmtHideZorviks::Play() {
  if (Gated()) return;
  Playing = true;
  BeginHiding();
}

void KyrelCmtHideZorviks::Stop(bool) {
  if (Gated()) return;
  Playing = false;
  EndHiding(true);
}

void KyrelCmtHideZorviks::OnPause(bool pause) {
  if (Gated() || pause == Paused) return;
  Paused = pause;
  if (pause) {
    EndHiding(true);
  } else {
    BeginHiding();
  }
}

void KyrelCmtHideZorviks::OnDestroy() {
  // Its timeline's pool cleared mid-span: no Stop comes, and what it hid
  // would stay hidden for the rest of the battle. A paused command has
  // shown it all again already.
  if (!Playing) return;
  Playing = false;
  // Actors that went with the battle (its scene unloaded in one pass) have
  // nothing left to show.
  EndHiding(!Paused && HasActors());
}

// ---- hide scene --------------------------------------------------------------------

namespace {

// The one hold of the scene that every hide-scene command shares.
struct SceneHold {
  std::vector<engine::Ref<KyrelCmtHideScene>> holders;
  // The roots switched off while the scene is held, in the order they went off.
  std::vector<engine::Ref<engine::GameObject>> hiddenRoots;
  // Scratch list of the active scene's roots, kept for its room.
  std::vector<engine::GameObject*> sceneRoots;

  // Holders destroyed without letting go count no more.
  void Prune() {
    std::erase_if(holders, [](const engine::Ref<KyrelCmtHideScene>& h) { return !h; });
  }
};

SceneHold& Hold() {
  static SceneHold h;
  return h;
}

[[maybe_unused]] const engine::ResetRegistration kReset{"battle::KyrelCmtHideScene", engine::reset_rank::kWorld, [] {
  Hold().holders.clear();
  Hold().hiddenRoots.clear();
}};

engine::GameObject* RootOf(engine::Component* c) {
  if (!c) return nullptr;
  engine::Transform* t = c->transform();
  while (t->parent()) t = t->parent();
  return t->gameObject();
}

}  // namespace

int KyrelCmtHideScene::HolderCount() {
  Hold().Prune();
  return static_cast<int>(Hold().holders.size());
}

void KyrelCmtHideScene::Init(KyrelCmtTimeLineCtrl* ctrl) {
  KyrelCmtBase::Init(ctrl);
  CamModule = camera::FindCameraModule();
  std::shared_ptr<camera::CameraModule> m = CamModule.lock();
  if (!m) throw std::runtime_error("[" + name() + "]no game module CameraModule");
  m_fElapsedTime = 0.0f;
  engine::Camera* cam = m->GetCamera();
  engine::Transform* plane = cam ? cam->transform()->Find(kPlanePath) : nullptr;
  if (!plane) {
    engine::Debug::LogError("KyrelCmtHideScene can't find Plane001.");
    return;
  }
  auto* r = plane->gameObject()->GetComponent<engine::MeshRenderer>();
  if (!r) throw std::runtime_error("[" + name() + "]" + std::string(kPlanePath) + " has no MeshRenderer");
  PlaneRenderer = engine::Ref<engine::MeshRenderer>(r);
  r->GetPropertyBlock(PlaneBlock);
}

void KyrelCmtHideScene::SetPlaneAlpha(float alpha) {
  engine::MeshRenderer* r = PlaneRenderer.get();
  if (!r) return;
  const engine::Vector4 c = PlaneBlock.GetVector(kTintColor);
  PlaneBlock.SetVector(kTintColor, engine::Vector4(c.x, c.y, c.z, alpha));
  r->SetPropertyBlock(PlaneBlock);
}

void KyrelCmtHideScene::ApplyPlaneAlpha() {
  float alpha = 0.0f;
  for (const auto& h : Hold().holders)
    if (const KyrelCmtHideScene* c = h.get()) alpha = std::max(alpha, c->m_fAlpha);
  SetPlaneAlpha(alpha);
}

void KyrelCmtHideScene::SetSceneHidden(bool hide) {
  SceneHold& hold = Hold();
  hold.Prune();
  std::shared_ptr<camera::CameraModule> m = CamModule.lock();
  m_fAlpha = 0.0f;
  if (hide) {
    RootsHidden = false;
    if (!m_bHolding) {
      m_bHolding = true;
      hold.holders.emplace_back(this);
    }
    if (m) m->ShowBlackCamera(true);
    ApplyPlaneAlpha();
    return;
  }
  if (m_bHolding) {
    m_bHolding = false;
    std::erase_if(hold.holders, [this](const engine::Ref<KyrelCmtHideScene>& h) { return h.get() == this; });
  }
  // Another command still blacks the scene out: it stays so.
  if (!hold.holders.empty()) {
    ApplyPlaneAlpha();
    return;
  }
  if (m) m->ShowBlackCamera(false);
  for (auto it = hold.hiddenRoots.rbegin(); it != hold.hiddenRoots.rend(); ++it)
    if (engine::GameObject* go = it->get()) go->SetActive(true);
  hold.hiddenRoots.clear();
  SetPlaneAlpha(0.0f);
}

void KyrelCmtHideScene::Play() {
  Playing = true;
  SetSceneHidden(true);
}

void KyrelCmtHideScene::Stop(bool) {
  Playing = false;
  SetSceneHidden(false);
}

void KyrelCmtHideScene::OnPause(bool pause) {
  if (pause == Paused) return;
  Paused = pause;
  SetSceneHidden(!pause);
}

void KyrelCmtHideScene::Update() {
  if (!Playing || Paused) return;
  if (FadeTime > 0.0f && m_fElapsedTime < FadeTime) {
    m_fAlpha = m_fElapsedTime / FadeTime;
    ApplyPlaneAlpha();
  } else if (!RootsHidden) {
    RootsHidden = true;
    // The fade ends on a fully black plane.
    m_fAlpha = 1.0f;
    ApplyPlaneAlpha();
    SceneHold& hold = Hold();
    engine::SceneManager::GetActiveScene().GetRootGameObjects(hold.sceneRoots);
    // The roots that carry the camera drawing the actors, or this timeline,
    // stay on: switching them off would black out the actors too, or stop
    // the command that is to bring the scene back.
    std::shared_ptr<camera::CameraModule> m = CamModule.lock();
    const engine::GameObject* cameraRoot = RootOf(m ? m->GetCamera() : nullptr);
    const engine::GameObject* ownRoot = RootOf(this);
    for (auto it = hold.sceneRoots.rbegin(); it != hold.sceneRoots.rend(); ++it) {
      engine::GameObject* go = *it;
      if (go->hideFlags() == engine::HideFlags::HideAndDontSave || go == cameraRoot || go == ownRoot) continue;
      if (!go->activeSelf()) continue;
      go->SetActive(false);
      hold.hiddenRoots.emplace_back(go);
    }
  }
  m_fElapsedTime += engine::Time::deltaTime();
}

void KyrelCmtHideScene::OnDestroy() {
  // A timeline destroyed while it blacks the scene out lets go of it.
  if (m_bHolding) SetSceneHidden(false);
  Playing = false;
}

}  // namespace battle
