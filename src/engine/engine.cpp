/*
 * Runs the game loop of the engine and owns the state behind objects, routines, scenes, time and
 * screen settings, nearly all of it in one Engine::Impl. A call to Step advances the clocks,
 * applies queued scene loads, then runs Start, Update, routines, LateUpdate, end-of-frame work and
 * destruction, with frame hooks in between. User callbacks may create, stop or destroy things at
 * any of these points, so the lists are walked by index and removed entries leave null slots or
 * flags. Collect closes the gaps and frees memory once neither a frame nor a callback is under
 * way.
 */
#include "engine/engine.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <map>
#include <string>
#include <thread>

#include "engine/application.h"
#include "engine/clock.h"
#include "engine/debug.h"
#include "engine/internal.h"
#include "engine/resets.h"

namespace engine {

namespace {

// Not a real entry in the scenes list: objects carrying this handle are passed over when a Single
// load clears the rest.
constexpr int kDontDestroyOnLoadScene = -1;
// Slack in seconds for comparing summed frame times with a deadline. Ten frames of 0.7f add up to
// about 6.9999999, just short of a 7 second wait; without the slack that wait would last one frame
// more.
constexpr double kTimeEpsilon = 1e-6;

// Handles start at 1 and count up, and are not reused before a reset, so a Scene kept after its
// unload finds no entry here and reads as invalid.
struct SceneData {
  int handle = 0;
  std::string name;
};

// The builder is looked up when the load is requested, so registering the name again afterwards
// does not change a load already queued. An unload travels in the same queue with just the name
// and the flag set.
struct PendingLoad {
  std::string name;
  LoadSceneMode mode = LoadSceneMode::Single;
  SceneManager::Builder build;
  std::shared_ptr<AsyncOperation> op;
  bool unload = false;
};

// Removal sets the flag and leaves the entry in place until Collect, so a hook that removes itself
// does not destroy the function it is running in.
struct Hook {
  int id = 0;
  FramePhase phase = FramePhase::BeforeUpdate;
  std::function<void()> fn;
  bool removed = false;
};

struct LoadedEntry {
  int id = 0;
  SceneManager::LoadedCallback fn;
  bool removed = false;
};

// The deadline is in scaled game time, so a pause with time scale 0 also holds back delayed
// destruction.
struct DelayedDestroy {
  Ref<Object> obj;
  double at = 0.0;
};

// The object whose component is being constructed on this thread. The Component constructor copies
// it into go_, which is why a component can reach its game object from its own constructor, before
// Attach has run.
thread_local GameObject* t_constructing = nullptr;

}  // namespace

// Owns the engine's lists and counters. Pointers into them stay good for the length of a callback,
// because memory is released by Collect, which does not run while depth is above zero.
struct Engine::Impl {
  // Objects in creation order; destroyed ones leave a null slot until the
  // end-of-frame compaction, so that index loops never skip or repeat.
  std::vector<std::unique_ptr<GameObject>> objects;
  // Non-owning, in the order attached, which is also the order of Update and LateUpdate. The
  // components belong to their game object; index_ in each Behaviour names its slot here and is
  // rewritten on compaction.
  std::vector<Behaviour*> behaviours;
  // Behaviours that have gone live but not had Start yet. startQueued_ mirrors membership, so a
  // behaviour is in here at most once.
  std::vector<Behaviour*> pendingStarts;
  std::vector<std::unique_ptr<detail::RoutineTask>> tasks;
  std::uint64_t nextTaskId = 0;
  // Each flag says that a list holds null or removed entries, so Collect can skip lists that need
  // no work. hooksDirty serves both the frame hooks and the scene-loaded callbacks.
  bool objectsDirty = false, behavioursDirty = false, tasksDirty = false, hooksDirty = false;

  std::vector<Ref<Object>> destroyQueue;
  std::vector<DelayedDestroy> delayed;
  // Destroyed things wait here, still allocated, because their own code may be on the stack.
  std::vector<std::unique_ptr<GameObject>> deadObjects;
  std::vector<std::unique_ptr<Component>> deadComponents;
  // Live or dying objects whose component list has a null slot; hasTombstones_ keeps an object
  // from being listed twice.
  std::vector<GameObject*> tombstoned;
  // While it is above zero, MaybeCollect does nothing and Reset is refused. Code that runs user
  // callbacks or destructors must raise it first and lower it afterwards.
  int depth = 0;  // user code on the stack

  std::vector<std::unique_ptr<Hook>> hooks;
  int nextHookId = 0;
  std::vector<std::pair<int, DestroyHandler>> destroyHandlers;
  int nextHandlerId = 0;
  std::function<void(double)> sleeper;

  // Time.
  double dt = 0.0, udt = 0.0, time = 0.0, utime = 0.0;
  float timeScale = 1.0f;
  int frameCount = 0;
  int targetFps = -1;
  // Number of end-of-frame routine passes so far; a routine records it on suspending, to tell the
  // pass under way from the next one.
  std::int64_t endSerial = 0;
  bool realStartSet = false;
  double realStart = 0.0;
  // Screen.
  int sleepTimeout = SleepTimeout::SystemSetting;
  int width = 1280, height = 720;
  float dpi = 96.0f;

  // Scenes.
  std::vector<SceneData> scenes;
  int activeScene = 1;
  // The scene that new objects are put in. It equals activeScene except while a scene builder runs
  // or where a load has left the two apart.
  int creationScene = 1;
  int nextSceneHandle = 2;
  bool ddolExists = false;
  std::map<std::string, SceneManager::Builder, std::less<>> builders;
  std::function<SceneManager::Builder(const std::string&)> resolver;
  std::vector<PendingLoad> loads;
  std::vector<std::unique_ptr<LoadedEntry>> loaded;
  int nextLoadedId = 0;

  Impl() { ResetScenes(); }

  // Starts with one unnamed scene, so objects created before the first load have a valid scene to
  // belong to. The first load after this gets handle 2.
  void ResetScenes() {
    scenes.clear();
    scenes.push_back(SceneData{1, ""});
    activeScene = creationScene = 1;
    nextSceneHandle = 2;
    ddolExists = false;
  }

  // ---- calling user code -------------------------------------------------
  template <class F>
  void Guard(const char* what, const std::string* who, F&& f) {
    // The exception is logged and swallowed, so one failing callback neither ends the frame nor
    // leaves depth unbalanced; the decrement after the handlers runs on both paths.
    ++depth;
    try {
      f();
    } catch (const std::exception& e) {
      Debug::LogError(std::string("Exception in ") + what + (who ? " of '" + *who + "'" : std::string()) + ": " +
                      e.what());
    } catch (...) {
      Debug::LogError(std::string("Exception in ") + what + (who ? " of '" + *who + "'" : std::string()));
    }
    --depth;
  }
  template <class F>
  void Call(Behaviour* b, const char* what, F&& f) {
    Guard(what, b->gameObject() ? &b->gameObject()->name() : nullptr, std::forward<F>(f));
  }

  // ---- lifecycle ---------------------------------------------------------
  static bool Dead(const Component* c) { return !c->IsAlive() || c->dying_; }

  // Start is given once in a lifetime: a behaviour that was started, disabled and enabled again
  // returns here without being queued.
  void QueueStart(Behaviour* b) {
    if (b->started_ || b->startQueued_) return;
    b->startQueued_ = true;
    pendingStarts.push_back(b);
  }

