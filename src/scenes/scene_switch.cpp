// The scene switch: Goto and the routine it starts on the scheduler.
#include <optional>
#include <string>

#include "assets/asset_bundle_module.h"
#include "assets/resource_manager.h"
#include "core/facade.h"
#include "engine/core/debug.h"
#include "engine/resources/resources.h"
#include "engine/objects/scene.h"
#include "engine/core/time.h"
#include "lua/stack.h"
#include "scenes/scene_scheduler_core.h"
#include "scenes/scene_scheduler_native.h"
#include "scenes/scene_waits.h"
#include "script/lua_manager.h"
#include "util/strings.h"

namespace scenes {

using engine::SceneManager;
using GCMode = SceneSchedulerNative::SceneSchedulerGCMode;

namespace {

std::string Alias(int id) { return "scene(" + std::to_string(id) + ")"; }

bool BundlesLoading() {
  assets::AssetBundleModule* m = assets::AssetBundleModule::GetInst();
  return m && m->IsLoadingAB();
}

// How a routine that the switch waits for is bounded.
enum class Bound {
  Own,       // the wait limit, and the routine is stopped when it overruns
  Backstop,  // the routine's waits have limits of their own: twice the limit, then go on
};

// Starts a routine on the scheduler and waits until it has finished or its
// bound has passed. A routine that overran is stopped, and logged unless
// `overran` is given: then the caller hears it there and reports it itself.
engine::Routine RunAndWait(engine::Routine routine, std::string what, Bound bound, bool* overran = nullptr) {
  if (overran) *overran = false;
  SceneSchedulerNative* host = SceneSchedulerNative::Instance();
  if (!host) co_return;
  const engine::RoutineHandle h = host->StartSchedulerRoutine(std::move(routine));
  const Deadline due = Deadline::FromNow(bound == Bound::Backstop ? 2.0f : 1.0f);
  auto over = [&] { return !h.running() || due.Passed(); };
  co_await engine::WaitUntil{over};
  if (!h.running()) co_return;
  if (overran)
    *overran = true;
  else
    LogWaitTimedOut(what);
  host->StopRoutine(h);
}

// Waits frame by frame while bundle loads are in flight (at most the wait
// limit), calling `each` before each frame's wait.
template <class F>
engine::Routine WhileBundlesLoad(F each) {
  const Deadline due = Deadline::FromNow();
  while (BundlesLoading() && !due.Passed()) {
    each();
    co_await engine::NextFrame{};
  }
  if (BundlesLoading()) LogWaitTimedOut("the bundle loads in flight");
}

// Whether the table is still the array of one empty string it was made as
// (no other key, no metatable).
bool HoldsOnlyAnEmptyString(lua_State* L, const lua::LuaTable& table) {
  table.Push(L);
  bool intact = lua_type(L, -1) == LUA_TTABLE;
  if (intact && lua_getmetatable(L, -1)) {
    lua_pop(L, 1);
    intact = false;
  }
  if (intact) {
    lua_rawgeti(L, -1, 1);
    intact = lua_type(L, -1) == LUA_TSTRING && lua_objlen(L, -1) == 0;
    lua_pop(L, 1);
  }
  if (intact) {
    int keys = 0;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
      lua_pop(L, 1);
      if (++keys > 1) {
        lua_pop(L, 1);
        break;
      }
    }
    intact = keys == 1;
  }
  lua_pop(L, 1);
  return intact;
}

}  // namespace

engine::RoutineHandle SceneSchedulerCore::StartRoutine(engine::Routine routine) {
  SceneSchedulerNative* host = SceneSchedulerNative::Instance();
  return host ? host->StartSchedulerRoutine(std::move(routine)) : engine::RoutineHandle{};
}

void SceneSchedulerCore::CallFailedCallback(const std::string& reason) {
  lua::LuaFunction failed = std::move(failedCallback_);
  if (failed) failed.Invoke<void>(reason);
  failed.Release();
}

void SceneSchedulerCore::Goto(int sceneId) {
  if (m_bIsBusy) {
    engine::Debug::LogWarning("[SceneLoad] Scene(" + std::to_string(CurrentSceneId) +
                              ") is loading... you can NOT go to the specified scene(" + std::to_string(sceneId) + ")");
    return;
  }
  if (sceneId == CurrentSceneId) {
    engine::Debug::LogWarning("[SceneLoad] Scene(" + std::to_string(sceneId) + ") is the current scene.");
    return;
  }
  const std::uint64_t serial = ++switchSerial_;
  if (!StartRoutine(SwitchRoutine(sceneId, serial)))
    engine::Debug::LogError("[SceneLoad] the switch to " + Alias(sceneId) +
                            " cannot start: the scene scheduler is missing or its object is not active");
}

