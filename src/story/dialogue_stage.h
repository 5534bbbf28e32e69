#pragma once
// One playing dialogue (DialogueStage) and its numbered steps
// (DialogueStep). The stage loads its row, groups the entries into steps by
// their last two digits, enters step 1 and walks on as the actions' events
// arrive; a step makes one action per entry under "DialogueActionRoot",
// starts them, relays their events and ends and releases them when it is
// left. Calls nest (a script's event usually ends the step that raised it),
// so stages and steps are shared and each operation keeps its own object
// alive while it runs. Main thread only.
//
// A dialogue is made and dropped whole each time one plays: the stages, the
// steps and their small lists take their room from the dialogues' own free
// lists, so that playing a dialogue again, once one of its size has ended,
// allocates nothing.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/block_pool.h"
#include "engine/core/pool_allocator.h"
#include "engine/objects/gameobject.h"
#include "story/dialogue_mgr.h"
#include "story/dialogue_records.h"

namespace story {

class DialogueAction;
class DialogueStep;

namespace detail {
// The dialogues' free lists by size (an engine::BlockPool kept for the process's life).
struct DialogueBlocks : engine::BlockPoolOf<DialogueBlocks> {};
template <class T>
using DialogueAllocator = engine::PoolAllocator<T, DialogueBlocks>;
}  // namespace detail

class DialogueStage : public std::enable_shared_from_this<DialogueStage> {
 public:
  using eEventType = DialogueMgr::eEventType;

  // Makes the stage, loads it and enters step 1.
  static std::shared_ptr<DialogueStage> Create(std::int32_t stageId);
  // Makes the stage only, shared and not yet loaded (Load enters step 1).
  static std::shared_ptr<DialogueStage> Make();
  virtual ~DialogueStage() = default;

  void Load(std::int32_t stageId);
  virtual void DialogueFireEvent(eEventType type, std::int32_t value);
  virtual void OnEnter();
  virtual void OnExit(std::int32_t nextStageId, bool end);
  void GoNextStep(std::int32_t value);
  void FireEvent(eConditionType condition, std::int32_t value);
  // Live actions of the step under the current step id; -1 when there is none.
  std::int32_t GetCurStepActionCount() const;
  // The loaded row (the table's kept one, shared); none after a failed load.
  const DStageInfo* GetStageInfo() const { return m_kStageInfo.get(); }
  std::int32_t CurStepId() const { return m_iCurStepId; }
  // True once the stage has told the scripts that it closed.
  bool Closed() const { return m_bClosed; }

 protected:
  // Before its load a stage reads as an empty row (stage 0, no steps).
  DialogueStage();

 private:
  using StepEntry = std::pair<const std::int32_t, std::shared_ptr<DialogueStep>>;
  std::shared_ptr<const DStageInfo> m_kStageInfo;
  std::int32_t m_iCurStepId = 0;
  std::shared_ptr<DialogueStep> m_kCurStep;
  std::map<std::int32_t, std::shared_ptr<DialogueStep>, std::less<std::int32_t>, detail::DialogueAllocator<StepEntry>>
      StepMap;
  bool m_bClosed = false;
  // Inside Load: built and entered before the manager records it.
  bool m_bLoading = false;
};

class DialogueStep : public std::enable_shared_from_this<DialogueStep> {
 public:
  using eEventType = DialogueMgr::eEventType;
  static constexpr const char* m_sLuaActionBaseName = "GL_DialogueCtrl";
  static constexpr const char* kRootName = "DialogueActionRoot";

  explicit DialogueStep(std::weak_ptr<DialogueStage> stage) : m_kStage(std::move(stage)) {}
  virtual ~DialogueStep() = default;

  void SetDialogueStepInfo(const DStepInfo& info) { m_kStepInfoList.push_back(info); }
  // The shared parent of every action object, found or made (kept across scene loads).
  static engine::GameObject* GetRoot();

  virtual void OnExit(std::int32_t nextStepId, bool end) { OnRemoveAll(nextStepId, end); }
  virtual void OnEnter();
  virtual void OnRemoveAll(std::int32_t nextStepId, bool end);
  virtual void OnRemove(DialogueAction* action);
  virtual void DialogueFireEvent(eEventType type, std::int32_t value);
  std::int32_t GetCurStepActionCount() const;
  void AddAction(const DStepInfo& info) { CreateAction(info, m_sLuaActionBaseName); }
  DialogueAction* CreateAction(const DStepInfo& info, const std::string& moduleName);

  std::shared_ptr<DialogueStage> Stage() const { return m_kStage.lock(); }
  std::span<const DStepInfo> StepInfos() const { return m_kStepInfoList; }

 private:
  std::weak_ptr<DialogueStage> m_kStage;
  using ActionList = std::vector<engine::Ref<DialogueAction>, detail::DialogueAllocator<engine::Ref<DialogueAction>>>;
  // Whether the action is still one of this step's.
  bool Listed(const engine::Ref<DialogueAction>& action) const;

  ActionList m_kActionList;
  std::vector<DStepInfo, detail::DialogueAllocator<DStepInfo>> m_kStepInfoList;
  // Counts the times the action list was emptied: an exit that finds it
  // changed after the stage moved knows that a nested exit ended its actions.
  std::uint64_t m_iExitCount = 0;
  static inline engine::Ref<engine::GameObject> m_kActionRoot;
};

}  // namespace story