  // Brings one behaviour in line with the flags of its object, calling whichever of Awake,
  // OnEnable and OnDisable is due. It can be called at any time and does nothing when the state
  // already fits.
  void SyncBehaviour(Behaviour* b) {
    GameObject* go = b->gameObject();
    if (!go || Dead(b) || go->destroying_ || go->building_) return;
    // Awake depends on the object being active, not on the behaviour being enabled. The flag is
    // set before the call so that a nested sync does not call Awake twice.
    if (go->activeInHierarchy_ && !b->awoken_) {
      b->awoken_ = true;
      Call(b, "Awake", [b] { b->Awake(); });
    }
    // Worked out after Awake, which may have disabled the behaviour, deactivated the object or
    // destroyed either. Taking the value earlier would enable something that should stay off.
    const bool want = !Dead(b) && !go->destroying_ && go->activeInHierarchy_ && b->enabled_ && b->awoken_;
    if (want && !b->live_) {
      // Set before OnEnable for the same reason as awoken_: if OnEnable disables the behaviour,
      // the nested sync sees it live and calls OnDisable properly.
      b->live_ = true;
      QueueStart(b);
      Call(b, "OnEnable", [b] { b->OnEnable(); });
    } else if (!want && b->live_) {
      b->live_ = false;
      Call(b, "OnDisable", [b] { b->OnDisable(); });
    }
    // Deactivating the object ends its routines. Disabling just the behaviour does not, since the
    // object is then still active.
    if (!go->activeInHierarchy_ && b->routines_ > 0) StopAll(b);
  }

  // Works from the parent down, because a child's activeInHierarchy_ is its own flag combined with
  // the result just stored for its parent. Objects marked building_ get the value but no callbacks
  // until a later sync.
  void SyncRec(GameObject* go, bool parentActive) {
    if (!go->IsAlive()) return;
    go->activeInHierarchy_ = parentActive && go->activeSelf_;
    if (!go->destroying_ && !go->building_) {
      // The size is read again on each turn, as an Awake may attach further components to this
      // object and so move the list.
      for (std::size_t i = 0; i < go->components_.size(); ++i) {
        Component* c = go->components_[i].get();
        if (!c) continue;
        if (auto* b = dynamic_cast<Behaviour*>(c)) SyncBehaviour(b);
      }
    }
    Transform* t = go->transform_;
    for (std::size_t i = 0; i < t->children_.size(); ++i) SyncRec(t->children_[i]->gameObject(), go->activeInHierarchy_);
  }

  // Recomputes a subtree from its parent's stored state, or from true for a root. Needed after a
  // change of activeSelf_ or of parent.
  void SyncTree(GameObject* go) {
    if (!go || !go->IsAlive()) return;
    Transform* p = go->transform_->parent_;
    SyncRec(go, p ? p->gameObject()->activeInHierarchy_ : true);
  }

  // ---- routines ----------------------------------------------------------
  void FinishTask(detail::RoutineTask* t) {
    std::coroutine_handle<> root = t->root;
    t->root = {};
    t->leaf = {};
    t->stopped = true;
    // The owner may be destroyed but is still allocated here, since Collect waits for depth to
    // reach zero.
    if (t->owner && t->owner->routines_ > 0) --t->owner->routines_;
    const std::size_t idx = t->index;
    // The frame's destructors may run user code that starts or stops
    // routines: the task record goes first so that it is never seen half-dead.
    std::unique_ptr<detail::RoutineTask> rec = std::move(tasks[idx]);
    tasksDirty = true;
    if (root) {
      // Keeps a destructor of a local in the coroutine from triggering Collect, which would
      // compact tasks under a loop that is still walking it.
      ++depth;
      root.destroy();
      --depth;
    }
  }

  // A coroutine cannot be destroyed while it is executing. If it stops itself, only the flag is
  // set, and Resume finishes the task once control comes back at the next suspension.
  void StopTask(detail::RoutineTask* t) {
    if (!t || t->stopped) return;
    t->stopped = true;
    if (!t->running) FinishTask(t);
  }

  void StopAll(Behaviour* b) {
    // routines_ counts tasks not yet finished, so most behaviours leave here without a scan of the
    // whole task list.
    if (b->routines_ <= 0) return;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
      detail::RoutineTask* t = tasks[i].get();
      if (t && t->owner == b) StopTask(t);
    }
  }

  // Runs a routine up to its next suspension or its end. The wait is cleared first and SuspendTask
  // fills it in again; a task that comes back with no wait recorded is not picked up by the frame
  // passes.
  void Resume(detail::RoutineTask* t) {
    t->running = true;
    t->wait = detail::WaitKind::None;
    t->pred = nullptr;
    // The innermost coroutine is resumed, not the root: with a routine awaiting another one, the
    // nested one is where execution stopped.
    std::coroutine_handle<> h = t->leaf;
    ++depth;
    h.resume();
    --depth;
    t->running = false;
    if (t->stopped || t->failed || !t->root || t->root.done()) FinishTask(t);
  }

  // Tells whether the recorded wait is over. May stop the task as a side effect when its condition
  // throws, so the caller has to read the slot again.
  bool Ready(detail::RoutineTask* t) {
    using detail::WaitKind;
    // A wait lasts at least until the next frame. Without this, a routine started during the pass
    // with a wait of 0 seconds would be resumed again in the frame that started it.
    if (t->waitFrame >= frameCount) return false;
    switch (t->wait) {
      case WaitKind::NextFrame:
        return true;
      case WaitKind::ScaledSeconds:
        return time + kTimeEpsilon >= t->until;
      case WaitKind::RealSeconds:
        return utime + kTimeEpsilon >= t->until;
      case WaitKind::Predicate: {
        if (!t->pred) return true;
        bool v = false;
        bool threw = false;
        ++depth;
        try {
          v = t->pred(t->predCtx);
        } catch (const std::exception& e) {
          threw = true;
          Debug::LogError(std::string("Exception in a routine's wait condition: ") + e.what());
        } catch (...) {
          threw = true;
          Debug::LogError("Exception in a routine's wait condition");
        }
        --depth;
        // A condition that throws would likely be asked again each frame, so the routine ends
        // instead of repeating the log entry.
        if (threw) {
          StopTask(t);
          return false;
        }
        // One test serves both directions: predWanted is the value that ends the wait, so the same
        // code can wait for a condition to become true or to become false.
        return v == t->predWanted;
      }
      default:
        return false;
    }
  }

  // Routines started during this pass land at the end of tasks and are visited, but Ready holds
  // them back until the next frame. End-of-frame waits have their own pass.
  void RunRoutines() {
    for (std::size_t i = 0; i < tasks.size(); ++i) {
      detail::RoutineTask* t = tasks[i].get();
      if (!t || t->stopped || t->running) continue;
      if (t->wait == detail::WaitKind::None || t->wait == detail::WaitKind::EndOfFrame) continue;
      if (!Ready(t)) continue;
      t = tasks[i].get();  // the condition may have stopped it
      if (t && !t->stopped) Resume(t);
    }
  }

  void RunEndOfFrameRoutines() {
    // Raised before the loop so that waits from this pass can be told apart. With the serial going
    // from 4 to 5, a routine that waited earlier holds 4 and runs; if it waits for the end of
    // frame again it stores 5 and is skipped until the serial is 6.
    ++endSerial;
    for (std::size_t i = 0; i < tasks.size(); ++i) {
      detail::RoutineTask* t = tasks[i].get();
      if (!t || t->stopped || t->running || t->wait != detail::WaitKind::EndOfFrame) continue;
      if (t->waitEndSerial >= endSerial) continue;
      Resume(t);
    }
  }

  // ---- destruction -------------------------------------------------------
  void Kill(Component* c) { c->MarkDestroyedByEngine(); }

  // Takes a behaviour out of the update and start lists. The slots are nulled, not erased, because
  // Step may be in the middle of either list.
  void DropBehaviour(Behaviour* b) {
    if (b->index_ < behaviours.size() && behaviours[b->index_] == b) {
      behaviours[b->index_] = nullptr;
      behavioursDirty = true;
    }
    if (b->startQueued_) {
      for (auto& p : pendingStarts)
        if (p == b) p = nullptr;
      b->startQueued_ = false;
    }
  }

