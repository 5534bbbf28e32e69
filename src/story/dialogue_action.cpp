/*
 * Passes an action's start and end on to its script module and carries the script's events back to
 * the step. Init has to come first: without a step, events are dropped and the stage id reads 0.
 * Delayed work waits in the action's own timer list, which Update steps and OnRelease empties.
 */
#include "story/dialogue_action.h"

#include <string>

#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/core/time.h"
#include "script/lua_manager.h"
#include "story/dialogue_stage.h"

namespace story {

void DialogueAction::Init(std::shared_ptr<DialogueStep> step, const DStepInfo& info) {
  // Read before the next line moves step away, which leaves the parameter empty.
  m_kStage = step ? step->Stage() : nullptr;
  m_kStep = std::move(step);
  m_kStepInfo = info;
}

void DialogueAction::OnStart() { script::LuaManager::CallModule(LuaScriptName, "OnStartCallBack", this); }

void DialogueAction::OnEnd() {
  // Sends step_index, the whole entry, not step_id: entry 1203 of step 3 arrives as 1203.
  script::LuaManager::CallModule(LuaScriptName, "OnEndCallBack", DStageID(), m_kStepInfo ? m_kStepInfo->step_index : 0);
}

void DialogueAction::OnRelease() {
  m_kTimerMgr.Clear();
  engine::Object::Destroy(gameObject());
}

void DialogueAction::Update() {
  const float dt = engine::Time::deltaTime();
  OnUpdate(dt);
  m_kTimerMgr.OnUpdate(dt);
}

void DialogueAction::DialogueFireEvent(std::int32_t type, std::int32_t value) {
  if (!m_kStep) return;
  // The call may end the step and release this action: both stay alive until it returns.
  std::shared_ptr<DialogueStep> step = m_kStep;
  switch (static_cast<eEventType>(type)) {
    case eEventType::ET_GO_NEXT_STEP:
    case eEventType::ET_CLOSE_STAGE:
    case eEventType::ET_GO_NEXT_STAGE:
      step->DialogueFireEvent(static_cast<eEventType>(type), value);
      break;
    case eEventType::ET_DESTROY:
      step->OnRemove(this);
      break;
    default:
      break;
  }
}

void DialogueAction::DialogueFireEvent(float delay, std::int32_t type, std::int32_t value) {
  // The Ref is tested again when the delay is over, so an action destroyed meanwhile drops the
  // event.
  engine::Ref<DialogueAction> self(this);
  m_kTimerMgr.Wait(delay, [self, type, value] {
    if (self) self->DialogueFireEvent(type, value);
  });
}

void DialogueAction::DelayCallLuaFunction(float delay, const lua::LuaFunction& fn) {
  if (!fn) return;
  // The lambda holds its own copy of fn, as the caller's reference may be gone by then.
  m_kTimerMgr.Wait(delay, [fn] { fn.Invoke(); });
}

DStepInfo* DialogueAction::GetStepInfo() {
  if (!m_kStepInfo) {
    engine::Debug::LogError("[Dialogue]GetStepInfo: the action \"" + gameObject()->name() +
                            "\" has no step entry (stage " + std::to_string(DStageID()) + ")");
    return nullptr;
  }
  // Points into this action's own copy: a change made through it shows in DStepID and OnEnd, and
  // the pointer must not outlive the action.
  return &*m_kStepInfo;
}

std::int32_t DialogueAction::DStageID() const {
  if (!m_kStep) return 0;
  std::shared_ptr<DialogueStage> stage = m_kStep->Stage();
  return stage && stage->GetStageInfo() ? stage->GetStageInfo()->StageID : 0;
}

std::int32_t DialogueAction::DoNotOperating() const {
  if (!m_kStep) return 0;
  std::shared_ptr<DialogueStage> stage = m_kStep->Stage();
  return stage && stage->GetStageInfo() ? stage->GetStageInfo()->DoNotOperating : 0;
}

}  // namespace story
