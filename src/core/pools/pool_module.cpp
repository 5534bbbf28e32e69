/*
 * Keeps a table of shared pools by name beside a list of their creation order, and runs clones and
 * bundle references through both. CreateObject gets the pool from CreatePool, spawns a clone and
 * gives its PoolCtrl a callback into that pool; PoolCtrl::Release, called directly or at the end
 * of a countdown, runs the callback. A pool leaves the table by Clear, by its last ReleasePool or
 * by idle collection, and a template bundle loaded here is released after the pool's clones are
 * cleared.
 */
#include "core/pools/pool_module.h"

#include <algorithm>

#include "core/services.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"

namespace core {

PoolModule::PoolModule() {
  order_.reserve(16);
  removeList_.reserve(8);
}

PoolModule::~PoolModule() = default;

void PoolModule::SyncOrder() {
  // Callers may change the live table (GetPools): drop names that left it
  // and append pools that were put into it directly.
  order_.erase(std::remove_if(order_.begin(), order_.end(), [this](const std::string& n) { return !pools_.count(n); }),
               order_.end());
  // Each name left in the list is also in the table, so equal sizes mean nothing is missing;
  // otherwise the new names are appended in the map's key order.
  if (order_.size() == pools_.size()) return;
  for (const auto& [n, p] : pools_) {
    if (std::find(order_.begin(), order_.end(), n) == order_.end()) order_.push_back(n);
  }
}

void PoolModule::Forget(const std::string& name) {
  auto it = std::find(order_.begin(), order_.end(), name);
  if (it != order_.end()) order_.erase(it);
}

GameObjectPool* PoolModule::GetPool(const std::string& name) const {
  auto it = pools_.find(name);
  return it == pools_.end() ? nullptr : it->second.get();
}

engine::GameObject* PoolModule::LoadTemplate(const std::string& name) {
  IAssetLayer* assets = GetLayers().assets;
  engine::GameObject* prefab = assets ? assets->LoadPrefabSync(name, POOL_BUNDLE_USER) : nullptr;
  if (!prefab) engine::Debug::LogError("ResourceManager.Load:null == kPrefab : " + name);
  return prefab;
}

// For an existing pool the size, parent, recursion flag and initialize function are ignored, and
// the passed prefab counts only if the old template is gone. Each call that returns a pool adds
// one use, so a second call for a new name leaves UseCount at 2.
GameObjectPool* PoolModule::CreatePool(const std::string& name, engine::GameObject* prefab, int initialSize,
                                       bool activeRecursively, engine::GameObject* parent,
                                       GameObjectPool::InitializeFunc initializeFunc) {
  GameObjectPool* pool = GetPool(name);
  if (pool) {
    if (!pool->Prefab()) {
      if (prefab) {
        pool->SetPrefab(prefab);
      } else if (engine::GameObject* loaded = LoadTemplate(name)) {
        // The load holds the bundle for the module: it goes with the pool.
        pool->SetPrefab(loaded);
        pool->IsCreateFromAB = true;
      } else {
        pool->SetPrefab(nullptr);
      }
    }
  } else {
    bool fromBundle = false;
    if (!prefab) {
      prefab = LoadTemplate(name);
      if (!prefab) return nullptr;
      fromBundle = true;
    }
    auto p = std::make_shared<GameObjectPool>(name, prefab, initialSize, std::move(initializeFunc),
                                              activeRecursively, parent, fromBundle);
    pool = p.get();
    pools_.emplace(name, std::move(p));
    order_.push_back(name);
  }
  ++pool->UseCount;
  pool->LastUseTime = engine::Time::time();
  return pool;
}

engine::GameObject* PoolModule::CreateObject(const std::string& name, engine::GameObject* prefab,
                                             bool activeRecursively, const engine::Vector3& position,
                                             const engine::Quaternion& rotation, engine::GameObject* parent) {
  if (!parent) {
    if (!poolRoot_) {
      engine::GameObject* root = engine::GameObject::Find("PoolRoot");
      if (!root) root = engine::GameObject::Create("PoolRoot");
      poolRoot_ = engine::Ref<engine::GameObject>(root);
    }
    parent = poolRoot_.get();
  }
  GameObjectPool* pool = CreatePool(name, prefab, 0, activeRecursively, parent, nullptr);
  if (!pool) {
    engine::Debug::LogError("CreatePool null : " + name);
    return nullptr;
  }
  engine::GameObject* go = pool->Spawn(position, rotation);
  if (!go) {
    engine::Debug::LogError("CreateObject null : " + name);
    return nullptr;
  }
  // A reused clone may already carry the PoolCtrl from an earlier spawn, so one is added only when
  // absent.
  PoolCtrl* ctrl = go->GetComponent<PoolCtrl>();
  if (!ctrl) ctrl = go->AddComponent<PoolCtrl>();
  // The pool may be cleared while the instance is out: hold it weakly.
  std::weak_ptr<GameObjectPool> weak = GetPoolHandle(name);
  ctrl->SetReleaseFunc([weak](engine::GameObject* o) {
    auto p = weak.lock();
    return p ? p->UnSpawn(o) : false;
  });
  // Arms the clone again, since Release cleared the flag, and drops any leftover countdown; false
  // lets a countdown run on while the battle is paused.
  ctrl->Initialize(false);
  return go;
}

void PoolModule::ReleaseBundleOf(const std::string& name, bool fromBundle) {
  if (!fromBundle) return;
  if (IAssetLayer* assets = GetLayers().assets) assets->ReleaseBundle(name, POOL_BUNDLE_USER);
}

void PoolModule::Clear(bool immediate) {
  SyncOrder();
  // The table is empty before the first clone goes, as a single pool leaves
  // it before its clones do: a clone's destruction may call back whoever
  // waits on it (a timeline's end tells the battle's turn flow), and a play
  // it starts asks for its pool again. That pool is made again under its
  // name and stays; were the old one still listed, the play would take a
  // clone of it that the clear goes on to destroy, or drops with the pool.
  std::map<std::string, std::shared_ptr<GameObjectPool>> pools;
  pools.swap(pools_);
  std::vector<std::string> names;
  names.swap(order_);
  order_.reserve(names.capacity());
  for (const auto& n : names) {
    auto it = pools.find(n);
    if (it == pools.end() || !it->second) continue;
    it->second->ClearAll(immediate);
    ReleaseBundleOf(n, it->second->IsCreateFromAB);
  }
}

void PoolModule::Clear(bool immediate, const std::string& name) {
  auto it = pools_.find(name);
  if (it == pools_.end()) return;
  // This handle keeps the pool alive past the erase, so ClearAll runs on a pool that lookups by
  // name no longer find.
  std::shared_ptr<GameObjectPool> p = std::move(it->second);
  pools_.erase(it);
  Forget(name);
  p->ClearAll(immediate);
  ReleaseBundleOf(name, p->IsCreateFromAB);
}

bool PoolModule::ReleasePool(bool immediate, const std::string& name) {
  GameObjectPool* p = GetPool(name);
  if (!p) return false;
  // With UseCount at 2 the first call leaves 1 and returns false; the second reaches 0 and clears
  // the pool.
  if (--p->UseCount > 0) return false;
  Clear(immediate, name);
  return true;
}

void PoolModule::GiveBackUse(const std::string& name) {
  GameObjectPool* p = GetPool(name);
  if (p && p->UseCount > 0) --p->UseCount;
}

std::weak_ptr<GameObjectPool> PoolModule::GetPoolHandle(const std::string& name) const {
  auto it = pools_.find(name);
  return it == pools_.end() ? std::weak_ptr<GameObjectPool>() : it->second;
}

void PoolModule::Release(const std::function<bool(engine::GameObject*)>& keep) {
  SyncOrder();
  for (const auto& n : order_) {
    if (GameObjectPool* p = GetPool(n)) p->UnSpawnAll(keep);
  }
}

// The idle time must still exceed zero, so a pool used at the current time reading stays, and the
// GCAbove limit still applies.
void PoolModule::GCNow() { CollectIdlePools(0.0f); }

void PoolModule::CollectIdlePools(float idleSeconds) {
  removeList_.clear();
  SyncOrder();
  const float now = engine::Time::time();
  for (const auto& n : order_) {
    // Marked pools are still in the table, so the difference is what would remain. With 8 pools
    // and GCAbove at 5, at most 3 go, oldest first.
    if (static_cast<int>(pools_.size() - removeList_.size()) <= GCAbove) break;
    GameObjectPool* p = GetPool(n);
    if (!p) continue;
    if (p->GetActiveCount() == 0 && now - p->LastUseTime > idleSeconds) {
      removeList_.push_back(n);
      p->ClearAll(GCImmediately);
    }
  }
  // Erasing waits for this second loop because Forget edits order_, which the loop above walks.
  for (const auto& n : removeList_) {
    auto it = pools_.find(n);
    if (it == pools_.end()) continue;
    // Read before the erase, which may destroy the pool.
    const bool fromBundle = it->second->IsCreateFromAB;
    pools_.erase(it);
    Forget(n);
    ReleaseBundleOf(n, fromBundle);
  }
}

void PoolModule::OnUpdate() {
  // lastGCTime_ stands still while this returns early, so a sweep can come on the first frame that
  // gets past it.
  if (!GCPoolActive || static_cast<int>(pools_.size()) <= GCAbove) return;
  const float now = engine::Time::time();
  if (now - lastGCTime_ >= GCInterval) {
    lastGCTime_ = now;
    CollectIdlePools(GCTime);
  }
}

void PoolCtrl::Initialize(bool pauseWithBattle) {
  initialized_ = true;
  releaseDelay_ = 0.0f;
  pauseWithBattle_ = pauseWithBattle;
}

// The callback's result is ignored and the state is cleared on every path, so a second call before
// the next Initialize only logs an error.
void PoolCtrl::Release() {
  if (initialized_) {
    if (releaseFunc_) {
      releaseFunc_(gameObject());
    } else {
      engine::Debug::LogError("m_kReleaseFunc == null");
    }
  } else {
    engine::Debug::LogError("Release error!" + name());
  }
  initialized_ = false;
  releaseDelay_ = 0.0f;
  usedPool_.reset();
}

void PoolCtrl::OnDestroy() {
  if (std::shared_ptr<GameObjectPool> pool = usedPool_.lock())
    if (pool->UseCount > 0) --pool->UseCount;
  usedPool_.reset();
}

// Zero releases now; a positive delay replaces any running countdown and waits for OnUpdate.
void PoolCtrl::Release(float delay) {
  releaseDelay_ = delay;
  if (delay == 0.0f) Release();
}

bool PoolCtrl::OnUpdate(float deltaTime) {
  IBattleLayer* battle = GetLayers().battle;
  if (pauseWithBattle_ && battle && battle->IsPaused()) return false;
  if (!(releaseDelay_ > 0.0f)) return true;
  // A delay of 0.05 with steps of 0.02 leaves 0.03, then 0.01, then passes zero, so the third step
  // releases.
  releaseDelay_ -= deltaTime;
  if (releaseDelay_ > 0.0f) return true;
  releaseDelay_ = 0.0f;
  engine::Transform* t = transform();
  // The transform is reset before the clone goes back to its pool; a direct Release skips this.
  t->SetPosition(engine::vec::zero);
  t->SetLocalPosition(engine::vec::zero);
  t->SetLocalScale(engine::vec::one);
  Release();
  return true;
}

void PoolCtrl::Update() { OnUpdate(engine::Time::deltaTime()); }

}  // namespace core