  // Parents come before their children in the result. The list is a snapshot, which lets callers
  // run user code while going through it.
  static void CollectTree(GameObject* go, std::vector<GameObject*>& out) {
    out.push_back(go);
    Transform* t = go->transform_;
    for (std::size_t i = 0; i < t->children_.size(); ++i) CollectTree(t->children_[i]->gameObject(), out);
  }

  void DetachFromParent(Transform* t) {
    if (Transform* p = t->parent_) {
      auto& ch = p->children_;
      ch.erase(std::remove(ch.begin(), ch.end(), t), ch.end());
      t->parent_ = nullptr;
    }
  }

  // Destroys an object with its whole subtree at once, callbacks included; the memory stays until
  // Collect. A second call on an object already going returns at the first line.
  void DestroyObjectNow(GameObject* go) {
    if (!go || !go->IsAlive() || go->destroying_) return;
    std::vector<GameObject*> tree;
    CollectTree(go, tree);
    // Marked before any callback runs: SetParent refuses objects and parents with this flag, so
    // the snapshot in tree stays complete while user code runs.
    for (GameObject* g : tree) g->destroying_ = true;
    // Everything stops being active first, then everything is told it goes.
    for (GameObject* g : tree) {
      for (std::size_t i = 0; i < g->components_.size(); ++i) {
        auto* b = dynamic_cast<Behaviour*>(g->components_[i].get());
        if (!b) continue;
        if (b->live_) {
          b->live_ = false;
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
        if (b->awoken_) Call(b, "OnDestroy", [b] { b->OnDestroy(); });
        // OnDestroy may still have changed the routines of this behaviour, so they are stopped
        // once more after it.
        StopAll(b);
      }
    }
    // Only the top of the subtree is unlinked, since its parent survives. The links inside the
    // subtree stay, as both ends go together.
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
      // The slot is compared first because a callback may have destroyed an enclosing parent, in
      // which case the nested call has already moved this object out.
      if (g->index_ < objects.size() && objects[g->index_].get() == g) {
        deadObjects.push_back(std::move(objects[g->index_]));
        objectsDirty = true;
      }
    }
  }

