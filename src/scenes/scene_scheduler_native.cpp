/*
 * Passes static calls on to the core of the one live scheduler component and chooses when a switch
 * may collect unused memory. Awake puts the component into a slot that the static calls look up,
 * and OnDestroy empties it. Calls that go through CoreOrLog log an error and have no effect while
 * the slot is empty; Find and the two loading queries do without a scheduler silently. The
 * collection mode, time stamp and pending request are class-wide, and SwitchRoutine reads them at
 * the start of each switch.
 */
#include "scenes/scene_scheduler_native.h"

#include <charconv>
#include <cmath>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "scenes/scene_waits.h"

namespace scenes {

namespace {

engine::Ref<SceneSchedulerNative>& InstanceSlot() {
  static engine::Ref<SceneSchedulerNative> slot;
  return slot;
}

std::function<DeviceLevel()>& MemoryLevelSource() {
  static std::function<DeviceLevel()> source;
  return source;
}

}  // namespace

SceneSchedulerNative* SceneSchedulerNative::Instance() { return InstanceSlot().get(); }

// The modes differ in what SwitchRoutine requires before it collects: ALWAYS takes ForceGC or a
// NextGotoGC request, ON_CHANGE_SCENE a request alone, and TIME_INTERVAL a request with more than
// 600 s gone since the stamp. With the stamp at 100 s, a requested collection is passed over at
// 650 s and done at 701 s.
SceneSchedulerNative::SceneSchedulerGCMode SceneSchedulerNative::ModeFor(DeviceLevel level) {
  switch (level) {
    case DeviceLevel::High:
      return SceneSchedulerGCMode::TIME_INTERVAL;
    case DeviceLevel::Medium:
      return SceneSchedulerGCMode::ON_CHANGE_SCENE;
    case DeviceLevel::Low:
      break;
  }
  return SceneSchedulerGCMode::ALWAYS;
}

void SceneSchedulerNative::SetMemoryLevelSource(std::function<DeviceLevel()> source) {
  MemoryLevelSource() = std::move(source);
}

void SceneSchedulerNative::Awake() {
  InstanceSlot() = engine::Ref<SceneSchedulerNative>(this);
  // The source is asked only here, so one set later has no effect on the mode until another Awake.
  const auto& source = MemoryLevelSource();
  GCMode = ModeFor(source ? source() : DeviceLevel::Low);
  // The interval counts from creation: under TIME_INTERVAL no switch collects in the first 600 s.
  LastGCTime = engine::Time::realtimeSinceStartup();
}

void SceneSchedulerNative::OnDestroy() {
  // A later Awake takes over the slot, so an older scheduler going away must not empty it for the
  // newer one.
  if (InstanceSlot().raw() == this) InstanceSlot().reset();
}

SceneSchedulerCore* SceneSchedulerNative::CoreOrLog(const char* operation) {
  if (SceneSchedulerNative* s = Instance()) return &s->Core;
  engine::Debug::LogError(std::string("[SceneLoad] ") + operation + ": the scene scheduler does not exist");
  return nullptr;
}

void SceneSchedulerNative::AddScene(int sceneId, const std::string& sceneName) {
  if (auto* c = CoreOrLog("AddScene")) c->AddScene(sceneId, sceneName);
}

void SceneSchedulerNative::SetMainScene(int sceneId, const std::string& sceneName) {
  if (auto* c = CoreOrLog("SetMainScene")) c->SetMainScene(sceneId, sceneName);
}

void SceneSchedulerNative::SetPreloadScene(int sceneId) {
  if (auto* c = CoreOrLog("SetPreloadScene")) c->SetPreloadScene(sceneId);
}

void SceneSchedulerNative::SetNeedLoading(bool needLoading, bool keepLoading) {
  if (auto* c = CoreOrLog("SetNeedLoading")) {
    c->NeedLoading = needLoading;
    c->KeepLoading = keepLoading;
  }
}

namespace {

std::string SecondsText(float seconds) {
  if (std::isnan(seconds)) return "nan";
  char buf[32];
  // to_chars writes no terminating zero, so the string is built from the range up to r.ptr; 0.5
  // gives "0.5".
  auto r = std::to_chars(buf, buf + sizeof buf, seconds);
  return std::string(buf, r.ptr);
}

}  // namespace

void SceneSchedulerNative::SetFadeDuration(float seconds) {
  auto* c = CoreOrLog("SetFadeDuration");
  if (!c) return;
  // Each half of a switch's fade is waited for at most the wait limit: a
  // longer (or endless) fade would hold every switch behind it for that
  // limit on either side and end in a time-out, and one of no number or
  // below 0 is no length at all. Such a length is refused.
  if (!(seconds >= 0.0f && seconds < WaitTimeLimit())) {
    // NaN lands here too, since both comparisons are false for it. A length of 0 is accepted, one
    // equal to the wait limit is not.
    engine::Debug::LogError("[SceneLoad] SetFadeDuration: " + SecondsText(seconds) +
                            " s is no fade length (0 up to below " + SecondsText(WaitTimeLimit()) +
                            " s); the fade keeps its " + SecondsText(c->FadeDuration) + " s");
    return;
  }
  c->FadeDuration = seconds;
}

void SceneSchedulerNative::SetForceGC(bool force) {
  if (auto* c = CoreOrLog("SetForceGC")) c->ForceGC = force;
}

// The request stays set until a switch reaches its consuming step, so one that fails earlier
// leaves it for the next. That step clears it even when the mode decided against collecting.
void SceneSchedulerNative::NextGotoGC() { NextGotoGCRequested = true; }

void SceneSchedulerNative::Goto(int sceneId, lua::LuaFunction loaded, lua::LuaFunction finished,
                                lua::LuaFunction checkLoading, float checkLoadingWeight, lua::LuaFunction failed) {
  SceneSchedulerCore* c = CoreOrLog("Goto");
  if (!c) return;
  // Refused while a switch runs: that switch keeps its own callbacks.
  if (!c->m_bIsBusy) {
    // Stored before the core's Goto, because the switch's first step runs inside that call and may
    // already ask the check-loading function.
    c->RegisterLuaCallback(std::move(loaded), std::move(finished));
    c->RegisterLuaCheckLoading(std::move(checkLoading), checkLoadingWeight);
    c->RegisterLuaFailedCallback(std::move(failed));
  }
  c->Goto(sceneId);
}

bool SceneSchedulerNative::IsBusy() {
  auto* c = CoreOrLog("IsBusy");
  return c && c->m_bIsBusy;
}

float SceneSchedulerNative::GetLoadProgress() {
  auto* c = CoreOrLog("GetLoadProgress");
  return c ? c->LoadProgress() : 0.0f;
}

void SceneSchedulerNative::ClearScene() {
  if (auto* c = CoreOrLog("ClearScene")) c->Clear();
}

void SceneSchedulerNative::ClearScene(int sceneId) {
  if (auto* c = CoreOrLog("ClearScene")) c->Clear(sceneId);
}

engine::GameObject* SceneSchedulerNative::Find(const std::string& nameOrPath) {
  if (SceneSchedulerNative* s = Instance()) return s->Core.Find(nameOrPath);
  // Without a scheduler only the engine's lookup is left.
  return engine::GameObject::Find(nameOrPath);
}

// Reads Instance() directly instead of through CoreOrLog, so polling it without a scheduler writes
// no error lines.
bool SceneSchedulerNative::IsInLoading() {
  SceneSchedulerNative* s = Instance();
  return s && s->Core.InLoading();
}

// The flag is decided in a switch's first step and falls when the switch ends, so it also reads
// true before the collection itself.
bool SceneSchedulerNative::IsGCInThisLoading() {
  SceneSchedulerNative* s = Instance();
  return s && s->Core.GCFlag();
}

void SceneSchedulerNative::ResetForTests() {
  if (SceneSchedulerNative* s = Instance()) {
    // The core first: the switch it forgets does not report being cut off.
    s->Core.ResetForTests();
    s->StopAllRoutines();
  }
  // The component itself is not destroyed; with its slot empty, Instance() gives null until an
  // Awake fills it again.
  InstanceSlot().reset();
  GCMode = SceneSchedulerGCMode::ALWAYS;
  LastGCTime = 0.0f;
  NextGotoGCRequested = false;
  SceneSchedulerCore::TempSceneCreated = false;
  MemoryLevelSource() = nullptr;
}

namespace {
// The scheduler's class-wide state and its instance slot.
[[maybe_unused]] const engine::ResetRegistration kReset{"scenes::SceneSchedulerNative", engine::reset_rank::kWorld,
                                                        [] { SceneSchedulerNative::ResetForTests(); }};
}  // namespace

}  // namespace scenes
