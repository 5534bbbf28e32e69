#include "ui/lists/list_pool.h"

#include "core/game_manager.h"
#include "engine/objects/transform.h"
#include "script/lua_helper.h"

namespace ui {

namespace {
core::PoolModule* Module() {
  core::GameManager* gm = script::LuaHelper::GetGameManager();
  return gm ? dynamic_cast<core::PoolModule*>(gm->FindGameModule("PoolModule")) : nullptr;
}
}  // namespace

bool ListPool::Open(const std::string& name, engine::GameObject* prefab, int preload, engine::GameObject* parent) {
  if (std::shared_ptr<core::GameObjectPool> pool = pool_.lock()) {
    pool->UnSpawnAll();
    return true;
  }
  if (!prefab || !parent) return false;
  name_ = name;
  if (core::PoolModule* module = Module()) {
    if (module->CreatePool(name, prefab, preload, false, parent)) {
      pool_ = module->GetPoolHandle(name);
      if (!pool_.expired()) return true;
    }
  }
  own_ = std::make_shared<core::GameObjectPool>(name, prefab, preload, nullptr, false, parent, false);
  pool_ = own_;
  return true;
}

engine::GameObject* ListPool::Spawn(engine::Ref<core::PoolCtrl>& ctrlOut) {
  std::shared_ptr<core::GameObjectPool> pool = pool_.lock();
  if (!pool) return nullptr;
  // The pool hands out no object a script destroyed in this frame (given
  // back meanwhile, the list filled again in the same frame): a row given it
  // would stand empty from the next frame on.
  engine::GameObject* go = pool->Spawn(engine::vec::zero, engine::kIdentity);
  if (!go) return nullptr;
  core::PoolCtrl* ctrl = go->GetComponent<core::PoolCtrl>();
  if (!ctrl) ctrl = go->AddComponent<core::PoolCtrl>();
  // An object of this pool keeps the release callback it was given the
  // first time, so that handing it out again allocates nothing.
  if (!ctrl->HasReleaseFunc()) {
    std::weak_ptr<core::GameObjectPool> weak = pool;
    ctrl->SetReleaseFunc([weak](engine::GameObject* g) {
      std::shared_ptr<core::GameObjectPool> p = weak.lock();
      return p && p->UnSpawn(g);
    });
  }
  ctrl->Initialize(false);
  ctrlOut = engine::Ref<core::PoolCtrl>(ctrl);
  return go;
}

void ListPool::UnSpawnAll() {
  if (std::shared_ptr<core::GameObjectPool> pool = pool_.lock()) pool->UnSpawnAll();
}

void ListPool::Close() {
  if (own_) {
    own_->ClearAll(false);
    own_.reset();
  } else if (!pool_.expired()) {
    if (core::PoolModule* module = Module()) module->Clear(false, name_);
  }
  pool_.reset();
}

void ListPool::GiveBack(engine::Ref<core::PoolCtrl>& handle, const std::string& name) {
  if (core::PoolCtrl* ctrl = handle.get()) {
    engine::GameObject* go = ctrl->gameObject();
    ctrl->Release();
    go->SetName(name);
  }
  handle.reset();
}

}  // namespace ui