  void DestroyComponentNow(Component* c) {
    if (!c || Dead(c)) return;
    GameObject* go = c->gameObject();
    // The rest of the engine follows transform_ without checking it for null, so an object must
    // keep its transform for as long as it exists.
    if (go && c == go->transform_) {
      Debug::LogError("Cannot destroy the Transform of '" + go->name() + "'; destroy the game object instead");
      return;
    }
    // Set before the callbacks, so that destroying the component again from its own OnDisable or
    // OnDestroy has no effect.
    c->dying_ = true;
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
      if (b->live_) {
        b->live_ = false;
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
        // The null slot stays until Collect, which keeps the indices of the other components
        // steady for a loop over them.
        if (!go->hasTombstones_) {
          go->hasTombstones_ = true;
          tombstoned.push_back(go);
        }
        break;
      }
    }
  }

  void DestroyNow(Object* o) {
    if (!o || !o->IsAlive()) return;
    if (auto* go = dynamic_cast<GameObject*>(o)) {
      DestroyObjectNow(go);
    } else if (auto* c = dynamic_cast<Component*>(o)) {
      DestroyComponentNow(c);
    } else if (!OfferToHandlers(o, true)) {
      Debug::LogWarning("DestroyImmediate: the object is not one the engine owns");
    }
  }

  // Asks the handlers in the order added until one takes the object. A handler that throws leaves
  // took false and so counts as having declined.
  bool OfferToHandlers(Object* o, bool immediate) {
    for (std::size_t i = 0; i < destroyHandlers.size(); ++i) {
      bool took = false;
      Guard("a destroy handler", nullptr, [&] { took = destroyHandlers[i].second(o, immediate); });
      if (took) return true;
    }
    return false;
  }

  // Checks a destroy request and files it: with a delay it goes to the timed list, otherwise to
  // the queue emptied near the end of the frame. Objects that are neither game objects nor
  // components go to the handlers at once, whatever the delay.
  void QueueDestroy(Object* o, float delay) {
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
    if (delay > 0.0f) {
      // With game time at 3.0 and a delay of 2, the deadline is 5.0. destroyQueued_ is left unset
      // here, so a later request without delay still takes effect sooner.
      delayed.push_back(DelayedDestroy{Ref<Object>(o), time + static_cast<double>(delay)});
      return;
    }
    if (go) {
      // Keeps repeated requests for one object out of the queue. A component may be queued twice;
      // the second turn finds it gone.
      if (go->destroyQueued_) return;
      go->destroyQueued_ = true;
    }
    destroyQueue.push_back(Ref<Object>(o));
  }

  void RunDestruction() {
    if (!delayed.empty()) {
      for (auto& d : delayed) {
        if (d.obj && time + kTimeEpsilon >= d.at) {
          destroyQueue.push_back(d.obj);
          d.obj.reset();
        }
      }
      // Drops the entries just moved to the queue, whose reference was reset above, and also those
      // whose object has gone in the meantime.
      delayed.erase(std::remove_if(delayed.begin(), delayed.end(), [](const DelayedDestroy& d) { return !d.obj; }),
                    delayed.end());
    }
    // The queue may grow while it is worked through: what an OnDestroy asks to destroy without
    // delay is still destroyed in this frame.
    for (std::size_t i = 0; i < destroyQueue.size(); ++i) {
      Object* o = destroyQueue[i].get();
      if (o) DestroyNow(o);
    }
    destroyQueue.clear();
  }

  // Compacts the lists and frees what was destroyed. Only when no user code
  // and no index loop is on the stack.
  void Collect() {
    // Must come before the freeing below, because a listed object may itself be among the dead and
    // is still read here.
    for (GameObject* g : tombstoned) {
      if (!g->IsAlive()) continue;
      auto& cs = g->components_;
      cs.erase(std::remove(cs.begin(), cs.end(), nullptr), cs.end());
      g->hasTombstones_ = false;
    }
    tombstoned.clear();
    if (behavioursDirty) {
      behaviours.erase(std::remove(behaviours.begin(), behaviours.end(), nullptr), behaviours.end());
      // Positions have shifted, and DropBehaviour relies on index_ to find the slot. The object
      // and task lists below are renumbered for the same reason.
      for (std::size_t i = 0; i < behaviours.size(); ++i) behaviours[i]->index_ = i;
      behavioursDirty = false;
    }
    if (objectsDirty) {
      objects.erase(std::remove(objects.begin(), objects.end(), nullptr), objects.end());
      for (std::size_t i = 0; i < objects.size(); ++i) objects[i]->index_ = i;
      objectsDirty = false;
    }
    if (tasksDirty) {
      tasks.erase(std::remove(tasks.begin(), tasks.end(), nullptr), tasks.end());
      for (std::size_t i = 0; i < tasks.size(); ++i) tasks[i]->index = i;
      tasksDirty = false;
    }
    if (hooksDirty) {
      hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [](const auto& h) { return h->removed; }), hooks.end());
      loaded.erase(std::remove_if(loaded.begin(), loaded.end(), [](const auto& h) { return h->removed; }),
                   loaded.end());
      hooksDirty = false;
    }
    if (!deadComponents.empty() || !deadObjects.empty()) {
      // Destructors may destroy more; free in rounds until nothing is left.
      for (int round = 0; round < 8 && (!deadComponents.empty() || !deadObjects.empty()); ++round) {
        // Moved into locals first, so that a destructor which destroys something adds to the
        // member lists and not to the vector being cleared.
        auto comps = std::move(deadComponents);
        auto objs = std::move(deadObjects);
        deadComponents.clear();
        deadObjects.clear();
        ++depth;
        // Components destroyed one by one are freed before the objects, so their owner still
        // exists while they are destructed.
        comps.clear();
        objs.clear();
        --depth;
      }
    }
  }

  // For changes made through the public calls: outside a frame the memory is released right away,
  // inside one Step does it at the end.
  void MaybeCollect(bool inFrame) {
    if (!inFrame && depth == 0) Collect();
  }

  // ---- hooks -------------------------------------------------------------
  void RunHooks(FramePhase phase) {
    for (std::size_t i = 0; i < hooks.size(); ++i) {
      Hook* h = hooks[i].get();
      if (h->removed || h->phase != phase) continue;
      Guard("a frame hook", nullptr, [h] { h->fn(); });
    }
  }

  // ---- scenes ------------------------------------------------------------
  SceneData* FindScene(int handle) {
    for (auto& s : scenes)
      if (s.handle == handle) return &s;
    return nullptr;
  }

  // Registered builders win over the resolver, which is asked only for unknown names. An empty
  // result, also after the resolver has thrown, means the scene cannot be loaded.
  SceneManager::Builder Lookup(const std::string& name) {
    auto it = builders.find(name);
    if (it != builders.end()) return it->second;
    if (resolver) {
      SceneManager::Builder b;
      Guard("the scene resolver", nullptr, [&] { b = resolver(name); });
      return b;
    }
    return {};
  }

  void DestroySceneObjects(int handle, bool allButKept) {
    for (std::size_t i = 0; i < objects.size(); ++i) {
      GameObject* g = objects[i].get();
      // Children are passed over because they go with their root. Objects that an OnDestroy
      // creates are appended and so are reached by this same loop.
      if (!g || !g->IsAlive() || g->destroying_ || g->transform_->parent_) continue;
      const bool hit = allButKept ? g->sceneHandle_ != kDontDestroyOnLoadScene : g->sceneHandle_ == handle;
      if (hit) DestroyObjectNow(g);
    }
  }

  // Carries out one queued load or unload. Callbacks see the finished scene, and the operation
  // completes last, after the scene-loaded callbacks.
  void ApplyLoad(PendingLoad& L) {
    if (L.unload) {
      SceneData* s = nullptr;
      for (auto& sc : scenes)
        if (sc.name == L.name && sc.handle != activeScene) s = &sc;
      // The scene was there when the request was made but may have been unloaded or made active
      // since; the request then lapses without a message.
      if (!s) return;
      const int h = s->handle;
      DestroySceneObjects(h, false);
      scenes.erase(std::remove_if(scenes.begin(), scenes.end(), [h](const SceneData& d) { return d.handle == h; }),
                   scenes.end());
      return;
    }
    const int handle = nextSceneHandle++;
    if (L.mode == LoadSceneMode::Single) {
      // The old objects go before the builder runs, so the two sets never update side by side. The
      // handle argument is ignored when the second one is true.
      DestroySceneObjects(0, true);
      scenes.clear();
      scenes.push_back(SceneData{handle, L.name});
      activeScene = handle;
    } else {
      scenes.push_back(SceneData{handle, L.name});
    }
    const int previousCreation = creationScene;
    // Objects made by the builder are filed under the new scene. After an additive load, new
    // objects go to the earlier creation scene again, or to the active one if that no longer
    // exists.
    creationScene = handle;
    if (L.build) Guard("the builder of scene", &L.name, [&] { L.build(); });
    creationScene = L.mode == LoadSceneMode::Single ? handle : (FindScene(previousCreation) ? previousCreation : activeScene);
    const Scene scene(handle);
    for (std::size_t i = 0; i < loaded.size(); ++i) {
      LoadedEntry* e = loaded[i].get();
      if (e->removed) continue;
      Guard("a scene-loaded callback", &L.name, [&] { e->fn(scene, L.mode); });
    }
    if (L.op) {
      L.op->SetProgress(1.0f);
      L.op->Complete();
    }
  }

  // Applies the requests that were waiting when the frame began. The count is fixed up front, so a
  // load requested by a builder or callback waits for the next frame.
  void ApplyLoads() {
    if (loads.empty()) return;
    const std::size_t n = loads.size();
    std::size_t keep = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (loads[i].op && !loads[i].op->allowSceneActivation()) {
        loads[i].op->SetProgress(0.9f);
        // Held loads are packed at the front in their order. With A held, B ready and C held, B is
        // applied, C moves to position 1, and the erase below removes position 2. A ready load can
        // therefore overtake a held one.
        if (keep != i) loads[keep] = std::move(loads[i]);
        ++keep;
        continue;
      }
      // Moved out of the vector before use, because a builder that queues another load may make
      // the vector reallocate.
      PendingLoad L = std::move(loads[i]);
      ApplyLoad(L);
    }
    loads.erase(loads.begin() + static_cast<std::ptrdiff_t>(keep), loads.begin() + static_cast<std::ptrdiff_t>(n));
  }

  // ---- reset -------------------------------------------------------------
  void ResetAll() {
    // Coroutine frames go first, while the objects their locals may refer to still exist.
    for (auto& t : tasks) {
      if (t && t->root) {
        auto root = t->root;
        t->root = {};
        t->stopped = true;
        root.destroy();
      }
    }
    tasks.clear();
    for (auto& o : objects) {
      if (!o) continue;
      for (auto& c : o->components_) {
        if (!c) continue;
        c->dying_ = true;
        Kill(c.get());
      }
      o->MarkDestroyedByEngine();
    }
    {
      // Emptied before the objects are destructed, so a destructor that looks through the object
      // list finds nothing half-destroyed.
      auto objs = std::move(objects);
      objects.clear();
      objs.clear();
    }
    deadComponents.clear();
    deadObjects.clear();
    tombstoned.clear();
    behaviours.clear();
    pendingStarts.clear();
    destroyQueue.clear();
    delayed.clear();
    loads.clear();
    loaded.clear();
    hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [](const auto& h) { return h->removed; }), hooks.end());
    objectsDirty = behavioursDirty = tasksDirty = hooksDirty = false;
    depth = 0;
    dt = udt = time = utime = 0.0;
    timeScale = 1.0f;
    frameCount = 0;
    targetFps = -1;
    endSerial = 0;
    realStartSet = false;
    sleepTimeout = SleepTimeout::SystemSetting;
    width = 1280;
    height = 720;
    dpi = 96.0f;
    ResetScenes();
  }

  // The first call sets the origin and returns 0. Step calls it too, so the clock starts with the
  // first frame at the latest.
  double RealNow() {
    const double now = Clock::Get().Monotonic();
    if (!realStartSet) {
      realStartSet = true;
      realStart = now;
    }
    return now - realStart;
  }
};

// ---------------------------------------------------------------------------
// Engine

Engine::Engine() : impl_(std::make_unique<Impl>()) {
  Application::SetQuitHandler([](int code) { Engine::Get().RequestQuit(code); });
}

Engine::~Engine() = default;

Engine& Engine::Get() {
  // Never destroyed: objects' destructors must not run after the log sink
  // and other statics are gone at process exit.
  static Engine* e = new Engine();
  return *e;
}

void Engine::Reset() {
  Engine& e = Get();
  if (e.inFrame_ || e.impl_->depth > 0) {
    // The objects whose code is running would be freed under it.
    Debug::LogError("Engine::Reset called from inside a frame or an engine callback; ignored");
    return;
  }
  e.impl_->ResetAll();
  e.inFrame_ = false;
  e.quit_ = false;
  e.exitCode_ = 0;
}

