/*
 * Takes engine objects from pooled memory and instance ids through to their destruction. Destroy
 * puts requests in a queue or a delayed list, which RunDestruction drains into DestroyNow;
 * DestroyImmediate calls DestroyNow directly. Game objects and components have a routine each, and
 * other kinds are offered to the registered handlers. Those two routines run the callbacks, then
 * move ownership to the dead lists and leave null slots, so that loops by index further up the
 * stack stay in step.
 */
#include "engine/objects/object.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "engine/core/block_pool.h"
#include "engine/core/debug.h"
#include "engine/core/engine_impl.h"
#include "engine/core/pool_allocator.h"

namespace engine {
namespace {
std::atomic<std::int64_t> g_next_id{1};

// The lifetime blocks have a pool of their own: a block goes back only when
// the last handle to its object goes, long after the object's memory may
// have served another object.
struct LifetimeBlocks : BlockPoolOf<LifetimeBlocks> {};
}  // namespace

std::size_t detail::ObjectFreeBlocks() { return detail::ObjectBlocks::FreeBlocks(); }
std::size_t detail::LifetimeFreeBlocks() { return LifetimeBlocks::FreeBlocks(); }

void* Object::operator new(std::size_t bytes) { return detail::ObjectBlocks::Take(bytes); }
void Object::operator delete(void* block, std::size_t bytes) noexcept { detail::ObjectBlocks::Give(block, bytes); }

Object::Object()
    : id_(g_next_id.fetch_add(1)), life_(std::allocate_shared<Lifetime>(PoolAllocator<Lifetime, LifetimeBlocks>{})) {}

Object::~Object() { life_->alive = false; }

// Nulls the behaviour's slot instead of erasing it, which would shift the index_ of every later
// one. The slot is first checked to hold b, because index_ alone does not prove that b is still
// listed there.
void Engine::Impl::DropBehaviour(Behaviour* b) {
  if (b->index_ < behaviours.size() && behaviours[b->index_] == b) {
    phases[b->index_] &= static_cast<std::uint8_t>(~detail::kRunning);
    behaviours[b->index_] = nullptr;
    behavioursDirty = true;
  }
  if (b->startQueued_) {
    for (auto& p : pendingStarts)
      if (p == b) p = nullptr;
    b->startQueued_ = false;
  }
}

// Lists parents before their children, depth first: A with children B and D, where B has a child
// C, gives A, B, C, D.
void Engine::Impl::CollectTree(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  Transform* t = go->transform_;
  for (std::size_t i = 0; i < t->children_.size(); ++i)
    if (Transform* c = t->children_[i]) CollectTree(c->gameObject(), out);
}

// Walks nest when a callback destroys another tree: the inner walk takes the next list while the
// outer one is still being read. Each list sits behind its own unique_ptr, so growing treeLists
// does not move a list in use. Walks must end in the reverse order of their start, as scoped
// locals do.
Engine::Impl::TreeWalk::TreeWalk(Impl& impl, GameObject* go) : impl_(impl) {
  if (impl.treeListsInUse == impl.treeLists.size())
    impl.treeLists.push_back(std::make_unique<std::vector<GameObject*>>());
  list_ = impl.treeLists[impl.treeListsInUse++].get();
  list_->clear();
  CollectTree(go, *list_);
}

Engine::Impl::TreeWalk::~TreeWalk() {
  list_->clear();
  if (impl_.treeListsInUse > 0) --impl_.treeListsInUse;
}

void Engine::Impl::DetachFromParent(Transform* t) {
  if (Transform* p = t->parent_) {
    p->RemoveChild(t);
    t->parent_ = nullptr;
    t->Changed();
    ++detail::hierarchyEpoch;
  }
}

void Engine::Impl::DestroyObjectNow(GameObject* go) {
  if (!go || !go->IsAlive() || go->destroying_) return;
  TreeWalk walk(*this, go);
  const std::vector<GameObject*>& tree = walk.objects();
  // The whole tree is marked before any callback runs, so a handler that destroys an object of
  // this tree again gets an early return instead of a second teardown.
  for (GameObject* g : tree) g->destroying_ = true;
  // Everything stops being active first, then everything is told it goes.
  for (GameObject* g : tree) {
    // By index, with the size read anew each time, since OnDisable may add components to the list
    // being walked.
    for (std::size_t i = 0; i < g->components_.size(); ++i) {
      auto* b = dynamic_cast<Behaviour*>(g->components_[i].get());
      if (!b) continue;
      if (b->live_) {
        b->live_ = false;
        SyncRunning(b);
        Call(b, "OnDisable", [b] { b->OnDisable(); });
      }
      StopAll(b);
    }
  }
  for (GameObject* g : tree) {
    for (std::size_t i = 0; i < g->components_.size(); ++i) {
      auto* b = dynamic_cast<Behaviour*>(g->components_[i].get());
      if (!b || b->dying_) continue;
      b->dying_ = true;
      // A behaviour that was never awoken gets no OnDestroy. StopAll comes again afterwards for
      // whatever the callback may have started.
      if (b->awoken_) Call(b, "OnDestroy", [b] { b->OnDestroy(); });
      StopAll(b);
    }
  }
  // Only the top object leaves its parent; the links inside the tree stay. This comes after the
  // callbacks, so OnDestroy still sees the old parent.
  DetachFromParent(go->transform_);
  for (GameObject* g : tree) {
    // Components added while being destroyed are in the list too.
    for (auto& c : g->components_) {
      if (!c) continue;
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
        StopAll(b);
        DropBehaviour(b);
      }
      c->dying_ = true;
      Kill(c.get());
    }
    g->MarkDestroyedByEngine();
    if (g->index_ < objects.size() && objects[g->index_].get() == g) {
      // Parked, not freed, since one of the object's own callbacks may still be on the stack. The
      // moved-from slot reads null until the compaction.
      deadObjects.push_back(std::move(objects[g->index_]));
      objectsDirty = true;
    }
  }
}

