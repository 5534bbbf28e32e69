/*
 * Takes an effect instance from the command's pool at each play, places it, and gives it back at
 * the stop. Play resolves its place first, then gets the pool name, asks the battle engine for an
 * instance and keeps it in EffectObject. That reference is the state shared with the pause, Show
 * and Stop: once it is empty they have no instance to act on. The node and position commands end
 * through StopAndRelease, while the interface command has its own return path.
 */
#include "battle/commands/kyrel_cmt_effect.h"

#include <stdexcept>

#include "battle/actors/kyrel_battle_formation.h"
#include "battle/commands/kept_components.h"
#include "battle/kyrel_actor_ctrl.h"
#include "battle/kyrel_battle_engine.h"
#include "battle/timeline/kyrel_cmt_timeline_ctrl.h"
#include "core/pools/pool_module.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/render/renderer.h"
#include "engine/objects/transform.h"

namespace battle {

namespace {

// The effect's forward axis becomes the actor's.
void FaceAs(engine::Transform* effect, const engine::Transform* actor) {
  // Passing the up axis as well as the forward one makes the effect share the actor's roll, not
  // just its heading.
  effect->SetRotation(engine::LookRotation(actor->forward(), actor->up()));
}

// Lets each Play use the result without a null check. It runs before EffectObject is assigned, so
// a failed take never replaces the stored reference.
core::PoolCtrl* Taken(core::PoolCtrl* fx, const std::string& pool) {
  if (!fx) throw std::runtime_error("no effect from " + pool);
  return fx;
}

}  // namespace

// ---- shared ---------------------------------------------------------------

void KyrelCmtEffectBase::PreloadSync() { EffectPool.Preload(*this, kind_, Template); }

// Paused changes even with no instance held, and repeating the current state does nothing.
void KyrelCmtEffectBase::OnPause(bool pause) {
  if (pause == Paused) return;
  Paused = pause;
  core::PoolCtrl* fx = EffectObject.get();
  PauseObject(fx ? fx->gameObject() : nullptr, pause);
}

void KyrelCmtEffectBase::OnDestroy() { EffectPool.Clear(*this); }

const std::string& KyrelCmtEffectBase::PoolName() const {
  core::GameObjectPool* pool = EffectPool.Get();
  if (!pool) throw std::runtime_error(std::string("[") + kind_ + "]no effect pool on " + name());
  return pool->Name();
}

void KyrelCmtEffectBase::StopAndRelease(bool immediate, float delay, bool reactivate) {
  core::PoolCtrl* fx = EffectObject.get();
  // A stop with no play before it, or a second stop in a row, ends here.
  if (!fx) return;
  // Particles already emitted live out their time.
  if (engine::GameObject* go = fx->gameObject())
    for (engine::ParticleSystem* p : KeptComponentsInChildren<engine::ParticleSystem>(*go)) p->Stop(false);
  // A hidden effect comes back, so that its release can count down.
  if (reactivate && !fx->isActiveAndEnabled()) fx->gameObject()->SetActive(true);
  // Forgotten first: a later stop of this command (it is stopped on its end
  // frame, played or not) must not give back what another user has taken.
  EffectObject.reset();
  if (immediate)
    fx->Release();
  else
    ReleaseAfterFade(*fx, delay);
}

// ---- on a node --------------------------------------------------------------

void KyrelCmtEffectOnNode::Play() {
  Playing = true;
  KyrelActorCtrl& actor =
      EffectTarget != eEffectTarget::SELF ? Require(TargetCtrl, "target") : Require(OwnerCtrl, "owner");
  engine::GameObject* node = actor.GetRoot(EffectNode);  // a missing node is logged there
  if (!node) throw std::runtime_error("[KyrelCmtEffectOnNode]no node " + KyrelActorCtrl::RootName(EffectNode) +
                                      " on " + actor.name());
  // Needed only for an effect left in the world, in the last branch below.
  const bool shown = actor.IsShow();
  KyrelCmtTimeLineCtrl* ctrl = Ctrl();
  const std::string& pool = PoolName();
  core::PoolCtrl* fx = Taken(
      KyrelBattleEngine::CreateEffect(pool, nullptr, false, 0.0f, ctrl && ctrl->IsCanPause, nullptr), pool);
  EffectObject = engine::Ref<core::PoolCtrl>(fx);
  engine::Transform* e = fx->transform();
  e->SetPosition(node->transform()->position());
  FaceAs(e, actor.transform());
  // The scale is the owner's even when the effect sits on the target.
  e->SetLocalScale(Require(OwnerCtrl, "owner").transform()->localScale());
  // An attached effect moves with its node and needs no lift. One left in the world beside an
  // actor that is not shown is raised 1000 units: a node at y = -998 puts it at y = 2.
  if (IsFollow) {
    e->SetParent(node->transform(), true);
    // Replaces the facing set above. It must follow SetParent, because a local rotation is
    // relative to the parent.
    if (IsResetRot) e->SetLocalRotation(engine::kIdentity);
  } else if (!shown) {
    // Where the node stands when the actor is shown again.
    e->SetPosition(e->position() + engine::Vector3(0.0f, 1000.0f, 0.0f));
  }
}

void KyrelCmtEffectOnNode::Show(bool show) {
  if (core::PoolCtrl* fx = EffectObject.get()) fx->gameObject()->SetActive(show);
}

void KyrelCmtEffectOnNode::Stop(bool immediate) {
  Playing = false;
  // Passes true because Show may have switched the instance off.
  StopAndRelease(immediate, DelayReleaseTime, true);
}

// ---- on a place of the formation ------------------------------------------------

engine::Vector3 KyrelCmtEffectOnPos::GetEffectPos() const {
  using P = EffectPosType;
  const bool self = PosType == P::SELF_COLUMN || PosType == P::SELF_ROW_CENTER || PosType == P::SELF_FORMATION_CENTER;
  const bool target =
      PosType == P::TARGET_COLUMN || PosType == P::TARGET_ROW_CENTER || PosType == P::TARGET_FORMATION_CENTER;
  // Leaves before either actor is required, so these places depend on neither.
  if (!self && !target) return PosType == P::SCENE_CENTER ? KyrelBattleFormation::SceneCenter() : engine::Vector3(0.0f);
  const KyrelActorCtrl& a = self ? Require(OwnerCtrl, "owner") : Require(TargetCtrl, "target");
  switch (PosType) {
    case P::SELF_COLUMN:
    case P::TARGET_COLUMN:
      return KyrelBattleFormation::GetColumnFrontPos(a.ForceID, a.FormationID);
    case P::SELF_ROW_CENTER:
    case P::TARGET_ROW_CENTER:
      return KyrelBattleFormation::GetRowCenter(a.ForceID, a.FormationID);
    // Only the two formation centres get here; they need the side but not the slot.
    default:
      return KyrelBattleFormation::GetFormationCenterPos(a.ForceID);
  }
}

void KyrelCmtEffectOnPos::Play() {
  Playing = true;
  KyrelActorCtrl& owner = Require(OwnerCtrl, "owner");
  // Worked out before the take, so a throw here leaves no instance taken from the pool.
  const engine::Vector3 p = GetEffectPos();
  const std::string& pool = PoolName();
  core::PoolCtrl* fx = Taken(KyrelBattleEngine::PlayEffectOnPosition(pool, p.x, p.y, p.z, 0.0f), pool);
  EffectObject = engine::Ref<core::PoolCtrl>(fx);
  FaceAs(fx->transform(), owner.transform());
  fx->transform()->SetLocalScale(IsScale ? owner.transform()->localScale() : engine::vec::one);
}

void KyrelCmtEffectOnPos::Stop(bool immediate) {
  Playing = false;
  StopAndRelease(immediate, DelayReleaseTime, false);
}

// ---- in the interface --------------------------------------------------------

void KyrelCmtUIEffect::Play() {
  Playing = true;
  engine::GameObject* node = engine::GameObject::Find(kNodePath);
  // Playing stays true on this path, and with no instance held the later Stop merely clears it.
  if (!node) {
    engine::Debug::LogError(
        "[KyrelCmtUIEffect]no UI node:UICanvas//GUIRoot//UI_Battle_Effects_Panel//Node_EffectsParent");
    return;
  }
  const std::string& pool = PoolName();
  core::PoolCtrl* fx = Taken(KyrelBattleEngine::CreateEffect(pool, node, true, 0.0f, false, nullptr), pool);
  EffectObject = engine::Ref<core::PoolCtrl>(fx);
  engine::Transform* e = fx->transform();
  // Must be read before the move below, since Stop hands the instance back under this parent.
  SpawnParent = engine::Ref<engine::Transform>(e->parent());
  e->SetParent(node->transform(), true);
  e->SetLocalPosition(engine::vec::zero);
}

// Ignores the immediate flag and the fade. The instance leaves the interface node before its
// release, so it does not return to the pool still attached there.
void KyrelCmtUIEffect::Stop(bool) {
  Playing = false;
  core::PoolCtrl* fx = EffectObject.get();
  if (!fx) return;
  engine::Transform* e = fx->transform();
  e->SetParent(SpawnParent.get(), true);
  e->SetLocalPosition(engine::vec::zero);
  SpawnParent.reset();
  EffectObject.reset();
  fx->Release();
}

}  // namespace battle