// Runs one frame. The order of the phases below is what user code builds on, and an error in one
// callback does not keep the later ones from running.
void Engine::Step(float unscaledDt) {
  Impl& I = *impl_;
  if (inFrame_) {
    Debug::LogError("Engine::Step called from inside a frame; ignored");
    return;
  }
  // Written as a negated comparison so that NaN is turned into 0 as well as negative values; a NaN
  // added to the clocks would never leave them.
  if (!(unscaledDt >= 0.0f)) unscaledDt = 0.0f;
  inFrame_ = true;
  I.RealNow();
  ++I.frameCount;
  I.udt = unscaledDt;
  // Fixed for the frame here, so a new time scale shows from the next frame on. With a step of 0.5
  // and a scale of 2, time moves by 1.0 and utime by 0.5.
  I.dt = static_cast<double>(unscaledDt) * I.timeScale;
  I.time += I.dt;
  I.utime += I.udt;

  // Before the Start pass, so that behaviours made by a scene builder get Start and their first
  // Update in this same frame.
  I.ApplyLoads();
  I.RunHooks(FramePhase::BeforeUpdate);

  // A Start that creates or enables behaviours adds them to the end, and they are started in this
  // loop too.
  for (std::size_t i = 0; i < I.pendingStarts.size(); ++i) {
    Behaviour* b = I.pendingStarts[i];
    if (!b) continue;
    // Cleared even if Start is not called: a behaviour disabled before its turn leaves the queue,
    // and enabling it again queues it anew.
    b->startQueued_ = false;
    if (b->live_ && !b->started_) {
      b->started_ = true;
      I.Call(b, "Start", [b] { b->Start(); });
    }
  }
  I.pendingStarts.clear();

  for (std::size_t i = 0; i < I.behaviours.size(); ++i) {
    Behaviour* b = I.behaviours[i];
    // A behaviour that goes live during this loop has not been started yet, so its first Update
    // comes in the next frame, after its Start.
    if (b && b->live_ && b->started_) I.Call(b, "Update", [b] { b->Update(); });
  }
  I.RunRoutines();
  I.RunHooks(FramePhase::AfterUpdate);
  for (std::size_t i = 0; i < I.behaviours.size(); ++i) {
    Behaviour* b = I.behaviours[i];
    if (b && b->live_ && b->started_) I.Call(b, "LateUpdate", [b] { b->LateUpdate(); });
  }
  I.RunHooks(FramePhase::AfterLateUpdate);
  I.RunEndOfFrameRoutines();
  I.RunHooks(FramePhase::EndOfFrame);
  // After the last hooks, so objects destroyed with a plain Destroy still take part in the whole
  // frame.
  I.RunDestruction();
  inFrame_ = false;
  I.Collect();
}

// Repeats Step until a quit or until maxFrames frames have run; a negative maxFrames sets no
// limit. With fixedDt above 0 each frame takes exactly that length and nothing sleeps.
int Engine::Run(int maxFrames, float fixedDt) {
  const auto stop = [this] {
    // Also picks up a quit that is recorded in Application but has not reached this engine as a
    // request.
    if (!quit_ && Application::quitRequested()) RequestQuit(Application::exitCode());
    return quit_;
  };
  double last = Clock::Get().Monotonic();
  for (int n = 0; !stop() && (maxFrames < 0 || n < maxFrames); ++n) {
    const int fps = impl_->targetFps > 0 ? impl_->targetFps : 60;
    const double period = 1.0 / fps;
    const double frameStart = Clock::Get().Monotonic();
    float dt = fixedDt;
    // Measured from one frame start to the next, so the sleep is included. The first frame has
    // nothing to measure from and is given one period, about 0.0167 s at 60.
    if (fixedDt <= 0.0f) dt = static_cast<float>(n == 0 ? period : frameStart - last);
    last = frameStart;
    Step(dt);
    if (fixedDt <= 0.0f && !quit_) {
      // At 60 frames per second a frame that took 5 ms leaves about 11.7 ms to sleep. One that
      // overran its period goes straight on, and the longer time shows up in the next step.
      const double remaining = frameStart + period - Clock::Get().Monotonic();
      if (remaining > 0.0) {
        if (impl_->sleeper)
          impl_->sleeper(remaining);
        else
          std::this_thread::sleep_for(std::chrono::duration<double>(remaining));
      }
    }
  }
  // Reaching maxFrames alone does not send OnApplicationQuit; that takes a quit request.
  if (stop()) SendApplicationQuit();
  return exitCode_;
}

void Engine::SetSleeper(std::function<void(double)> sleeper) { impl_->sleeper = std::move(sleeper); }

void Engine::RequestQuit(int exitCode) {
  // The first request decides the exit code; later ones are ignored.
  if (quit_) return;
  quit_ = true;
  exitCode_ = exitCode;
}

// Reaches behaviours that are live, including those still waiting for their Start. It can be sent
// between frames or from inside one.
void Engine::SendApplicationPause(bool paused) {
  Impl& I = *impl_;
  for (std::size_t i = 0; i < I.behaviours.size(); ++i) {
    Behaviour* b = I.behaviours[i];
    if (b && b->live_) I.Call(b, "OnApplicationPause", [b, paused] { b->OnApplicationPause(paused); });
  }
  I.MaybeCollect(inFrame_);
}

void Engine::SendApplicationQuit() {
  Impl& I = *impl_;
  for (std::size_t i = 0; i < I.behaviours.size(); ++i) {
    Behaviour* b = I.behaviours[i];
    if (b && b->live_) I.Call(b, "OnApplicationQuit", [b] { b->OnApplicationQuit(); });
  }
  I.MaybeCollect(inFrame_);
}

int Engine::AddFrameHook(FramePhase phase, std::function<void()> fn) {
  auto h = std::make_unique<Hook>();
  // Ids start at 1, so 0 can stand for no hook.
  h->id = ++impl_->nextHookId;
  h->phase = phase;
  h->fn = std::move(fn);
  const int id = h->id;
  impl_->hooks.push_back(std::move(h));
  return id;
}

void Engine::RemoveFrameHook(int id) {
  for (auto& h : impl_->hooks)
    if (h->id == id) {
      h->removed = true;
      impl_->hooksDirty = true;
    }
  impl_->MaybeCollect(inFrame_);
}

int Engine::AddDestroyHandler(DestroyHandler h) {
  const int id = ++impl_->nextHandlerId;
  impl_->destroyHandlers.emplace_back(id, std::move(h));
  return id;
}

void Engine::RemoveDestroyHandler(int id) {
  auto& v = impl_->destroyHandlers;
  v.erase(std::remove_if(v.begin(), v.end(), [id](const auto& p) { return p.first == id; }), v.end());
}

// Objects destroyed but not yet freed are left out, so the number drops before Collect has run.
std::size_t Engine::liveObjectCount() const noexcept {
  std::size_t n = 0;
  for (const auto& o : impl_->objects)
    if (o && o->IsAlive()) ++n;
  return n;
}

std::size_t Engine::runningRoutineCount() const noexcept {
  std::size_t n = 0;
  for (const auto& t : impl_->tasks)
    if (t && !t->stopped) ++n;
  return n;
}

void EngineAccess::SyncTree(GameObject* go) { Engine::Get().impl().SyncTree(go); }

// Makes the bare link with no cycle check, no change to the local pose and no sync. The child's
// descendants keep their scene handle, and the caller has to run SyncTree for the active state to
// follow.
void EngineAccess::LinkChild(Transform* parent, Transform* child) {
  child->parent_ = parent;
  parent->children_.push_back(child);
  child->gameObject()->sceneHandle_ = parent->gameObject()->sceneHandle_;
}

// ---------------------------------------------------------------------------
// Routines

namespace detail {

// Records where a routine stopped and what it waits for. leaf is the innermost coroutine, the one
// to resume; root is left alone, as it is what gets destroyed.
void SuspendTask(RoutineTask* task, std::coroutine_handle<> leaf, WaitKind kind, double seconds) {
  if (!task) return;
  auto& I = Engine::Get().impl();
  task->leaf = leaf;
  task->wait = kind;
  task->waitFrame = I.frameCount;
  task->waitEndSerial = I.endSerial;
  // Counted from the time at the start of the frame. Suspended at 2.0 for 0.5 seconds, the routine
  // goes on in the first later frame whose time reaches 2.5.
  if (kind == WaitKind::ScaledSeconds) task->until = I.time + seconds;
  if (kind == WaitKind::RealSeconds) task->until = I.utime + seconds;
}

// Must be called from inside a catch handler: the bare throw picks up the exception being handled,
// and without one the program terminates. The failed mark makes Resume finish the task.
void ReportRoutineException(RoutineTask* task) {
  std::string who;
  if (task && task->owner && task->owner->gameObject()) who = " of '" + task->owner->gameObject()->name() + "'";
  try {
    throw;
  } catch (const std::exception& e) {
    Debug::LogError("Exception in a routine" + who + ": " + e.what());
  } catch (...) {
    Debug::LogError("Exception in a routine" + who);
  }
  if (task) task->failed = true;
}

}  // namespace detail

