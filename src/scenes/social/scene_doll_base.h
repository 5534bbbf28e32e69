#pragma once
// The base of every scene controller that owns characters (dolls): the
// scene's doll table by key, its own timer list for delayed and cooldown
// callbacks, and the teardown that drops both.
//
// A doll's key is its name followed by "_doll"; the doll's object bears
// that key as its name, so removal by the object's name appends nothing.
// A doll removed while its model is still loading is parked and released
// by a later frame, as soon as its actor is present.
//
// Every frame (Update) the timers are ticked with the scaled frame time
// (less the time the app spent in the background), then parked dolls are
// looked at; destroying the controller (OnDestroy)
// runs ReleaseAll. A subclass that overrides either hook calls the base's.
//
// A callback that fails (a native exception) is logged and the rest of
// the frame goes on: the timers after it and the parked dolls are still
// visited in that frame.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "characters/doll_control.h"
#include "core/timers/timer.h"
#include "engine/objects/component.h"
#include "engine/math/math.h"
#include "engine/objects/object.h"

namespace scenes {

class SceneDollBase : public engine::Behaviour {
 public:
  using DollControl = characters::DollControl;
  using DollTypeEnum = characters::DollTypeEnum;
  using Callback = std::function<void()>;
  using TimerPtr = core::TimerMgr::TimerPtr;

  // The doll table in the order the dolls were added: (key, doll).
  using DollTable = std::vector<std::pair<std::string, engine::Ref<DollControl>>>;

  static constexpr const char* kDollSuffix = "_doll";

  SceneDollBase() = default;
  ~SceneDollBase() override;

  // ---- script-facing -------------------------------------------------------
  // The callback once, after the delay (seconds of scaled time); the timer
  // is returned so that native callers can stop it.
  TimerPtr SetDelayTimeCallback(float delay, Callback callback);
  // The callback at the next tick and then every cooldown, until the timers
  // are cleared; the timer is returned so that native callers can stop it.
  TimerPtr SetCDTimeCallback(float cooldown, Callback callback);
  // The same, first after the delay.
  void SetCDTimeCallbackWithDelay(float delay, float cooldown, Callback callback);
  // Drops every timer (none fires again) and releases every doll of the table.
  void ReleaseAll();

  // ---- inspection ----------------------------------------------------------
  const DollTable& DollDic() const { return m_DollDic; }
  const std::vector<engine::Ref<DollControl>>& ReleaseDollList() const { return m_ReleaseDollList; }
  // The doll stored under the key (none when there is none or it is gone).
  DollControl* FindDollByKey(const std::string& key) const;
  // Whether the object is, or lies under, a doll taken off the table that
  // waits for its load to end before it goes (no character of the scene
  // any more), or that doll's model.
  bool IsLeavingDoll(const engine::GameObject* go) const;
  const core::TimerMgr& Timers() const { return m_TimerMgr; }
  static std::string DollKey(const std::string& dollName) { return dollName + kDollSuffix; }

 protected:
  // The doll of that name (key: name + "_doll"): the stored one when the
  // key is known (the other arguments are then ignored), else a new doll
  // under the parent at the local position, turned as the parent, loading
  // its model. None without a parent (logged).
  DollControl* GetOrCreateDoll(const std::string& modelName, int scale, const std::string& dollName,
                               engine::Transform* parent, const engine::Vector3& localPos, DollTypeEnum dollType,
                               bool navAgent, bool uiLayer, bool collider,
                               DollControl::LoadedCallback loaded = {});
  // Takes the doll off the table (key: name, + "_doll" when appendSuffix).
  // A doll still loading is parked for release whatever `release` says;
  // otherwise it is released when `release`, else handed to the caller.
  void RemoveDoll(const std::string& name, bool appendSuffix, bool release);
  // Releases every doll of the table and empties it; parked dolls stay parked.
  void ReleaseAllDolls();

  // The per-frame hook: timers, then parked dolls.
  void Update() override;
  // The destruction hook: ReleaseAll.
  void OnDestroy() override;

  core::TimerMgr m_TimerMgr;
  DollTable m_DollDic;
  std::vector<engine::Ref<DollControl>> m_ReleaseDollList;

 private:
  // A callable that runs the callback (when set), logging what it throws.
  static core::Timer::EventHandler Holder(Callback callback);
  void ReleasePendingDolls();
  static bool IsLoaded(DollControl& doll);
};

}  // namespace scenes
