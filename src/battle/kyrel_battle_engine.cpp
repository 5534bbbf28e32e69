#include "battle/kyrel_battle_engine.h"

#include <limits>
#include <vector>

#include "assets/resource_manager.h"
#include "battle/kyrel_actor_ctrl.h"
#include "battle/timeline/kyrel_cmt_timeline_ctrl.h"
#include "camera/battle_camera.h"
#include "camera/touch_camera.h"
#include "core/pools/pool_module.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/render/renderer.h"
#include "engine/core/resets.h"
#include "engine/objects/transform.h"

namespace battle {

namespace {

struct Roots {
  engine::Ref<engine::GameObject> actor;
  engine::Ref<engine::GameObject> skill;
  engine::Ref<engine::GameObject> ps;
  engine::Ref<engine::GameObject> battleCameraRoot;
  engine::Ref<camera::BattleCamera> battleCam;
  engine::Ref<camera::TouchCamera> touchCam;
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
                                                           KyrelBattleEngine::OnPause.Clear();
                                                           KyrelBattleEngine::OnStop.Clear();
                                                         }};

core::PoolModule* Pools() {
  auto& hook = assets::ResourceManager::hooks().poolModule;
  return hook ? hook() : nullptr;
}

// The release callback of a pooled object: its pool is found again at
// release, since it may have been cleared meanwhile. Each play took a use of
// the pool when it spawned (CreatePool counts one per request); the use ends
// with the play, or the pool's owner could never free it with ReleasePool.
bool GiveBackTo(const std::string& name, engine::GameObject* g) {
  core::PoolModule* m = Pools();
  core::GameObjectPool* p = m ? m->GetPool(name) : nullptr;
  if (!p || !p->UnSpawn(g)) return false;
  m->GiveBackUse(name);
  return true;
}

core::PoolCtrl::ReleaseFunc ReturnTo(const std::string& name) {
  return [name](engine::GameObject* g) { return GiveBackTo(name, g); };
}

// A timeline's release callback holds the timeline alone (std::function's own
// room, so each play sets it without allocating): the pool's name is kept on
// the timeline, which its pool spawns again, and the callback is the
// timeline's own, so it never outlives it.
struct TimelineReturn {
  KyrelCmtTimeLineCtrl* ctrl;
  bool operator()(engine::GameObject* g) const { return GiveBackTo(ctrl->ReturnPool(), g); }
};

// Starts the particle systems of the object and its active descendants,
// gathered into a list kept for the next spawn (main thread only), so that
// a spawn allocates nothing.
void CollectParticles(engine::GameObject* go, std::vector<engine::ParticleSystem*>& out) {
  if (!go->activeInHierarchy()) return;
  go->GetComponents(out);
  engine::Transform* t = go->transform();
  for (int i = 0; i < t->childCount(); ++i) CollectParticles(t->GetChild(i)->gameObject(), out);
}
void PlayParticles(engine::GameObject* go) {
  static std::vector<engine::ParticleSystem*> systems;
  systems.clear();
  CollectParticles(go, systems);
  for (engine::ParticleSystem* ps : systems) ps->Play(false);
}

void FindBattleCamera() {
  Roots& r = R();
  if (r.battleCam) return;
  engine::GameObject* cam = engine::GameObject::Find("BattleCamera/CameraNode/Camera");
  if (!cam) {
    engine::Debug::LogError("[GetBattleCamera]no BattleCamera/CameraNode/Camera node in this scene");
    return;
  }
  r.battleCam = engine::Ref<camera::BattleCamera>(cam->GetComponent<camera::BattleCamera>());
  if (!r.battleCam) {
    engine::Debug::LogError("[GetBattleCamera]no BattleCamera component on camera node");
    return;
  }
  r.touchCam = engine::Ref<camera::TouchCamera>(cam->GetComponent<camera::TouchCamera>());
  if (!r.touchCam) engine::Debug::LogError("[GetBattleCamera]no TouchCamera component on camera node");
}

}  // namespace

engine::GameObject* KyrelBattleEngine::GetActorRoot() { return Root(R().actor, "ActorRoot"); }
engine::GameObject* KyrelBattleEngine::GetSkillRoot() { return Root(R().skill, "SkillRoot"); }
engine::GameObject* KyrelBattleEngine::GetPSRoot() { return Root(R().ps, "ParticleSystemRoot"); }