bool RoutineHandle::running() const {
  if (!id) return false;
  for (const auto& t : Engine::Get().impl().tasks)
    if (t && t->id == id) return !t->stopped;
  return false;
}

// Starts a routine and runs it up to its first suspension before returning. The handle may
// therefore belong to a routine that has already ended, for which running() is false.
RoutineHandle Behaviour::StartRoutine(Routine routine) {
  auto& I = Engine::Get().impl();
  GameObject* go = gameObject();
  if (!routine) return {};
  if (!IsAlive() || dying_ || !go || go->destroying_ || !go->activeInHierarchy()) {
    Debug::LogError("Routine could not start because the game object '" + (go ? go->name() : std::string()) +
                    "' is inactive or destroyed");
    return {};
  }
  auto task = std::make_unique<detail::RoutineTask>();
  detail::RoutineTask* t = task.get();
  t->id = ++I.nextTaskId;
  t->owner = this;
  // Ownership of the coroutine frame passes to the task record, and FinishTask or a reset destroys
  // it.
  Routine::Handle h = routine.Release();
  h.promise().task = t;
  t->root = h;
  t->leaf = h;
  t->index = I.tasks.size();
  I.tasks.push_back(std::move(task));
  ++routines_;
  // Copied before the first run, since a routine that ends at once takes the record t points to
  // with it.
  const RoutineHandle handle{t->id};
  I.Resume(t);
  I.MaybeCollect(Engine::Get().inFrame());
  return handle;
}

void Behaviour::StopRoutine(const RoutineHandle& handle) {
  if (!handle) return;
  auto& I = Engine::Get().impl();
  for (std::size_t i = 0; i < I.tasks.size(); ++i) {
    detail::RoutineTask* t = I.tasks[i].get();
    // The owner is compared as well, so a behaviour cannot stop a routine that was started on
    // another one.
    if (t && t->id == handle.id && t->owner == this) {
      I.StopTask(t);
      break;
    }
  }
}

void Behaviour::StopAllRoutines() { Engine::Get().impl().StopAll(this); }

// ---------------------------------------------------------------------------
// Object statics

void Object::Destroy(Object* obj, float delay) { Engine::Get().impl().QueueDestroy(obj, delay); }

// Destroys on the spot. Outside a frame and outside any callback the memory is gone when this
// returns; otherwise the object stays allocated until the next Collect.
void Object::DestroyImmediate(Object* obj) {
  Engine& e = Engine::Get();
  e.impl().DestroyNow(obj);
  e.impl().MaybeCollect(e.inFrame());
}

void Object::DontDestroyOnLoad(Object* obj) {
  if (!obj || !obj->IsAlive()) return;
  GameObject* go = dynamic_cast<GameObject*>(obj);
  if (!go)
    if (auto* c = dynamic_cast<Component*>(obj)) go = c->gameObject();
  if (!go) return;
  // A child would be destroyed along with its root on a Single load, so marking it would not
  // preserve it.
  if (go->transform()->parent()) {
    Debug::LogWarning("DontDestroyOnLoad only applies to root objects; '" + go->name() + "' has a parent");
    return;
  }
  auto& I = Engine::Get().impl();
  if (!I.ddolExists) I.ddolExists = true;
  std::vector<GameObject*> tree;
  Engine::Impl::CollectTree(go, tree);
  // The whole subtree changes scene, so that asking a child for its scene gives the same answer as
  // asking the root.
  for (GameObject* g : tree) g->sceneHandle_ = kDontDestroyOnLoadScene;
}

// ---------------------------------------------------------------------------
// Component, Behaviour

Component::Component() : go_(t_constructing) {}
Component::~Component() = default;

void Component::MarkDestroyedByEngine() noexcept { MarkDestroyed(); }

Transform* Component::transform() const { return go_ ? go_->transform() : nullptr; }

const std::string& Component::name() const {
  // Static, because a reference is returned and there is no object whose name could back it.
  static const std::string empty;
  return go_ ? go_->name() : empty;
}

const std::string& Component::tag() const {
  static const std::string untagged = "Untagged";
  return go_ ? go_->tag() : untagged;
}

bool Component::CompareTag(std::string_view tag) const { return go_ && go_->CompareTag(tag); }

Behaviour::~Behaviour() = default;

void Behaviour::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // A call from inside Awake, OnEnable or OnDisable leads to a nested sync, which SyncBehaviour
  // allows for.
  Engine::Get().impl().SyncBehaviour(this);
}

// ---------------------------------------------------------------------------
// GameObject

GameObject::GameObject(std::string name) : name_(std::move(name)) {}
GameObject::~GameObject() = default;

void GameObject::MarkDestroyedByEngine() noexcept { MarkDestroyed(); }

// The caller reads Constructing() first and gives that value back to EndConstruct, so a
// constructor that creates components on another object does not lose its own owner.
void GameObject::BeginConstruct(GameObject* owner) { t_constructing = owner; }
void GameObject::EndConstruct(GameObject* previous) { t_constructing = previous; }
GameObject* GameObject::Constructing() { return t_constructing; }

// Builds an object with its transform as the first component and files it under the current
// creation scene. The engine owns the result; the returned pointer is just a reference to it.
GameObject* GameObject::Create(std::string name, bool rect) {
  auto& I = Engine::Get().impl();
  std::unique_ptr<GameObject> go(new GameObject(std::move(name)));
  GameObject* prev = t_constructing;
  t_constructing = go.get();
  std::unique_ptr<Transform> t(rect ? new RectTransform() : new Transform());
  t_constructing = prev;
  go->transform_ = t.get();
  go->components_.push_back(std::move(t));
  go->sceneHandle_ = I.creationScene;
  go->index_ = I.objects.size();
  GameObject* raw = go.get();
  I.objects.push_back(std::move(go));
  return raw;
}

// Adds a constructed component and, for a behaviour on an active object, runs Awake and, if
// enabled, OnEnable before returning.
Component* GameObject::Attach(std::unique_ptr<Component> c, detail::CloneFn clone) {
  auto& I = Engine::Get().impl();
  Component* raw = c.get();
  raw->go_ = this;
  raw->clone_ = clone;
  components_.push_back(std::move(c));
  auto* b = dynamic_cast<Behaviour*>(raw);
  if (b) {
    b->index_ = I.behaviours.size();
    I.behaviours.push_back(b);
  }
  // The component is stored first and then marked destroyed, so the caller still gets a pointer to
  // existing memory; it is freed together with its owner.
  if (!IsAlive() || destroying_) {
    Debug::LogError("AddComponent on '" + name_ + "', which is destroyed or being destroyed");
    raw->dying_ = true;
    if (b) I.DropBehaviour(b);
    raw->MarkDestroyedByEngine();
    return raw;
  }
  if (b) I.SyncBehaviour(b);
  return raw;
}

// Swaps the plain transform for a rectangular one in the same component slot, or returns the one
// already there. Pointers to the old transform must not be kept: outside a frame and outside
// callbacks it is freed before this returns.
RectTransform* GameObject::ConvertToRect() {
  if (auto* r = dynamic_cast<RectTransform*>(transform_)) return r;
  GameObject* prev = t_constructing;
  t_constructing = this;
  std::unique_ptr<Component> rt(new RectTransform());
  t_constructing = prev;
  auto* r = static_cast<RectTransform*>(rt.get());
  Transform* old = transform_;
  r->TakePlaceOf(*old);
  transform_ = r;
  auto& I = Engine::Get().impl();
  for (auto& slot : components_) {
    if (slot.get() == old) {
      old->dying_ = true;
      old->MarkDestroyedByEngine();
      I.deadComponents.push_back(std::move(slot));
      slot = std::move(rt);
      break;
    }
  }
  I.MaybeCollect(Engine::Get().inFrame());
  return r;
}