bool SceneSchedulerCore::ResolveGroups(int fromId, int toId, std::shared_ptr<const SceneGroup>& from,
                                       std::shared_ptr<const SceneGroup>& to) const {
  from.reset();
  to = Group(toId);
  if (!to) {
    engine::Debug::LogError("[SceneLoad] to-scene(" + std::to_string(toId) + ") is undefined");
    return false;
  }
  if (fromId == 0) {
    from = SceneGroup::EMPTY();
    return true;
  }
  from = Group(fromId);
  if (!from) {
    engine::Debug::LogError("[SceneLoad] from-scene(" + std::to_string(fromId) + ") is undefined");
    return false;
  }
  return true;
}

std::shared_ptr<SceneGroup> SceneSchedulerCore::BuildLoadSet(const SceneGroup& from, const SceneGroup& to) const {
  std::shared_ptr<SceneGroup> set = to.Union(from);
  for (const auto& [id, group] : sceneTable_)
    if (group->NeedPreload() && group.get() != &to && group.get() != &from) set = set->Union(*group, set);
  return set;
}

std::optional<bool> SceneSchedulerCore::AskCheckLoading() {
  const lua::LuaFunction& fn = checkLoadingFunction_;
  if (!fn) return false;
  lua_State* L = fn.state();
  // The function's one argument, an array holding an empty string, made
  // once per script state rather than on every poll, and made anew when a
  // call wrote into it: every question gets the same argument.
  if (checkArgs_.state() != L || !HoldsOnlyAnEmptyString(L, checkArgs_)) {
    lua_createtable(L, 1, 0);
    lua_pushstring(L, "");
    lua_rawseti(L, -2, 1);
    checkArgs_ = lua::LuaTable(L, -1);
    lua_pop(L, 1);
  }
  std::optional<lua::Value> answer = fn.Invoke<lua::Value>(checkArgs_);
  if (!answer) return std::nullopt;
  return answer->AsBool();
}

bool SceneSchedulerCore::CallLuaFunction(const lua::LuaFunction& fn) { return !fn || fn.Invoke<void>(); }

void SceneSchedulerCore::AdvanceWaitProgress() {
  ++checkLoadingFrames_;
  checkLoadingProgress_ = 1.0f - 30.0f / (static_cast<float>(checkLoadingFrames_) + 30.0f);
}

engine::Routine SceneSchedulerCore::CheckLoadingRoutine(std::uint64_t serial) {
  auto answered = [this, serial] {
    if (!Current(serial)) return true;  // cut off by a Clear from the script
    AdvanceWaitProgress();
    const std::optional<bool> answer = AskCheckLoading();
    // The check may have cut this switch off and started the next one
    // before it raised: the raise is this switch's, not the next one's.
    if (!Current(serial)) return true;
    // A raising check ends the wait; the switch then fails.
    if (!answer) checkRaised_ = true;
    return answer.value_or(true);
  };
  co_await engine::WaitUntil{answered};
}

std::string SceneSchedulerCore::ActivateTargetGroup(const SceneGroup& loadSet, const SceneGroup& to, int targetId) {
  const auto& main = to.MainScene();
  if (!main) return Alias(targetId) + " has no main scene (SetMainScene)";
  engine::Scene scene = SceneManager::GetSceneByName(main->SceneName());
  if (!scene.isLoaded()) return "the main scene " + main->SceneName() + " of " + Alias(targetId) + " is not loaded";
  // The group is entered whole: a scene of it that did not load (its bundle
  // missing or damaged, or nothing providing it) fails the switch as its
  // main scene would.
  for (const auto& member : to.Loaders())
    if (!member->IsLoaded()) return "the scene " + member->SceneName() + " of " + Alias(targetId) + " is not loaded";
  to.Intersection(loadSet)->Difference(loadSet)->SetVisible(false);
  to.SetVisible(true);
  if (!SceneManager::SetActiveScene(scene))
    return "the main scene " + main->SceneName() + " of " + Alias(targetId) + " cannot be made active";
  if (TempSceneCreated) {
    if (SceneManager::GetSceneByName(TempSceneName).isLoaded()) SceneManager::UnloadSceneNow(TempSceneName);
    TempSceneCreated = false;
  }
  return {};
}

void SceneSchedulerCore::ShowGroupLeft(const SceneGroup& loadSet, const SceneGroup& from, const std::string& active) {
  from.Intersection(loadSet)->Difference(loadSet)->SetVisible(false);
  from.SetVisible(true);
  engine::Scene scene = SceneManager::GetSceneByName(active);
  if (scene.isLoaded()) SceneManager::SetActiveScene(scene);
}

