/*
 * Keeps clones of one prefab for reuse instead of creating and destroying them. all_ lists the
 * clones the pool has made, and available_ is a first-in, first-out queue of the free ones, whose
 * live part starts at freeHead_. Spawn takes the oldest free clone or makes a new one, and UnSpawn
 * deactivates a clone and queues it again. Both lists hold weak references, so clones destroyed
 * elsewhere are dropped when a call comes across them.
 */
#include "core/pools/game_object_pool.h"

#include <algorithm>

#include "core/facade.h"
#include "core/services.h"
#include "engine/core/debug.h"
#include "engine/objects/transform.h"

namespace core {

namespace {
bool Dead(const engine::Ref<engine::GameObject>& r) { return !r; }
}  // namespace

GameObjectPool::GameObjectPool(std::string name, engine::GameObject* prefab, int initialSize,
                               InitializeFunc initializeFunc, bool activeRecursively, engine::GameObject* parent,
                               bool isCreateFromAB)
    : IsCreateFromAB(isCreateFromAB),
      name_(std::move(name)),
      prefab_(prefab),
      initializeFunc_(std::move(initializeFunc)),
      activeRecursively_(activeRecursively),
      parent_(parent ? parent->transform() : nullptr) {
  for (int i = 0; i < initialSize; ++i) {
    engine::GameObject* copy = prefab_ ? engine::Object::Instantiate(prefab_.get(), parent_.get(), false) : nullptr;
    if (!copy) {
      engine::Debug::Log("GameObjectPool null == kObject");
      continue;
    }
    copy->transform()->SetPositionAndRotation(engine::vec::zero, engine::Quaternion(1, 0, 0, 0));
    all_.emplace_back(copy);
    // Runs once per clone, at creation; a reused clone does not get it again.
    if (initializeFunc_) initializeFunc_(copy);
    PushFree(copy);
    SetObjectActive(copy, false);
  }
}

void GameObjectPool::SetObjectActive(engine::GameObject* go, bool active) {
  if (!go || !go->IsAlive()) return;
  go->SetActive(active);
  // Switching off touches only the root object. Switching on with activeRecursively_ also walks
  // the whole subtree and activates each child, even one that was inactive in the prefab.
  if (!active || !activeRecursively_) return;
  engine::Transform* t = go->transform();
  for (int i = 0; i < t->childCount(); ++i) SetObjectActive(t->GetChild(i)->gameObject(), true);
}

// Needs at least one free entry. Advancing freeHead_ avoids shifting the rest of the vector, and
// taking the last entry resets the storage to empty.
engine::Ref<engine::GameObject> GameObjectPool::PopFree() {
  engine::Ref<engine::GameObject> head = std::move(available_[freeHead_++]);
  if (freeHead_ == available_.size()) {
    available_.clear();
    freeHead_ = 0;
  }
  return head;
}

void GameObjectPool::PushFree(engine::GameObject* go) {
  // Full: the handed-out front makes room before the vector would grow.
  if (freeHead_ > 0 && available_.size() == available_.capacity()) {
    // With capacity 4, four entries and freeHead_ 3, the three used slots go, one entry stays, and
    // the new one fits without reallocation.
    available_.erase(available_.begin(), available_.begin() + static_cast<std::ptrdiff_t>(freeHead_));
    freeHead_ = 0;
  }
  available_.emplace_back(go);
}

void GameObjectPool::Prune() {
  // Slots before freeHead_ have been moved from and are no longer free entries, so only the part
  // behind them is filtered.
  const auto first = available_.begin() + static_cast<std::ptrdiff_t>(freeHead_);
  available_.erase(std::remove_if(first, available_.end(), Dead), available_.end());
  if (freeHead_ == available_.size()) {
    available_.clear();
    freeHead_ = 0;
  }
  all_.erase(std::remove_if(all_.begin(), all_.end(), Dead), all_.end());
}

engine::GameObject* GameObjectPool::Spawn(const engine::Vector3& position, const engine::Quaternion& rotation) {
  engine::GameObject* go = nullptr;
  // A free clone that was destroyed meanwhile is dropped and the next one
  // (or a fresh clone) is used instead. So is one a script destroyed in this
  // frame (given back before or after): it goes at the end of the frame, and
  // whoever it was handed to would hold nothing from then on.
  while (FreeCount() > 0 && !go) {
    engine::Ref<engine::GameObject> head = PopFree();
    if (head && !head->destroyQueued()) {
      go = head.get();
    } else if (head) {
      engine::GameObject* doomed = head.get();
      // A clone queued for destruction still has a live reference, so Dead would not match it; it
      // is removed by identity.
      all_.erase(std::remove_if(all_.begin(), all_.end(), [doomed](const auto& r) { return r.get() == doomed; }),
                 all_.end());
    } else {
      all_.erase(std::remove_if(all_.begin(), all_.end(), Dead), all_.end());
    }
  }
  if (go) {
    // The pose is set before activation, so code that runs on activation sees the final position.
    go->transform()->SetPositionAndRotation(position, rotation);
  } else {
    go = prefab_ ? engine::Object::Instantiate(prefab_.get(), nullptr, false) : nullptr;
    if (!go) {
      engine::Debug::LogError("Spawnnull == kObject AvailableObjects.Count:" + std::to_string(FreeCount()));
      return nullptr;
    }
    go->transform()->SetPositionAndRotation(position, rotation);
    if (parent_) go->transform()->SetParent(parent_.get(), true);
    all_.emplace_back(go);
    if (initializeFunc_) initializeFunc_(go);
  }
  SetObjectActive(go, true);
  return go;
}

bool GameObjectPool::UnSpawn(engine::GameObject* clone) {
  if (!clone || !clone->IsAlive()) return false;
  for (std::size_t i = freeHead_; i < available_.size(); ++i) {
    const auto& r = available_[i];
    // Compares the address and also requires a live reference, because a new object may reuse the
    // address of a destroyed one.
    if (r.raw() == clone && r) {
      engine::Debug::LogError("Object has UnSpawn!" + clone->name());
      if (auto* lua = AppFacade::Instance().GetManager<ILuaManager>("LuaManager")) {
        lua->DoString("Debug.LogError(debug.traceback())");
      }
      return false;
    }
  }
  PushFree(clone);
  if (parent_) clone->transform()->SetParent(parent_.get(), true);
  SetObjectActive(clone, false);
  return true;
}

void GameObjectPool::UnSpawnAll(const std::function<bool(engine::GameObject*)>& keep) {
  for (std::size_t i = 0; i < all_.size(); ++i) {
    engine::GameObject* go = all_[i].get();
    if (!go) {
      engine::Debug::LogError("[UnSpawnAll]error:" + name_);
      all_.erase(all_.begin() + static_cast<std::ptrdiff_t>(i));
      // At index 0 the unsigned value wraps round, and the loop's increment brings it back to 0,
      // so the element that moved into this slot is still visited.
      --i;
      continue;
    }
    // Free clones are inactive, so this test skips them and avoids the double-return error in
    // UnSpawn. A clone for which keep returns true stays out.
    if (go->activeSelf() && !(keep && keep(go))) UnSpawn(go);
  }
}

void GameObjectPool::ClearAll(bool immediate) {
  // Free clones are listed in all_ too, so emptying the queue loses none of them; the loop below
  // destroys free and handed-out clones alike.
  available_.clear();
  freeHead_ = 0;
  for (auto& r : all_) {
    if (!r) continue;
    if (immediate) {
      engine::Object::DestroyImmediate(r.get());
    } else {
      engine::Object::Destroy(r.get());
    }
  }
  all_.clear();
}

void GameObjectPool::PrePopulate(int count) {
  if (count < 1) return;
  // Clones are held back until the end, because one returned inside the loop would be handed out
  // again by the next Spawn. With 2 free and count 5, two are reused and three made, leaving 5
  // free.
  std::vector<engine::GameObject*> kept;
  kept.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    engine::GameObject* go = Spawn(engine::vec::zero, engine::Quaternion(1, 0, 0, 0));
    if (!go) continue;
    go->SetActive(false);
    kept.push_back(go);
  }
  for (auto* go : kept) UnSpawn(go);
}