RectTransform* GameObject::rectTransform() const noexcept { return dynamic_cast<RectTransform*>(transform_); }

Scene GameObject::scene() const { return Scene(sceneHandle_); }

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  // The wish is stored either way, but an object on its way out gets no more callbacks.
  if (!IsAlive() || destroying_) return;
  Engine::Get().impl().SyncTree(this);
}

// Counts filled slots and skips the null ones left by destroyed components. GetComponentAt numbers
// them the same way, so an index below this count gives a component.
std::size_t GameObject::componentCount() const noexcept {
  std::size_t n = 0;
  for (const auto& c : components_)
    if (c) ++n;
  return n;
}

Component* GameObject::GetComponentAt(std::size_t i) const noexcept {
  for (const auto& c : components_) {
    if (!c) continue;
    if (i == 0) return c.get();
    --i;
  }
  return nullptr;
}

std::size_t GameObject::SlotCount() noexcept { return Engine::Get().impl().objects.size(); }

// Returns null for empty slots and for objects destroyed or being destroyed, so a loop up to
// SlotCount has to check each result.
GameObject* GameObject::SlotAt(std::size_t i) noexcept {
  auto& objs = Engine::Get().impl().objects;
  if (i >= objs.size()) return nullptr;
  GameObject* g = objs[i].get();
  return g && g->IsAlive() && !g->destroying_ ? g : nullptr;
}

int GameObject::ChildCount() const noexcept { return transform_->childCount(); }
GameObject* GameObject::ChildAt(int i) const noexcept { return transform_->GetChild(i)->gameObject(); }
GameObject* GameObject::ParentObject() const noexcept {
  return transform_->parent() ? transform_->parent()->gameObject() : nullptr;
}

std::vector<GameObject*> GameObject::AllObjects() {
  std::vector<GameObject*> out;
  for (std::size_t i = 0; i < SlotCount(); ++i)
    if (GameObject* g = SlotAt(i)) out.push_back(g);
  return out;
}

// Finds an active object by name or path; the earliest created match wins. For "/Root/Arm/Hand"
// the search is limited to roots named Root, and "Arm/Hand" is then looked up below each.
GameObject* GameObject::Find(std::string_view path) {
  if (path.empty()) return nullptr;
  bool rootOnly = false;
  if (path.front() == '/') {
    rootOnly = true;
    path.remove_prefix(1);
  }
  const auto slash = path.find('/');
  const std::string_view first = path.substr(0, slash);
  const std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  for (std::size_t i = 0; i < SlotCount(); ++i) {
    GameObject* g = SlotAt(i);
    if (!g || !g->activeInHierarchy_ || g->name_ != first) continue;
    if (rootOnly && g->transform_->parent()) continue;
    if (rest.empty()) return g;
    Transform* t = g->transform_->Find(rest);
    // If the rest of the path is not found or is inactive, the search goes on with the next object
    // of the same first name.
    if (t && t->gameObject()->activeInHierarchy_) return t->gameObject();
  }
  return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  for (std::size_t i = 0; i < SlotCount(); ++i) {
    GameObject* g = SlotAt(i);
    if (g && g->activeInHierarchy_ && g->tag_ == tag) return g;
  }
  return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  for (std::size_t i = 0; i < SlotCount(); ++i) {
    GameObject* g = SlotAt(i);
    if (g && g->activeInHierarchy_ && g->tag_ == tag) out.push_back(g);
  }
  return out;
}

// ---------------------------------------------------------------------------
// Transform parts that touch the engine

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  GameObject* go = gameObject();
  if (!go || !IsAlive() || go->destroying_) return;
  if (parent == parent_) return;
  if (parent && (!parent->IsAlive() || parent->gameObject()->destroying_)) {
    Debug::LogError("SetParent: the new parent of '" + go->name() + "' is destroyed");
    return;
  }
  // Without this check the hierarchy could become a loop, and the recursive walks over it would
  // not end.
  if (parent && parent->IsChildOf(this)) {
    Debug::LogError("SetParent: '" + parent->gameObject()->name() + "' is inside '" + go->name() +
                    "' and cannot become its parent");
    return;
  }
  // The world pose has to be read before the link changes, as it is derived from the old parent.
  const Vector3 wp = position();
  const Quaternion wr = rotation();
  const Vector3 ws = lossyScale();
  auto& I = Engine::Get().impl();
  I.DetachFromParent(this);
  parent_ = parent;
  if (parent) parent->children_.push_back(this);
  if (worldPositionStays) {
    Quaternion pr = parent ? parent->rotation() : kIdentity;
    localRotation_ = glm::normalize(glm::inverse(pr) * wr);
    const Vector3 ps = parent ? parent->lossyScale() : Vector3(1.0f);
    // A world scale of 2 under a parent scaled by 4 gives a local scale of 0.5. On an axis where
    // the parent's scale is 0 no factor could restore the size, so the world value is taken over
    // and the division avoided.
    for (int k = 0; k < 3; ++k) localScale_[k] = ps[k] != 0.0f ? ws[k] / ps[k] : ws[k];
    SetLocalPosition(parent ? parent->InverseTransformPoint(wp) : wp);
  }
  if (parent) {
    std::vector<GameObject*> tree;
    Engine::Impl::CollectTree(go, tree);
    // The subtree moves to the scene of the new parent. When it is detached to become a root, it
    // keeps the scene it had.
    for (GameObject* g : tree) g->sceneHandle_ = parent->gameObject()->sceneHandle_;
  }
  // The new parent may differ in active state, so this can call Awake, OnEnable or OnDisable
  // throughout the subtree.
  I.SyncTree(go);
  I.MaybeCollect(Engine::Get().inFrame());
}

// ---------------------------------------------------------------------------
// Time and Screen

float Time::deltaTime() { return static_cast<float>(Engine::Get().impl().dt); }
float Time::unscaledDeltaTime() { return static_cast<float>(Engine::Get().impl().udt); }
float Time::time() { return static_cast<float>(Engine::Get().impl().time); }
double Time::timeAsDouble() { return Engine::Get().impl().time; }
float Time::unscaledTime() { return static_cast<float>(Engine::Get().impl().utime); }
double Time::unscaledTimeAsDouble() { return Engine::Get().impl().utime; }
float Time::realtimeSinceStartup() { return static_cast<float>(Engine::Get().impl().RealNow()); }
float Time::timeScale() { return Engine::Get().impl().timeScale; }
// NaN fails the comparison and becomes 0 as well. At 0, scaled time stands still while frames and
// real-time waits go on.
void Time::SetTimeScale(float scale) { Engine::Get().impl().timeScale = scale >= 0.0f ? scale : 0.0f; }
int Time::frameCount() { return Engine::Get().impl().frameCount; }
int Time::targetFrameRate() { return Engine::Get().impl().targetFps; }
// Zero and negative rates are stored as -1, for which Run uses 60.
void Time::SetTargetFrameRate(int fps) { Engine::Get().impl().targetFps = fps > 0 ? fps : -1; }

