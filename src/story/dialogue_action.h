#pragma once
// One scripted action of a dialogue step, alone on its own scene object
// under "DialogueActionRoot". It hands itself to the script module named by
// LuaScriptName ("OnStartCallBack" when started, "OnEndCallBack" with the
// stage id and the entry when its step ends with it) and reports back the
// script's events to its step, at once or after a delay on its own timer
// list (scaled frame time, stepped in its own per-frame call). Releasing it
// empties that list, so no delayed event or delayed script call of a
// released action ever runs. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "core/timers/timer.h"
#include "engine/objects/component.h"
#include "lua/ref.h"
#include "story/dialogue_mgr.h"
#include "story/dialogue_records.h"

namespace story {

class DialogueStage;
class DialogueStep;

class DialogueAction : public engine::Behaviour {
 public:
  using eEventType = DialogueMgr::eEventType;

  // Attaches the action to its step and entry (the step keeps the stage alive).
  void Init(std::shared_ptr<DialogueStep> step, const DStepInfo& info);

  virtual void OnUpdate(float /*frameTime*/) {}
  virtual void OnStart();
  virtual void OnEnd();
  virtual void OnRelease();

  // The core routing: 1 to 3 go to the step, 0 removes this action from
  // it, anything else does nothing.
  void DialogueFireEvent(std::int32_t type, std::int32_t value);
  // The same, when delay seconds of the action's frame time have passed
  // (never inside this call); requests due in one frame fire in request order.
  void DialogueFireEvent(float delay, std::int32_t type, std::int32_t value);
  // Calls the function once, with no arguments, after delay seconds of the
  // action's frame time; nothing for a missing function.
  void DelayCallLuaFunction(float delay, const lua::LuaFunction& fn);

  // The entry; none (an error logged) without one.
  DStepInfo* GetStepInfo();
  std::int32_t DStepID() const { return m_kStepInfo ? m_kStepInfo->step_id : 0; }
  std::int32_t DStageID() const;
  std::int32_t DoNotOperating() const;

  std::string LuaScriptName;

  void Update() override;
  std::size_t PendingTimers() const { return m_kTimerMgr.Count(); }
  DialogueStep* Step() const { return m_kStep.get(); }
  // True the first time only: the step ends an action once, also when its
  // own end callback ends the step again (a reset, a close, a move on).
  bool TakeEnd() { return !std::exchange(m_bEnded, true); }

 private:
  std::shared_ptr<DialogueStep> m_kStep;
  // The step refers to its stage weakly; the actions keep it alive, so a
  // forgotten stage still hears its actions' events.
  std::shared_ptr<DialogueStage> m_kStage;
  std::optional<DStepInfo> m_kStepInfo;
  core::TimerMgr m_kTimerMgr;
  bool m_bEnded = false;
};

}  // namespace story
