/*
 * Holds the state and helpers that timeline commands share. The controller calls Init first, which
 * wipes what the last run left and binds the actors, then Play and Stop as the span begins and
 * ends; the versions here only flip flags that the controller reads back. Further helpers make and
 * clear a pool private to the command, and freeze a spawned object while recording the speeds to
 * give back.
 */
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

void KyrelCmtBase::WatchOwnerRelease() {
  ownerReleased_ = false;
  KyrelActorCtrl* owner = Owner();
  if (!owner) return;
  // The callback can come after this command was destroyed or bound to another actor: the handle
  // covers the first, the comparison the second. The captured owner is only compared, never
  // dereferenced.
  owner->AfterReleaseOnce(GetInstanceID(), [self = engine::Ref<KyrelCmtBase>(this), owner] {
    if (KyrelCmtBase* c = self.get(); c && c->Owner() == owner) c->ownerReleased_ = true;
  });
}

void KyrelCmtBase::Show(bool) {}
std::string KyrelCmtBase::GetTemplateName() { return {}; }
void KyrelCmtBase::PreloadSync() {}
// The controller calls this on the end frame even if Play never ran, as when start and end round
// to the same frame, so an override must cope with that.
void KyrelCmtBase::Stop(bool) { Playing = false; }
void KyrelCmtBase::OnPause(bool pause) { Paused = pause; }
// An override that leaves Playing false is started again on each frame of its span and misses
// pause, hide and the final stop.
void KyrelCmtBase::Play() { Playing = true; }

void KyrelCmtBase::Init(KyrelCmtTimeLineCtrl* ctrl) {
  Playing = false;
  Paused = false;
  TrailTimes.clear();
  savedSpeeds_.clear();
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

// The controller's Run catches this throw, logs it and goes on to the next command. Its
// PreloadSync calls commands without that guard, so Require does not belong there.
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

// The records belong to the command, not to the object: a resume gives back every recorded speed
// but looks for trails under the given object alone, then drops all records.
void KyrelCmtBase::PauseObject(engine::GameObject* go, bool pause) {
  if (!go) return;
  if (pause) {
    // Kept so that a resume gives back the speeds in force now (a slowed
    // clip stays slowed), not a flat 1; a second pause keeps the first record.
    auto save = [this](engine::Component* c, const std::string& state, float speed) {
      // A state at 0.5 paused twice still resumes at 0.5: the second call finds the record and
      // does not store the 0 set by the first.
      for (const SavedSpeed& s : savedSpeeds_)
        if (s.owner.raw() == c && s.owner && s.state == state) return;  // a destroyed owner is not c
      savedSpeeds_.push_back({engine::Ref<engine::Component>(c), state, speed});
    };
    static const std::string kNone;
    for (engine::Animation* a : go->GetComponentsInChildren<engine::Animation>())
      for (const auto& s : a->states()) {
        save(a, s->name, s->speed);
        s->speed = 0.0f;
      }
    for (engine::Animator* a : go->GetComponentsInChildren<engine::Animator>()) {
      save(a, kNone, a->speed);
      a->speed = 0.0f;
    }
    for (engine::ParticleSystem* p : go->GetComponentsInChildren<engine::ParticleSystem>()) {
      save(p, kNone, p->simulationSpeed);
      p->simulationSpeed = 0.0f;
    }
    for (engine::TrailRenderer* t : go->GetComponentsInChildren<engine::TrailRenderer>()) {
      TrailTimes.try_emplace(t->GetInstanceID(), t->time);
      // A trail has no speed to zero, so a very long time keeps its points from expiring.
      t->time = 1000000.0f;
    }
    return;
  }
  // What was frozen gets its speed back; what appeared meanwhile keeps its own.
  for (const SavedSpeed& s : savedSpeeds_) {
    engine::Component* c = s.owner.get();
    if (!c) continue;
    if (auto* a = dynamic_cast<engine::Animation*>(c)) {
      if (engine::AnimationState* st = a->GetState(s.state)) st->speed = s.speed;
    } else if (auto* an = dynamic_cast<engine::Animator*>(c)) {
      an->speed = s.speed;
    } else if (auto* p = dynamic_cast<engine::ParticleSystem*>(c)) {
      p->simulationSpeed = s.speed;
    }
  }
  // Left in place, these records would make the next pause skip saving and bring back outdated
  // speeds.
  savedSpeeds_.clear();
  for (engine::TrailRenderer* t : go->GetComponentsInChildren<engine::TrailRenderer>())
    if (auto it = TrailTimes.find(t->GetInstanceID()); it != TrailTimes.end()) t->time = it->second;
  TrailTimes.clear();
}

}  // namespace battle