int Screen::sleepTimeout() { return Engine::Get().impl().sleepTimeout; }
void Screen::SetSleepTimeout(int timeout) { Engine::Get().impl().sleepTimeout = timeout; }
int Screen::width() { return Engine::Get().impl().width; }
int Screen::height() { return Engine::Get().impl().height; }
void Screen::SetResolution(int width, int height) {
  // The pair is refused as a whole, so one bad value does not leave a half-changed size.
  if (width <= 0 || height <= 0) {
    Debug::LogWarning("Screen size " + std::to_string(width) + "x" + std::to_string(height) + " refused");
    return;
  }
  auto& I = Engine::Get().impl();
  I.width = width;
  I.height = height;
}
float Screen::dpi() { return Engine::Get().impl().dpi; }
void Screen::SetDpi(float dpi) {
  if (dpi > 0.0f) Engine::Get().impl().dpi = dpi;
}

// ---------------------------------------------------------------------------
// Scenes

bool Scene::IsValid() const {
  // This scene has no entry in the list. It counts as existing once DontDestroyOnLoad has been
  // applied to an object, until the next reset.
  if (handle_ == kDontDestroyOnLoadScene) return Engine::Get().impl().ddolExists;
  return Engine::Get().impl().FindScene(handle_) != nullptr;
}

bool Scene::isLoaded() const { return IsValid(); }

const std::string& Scene::name() const {
  static const std::string empty;
  static const std::string ddol = "DontDestroyOnLoad";
  if (handle_ == kDontDestroyOnLoadScene) return ddol;
  const SceneData* s = Engine::Get().impl().FindScene(handle_);
  // Refers into the scenes list, so a caller that wants the name beyond a load or unload has to
  // copy it.
  return s ? s->name : empty;
}

// Inactive roots are included, in creation order; objects being destroyed are not.
std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  for (std::size_t i = 0; i < GameObject::SlotCount(); ++i) {
    GameObject* g = GameObject::SlotAt(i);
    if (g && g->sceneHandle_ == handle_ && !g->transform()->parent()) out.push_back(g);
  }
  return out;
}

int Scene::rootCount() const { return static_cast<int>(GetRootGameObjects().size()); }

void SceneManager::RegisterScene(std::string name, Builder build) {
  Engine::Get().impl().builders[std::move(name)] = std::move(build);
}

// Looks at registered builders only. A name that just the resolver knows reads false here and can
// still be loaded.
bool SceneManager::IsRegistered(std::string_view name) {
  auto& b = Engine::Get().impl().builders;
  return b.find(name) != b.end();
}

void SceneManager::SetBuilderResolver(std::function<Builder(const std::string&)> resolver) {
  Engine::Get().impl().resolver = std::move(resolver);
}

namespace {
// Checks the name at once, so an unknown scene is reported at the call, but leaves the loading to
// the start of the next frame. The objects of the calling scene thus live on to the end of the
// current one.
bool QueueLoad(const std::string& name, LoadSceneMode mode, std::shared_ptr<AsyncOperation> op) {
  auto& I = Engine::Get().impl();
  SceneManager::Builder b = I.Lookup(name);
  if (!b) {
    Debug::LogError("Scene '" + name + "' cannot be loaded: no scene of that name is registered");
    return false;
  }
  I.loads.push_back(PendingLoad{name, mode, std::move(b), std::move(op), false});
  return true;
}
}  // namespace

void SceneManager::LoadScene(const std::string& name, LoadSceneMode mode) { QueueLoad(name, mode, nullptr); }

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
  auto op = std::make_shared<AsyncOperation>();
  // Null tells the caller that nothing was queued, so no completion callback will come.
  if (!QueueLoad(name, mode, op)) return nullptr;
  return op;
}

bool SceneManager::UnloadScene(const std::string& name) {
  auto& I = Engine::Get().impl();
  for (const auto& s : I.scenes) {
    // The active scene cannot be unloaded, which keeps activeScene pointing at an entry in the
    // list.
    if (s.name == name && s.handle != I.activeScene) {
      PendingLoad L;
      L.name = name;
      L.unload = true;
      I.loads.push_back(std::move(L));
      return true;
    }
  }
  Debug::LogWarning("UnloadScene: no loaded scene '" + name + "' other than the active one");
  return false;
}

Scene SceneManager::GetActiveScene() { return Scene(Engine::Get().impl().activeScene); }

bool SceneManager::SetActiveScene(Scene scene) {
  auto& I = Engine::Get().impl();
  // The kept-objects scene is not in the list, so it cannot be made active.
  if (!I.FindScene(scene.handle())) return false;
  I.activeScene = scene.handle();
  I.creationScene = scene.handle();
  return true;
}

Scene SceneManager::GetSceneByName(std::string_view name) {
  for (const auto& s : Engine::Get().impl().scenes)
    if (s.name == name) return Scene(s.handle);
  return Scene();
}

int SceneManager::sceneCount() { return static_cast<int>(Engine::Get().impl().scenes.size()); }

Scene SceneManager::GetSceneAt(int index) {
  auto& s = Engine::Get().impl().scenes;
  if (index < 0 || index >= static_cast<int>(s.size())) return Scene();
  return Scene(s[static_cast<std::size_t>(index)].handle);
}

int SceneManager::AddSceneLoaded(LoadedCallback cb) {
  auto& I = Engine::Get().impl();
  auto e = std::make_unique<LoadedEntry>();
  e->id = ++I.nextLoadedId;
  e->fn = std::move(cb);
  const int id = e->id;
  I.loaded.push_back(std::move(e));
  return id;
}

void SceneManager::RemoveSceneLoaded(int id) {
  auto& I = Engine::Get().impl();
  for (auto& e : I.loaded)
    if (e->id == id) {
      e->removed = true;
      I.hooksDirty = true;
    }
  I.MaybeCollect(Engine::Get().inFrame());
}

// ---------------------------------------------------------------------------
// AsyncOperation

void AsyncOperation::OnCompleted(std::function<void(AsyncOperation&)> cb) {
  if (!cb) return;
  // Registering after completion is not too late: the callback runs immediately, inside this call.
  if (done_) {
    cb(*this);
    return;
  }
  completed_.push_back(std::move(cb));
}

void AsyncOperation::Complete() {
  if (done_) return;
  // Set before the callbacks run, and the list is moved out, so one that calls Complete again does
  // nothing and one that registers another has it called at once instead of changing the vector
  // being walked.
  done_ = true;
  progress_ = 1.0f;
  auto cbs = std::move(completed_);
  completed_.clear();
  for (auto& cb : cbs) {
    try {
      cb(*this);
    } catch (const std::exception& e) {
      Debug::LogError(std::string("Exception in a completion callback: ") + e.what());
    }
  }
}

}  // namespace engine

namespace engine {

// Turns a plain function into a routine: step is called, names its next wait and returns true, or
// returns false to end. It is taken by value, so its captures live in the coroutine frame for as
// long as the routine does.
Routine Stepped(std::function<bool(RoutineWait& next)> step) {
  if (!step) co_return;
  for (;;) {
    // Fresh on each turn, so a step that sets nothing gets the defaults and not the wait of the
    // turn before.
    RoutineWait next;
    if (!step(next)) co_return;
    switch (next.kind) {
      case RoutineWait::Kind::NextFrame:
        co_await NextFrame{};
        break;
      case RoutineWait::Kind::Seconds:
        co_await WaitForSeconds{next.seconds};
        break;
      case RoutineWait::Kind::SecondsRealtime:
        co_await WaitForSecondsRealtime{next.seconds};
        break;
      case RoutineWait::Kind::EndOfFrame:
        co_await EndOfFrame{};
        break;
      case RoutineWait::Kind::Until:
        // An empty predicate counts as met, and step is called again without a suspension. A step
        // must not keep returning one, or the frame would not get past this loop.
        if (next.pred) co_await WaitUntil{std::move(next.pred)};
        break;
      case RoutineWait::Kind::While:
        if (next.pred) co_await WaitWhile{std::move(next.pred)};
        break;
    }
  }
}

namespace {
// Objects, routines, scenes, time and frame hooks go first, before the engine's settings.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "engine::Engine", engine::reset_rank::kEngine + 5, [] { Engine::Reset(); }};
}  // namespace

}  // namespace engine