void SceneSchedulerCore::AbandonSwitch(std::uint64_t serial) {
  if (serial != switchSerial_ || !m_bIsBusy) return;
  engine::Debug::LogError("[SceneLoad] a scene switch ended before its end; the scheduler is free again");
  m_bIsBusy = false;
  inLoading_ = false;
  gcFlag_ = false;
  LoadingManager::Abort();
  loadedCallback_.Release();
  finishedCallback_.Release();
  checkLoadingFunction_.Release();
  failedCallback_.Release();
}

engine::Routine SceneSchedulerCore::SwitchRoutine(int targetId, std::uint64_t serial) {
  // However the routine ends before its last step (stopped with its object,
  // or failed), the scheduler is left free; a Clear has done that itself.
  struct Unfinished {
    SceneSchedulerCore* core;
    std::uint64_t serial;
    bool finished = false;
    ~Unfinished() {
      if (!finished) core->AbandonSwitch(serial);
    }
  } guard{this, serial};

  // 1. Whether this switch collects garbage.
  gcFlag_ = false;
  switch (SceneSchedulerNative::GCMode) {
    case GCMode::ALWAYS:
      gcFlag_ = ForceGC || SceneSchedulerNative::NextGotoGCRequested;
      break;
    case GCMode::ON_CHANGE_SCENE:
      gcFlag_ = SceneSchedulerNative::NextGotoGCRequested;
      break;
    case GCMode::TIME_INTERVAL: {
      const float now = engine::Time::realtimeSinceStartup();
      if (SceneSchedulerNative::NextGotoGCRequested && now > SceneSchedulerNative::LastGCTime + SceneSchedulerNative::kGCInterval) {
        engine::Debug::Log("[SceneSchedulerGCMode.TIME_INTERVAL GC]" + util::FloatText(SceneSchedulerNative::LastGCTime) +
                           "," + util::FloatText(now));
        gcFlag_ = true;
        SceneSchedulerNative::LastGCTime = engine::Time::realtimeSinceStartup();
      }
      break;
    }
  }

  // 2. The groups.
  std::shared_ptr<const SceneGroup> from, to;
  if (!ResolveGroups(CurrentSceneId, targetId, from, to)) {
    guard.finished = true;
    CallFailedCallback(!to ? "to-scene(" + std::to_string(targetId) + ") is undefined"
                           : "from-scene(" + std::to_string(CurrentSceneId) + ") is undefined");
    co_return;
  }

  // 3. The loading starts.
  m_bIsBusy = true;
  checkRaised_ = false;
  // A transition scene left by a switch cut off goes before this one's.
  LoadingManager::RemoveTransitionScene();
  loadSet_ = BuildLoadSet(*from, *to);
  const std::shared_ptr<const SceneGroup> loadSet = loadSet_;
  const bool targetLoaded = loadSet->IsLoaded();
  const std::string activeBefore = SceneManager::GetActiveScene().name();
  LoadingManager transition;
  bool shown = false;
  // A switch that cannot end on its target (the loaded callback or the
  // check-loading function raised, the scripts never said ready, or the
  // target cannot be made the active scene) ends as a failure, as an
  // undefined id does: the scene id that was current stays current, shown
  // and active again, the transition comes down, the finished callback is
  // not called, the scheduler takes the next Goto, and then the scripts
  // hear why through the failed callback.
  auto fail = [&](const std::string& reason) {
    engine::Debug::LogError("[SceneLoad] " + reason + "; the switch to " + Alias(targetId) + " ends there and " +
                            Alias(CurrentSceneId) + " stays current");
    ShowGroupLeft(*loadSet, *from, activeBefore);
    if (shown) StartRoutine(transition.Complete());
    gcFlag_ = false;
    inLoading_ = false;
    m_bIsBusy = false;
    ReleaseLuaFunction(loadedCallback_);
    ReleaseLuaFunction(finishedCallback_);
    ReleaseLuaFunction(checkLoadingFunction_);
    guard.finished = true;
    CallFailedCallback(reason);
  };
  const std::optional<bool> firstAnswer = checkLoadingFunction_ ? AskCheckLoading() : std::optional<bool>(true);
  if (!Current(serial)) co_return;
  if (!firstAnswer) {
    fail("the check-loading function raised");
    co_return;
  }
  const bool scriptReady = *firstAnswer;
  transition.LoadingType = targetLoaded && scriptReady ? DisplayLoadingType::Fade : DisplayLoadingType::Scene;
  transition.FadeDuration = FadeDuration;
  checkLoadingProgress_ = 0.0f;
  checkLoadingFrames_ = 0;
  inLoading_ = true;
  shown = NeedLoading;
  if (targetLoaded && !KeepLoading) shown = false;
  if (BundlesLoading()) shown = true;
  if (shown) co_await RunAndWait(transition.Start(), "the start of the loading transition", Bound::Backstop);  // wait A

  // 4. Bundle loads in flight (wait B).
  co_await WhileBundlesLoad([] {});

  // 5. Hide everything of the load set, load what is missing (wait C). The
  // loaders end by themselves (a missing scene at once, a bundle by the
  // limit); past the backstop the switch goes on, and a member load still
  // running ends on its own (a later load of it waits for it).
  HideGroup(*loadSet);
  if (!(targetLoaded && scriptReady))
    co_await RunAndWait(loadSet->LoadScene(), "the loading of the scenes", Bound::Backstop);

  // 6. The scenes are loaded.
  const bool loadedOk = CallLuaFunction(loadedCallback_);
  if (!Current(serial)) co_return;
  if (!loadedOk) {
    fail("the loaded callback raised");
    co_return;
  }
  if (gcFlag_) {
    if (assets::AssetBundleModule* bundles = assets::AssetBundleModule::GetInst()) {
      bundles->ReleaseDependenceOnChangeScene();
      bundles->CheckDelayRemoveAB();
    }
  }

  // 7. The scripts are ready (wait D).
  if (!scriptReady) {
    bool overran = false;
    co_await RunAndWait(CheckLoadingRoutine(serial), "the check-loading function", Bound::Own, &overran);
    if (!Current(serial)) co_return;
    if (checkRaised_) {
      fail("the check-loading function raised");
      co_return;
    }
    // The scripts said "not ready" to the end: the target is not theirs to enter.
    if (overran) {
      fail(WaitTimedOutText("the check-loading function"));
      co_return;
    }
  }

  // 8. A collection request is consumed, a frame later (wait E).
  if (SceneSchedulerNative::NextGotoGCRequested) {
    co_await engine::NextFrame{};
    SceneSchedulerNative::NextGotoGCRequested = false;
  }

  // 9. The collection between the scenes.
  if (gcFlag_) {
    if (auto* lua = core::AppFacade::Instance().FindManager<script::LuaManager>("LuaManager")) lua->LuaGC();
    // Script references to destroyed objects read absent by themselves and
    // native memory has no collector: what is left is the engine's cache
    // of assets no one holds, freed at once (wait F needs no frame).
    engine::Resources::UnloadUnusedAssets();
    assets::ResourceManager::PreloadLog();
  }

  // 10. Bundle loads that started since put the transition up late (wait G).
  if (BundlesLoading() && !shown) {
    shown = true;
    co_await RunAndWait(transition.Start(), "the start of the loading transition", Bound::Backstop);
  }

  // 11. Bundle loads in flight, with progress (wait H).
  co_await WhileBundlesLoad([this] { AdvanceWaitProgress(); });

  // Scenes that the scripts added to the target group while this switch ran
  // (its callbacks, or a script between its frames) are not in the load set
  // built at its start: they load now, hidden as the set's scenes did, so
  // that the group is entered whole. One that cannot load fails the switch
  // below, as a scene of the set does.
  if (const std::shared_ptr<const SceneGroup> joined = to->Intersection(*loadSet)->Difference(*to);
      !joined->IsLoaded()) {
    co_await RunAndWait(joined->LoadScene(), "the loading of the scenes", Bound::Backstop);
    if (!Current(serial)) co_return;
  }

  // 12. The end. Once the target is shown and active the switch has
  // succeeded, whatever the finished callback then does: a callback that
  // raises is logged and the target stays shown and current.
  if (const std::string problem = ActivateTargetGroup(*loadSet, *to, targetId); !problem.empty()) {
    fail(problem);
    co_return;
  }
  if (shown) StartRoutine(transition.Complete());
  shown = false;  // on its way down already
  gcFlag_ = false;
  inLoading_ = false;
  const bool finishedOk = CallLuaFunction(finishedCallback_);
  if (!Current(serial)) {
    guard.finished = true;
    co_return;
  }
  CurrentSceneId = targetId;
  m_bIsBusy = false;
  ReleaseLuaFunction(loadedCallback_);
  ReleaseLuaFunction(finishedCallback_);
  ReleaseLuaFunction(checkLoadingFunction_);
  ReleaseLuaFunction(failedCallback_);
  guard.finished = true;
  if (!finishedOk)
    engine::Debug::LogError("[SceneLoad] the finished callback raised; the switch to " + Alias(targetId) +
                            " stands and " + Alias(targetId) + " is current");
}

}  // namespace scenes
