#pragma once
// The scene scheduler's state: what scripts declared (one scene group per
// scene id, one shared loader per scene name, main scenes, preload marks),
// the switch settings, and the state of the running switch (busy, loading,
// collecting, the scripts' callbacks for the switch, the progress of its
// wait phase). A switch (Goto, scene_switch.cpp) loads the target group with
// the group being left and the groups marked for preloading, behind the
// loading transition, and shows the target; it never unloads a scene: only
// Clear does, for one group or for all.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/objects/gameobject.h"
#include "engine/core/routine.h"
#include "lua/ref.h"
#include "scenes/loading_manager.h"
#include "scenes/scene_group.h"
#include "scenes/scene_loader.h"

namespace scenes {

class SceneSchedulerCore {
 public:
  static constexpr const char* TempSceneName = "_TEMPSCENE_";
  // Set by Clear: the end of the next switch unloads the stand-by scene.
  static inline bool TempSceneCreated = false;

  // ---- declarations ----
  // Declares that the group of the id holds the scene (id non-zero, name non-empty).
  void AddScene(int sceneId, const std::string& sceneName);
  void SetMainScene(int sceneId, const std::string& sceneName);
  void SetPreloadScene(int sceneId);
  // An object of the loaded scenes (loader by loader, in the order their
  // names were added), else the engine's lookup of an active object.
  engine::GameObject* Find(const std::string& nameOrPath);
  // Abandons everything: the stand-by scene made active, every scene
  // unloaded, every routine of the scheduler stopped, the loading panel
  // closed, the tables emptied, the scheduler free with no current scene
  // and every flag of a switch cut off cleared.
  void Clear();
  // Unloads the scenes of one group (its declaration stays).
  void Clear(int sceneId);
  void RegisterLuaCallback(lua::LuaFunction loaded, lua::LuaFunction finished);
  // The weight is held to 0..1 (no number gives 0), with a warning.
  void RegisterLuaCheckLoading(lua::LuaFunction check, float weight);
  // The function a failed switch calls with its reason (see Goto).
  void RegisterLuaFailedCallback(lua::LuaFunction failed);

  // ---- the switch ----
  // Refuses while a switch runs or for the current scene id (a warning);
  // otherwise starts the switch, whose first step runs inside this call.
  // The outcome is settled before the finished callback runs. A switch
  // fails when the target id is undefined, when the loaded callback or the
  // check-loading function raises, when the check-loading function has not
  // answered true within the wait limit, when a scene of the target group
  // did not load, or when the target's main scene cannot be made active: it
  // logs an error, calls no finished callback,
  // leaves the current id as it was and then calls the failed callback
  // with the reason. Otherwise the target is shown and current, and a
  // finished callback that raises is logged with the switch standing.
  void Goto(int sceneId);
  // The load set's progress, with the wait phase weighted in.
  float LoadProgress() const;
  bool InLoading() const noexcept { return inLoading_; }
  bool GCFlag() const noexcept { return gcFlag_; }

  // ---- state (read by the script interface, tests and diagnostics) ----
  int CurrentSceneId = 0;
  bool m_bIsBusy = false;
  float FadeDuration = 0.5f;
  bool NeedLoading = true;
  bool KeepLoading = false;
  bool ForceGC = false;
  const std::shared_ptr<const SceneGroup>& LoadSet() const noexcept { return loadSet_; }
  float CheckLoadingProgress() const noexcept { return checkLoadingProgress_; }
  float CheckLoadingWeight() const noexcept { return checkLoadingWeight_; }
  int CheckLoadingFrames() const noexcept { return checkLoadingFrames_; }
  const lua::LuaFunction& LoadedCallback() const noexcept { return loadedCallback_; }
  const lua::LuaFunction& FinishedCallback() const noexcept { return finishedCallback_; }
  const lua::LuaFunction& CheckLoadingFunction() const noexcept { return checkLoadingFunction_; }
  const lua::LuaFunction& FailedCallback() const noexcept { return failedCallback_; }
  std::shared_ptr<SceneGroup> Group(int sceneId) const;
  std::shared_ptr<SceneLoader> Loader(const std::string& sceneName) const;
  std::size_t GroupCount() const noexcept { return sceneTable_.size(); }
  std::size_t LoaderCount() const noexcept { return loaderTable_.size(); }

  // Puts the core back to its state at creation (tests).
  void ResetForTests();

 private:
  struct SwitchState;
  engine::Routine SwitchRoutine(int targetId, std::uint64_t serial);
  engine::Routine CheckLoadingRoutine(std::uint64_t serial);
  static engine::RoutineHandle StartRoutine(engine::Routine routine);
  bool ResolveGroups(int fromId, int toId, std::shared_ptr<const SceneGroup>& from,
                     std::shared_ptr<const SceneGroup>& to) const;
  std::shared_ptr<SceneGroup> BuildLoadSet(const SceneGroup& from, const SceneGroup& to) const;
  static void HideGroup(const SceneGroup& group) { group.SetVisible(false); }
  // The check-loading function's answer (false without one); none when it raised.
  std::optional<bool> AskCheckLoading();
  // Calls a callback of the switch, if any; false when it raised.
  static bool CallLuaFunction(const lua::LuaFunction& fn);
  static void ReleaseLuaFunction(lua::LuaFunction& fn) { fn.Release(); }
  // Shows the target and makes its main scene active; why it cannot (no
  // main scene, or a scene of the group not loaded: nothing changed), empty
  // once done.
  std::string ActivateTargetGroup(const SceneGroup& loadSet, const SceneGroup& to, int targetId);
  // After a failed switch: the group left shown again (the rest of the load
  // set hidden) and the scene active before the switch active again.
  static void ShowGroupLeft(const SceneGroup& loadSet, const SceneGroup& from, const std::string& active);
  void AdvanceWaitProgress();
  // Reports a failed switch to the scripts: the failed callback, taken out
  // of the core first (it may start the next switch), called with the reason.
  void CallFailedCallback(const std::string& reason);
  // Whether the switch of `serial` is still the one running (Clear ends it).
  bool Current(std::uint64_t serial) const noexcept { return serial == switchSerial_ && m_bIsBusy; }
  // The flags of a switch that ends before its end (stopped, or failed).
  void AbandonSwitch(std::uint64_t serial);

  std::vector<std::pair<int, std::shared_ptr<SceneGroup>>> sceneTable_;
  std::vector<std::shared_ptr<SceneLoader>> loaderTable_;
  std::unordered_map<std::string, std::size_t> loaderIndex_;
  std::shared_ptr<const SceneGroup> loadSet_ = SceneGroup::EMPTY();
  lua::LuaFunction loadedCallback_;
  lua::LuaFunction finishedCallback_;
  lua::LuaFunction checkLoadingFunction_;
  lua::LuaFunction failedCallback_;
  lua::LuaTable checkArgs_;  // the check function's argument, made once per script state
  float checkLoadingProgress_ = 0.0f;
  float checkLoadingWeight_ = 0.0f;
  int checkLoadingFrames_ = 0;
  bool inLoading_ = false;
  bool gcFlag_ = false;
  bool checkRaised_ = false;  // the check-loading function raised during this switch's wait
  // Counts switches (and Clears), so that a routine can tell it was cut off.
  std::uint64_t switchSerial_ = 0;
};

}  // namespace scenes
