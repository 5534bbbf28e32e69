#include "battle/timeline/kyrel_cmt_base.h"

#include <stdexcept>

#include "assets/resource_manager.h"
#include "battle/kyrel_actor_ctrl.h"
#include "battle/kyrel_battle_engine.h"
#include "battle/timeline/kyrel_cmt_timeline_ctrl.h"
#include "engine/animation/animation.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/render/renderer.h"

namespace battle {

KyrelCmtBase::KyrelCmtBase() = default;

void KyrelCmtBase::Show(bool) {}
std::string KyrelCmtBase::GetTemplateName() { return {}; }
void KyrelCmtBase::PreloadSync() {}
void KyrelCmtBase::Stop(bool) { Playing = false; }
void KyrelCmtBase::OnPause(bool pause) { Paused = pause; }
void KyrelCmtBase::Play() { Playing = true; }

void KyrelCmtBase::Init(KyrelCmtTimeLineCtrl* ctrl) {
  Playing = false;
  Paused = false;
  TrailTimes.clear();
  TimeLineCtrl = engine::Ref<KyrelCmtTimeLineCtrl>(ctrl);
  // A pooled command starts clean: nothing of its previous timeline's actors.
  OwnerCtrl.reset();
  TargetCtrl.reset();
  engine::GameObject* owner = ctrl ? ctrl->OwnerActor.get() : nullptr;
  if (!owner) {
    engine::Debug::LogError("[KyrelCmtAnimation.Play]no OwnerActor on KyrelCmtTimeLineCtrl");
    return;
  }
  OwnerCtrl = engine::Ref<KyrelActorCtrl>(owner->GetComponent<KyrelActorCtrl>());
  if (!OwnerCtrl) {
    engine::Debug::LogError("[KyrelCmtAnimation.Play]no KyrelActorCtrl on OwnerActor");
    return;
  }
  if (engine::GameObject* target = ctrl->TargetActor.get())
    TargetCtrl = engine::Ref<KyrelActorCtrl>(target->GetComponent<KyrelActorCtrl>());
}

KyrelActorCtrl& KyrelCmtBase::Require(const engine::Ref<KyrelActorCtrl>& actor, const char* which) const {
  if (!actor) throw std::runtime_error(std::string("[KyrelCmtBase]no ") + which + " actor for the command on " + name());
  return *actor;
}

core::GameObjectPool* KyrelCmtBase::CreateCommandPool(const std::string& poolName, PoolRootType root,
                                                      engine::GameObject* prototype) {
  auto& hook = assets::ResourceManager::hooks().poolModule;
  core::PoolModule* pm = hook ? hook() : nullptr;
  if (!pm) return nullptr;
  engine::GameObject* parent =
      root == PoolRootType::ACTOR ? KyrelBattleEngine::GetActorRoot() : KyrelBattleEngine::GetSkillRoot();
  return pm->CreatePool(poolName + std::to_string(GetInstanceID()), prototype, 1, false, parent);
}

void KyrelCmtBase::ClearCommandPool(core::GameObjectPool* pool) {
  if (!pool) return;
  auto& hook = assets::ResourceManager::hooks().poolModule;
  if (core::PoolModule* pm = hook ? hook() : nullptr) pm->Clear(true, pool->Name());
}

void KyrelCmtBase::PauseObject(engine::GameObject* go, bool pause) {
  if (!go) return;
  // Frozen at 0, running again at 1.
  const float speed = pause ? 0.0f : 1.0f;
  for (engine::Animation* a : go->GetComponentsInChildren<engine::Animation>())
    for (const auto& s : a->states()) s->speed = speed;
  for (engine::Animator* a : go->GetComponentsInChildren<engine::Animator>()) a->speed = speed;
  for (engine::ParticleSystem* p : go->GetComponentsInChildren<engine::ParticleSystem>()) p->simulationSpeed = speed;
  if (pause) {
    // No trail point ages out while frozen; the time in force now is kept
    // for the resume.
    for (engine::TrailRenderer* t : go->GetComponentsInChildren<engine::TrailRenderer>()) {
      TrailTimes.insert_or_assign(t->GetInstanceID(), t->time);
      t->time = 1000000.0f;
    }
    return;
  }
  // A trail that appeared meanwhile keeps its own time.
  for (engine::TrailRenderer* t : go->GetComponentsInChildren<engine::TrailRenderer>())
    if (auto it = TrailTimes.find(t->GetInstanceID()); it != TrailTimes.end()) t->time = it->second;
  TrailTimes.clear();
}

}  // namespace battle