void GameObjectPool::ForEach(const Excute& visitor, bool activeOnly) {
  if (!visitor) return;
  // Indexing with a fresh size check lets the visitor add clones while the loop runs; clones
  // appended this way are visited as well.
  for (std::size_t i = 0; i < all_.size(); ++i) {
    engine::GameObject* go = all_[i].get();
    if (!go) continue;
    if (activeOnly && !go->activeInHierarchy()) continue;
    visitor(go);
  }
}

int GameObjectPool::GetActiveCount() {
  Prune();
  // Active here means handed out, whatever the object's own active state: 10 clones with 4 free
  // give 6. Pruning first keeps destroyed clones out of both numbers.
  return static_cast<int>(all_.size() - FreeCount());
}

int GameObjectPool::GetAvailableCount() {
  Prune();
  return static_cast<int>(FreeCount());
}

int GameObjectPool::GetAllCount() {
  Prune();
  return static_cast<int>(all_.size());
}

const std::vector<engine::Ref<engine::GameObject>>& GameObjectPool::GetAllObjects() {
  Prune();
  return all_;
}

std::span<const engine::Ref<engine::GameObject>> GameObjectPool::GetUnspawnObjects() {
  Prune();
  // The span points into the queue itself, so it must not be kept across a later call that changes
  // the pool.
  return std::span<const engine::Ref<engine::GameObject>>(available_).subspan(freeHead_);
}

}  // namespace core