void Engine::Impl::DestroyComponentNow(Component* c) {
  if (!c || Dead(c)) return;
  GameObject* go = c->gameObject();
  if (go && c == go->transform_) {
    Debug::LogError("Cannot destroy the Transform of '" + go->name() + "'; destroy the game object instead");
    return;
  }
  c->dying_ = true;
  if (auto* b = dynamic_cast<Behaviour*>(c)) {
    if (b->live_) {
      b->live_ = false;
      SyncRunning(b);
      Call(b, "OnDisable", [b] { b->OnDisable(); });
    }
    StopAll(b);
    if (b->awoken_) Call(b, "OnDestroy", [b] { b->OnDestroy(); });
    StopAll(b);
    DropBehaviour(b);
  }
  Kill(c);
  if (!go) return;
  for (auto& slot : go->components_) {
    if (slot.get() == c) {
      deadComponents.push_back(std::move(slot));
      // The flag keeps go in tombstoned only once, however many of its components are destroyed
      // before the compaction.
      if (!go->hasTombstones_) {
        go->hasTombstones_ = true;
        tombstoned.push_back(go);
      }
      break;
    }
  }
}

void Engine::Impl::DestroyNow(Object* o) {
  if (!o || !o->IsAlive()) return;
  if (auto* go = dynamic_cast<GameObject*>(o)) {
    DestroyObjectNow(go);
  } else if (auto* c = dynamic_cast<Component*>(o)) {
    DestroyComponentNow(c);
  } else if (!OfferToHandlers(o, true)) {
    Debug::LogWarning("DestroyImmediate: the object is not one the engine owns");
  }
}

bool Engine::Impl::OfferToHandlers(Object* o, bool immediate) {
  for (std::size_t i = 0; i < destroyHandlers.size(); ++i) {
    bool took = false;
    Guard("a destroy handler", nullptr, [&] { took = destroyHandlers[i].second(o, immediate); });
    if (took) return true;
  }
  return false;
}

void Engine::Impl::QueueDestroy(Object* o, float delay) {
  if (!o || !o->IsAlive()) return;
  auto* go = dynamic_cast<GameObject*>(o);
  auto* c = go ? nullptr : dynamic_cast<Component*>(o);
  if (!go && !c) {
    if (!OfferToHandlers(o, false)) Debug::LogWarning("Destroy: the object is not one the engine owns");
    return;
  }
  if (go && go->destroying_) return;
  if (c) {
    if (c->dying_) return;
    if (c->gameObject() && c == c->gameObject()->transform_) {
      Debug::LogError("Cannot destroy the Transform of '" + c->gameObject()->name() +
                      "'; destroy the game object instead");
      return;
    }
  }
  // A delayed request does not set destroyQueued_, so a plain Destroy can still overtake it. At
  // time 10 a delay of 2.5 gives 12.5; zero and negative delays go straight to the queue.
  if (delay > 0.0f) {
    delayed.push_back(detail::DelayedDestroy{Ref<Object>(o), time + static_cast<double>(delay)});
    return;
  }
  if (go) {
    if (go->destroyQueued_) return;
    go->destroyQueued_ = true;
  } else {
    c->destroyQueued_ = true;
  }
  destroyQueue.push_back(Ref<Object>(o));
}

void Engine::Impl::RunDestruction() {
  if (!delayed.empty()) {
    for (auto& d : delayed) {
      if (d.obj && time + detail::kTimeEpsilon >= d.at) {
        destroyQueue.push_back(d.obj);
        // The reset marks the entry for the erase below, which also drops entries whose object
        // died some other way in the meantime.
        d.obj.reset();
      }
    }
    delayed.erase(std::remove_if(delayed.begin(), delayed.end(), [](const detail::DelayedDestroy& d) { return !d.obj; }),
                  delayed.end());
  }
  // By index, since OnDestroy may queue more objects; those are destroyed in this same pass. An
  // object that died after it was queued reads null and is skipped.
  for (std::size_t i = 0; i < destroyQueue.size(); ++i) {
    Object* o = destroyQueue[i].get();
    if (o) DestroyNow(o);
  }
  destroyQueue.clear();
}

void Object::Destroy(Object* obj, float delay) { Engine::Get().impl().QueueDestroy(obj, delay); }

void Object::DestroyImmediate(Object* obj) {
  Engine& e = Engine::Get();
  e.impl().DestroyNow(obj);
  e.impl().MaybeCollect(e.inFrame());
}

// A component stands for its game object. DestroySceneObjects reads the scene handle of roots
// only, so marking a child would not keep it when its root goes.
void Object::DontDestroyOnLoad(Object* obj) {
  if (!obj || !obj->IsAlive()) return;
  GameObject* go = dynamic_cast<GameObject*>(obj);
  if (!go)
    if (auto* c = dynamic_cast<Component*>(obj)) go = c->gameObject();
  if (!go) return;
  if (go->transform()->parent()) {
    Debug::LogWarning("DontDestroyOnLoad only applies to root objects; '" + go->name() + "' has a parent");
    return;
  }
  auto& I = Engine::Get().impl();
  if (!I.ddolExists) I.ddolExists = true;
  Engine::Impl::TreeWalk walk(I, go);
  for (GameObject* g : walk.objects()) g->sceneHandle_ = detail::kDontDestroyOnLoadScene;
}

}  // namespace engine