core::PoolCtrl* KyrelBattleEngine::CreateEffect(const std::string& name, engine::GameObject* parent,
                                                bool attachToParent, float releaseDelay, bool pauseAware,
                                                engine::GameObject* prototype) {
  core::PoolModule* pm = Pools();
  engine::GameObject* root = attachToParent && parent ? parent : GetPSRoot();
  core::GameObjectPool* pool = pm ? pm->CreatePool(name, prototype, 1, false, root) : nullptr;
  if (!pool) {
    engine::Debug::LogError("CreateEffect:kPool == null");
    return nullptr;
  }
  // An attached effect stands under its parent, whichever parent the pool
  // was first made for: the pool's root follows the parent of each attached
  // spawn, and the effect goes back there.
  if (root == parent && pool->Root() != parent->transform()) pool->SetRoot(parent->transform());
  engine::GameObject* at = parent ? parent : GetPSRoot();
  engine::GameObject* go = pool->Spawn(at->transform()->position(), engine::kIdentity);
  if (!go) {
    engine::Debug::LogError("Create ParticleSystem Spawn failed:" + name);
    pm->GiveBackUse(name);
    return nullptr;
  }
  if (root == parent && go->transform()->parent() != parent->transform())
    go->transform()->SetParent(parent->transform(), true);
  core::PoolCtrl* ctrl = go->GetComponent<core::PoolCtrl>();
  if (!ctrl) ctrl = go->AddComponent<core::PoolCtrl>();
  // A clone belongs to this one pool: the callback made at its first spawn serves every later one.
  if (!ctrl->HasReleaseFunc()) ctrl->SetReleaseFunc(ReturnTo(name));
  ctrl->Initialize(pauseAware);
  ctrl->SetUsedPool(pm->GetPoolHandle(name));
  PlayParticles(go);
  // A life time below 0 (an end that has passed) or of no number (a
  // script's 0/0) is over: the effect goes back to its pool at its next
  // step. Counted down as it is, it would never end, and the effect would
  // stay out of its pool for good.
  if (releaseDelay != 0.0f)
    ctrl->Release(releaseDelay > 0.0f ? releaseDelay : std::numeric_limits<float>::min());
  return ctrl;
}

core::PoolCtrl* KyrelBattleEngine::PlayEffectOnPosition(const std::string& name, float x, float y, float z,
                                                        float releaseDelay) {
  core::PoolCtrl* ctrl = CreateEffect(name, nullptr, false, releaseDelay, false, nullptr);
  if (ctrl) ctrl->transform()->SetPosition(engine::Vector3(x, y, z));
  return ctrl;
}

engine::GameObject* KyrelBattleEngine::GetBattleCameraRoot() {
  Roots& r = R();
  if (!r.battleCameraRoot) {
    r.battleCameraRoot = engine::Ref<engine::GameObject>(engine::GameObject::Find("BattleCamera"));
    if (!r.battleCameraRoot) {
      engine::Debug::LogError("[GetBattleCameraRoot]no BattleCamera node in this scene");
      return nullptr;
    }
  }
  FindBattleCamera();
  return r.battleCameraRoot.get();
}

void KyrelBattleEngine::ActiveTouchCamera(bool on) {
  if (camera::TouchCamera* t = R().touchCam.get()) t->Active(on);
}

void KyrelBattleEngine::ActiveBattleCamera(bool on) {
  if (camera::BattleCamera* c = R().battleCam.get()) c->SetEnabled(on);
}

void KyrelBattleEngine::CameraLookAtPos(int pos, bool immediately) {
  static const char* const kNodes[] = {"BattleCamera/Node1_EnemyFront", "BattleCamera/Node2_Default",
                                       "BattleCamera/Node3_SelfRangeAttack", "BattleCamera/Node4_WinSelfFront",
                                       "BattleCamera/Node5_BattleTactics"};
  if (pos < 1 || pos > 5) {
    engine::Debug::LogError("[CameraLookAtPos]pos is out of range");
    return;
  }
  engine::GameObject* node = engine::GameObject::Find(kNodes[pos - 1]);
  if (!node) {
    engine::Debug::LogError("[GetBattleCamera]no target pos:" + std::to_string(pos));
    return;
  }
  if (camera::BattleCamera* c = R().battleCam.get()) c->CameraLook(node->transform(), false, immediately);
}

