#pragma once
// A pool of clones of one template scene object: hands out a free clone or
// makes a new one (Spawn), takes clones back (UnSpawn, UnSpawnAll) and
// destroys all of them on request (ClearAll). Free clones are handed out
// first in, first out. Clones destroyed by someone else are dropped from the
// pool's lists when the pool next meets them, so they neither block Spawn
// nor keep counting; a free clone queued for destruction is never handed
// out, and leaves both lists when Spawn meets it. Main thread only. Handing
// out and taking back allocate nothing once the pool has held its largest
// number of free clones.
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "engine/objects/gameobject.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"

namespace core {

class GameObjectPool {
 public:
  using InitializeFunc = std::function<void(engine::GameObject*)>;
  using Excute = std::function<void(engine::GameObject*)>;

  GameObjectPool(std::string name, engine::GameObject* prefab, int initialSize, InitializeFunc initializeFunc,
                 bool activeRecursively, engine::GameObject* parent, bool isCreateFromAB);
  GameObjectPool(const GameObjectPool&) = delete;
  GameObjectPool& operator=(const GameObjectPool&) = delete;

  // A free clone placed at the position and rotation, or a new one; null
  // only when no copy can be made (the template no longer exists).
  engine::GameObject* Spawn(const engine::Vector3& position, const engine::Quaternion& rotation);
  // False (with an error and the script-side stack) when already free.
  bool UnSpawn(engine::GameObject* clone);
  // Takes back every clone that is out, except those `keep` holds on to.
  void UnSpawnAll(const std::function<bool(engine::GameObject*)>& keep = {});
  void ClearAll(bool immediate);
  void PrePopulate(int count);
  void ForEach(const Excute& visitor, bool activeOnly);

  int GetActiveCount();
  int GetAvailableCount();
  int GetAllCount();
  const std::vector<engine::Ref<engine::GameObject>>& GetAllObjects();
  // The free clones, first to be handed out first.
  std::span<const engine::Ref<engine::GameObject>> GetUnspawnObjects();
  const std::string& Name() const { return name_; }
  engine::GameObject* Prefab() const { return prefab_.get(); }
  void SetPrefab(engine::GameObject* prefab) { prefab_ = engine::Ref<engine::GameObject>(prefab); }
  // The object new clones are made under and returned clones go back to.
  engine::Transform* Root() const { return parent_.get(); }
  void SetRoot(engine::Transform* root) { parent_ = engine::Ref<engine::Transform>(root); }

  float LastUseTime = 0.0f;
  // How many users asked the pool module for this pool (PoolModule::CreatePool
  // counts one per request, PoolModule::ReleasePool takes one back, and
  // PoolModule::GiveBackUse one taken for a single spawn).
  int UseCount = 0;
  bool IsCreateFromAB = false;

 private:
  void SetObjectActive(engine::GameObject* go, bool active);
  // Drops clones that someone else destroyed from both lists.
  void Prune();

  std::string name_;
  engine::Ref<engine::GameObject> prefab_;
  // The free clones are available_[freeHead_..]: a queue in a vector whose
  // room is kept (a deque would free and allocate blocks as it cycles).
  std::size_t FreeCount() const { return available_.size() - freeHead_; }
  engine::Ref<engine::GameObject> PopFree();
  void PushFree(engine::GameObject* go);
  std::vector<engine::Ref<engine::GameObject>> available_;
  std::size_t freeHead_ = 0;
  std::vector<engine::Ref<engine::GameObject>> all_;
  InitializeFunc initializeFunc_;
  bool activeRecursively_ = false;
  engine::Ref<engine::Transform> parent_;
};

}  // namespace core
