#pragma once
// The pool module ("PoolModule" game module) owns every named object pool of
// the running game, creating a pool on first request (loading its template
// from the resource bundle of the same name when the caller brings none),
// clearing pools, taking every handed-out instance back, and collecting
// idle pools while GCPoolActive is on (off unless a caller sets it).
//
// PoolCtrl is the base behaviour of pooled scene objects: it holds the
// release callback its spawner sets (the pool's UnSpawn), an initialised
// flag and a release countdown that halts while the battle is paused.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/game_module.h"
#include "core/pools/game_object_pool.h"
#include "core/pools/pool_root_type.h"
#include "engine/objects/component.h"

namespace core {

class PoolModule : public GameModule {
 public:
  static constexpr const char* POOL_BUNDLE_USER = "_Pool";

  PoolModule();
  ~PoolModule() override;

  GameObjectPool* CreatePool(const std::string& name, engine::GameObject* prefab, int initialSize,
                             bool activeRecursively, engine::GameObject* parent,
                             GameObjectPool::InitializeFunc initializeFunc = nullptr);
  engine::GameObject* CreateObject(const std::string& name, engine::GameObject* prefab, bool activeRecursively,
                                   const engine::Vector3& position, const engine::Quaternion& rotation,
                                   engine::GameObject* parent = nullptr);
  bool CheckPoolExist(const std::string& name) const { return pools_.count(name) != 0; }
  std::map<std::string, std::shared_ptr<GameObjectPool>>& GetPools() { return pools_; }
  GameObjectPool* GetPool(const std::string& name) const;
  void Clear(bool immediate);
  void Clear(bool immediate, const std::string& name);
  // Gives back one use of the named pool; the last use clears it (as Clear
  // does). True when the pool went. A name that no pool has is ignored.
  bool ReleasePool(bool immediate, const std::string& name);
  // Gives back one use that a spawner took with CreatePool for one object
  // while the object was out; the pool stays (even at none) for the next
  // spawn. A name that no pool has, or a pool with no use, is ignored.
  void GiveBackUse(const std::string& name);
  // The pool's owner, for holders that must notice when it is cleared.
  std::weak_ptr<GameObjectPool> GetPoolHandle(const std::string& name) const;
  // Every clone that is out back to its pool, except those `keep` holds on to.
  void Release(const std::function<bool(engine::GameObject*)>& keep = {});
  void GCNow();
  void OnUpdate() override;

  bool GCPoolActive = false;
  bool GCImmediately = true;
  int GCAbove = 5;
  float GCInterval = 30.0f;
  float GCTime = 30.0f;

 private:
  void CollectIdlePools(float idleSeconds);
  void SyncOrder();
  void Forget(const std::string& name);
  void ReleaseBundleOf(const std::string& name, bool fromBundle);
  engine::GameObject* LoadTemplate(const std::string& name);

  engine::Ref<engine::GameObject> poolRoot_;
  // Pools in creation order (the table's iteration order for collection).
  std::map<std::string, std::shared_ptr<GameObjectPool>> pools_;
  std::vector<std::string> order_;
  float lastGCTime_ = 0.0f;
  std::vector<std::string> removeList_;
};

class PoolCtrl : public engine::Behaviour {
 public:
  using ReleaseFunc = std::function<bool(engine::GameObject*)>;

  virtual void Release(float delay);
  virtual void Initialize(bool pauseWithBattle = false);
  virtual void Release();
  // The per-frame step with the frame's game-time step.
  virtual bool OnUpdate(float deltaTime);

  bool IsInitialized() const { return initialized_; }
  void SetReleaseFunc(ReleaseFunc f) { releaseFunc_ = std::move(f); }
  bool HasReleaseFunc() const { return static_cast<bool>(releaseFunc_); }
  float ReleaseDelay() const { return releaseDelay_; }
  // The pool whose use this spawn took: an object destroyed while it is out
  // gives that use back to that pool (not to one made later under the same
  // name); its release gives the use back itself, and drops the handle.
  void SetUsedPool(std::weak_ptr<GameObjectPool> pool) { usedPool_ = std::move(pool); }

  void Update() override;
  void OnDestroy() override;

 private:
  ReleaseFunc releaseFunc_;
  std::weak_ptr<GameObjectPool> usedPool_;
  bool initialized_ = false;
  float releaseDelay_ = 0.0f;
  bool pauseWithBattle_ = true;
};

}  // namespace core