namespace {

// Actors are pooled: one looked at that goes back to its pool (fallen, its
// side changed) is framed no longer, or the camera would stay on its object
// in the pool and go on to its next use. The camera goes where a follow's
// end sends it, the self side's ranged view, unless it looks elsewhere now.
void OnLookedAtActorReleased(const KyrelActorCtrl* actor) {
  camera::BattleCamera* c = R().battleCam.get();
  if (!c || !actor || c->Target() != actor->transform()) return;
  KyrelBattleEngine::CameraLookAtPos(3, false);
}

}  // namespace

void KyrelBattleEngine::CameraLookAtActor(KyrelActorCtrl* actor, bool isEvolution) {
  camera::BattleCamera* c = R().battleCam.get();
  if (!c || !c->enabled() || !actor) return;
  c->CameraLook(actor->transform(), isEvolution, false);
  // The camera hears of the actor's next release once, however often it looks.
  actor->AfterReleaseOnce(c->GetInstanceID(), [who = engine::Ref<KyrelActorCtrl>(actor)] {
    if (const KyrelActorCtrl* a = who.get()) OnLookedAtActorReleased(a);
  });
}

KyrelCmtTimeLineCtrl* KyrelBattleEngine::PlayTimeLine(const std::string& name, engine::GameObject* owner,
                                                      engine::GameObject* target, PlayTimeLineMode mode,
                                                      bool hiddenStart, CameraAnimMode cameraMode) {
  core::PoolModule* pm = Pools();
  engine::GameObject* root = GetSkillRoot();
  core::GameObjectPool* pool = pm ? pm->CreatePool(name, nullptr, 1, false, root) : nullptr;
  if (!pool) {
    engine::Debug::LogError("[PlayTimeLine]PlayTimeLine:kPool == null");
    return nullptr;
  }
  engine::GameObject* go = pool->Spawn(root->transform()->position(), engine::kIdentity);
  if (!go) {
    engine::Debug::LogError("[PlayTimeLine]Create TimeLine Spawn failed:" + name);
    pm->GiveBackUse(name);
    return nullptr;
  }
  auto* ctrl = go->GetComponent<KyrelCmtTimeLineCtrl>();
  if (!ctrl) {
    engine::Debug::LogError("[PlayTimeLine]no KyrelCmtTimeLineCtrl:" + name);
    // Not a timeline: given back, so that the pool does not grow on each try.
    pool->UnSpawn(go);
    pm->GiveBackUse(name);
    return nullptr;
  }
  // Set before Initialize: a timeline that ends in its first step (a length
  // of 0 or less) must find its way back to the pool too, and one destroyed
  // while it plays gives its use back to this pool, not to one made later
  // under the same name.
  ctrl->SetReturnPool(name);
  ctrl->SetUsedPool(pm->GetPoolHandle(name));
  ctrl->SetReleaseFunc(TimelineReturn{ctrl});
  // A completion function given to the instance after its last play ended
  // (a play that ended within its first step, before its caller could give
  // one) belongs to no play: this play's end must not call it.
  ctrl->CompleteCallFunc = nullptr;
  ctrl->Initialize(owner, target, mode, hiddenStart, cameraMode);
  return ctrl;
}

void KyrelBattleEngine::Pause(bool pause) {
  IsPause = pause;
  OnPause.Invoke(pause);
}

void KyrelBattleEngine::StopAllTimeLine() { OnStop.Invoke(); }

void KyrelBattleEngine::Clear() {
  StopAllTimeLine();
  if (core::PoolModule* pm = Pools()) pm->Clear(true);
}

void KyrelBattleEngine::Release() {
  StopAllTimeLine();
  // Every timeline that played has ended by now. One that still plays was
  // started by an end's callback (the turn flow plays its next skill): taken
  // back now it would stand in its pool playing, never stepped, and its end
  // would never come. It plays on to that end, which gives it back with its
  // use of the pool, as a play started from the ends of Clear does.
  if (core::PoolModule* pm = Pools()) pm->Release([](engine::GameObject* g) {
    const auto* t = g->GetComponent<KyrelCmtTimeLineCtrl>();
    return t && t->IsPlaying();
  });
}

}  // namespace battle
