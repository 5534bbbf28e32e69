#pragma once
// The object pool of one recycling list: registered with the pool module
// ("PoolModule" of the game manager) under the list's pool name, or, before
// the framework runs (the launcher's notices), kept by the list itself.
// Spawn hands out an object with its pool controller set to give it back;
// Close forgets the pool (its objects are destroyed at the end of the frame).
#include <memory>
#include <string>

#include "core/pools/game_object_pool.h"
#include "core/pools/pool_module.h"
#include "engine/objects/gameobject.h"

namespace ui {

class ListPool {
 public:
  ListPool() = default;
  ListPool(const ListPool&) = delete;
  ListPool& operator=(const ListPool&) = delete;
  ~ListPool() { Close(); }

  // Opens the pool of that name (an open pool only takes back its objects).
  // False without a template or a parent.
  bool Open(const std::string& name, engine::GameObject* prefab, int preload, engine::GameObject* parent);
  bool IsOpen() const { return !pool_.expired(); }
  const std::string& Name() const { return name_; }
  core::GameObjectPool* Get() const { return pool_.lock().get(); }

  // An active object at the origin with its pool controller initialised and
  // set to give the object back to this pool; null when none can be made.
  engine::GameObject* Spawn(engine::Ref<core::PoolCtrl>& ctrlOut);
  // Takes every handed-out object back.
  void UnSpawnAll();
  // Unregisters the pool (the module destroys its objects at the end of the frame).
  void Close();
  // Gives a handed-out object back through its controller, named `name`
  // again for its next use, and clears the handle (none held: only cleared).
  static void GiveBack(engine::Ref<core::PoolCtrl>& ctrl, const std::string& name);

 private:
  std::weak_ptr<core::GameObjectPool> pool_;
  std::shared_ptr<core::GameObjectPool> own_;
  std::string name_;
};

}  // namespace ui
