#pragma once
// The engine's private state, shared by the source files that implement the
// frame loop (engine.cpp), behaviours' lifecycle (component.cpp), game
// objects (gameobject.cpp), destruction (object.cpp), routines
// (routine.cpp) and scenes (scene.cpp): the state of each concern in its own
// part, and the operations that cross them. Not for clients.
#include <exception>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/frame_state.h"
#include "engine/objects/object_state.h"
#include "engine/objects/scene_state.h"

namespace engine {

struct Engine::Impl : detail::FrameState, detail::ObjectState, detail::SceneState {
  Impl() { ResetScenes(); }

  // ---- calling user code -------------------------------------------------
  template <class F>
  void Guard(const char* what, const std::string* who, F&& f) {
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
  // The step of the slot-stepped behaviour at i, reported as its Update is;
  // the behaviour is read only when the step throws.
  void CallSlot(std::size_t i, std::uint32_t word) {
    const detail::SlotStepFn step = detail::SlotStepperAt(static_cast<std::uint8_t>(word >> detail::kSlotStepperShift));
    Behaviour* b = behaviours[i];
    ++depth;
    try {
      step(word & detail::kSlotMask);
    } catch (const std::exception& e) {
      ReportThrow(b, e.what());
    } catch (...) {
      ReportThrow(b, nullptr);
    }
    --depth;
  }
  void ReportThrow(Behaviour* b, const char* what) {
    std::string text = "Exception in Update";
    if (b && b->gameObject()) text += " of '" + b->gameObject()->name() + "'";
    if (what) text += std::string(": ") + what;
    Debug::LogError(text);
  }
  // The kRunning bit of a behaviour's phases, from its state now.
  void SyncRunning(Behaviour* b) {
    if (b->index_ >= behaviours.size() || behaviours[b->index_] != b) return;
    std::uint8_t& p = phases[b->index_];
    p = static_cast<std::uint8_t>(b->live_ && b->started_ ? p | detail::kRunning : p & ~detail::kRunning);
  }

  // ---- lifecycle (component.cpp) -----------------------------------------
  static bool Dead(const Component* c) { return !c->IsAlive() || c->dying_; }
  void QueueStart(Behaviour* b) {
    if (b->started_ || b->startQueued_) return;
    b->startQueued_ = true;
    pendingStarts.push_back(b);
  }
  void SyncBehaviour(Behaviour* b);
  void SyncRec(GameObject* go, bool parentActive);
  void SyncTree(GameObject* go);

  // ---- routines (routine.cpp) --------------------------------------------
  void FinishTask(detail::RoutineTask* t);
  void StopTask(detail::RoutineTask* t);
  void StopAll(RoutineRunner* r);
  void StopAll(Behaviour* b) { StopAll(&b->routines_); }
  RoutineHandle StartTask(RoutineRunner* owner, Routine routine);
  // Stops the runner's routines and forgets it as their owner (it is going).
  void Detach(RoutineRunner* r);
  void Resume(detail::RoutineTask* t);
  bool Ready(detail::RoutineTask* t);
  void RunRoutines();
  void RunEndOfFrameRoutines();

  // ---- destruction (object.cpp) ------------------------------------------
  void Kill(Component* c) { c->MarkDestroyedByEngine(); }
  void DropBehaviour(Behaviour* b);
  static void CollectTree(GameObject* go, std::vector<GameObject*>& out);
  // The objects of the tree under `go` (itself first) in one of the
  // engine's kept lists, for as long as the walk lives. Walks nest (a
  // destruction's notification may destroy or move more), each with a list
  // of its own, so that a walk allocates nothing once the lists have grown.
  class TreeWalk {
   public:
    TreeWalk(Impl& impl, GameObject* go);
    ~TreeWalk();
    TreeWalk(const TreeWalk&) = delete;
    TreeWalk& operator=(const TreeWalk&) = delete;
    const std::vector<GameObject*>& objects() const { return *list_; }

   private:
    Impl& impl_;
    std::vector<GameObject*>* list_;
  };
  void DetachFromParent(Transform* t);
  void DestroyObjectNow(GameObject* go);
  void DestroyComponentNow(Component* c);
  void DestroyNow(Object* o);
  bool OfferToHandlers(Object* o, bool immediate);
  void QueueDestroy(Object* o, float delay);
  void RunDestruction();

  // ---- the frame loop (engine.cpp) ---------------------------------------
  // Compacts the lists and frees what was destroyed. Only when no user code
  // and no index loop is on the stack.
  void Collect();
  void MaybeCollect(bool inFrame) {
    if (!inFrame && depth == 0) Collect();
  }
  void RunHooks(FramePhase phase);
  // Starts fetching the behaviour a few places after i into the cache when
  // it takes part in the phase (the frame's loops over every behaviour).
  void FetchAhead(std::size_t i, std::uint8_t phase) const;
  void ResetAll();
  double RealNow();
  // Runs the fixed steps that the frame's scaled time has reached: in each,
  // the started behaviours' FixedUpdate, then the FixedUpdate hooks.
  void AdvanceFixedClock();

  // ---- scenes (scene.cpp) ------------------------------------------------
  void ResetScenes();
  detail::SceneData* FindScene(int handle);
  detail::SceneSource Lookup(const std::string& name);
  // `spare`: a handle whose objects a single load keeps (the scene it builds).
  void DestroySceneObjects(int handle, bool allButKept, int spare = 0);
  bool IsBuildingHandle(int handle) const;
  void ApplyLoad(detail::PendingLoad& L);
  // Builds the next roots of an asynchronous description load within
  // `budget`; true once every root is built.
  bool BuildSome(detail::PendingLoad& L, int& budget);
  void ApplyLoads();
};

}  // namespace engine
