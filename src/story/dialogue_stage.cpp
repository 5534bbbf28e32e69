#include "story/dialogue_stage.h"

#include <algorithm>
#include <string>

#include "engine/core/debug.h"
#include "engine/objects/object.h"
#include "engine/objects/transform.h"
#include "script/lua_manager.h"
#include "story/dialogue_action.h"
#include "util/debug_log.h"

namespace story {

namespace {

using E = DialogueMgr::eEventType;

void CallCloseUI() { script::LuaManager::CallModule(DialogueStep::m_sLuaActionBaseName, "OnCloseUICallBack"); }

// What a stage reads before its load: an empty row, shared by all (no owner).
std::shared_ptr<const DStageInfo> EmptyInfo() {
  static const DStageInfo empty{};
  return std::shared_ptr<const DStageInfo>(std::shared_ptr<const void>(), &empty);
}

}  // namespace

// ---- stage ----

DialogueStage::DialogueStage() : m_kStageInfo(EmptyInfo()) {}

std::shared_ptr<DialogueStage> DialogueStage::Make() {
  // The stage and its count in one block of the dialogues' lists.
  struct Made : DialogueStage {
    Made() = default;
  };
  return std::allocate_shared<Made>(detail::DialogueAllocator<Made>{});
}

std::shared_ptr<DialogueStage> DialogueStage::Create(std::int32_t stageId) {
  std::shared_ptr<DialogueStage> stage = Make();
  stage->Load(stageId);
  return stage;
}

void DialogueStage::Load(std::int32_t stageId) {
  auto self = shared_from_this();
  // While it is built the manager does not hold it yet, but it is the
  // stage being played: an exit inside the build still closes the UI.
  m_bLoading = true;
  struct Loaded {
    bool& flag;
    ~Loaded() { flag = false; }
  } loaded{m_bLoading};
  StepMap.clear();
  m_kStageInfo = DialogueMgr::StageInfo(stageId);
  if (!m_kStageInfo || !m_kStageInfo->DStepInfoObjList) {
    engine::Debug::LogError("LoadDialogueCofig Error, _iIndex : " + std::to_string(stageId));
    return;
  }
  for (std::int32_t entry : *m_kStageInfo->DStepInfoObjList) {
    DStepInfo info{m_kStageInfo->StageID, entry, entry % 100};
    std::shared_ptr<DialogueStep>& step = StepMap[info.step_id];
    if (!step) step = std::allocate_shared<DialogueStep>(detail::DialogueAllocator<DialogueStep>{}, weak_from_this());
    step->SetDialogueStepInfo(info);
  }
  OnEnter();
}

void DialogueStage::OnEnter() {
  auto self = shared_from_this();
  m_iCurStepId = 1;
  auto it = StepMap.find(1);
  m_kCurStep = it == StepMap.end() ? nullptr : it->second;
  if (m_kCurStep) {
    std::shared_ptr<DialogueStep> step = m_kCurStep;
    step->OnEnter();
  } else {
    OnExit(0, true);
  }
}

void DialogueStage::GoNextStep(std::int32_t value) {
  auto self = shared_from_this();
  if (m_iCurStepId == 0) {
    OnExit(0, true);
    return;
  }
  const std::int32_t target = value != 0 ? value : m_iCurStepId + 1;
  m_iCurStepId = target;
  auto it = StepMap.find(target);
  if (it == StepMap.end()) {
    // Past the last step: the step that is left keeps its place as the
    // current one, so the exit ends its actions before the scripts hear
    // that the dialogue closed.
    OnExit(0, true);
    return;
  }
  std::shared_ptr<DialogueStep> previous = m_kCurStep;
  m_kCurStep = it->second;
  if (previous) previous->OnExit(-1, true);
  if (std::shared_ptr<DialogueStep> step = m_kCurStep) step->OnEnter();
}

void DialogueStage::DialogueFireEvent(eEventType type, std::int32_t value) {
  switch (type) {
    case E::ET_GO_NEXT_STEP:
      GoNextStep(value);
      break;
    case E::ET_CLOSE_STAGE:
    case E::ET_GO_NEXT_STAGE:
      OnExit(value, true);
      break;
    default:
      break;
  }
}

void DialogueStage::OnExit(std::int32_t nextStageId, bool end) {
  auto self = shared_from_this();
  if (std::shared_ptr<DialogueStep> step = m_kCurStep) {
    step->OnExit(-1, end);
    m_kCurStep.reset();
  }
  m_iCurStepId = 0;
  StepMap.clear();
  if (nextStageId != 0) {
    // Ending the manager's current stage (normally this one) closes it
    // before the next one is built.
    DialogueMgr::GetInst()->PlayStage(nextStageId);
    return;
  }
  // A stage the manager already forgot leaves the current one alone: the
  // close would empty the UI of the stage that plays now.
  DialogueMgr* mgr = DialogueMgr::GetInst();
  const bool current = m_bLoading || mgr->CurStage().get() == this;
  mgr->ForgetStage(this);
  if (!current) return;
  // The scripts hear of the close once, however often the stage is exited.
  if (m_bClosed) return;
  m_bClosed = true;
  CallCloseUI();
}

void DialogueStage::FireEvent(eConditionType condition, std::int32_t /*value*/) {
  const auto c = static_cast<std::int32_t>(condition);
  if (c < static_cast<std::int32_t>(eConditionType::CT_BATTLE_BEGIN) ||
      c > static_cast<std::int32_t>(eConditionType::CT_BATTLE_END_RETURN_TOWN)) {
    util::DebugLog::LogErrorFormat("[Dialogue]Stage event out of range!");
  }
}

std::int32_t DialogueStage::GetCurStepActionCount() const {
  auto it = StepMap.find(m_iCurStepId);
  return it == StepMap.end() ? -1 : it->second->GetCurStepActionCount();
}

// ---- step ----

engine::GameObject* DialogueStep::GetRoot() {
  if (!m_kActionRoot) {
    m_kActionRoot = engine::GameObject::Find(kRootName);
    if (!m_kActionRoot) {
      engine::GameObject* root = engine::GameObject::Create(kRootName);
      engine::Object::DontDestroyOnLoad(root);
      m_kActionRoot = root;
    }
  }
  return m_kActionRoot.get();
}

void DialogueStep::OnEnter() {
  auto self = shared_from_this();
  if (m_kActionList.empty())
    for (const DStepInfo& info : m_kStepInfoList) AddAction(info);
  // The start callbacks may already remove actions or move the stage (and
  // so empty the list, or fill it anew for a step run again, whose own
  // entry started its actions): each action listed now starts once, while
  // it is still listed, so that a removal does not take the next action's
  // turn and a fresh list is not started a second time.
  const ActionList listed = m_kActionList;
  for (const engine::Ref<DialogueAction>& action : listed)
    if (action && Listed(action)) action->OnStart();
}

bool DialogueStep::Listed(const engine::Ref<DialogueAction>& action) const {
  return std::find(m_kActionList.begin(), m_kActionList.end(), action) != m_kActionList.end();
}

void DialogueStep::OnRemoveAll(std::int32_t nextStepId, bool end) {
  auto self = shared_from_this();
  if (m_kActionList.empty()) return;
  if (nextStepId >= 0) {
    const std::uint64_t exits = m_iExitCount;
    if (std::shared_ptr<DialogueStage> stage = Stage()) stage->DialogueFireEvent(eEventType::ET_GO_NEXT_STEP, nextStepId);
    // The stage's move exited this step already (its actions were ended
    // there); what the list holds now belongs to a new entry of the step.
    if (m_iExitCount != exits) return;
  }
  // As in the start: an end callback that removes an action (its own or
  // another) leaves every action still listed its end and its release. One
  // that ends the step again (a reset, a close) ends the others there; the
  // action whose callback it is has had its end.
  const ActionList listed = m_kActionList;
  for (const engine::Ref<DialogueAction>& action : listed) {
    if (!action || !Listed(action)) continue;
    if (end && action->TakeEnd()) action->OnEnd();
    action->OnRelease();
  }
  m_kActionList.clear();
  ++m_iExitCount;
}

void DialogueStep::OnRemove(DialogueAction* action) {
  auto self = shared_from_this();
  auto it = std::find_if(m_kActionList.begin(), m_kActionList.end(),
                         [action](const engine::Ref<DialogueAction>& a) { return a.raw() == action; });
  const bool listed = it != m_kActionList.end();
  if (!listed) {
    util::DebugLog::LogErrorFormat("[Dialogue]Remove failed!");
  } else {
    m_kActionList.erase(it);
  }
  if (action) action->OnRelease();
  // Only the removal that empties the step moves the stage on: an action
  // that had left the step already (removed before, or ended with a step
  // the stage has left) finds the list empty but is not what emptied it,
  // and the stage may stand on another step by now.
  if (listed && m_kActionList.empty())
    if (std::shared_ptr<DialogueStage> stage = Stage()) stage->DialogueFireEvent(eEventType::ET_GO_NEXT_STEP, 0);
}

void DialogueStep::DialogueFireEvent(eEventType type, std::int32_t value) {
  auto self = shared_from_this();
  switch (type) {
    case E::ET_GO_NEXT_STEP:
      OnExit(value, true);
      break;
    case E::ET_CLOSE_STAGE:
      OnExit(-1, true);
      if (std::shared_ptr<DialogueStage> stage = Stage()) stage->DialogueFireEvent(type, value);
      break;
    case E::ET_GO_NEXT_STAGE:
      OnExit(0, true);
      if (std::shared_ptr<DialogueStage> stage = Stage()) stage->DialogueFireEvent(type, value);
      break;
    default:
      break;
  }
}

std::int32_t DialogueStep::GetCurStepActionCount() const {
  return static_cast<std::int32_t>(std::count_if(m_kActionList.begin(), m_kActionList.end(),
                                                 [](const engine::Ref<DialogueAction>& a) { return bool(a); }));
}

DialogueAction* DialogueStep::CreateAction(const DStepInfo& info, const std::string& moduleName) {
  engine::GameObject* go = engine::GameObject::Create(moduleName);
  if (!go) {
    util::DebugLog::LogErrorFormat("[Dialogue]CreateObject or Instantiate null : " + moduleName);
    return nullptr;
  }
  DialogueAction* action = go->AddComponent<DialogueAction>();
  go->transform()->SetParent(GetRoot()->transform(), false);
  if (!action) {
    util::DebugLog::LogErrorFormat("[Dialogue]kCmt == null" + moduleName);
    return nullptr;
  }
  action->Init(shared_from_this(), info);
  action->LuaScriptName = moduleName;
  m_kActionList.emplace_back(action);
  return action;
}

}  // namespace story
