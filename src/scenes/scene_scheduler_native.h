#pragma once
// The scene scheduler ("SceneScheduler"): the framework manager that holds
// the scheduler's core, hosts every routine of a scene switch on its own
// routine runner (so that the core's Clear stops them all at once), keeps
// the policy of collecting unused memory between scenes, chosen from the
// device's memory when it is created, and carries the static operations
// that scripts (ClientFramework.SceneSchedulerNative) and other layers call.
#include <functional>
#include <string>

#include "core/base.h"
#include "engine/core/routine.h"
#include "lua/ref.h"
#include "scenes/scene_scheduler_core.h"

namespace scenes {

// The device's memory class (the device layer's): Low up to 1 GB, Medium
// up to 2 GB, High above.
enum class DeviceLevel : int { Low = 0, Medium = 1, High = 2 };

class SceneSchedulerNative : public core::Manager {
 public:
  enum class SceneSchedulerGCMode : int { ALWAYS = 0, ON_CHANGE_SCENE = 1, TIME_INTERVAL = 2 };
  // Seconds of real time between two collections under TIME_INTERVAL.
  static constexpr float kGCInterval = 600.0f;

  // The one scheduler, or null before it exists (or once its object is gone).
  static SceneSchedulerNative* Instance();
  static inline SceneSchedulerGCMode GCMode = SceneSchedulerGCMode::ALWAYS;
  static inline float LastGCTime = 0.0f;
  static inline bool NextGotoGCRequested = false;
  // The policy a memory level gives: High TIME_INTERVAL, Medium
  // ON_CHANGE_SCENE, Low ALWAYS.
  static SceneSchedulerGCMode ModeFor(DeviceLevel level);
  // Where the memory level comes from (the device layer, wired at start-up);
  // without a source the device counts as Low.
  static void SetMemoryLevelSource(std::function<DeviceLevel()> source);

  SceneSchedulerCore Core;

  // Creation: the instance, the policy and the stamp of the last collection.
  void Awake() override;
  void OnDestroy() override;
  // Starts a routine of the subsystem on this component's runner.
  engine::RoutineHandle StartSchedulerRoutine(engine::Routine routine) { return StartRoutine(std::move(routine)); }

  // ---- the script interface (static; each forwards to Instance()->Core) ----
  static void AddScene(int sceneId, const std::string& sceneName);
  static void SetMainScene(int sceneId, const std::string& sceneName);
  static void SetPreloadScene(int sceneId);
  static void SetNeedLoading(bool needLoading, bool keepLoading);
  static void SetFadeDuration(float seconds);
  static void SetForceGC(bool force);
  static void NextGotoGC();
  // Stores the switch's callbacks and check function, then goes to the
  // scene id. A Goto refused because a switch runs leaves the running
  // switch's callbacks in place. `failed` hears a switch that fails, with
  // the reason (SceneSchedulerCore::Goto).
  static void Goto(int sceneId, lua::LuaFunction loaded, lua::LuaFunction finished, lua::LuaFunction checkLoading,
                   float checkLoadingWeight, lua::LuaFunction failed = {});
  static bool IsBusy();
  static float GetLoadProgress();
  static void ClearScene();
  static void ClearScene(int sceneId);
  static engine::GameObject* Find(const std::string& nameOrPath);
  // Safe at any time: false without a live scheduler.
  static bool IsInLoading();
  static bool IsGCInThisLoading();

  // Back to the state before any scheduler (tests).
  static void ResetForTests();

 private:
  static SceneSchedulerCore* CoreOrLog(const char* operation);
};

}  // namespace scenes
