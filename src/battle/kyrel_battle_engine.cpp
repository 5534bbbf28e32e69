#include "battle/kyrel_battle_engine.h"

#include "assets/resource_manager.h"
#include "core/pools/pool_module.h"
#include "engine/debug.h"
#include "engine/gameobject.h"
#include "engine/render.h"
#include "engine/resets.h"
#include "engine/transform.h"

namespace battle {

namespace {

struct Roots {
  engine::Ref<engine::GameObject> actor;
  engine::Ref<engine::GameObject> skill;
  engine::Ref<engine::GameObject> ps;
};
Roots& R() {
  static Roots r;
  return r;
}

engine::GameObject* Root(engine::Ref<engine::GameObject>& cache, const char* name) {
  if (cache) return cache.get();
  engine::GameObject* go = engine::GameObject::Find(name);
  if (!go) {
    go = engine::GameObject::Create(name);
    engine::Object::DontDestroyOnLoad(go);
  }
  cache = engine::Ref<engine::GameObject>(go);
  return go;
}

[[maybe_unused]] const engine::ResetRegistration kReset{"battle::KyrelBattleEngine", engine::reset_rank::kWorld, [] {
                                                           R() = Roots{};
                                                           KyrelBattleEngine::IsPause = false;
                                                           KyrelBattleEngine::PlayerForce = 0;
                                                         }};

}  // namespace

engine::GameObject* KyrelBattleEngine::GetActorRoot() { return Root(R().actor, "ActorRoot"); }
engine::GameObject* KyrelBattleEngine::GetSkillRoot() { return Root(R().skill, "SkillRoot"); }
engine::GameObject* KyrelBattleEngine::GetPSRoot() { return Root(R().ps, "ParticleSystemRoot"); }

core::PoolCtrl* KyrelBattleEngine::CreateEffect(const std::string& name, engine::GameObject* parent,
                                                bool attachToParent, float releaseDelay, bool pauseAware,
                                                engine::GameObject* prototype) {
  auto& poolModule = assets::ResourceManager::hooks().poolModule;
  core::PoolModule* pm = poolModule ? poolModule() : nullptr;
  engine::GameObject* root = attachToParent && parent ? parent : GetPSRoot();
  core::GameObjectPool* pool = pm ? pm->CreatePool(name, prototype, 1, false, root) : nullptr;
  if (!pool) {
    engine::Debug::LogError("CreateEffect:kPool == null");
    return nullptr;
  }
  engine::GameObject* at = parent ? parent : GetPSRoot();
  engine::GameObject* go = pool->Spawn(at->transform()->position(), engine::kIdentity);
  if (!go) {
    engine::Debug::LogError("Create ParticleSystem Spawn failed:" + name);
    return nullptr;
  }
  core::PoolCtrl* ctrl = go->GetComponent<core::PoolCtrl>();
  if (!ctrl) ctrl = go->AddComponent<core::PoolCtrl>();
  // The pool is found again at release: it may have been cleared meanwhile.
  ctrl->SetReleaseFunc([name](engine::GameObject* g) {
    auto& hook = assets::ResourceManager::hooks().poolModule;
    core::PoolModule* m = hook ? hook() : nullptr;
    core::GameObjectPool* p = m ? m->GetPool(name) : nullptr;
    return p && p->UnSpawn(g);
  });
  ctrl->Initialize(pauseAware);
  for (engine::ParticleSystem* ps : go->GetComponentsInChildren<engine::ParticleSystem>()) ps->Play(false);
  if (releaseDelay != 0.0f) ctrl->Release(releaseDelay);
  return ctrl;
}

core::PoolCtrl* KyrelBattleEngine::PlayEffectOnPosition(const std::string& name, float x, float y, float z,
                                                        float releaseDelay) {
  core::PoolCtrl* ctrl = CreateEffect(name, nullptr, false, releaseDelay, false, nullptr);
  if (ctrl) ctrl->transform()->SetPosition(engine::Vector3(x, y, z));
  return ctrl;
}

}  // namespace battle
