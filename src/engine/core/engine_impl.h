#pragma once
// The engine's private state, shared by the source files that implement the
// frame loop (engine.cpp), behaviours' lifecycle (component.cpp), game
// objects (gameobject.cpp), destruction (object.cpp), routines
// (routine.cpp) and scenes (scene.cpp). Not for clients.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/engine.h"

namespace engine {

namespace detail {

// Scene handle of the objects kept with DontDestroyOnLoad.
constexpr int kDontDestroyOnLoadScene = -1;
// Slack when comparing accumulated times with a wait's end.
constexpr double kTimeEpsilon = 1e-6;

struct SceneData {
  int handle = 0;
  std::string name;
};

struct PendingLoad {
  std::string name;
  LoadSceneMode mode = LoadSceneMode::Single;
  SceneManager::Builder build;
  std::shared_ptr<AsyncOperation> op;
  bool unload = false;
  // An asynchronous load of a description, built a budget per frame: the
  // scene's handle once building began, the next root, and what is built.
  std::shared_ptr<const SceneDescription> desc;
  int handle = 0;
  std::size_t nextRoot = 0;
  std::size_t builtObjects = 0;
  std::vector<Ref<GameObject>> roots;
  std::vector<Ref<GameObject>> built;
};

// What a scene name stands for: a builder or a description (or neither).
struct SceneSource {
  SceneManager::Builder build;
  std::shared_ptr<const SceneDescription> desc;
  explicit operator bool() const { return static_cast<bool>(build) || desc != nullptr; }
};

struct FrameHook {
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

struct DelayedDestroy {
  Ref<Object> obj;
  double at = 0.0;
};

}  // namespace detail

struct Engine::Impl {
  // Objects in creation order; destroyed ones leave a null slot until the
  // end-of-frame compaction, so that index loops never skip or repeat.
  std::vector<std::unique_ptr<GameObject>> objects;
  std::vector<Behaviour*> behaviours;
  std::vector<Behaviour*> pendingStarts;
  std::vector<std::unique_ptr<detail::RoutineTask>> tasks;
  std::uint64_t nextTaskId = 0;
  bool objectsDirty = false, behavioursDirty = false, tasksDirty = false, hooksDirty = false;

  std::vector<Ref<Object>> destroyQueue;
  std::vector<detail::DelayedDestroy> delayed;
  std::vector<std::unique_ptr<GameObject>> deadObjects;
  std::vector<std::unique_ptr<Component>> deadComponents;
  std::vector<GameObject*> tombstoned;
  int depth = 0;  // user code on the stack

  std::vector<std::unique_ptr<detail::FrameHook>> hooks;
  int nextHookId = 0;
  std::vector<std::pair<int, DestroyHandler>> destroyHandlers;
  int nextHandlerId = 0;
  std::function<void(double)> sleeper;

  // Time.
  double dt = 0.0, udt = 0.0, time = 0.0, utime = 0.0;
  // The fixed-step clock: fixedTime = fixedBase + fixedSteps * fixedDt, the
  // scaled time of the latest fixed step (counted, so that it lands on whole
  // multiples of the step without summing rounding errors).
  double fixedDt = 0.02, fixedBase = 0.0;
  std::int64_t fixedSteps = 0;
  float timeScale = 1.0f;
  int frameCount = 0;
  int targetFps = -1;
  std::int64_t endSerial = 0;
  bool realStartSet = false;
  double realStart = 0.0;
  // Screen.
  int sleepTimeout = SleepTimeout::SystemSetting;
  int width = 1280, height = 720;
  float dpi = 96.0f;

  // Scenes.
  std::vector<detail::SceneData> scenes;
  int activeScene = 1;
  int creationScene = 1;
  int nextSceneHandle = 2;
  bool ddolExists = false;
  std::map<std::string, SceneManager::Builder, std::less<>> builders;
  std::map<std::string, std::shared_ptr<const SceneDescription>, std::less<>> descriptions;
  SceneManager::DescriptionSource describer;
  std::function<SceneManager::Builder(const std::string&)> resolver;
  int loadBudget = SceneManager::kDefaultLoadBudget;
  std::vector<detail::PendingLoad> loads;
  std::vector<std::unique_ptr<detail::LoadedEntry>> loaded;
  int nextLoadedId = 0;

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
  void ResetAll();
  double RealNow();
  // Runs the fixed steps that the frame's scaled time has reached.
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
