#pragma once
// The one entry point of story dialogues: plays a stage by its id (ending
// the one that plays), ends or forgets the current stage, forwards
// condition events to it and loads stage rows from "normal/DialogueBase".
// A component on "_DialogueMgr", which survives scene loads. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

#include "config/config_table.h"
#include "engine/objects/component.h"
#include "story/dialogue_records.h"

namespace story {

class DialogueStage;

class DialogueMgr : public engine::Behaviour {
 public:
  // The events that move a stage on; each carries one 32-bit integer.
  enum class eEventType : std::int32_t {
    ET_DESTROY = 0,
    ET_GO_NEXT_STEP = 1,
    ET_CLOSE_STAGE = 2,
    ET_GO_NEXT_STAGE = 3,
    ET_NUM = 4,
  };

  static constexpr const char* kObjectName = "_DialogueMgr";
  static constexpr const char* kTableName = "normal/DialogueBase";
  // The most entries a stage row may list (each is an action object of its
  // step); a longer row is refused as one that cannot be read.
  static constexpr std::size_t kMaxStageEntries = 4096;

  // The manager, attached to "_DialogueMgr" on first use (again when that
  // object was destroyed).
  static DialogueMgr* GetInst();

  // Ends the current stage (with end callbacks) and plays the given one; 0
  // is ignored. When a callback of that end or of the new stage's first
  // step plays a stage, that stage plays (a stage built meanwhile ends).
  void PlayStage(std::int32_t stageId);
  // Exits the current stage with no next stage and forgets it (a stage that
  // its close callback played stays current). From the callbacks of a stage
  // that PlayStage is still building, that stage is the one exited: it is
  // not recorded afterwards.
  void EndStage(bool end);
  void EndStep() { EndStage(true); }
  void OnReset() { EndStage(true); }
  // Forgets the current stage without exiting it (or the stage that
  // PlayStage is building: it is not recorded).
  void ClearStage() {
    m_kCurStage.reset();
    m_kBuilding.reset();
  }
  // Drops the cached table and its kept rows: the next load reads the file again.
  static void Clear() {
    m_kDialogueTable.reset();
    m_kStageInfos.clear();
  }
  void FireEvent(eConditionType condition, std::int32_t value);
  // The live actions of the current step; -1 without a current stage (or
  // when the current stage has no step under its current step id).
  std::int32_t GetCurStepActionCount() const;
  // The current stage's id; 0 without one.
  std::int32_t StageId() const;

  // One stage row of the table; none without the table or the row, or when
  // the row cannot be read (logged).
  static std::optional<DStageInfo> LoadDialogueCofig(std::int32_t stageId);
  // The same row as the stages read it, shared: a row read whole is kept by
  // its id for as long as the table is (a parsed table never changes), so a
  // stage played again reads no table. A row without its step list is read
  // (and logged) at every load; none where LoadDialogueCofig gives none.
  static std::shared_ptr<const DStageInfo> StageInfo(std::int32_t stageId);

  const std::shared_ptr<DialogueStage>& CurStage() const { return m_kCurStage; }
  // A stage's own exit without a next stage: forgets it when it is the current one.
  void ForgetStage(const DialogueStage* stage) {
    if (m_kCurStage.get() == stage) m_kCurStage.reset();
  }

  // Tests: forgets the instance and the cached table.
  static void ResetForTests();

 private:
  static inline engine::Ref<DialogueMgr> m_kInstance;
  static inline std::unique_ptr<config::ConfigTable> m_kDialogueTable;
  static inline std::map<std::int32_t, std::shared_ptr<const DStageInfo>> m_kStageInfos;
  // Exits the current stage and forgets it while it is still the current one.
  void EndCurrent(bool end);

  std::shared_ptr<DialogueStage> m_kCurStage;
  // The stage PlayStage builds, until it is recorded: its own first
  // callbacks may end or forget it before that.
  std::weak_ptr<DialogueStage> m_kBuilding;
  // Counts the PlayStage calls: a play that a callback inside it overtook
  // leaves the stage to the newer one.
  std::uint64_t m_iPlays = 0;
};

}  // namespace story
