#include "story/dialogue_mgr.h"

#include <exception>
#include <string>

#include "assets/resource_manager.h"
#include "config/json_manager.h"
#include "core/component_ctrl.h"
#include "engine/core/debug.h"
#include "story/dialogue_stage.h"

namespace story {

DialogueMgr* DialogueMgr::GetInst() {
  if (!m_kInstance) {
    m_kInstance = core::MyComponentCtrl::Attach<DialogueMgr>(kObjectName, true, nullptr, false, true);
  }
  return m_kInstance.get();
}

void DialogueMgr::PlayStage(std::int32_t stageId) {
  if (stageId == 0) return;
  // The callbacks of the end and of the build may play a stage of their own
  // (a close that chains the next dialogue, an action naming the stage to
  // go to): the stage asked for last is the one that plays.
  const std::uint64_t play = ++m_iPlays;
  EndCurrent(true);
  if (m_iPlays != play) return;
  // The stage enters its first step while it is built, before it is
  // recorded: its first actions may already move or close it, or end or
  // forget it through the manager.
  std::shared_ptr<DialogueStage> stage = DialogueStage::Make();
  m_kBuilding = stage;
  stage->Load(stageId);
  const bool kept = m_kBuilding.lock() == stage;
  m_kBuilding.reset();
  if (m_iPlays != play) {
    // Played over while it was built: a stage still on a step ends (it is
    // not the current one, so the close is left to the stage that plays).
    if (stage->CurStepId() != 0) stage->OnExit(0, true);
    return;
  }
  if (!kept) return;  // ended or forgotten by its own callbacks
  m_kCurStage = std::move(stage);
}

void DialogueMgr::EndStage(bool end) {
  if (!m_kCurStage) {
    // Called from the first callbacks of the stage being built: that one
    // ends (it still counts as the one playing, so the scripts hear the close).
    if (std::shared_ptr<DialogueStage> building = m_kBuilding.lock()) {
      m_kBuilding.reset();
      building->OnExit(0, end);
    }
    return;
  }
  EndCurrent(end);
}

void DialogueMgr::EndCurrent(bool end) {
  if (!m_kCurStage) return;
  std::shared_ptr<DialogueStage> stage = m_kCurStage;
  stage->OnExit(0, end);
  // A stage that the close callback played is current now and plays on.
  if (m_kCurStage == stage) m_kCurStage.reset();
}

void DialogueMgr::FireEvent(eConditionType condition, std::int32_t value) {
  if (m_kCurStage) m_kCurStage->FireEvent(condition, value);
}

std::int32_t DialogueMgr::GetCurStepActionCount() const {
  return m_kCurStage ? m_kCurStage->GetCurStepActionCount() : -1;
}

std::int32_t DialogueMgr::StageId() const {
  if (!m_kCurStage || !m_kCurStage->GetStageInfo()) return 0;
  return m_kCurStage->GetStageInfo()->StageID;
}

std::shared_ptr<const DStageInfo> DialogueMgr::StageInfo(std::int32_t stageId) {
  // Kept rows go with the table (Clear drops both), so one found here is the table's.
  auto kept = m_kStageInfos.find(stageId);
  if (kept != m_kStageInfos.end()) return kept->second;
  std::optional<DStageInfo> info = LoadDialogueCofig(stageId);
  if (!info) return nullptr;
  auto row = std::make_shared<const DStageInfo>(std::move(*info));
  if (row->DStepInfoObjList && m_kDialogueTable) m_kStageInfos.emplace(stageId, row);
  return row;
}

std::optional<DStageInfo> DialogueMgr::LoadDialogueCofig(std::int32_t stageId) {
  DStageInfo info;
  if (!m_kDialogueTable) {
    std::optional<std::string> bytes = assets::ResourceManager::LoadMultiVersionConfigBytes(kTableName);
    if (bytes && !bytes->empty()) m_kDialogueTable = config::JsonManager::Parse2Table(*bytes);
  }
  if (!m_kDialogueTable) return std::nullopt;
  try {
    // Both columns are read before anything else selects a row of the table.
    config::ConfigRow* row = m_kDialogueTable->UseRow(stageId);
    if (!row) return std::nullopt;
    info.StageID = row->GetInt("id");
    // A cell that is there but holds no array (null included) fails the
    // load; only a row without the column reads as one without a step list.
    if (const config::Value* cell = row->Find("step_index"); cell && !cell->is_array())
      throw config::ConfigError(config::ConfigError::Kind::Type, "Column 'step_index' holds no array");
    std::optional<std::vector<config::Value>> list = row->GetList("step_index");
    if (list) {
      if (list->size() > kMaxStageEntries)
        throw config::ConfigError(config::ConfigError::Kind::OutOfRange,
                                  "Column 'step_index' lists " + std::to_string(list->size()) +
                                      " entries, more than the " + std::to_string(kMaxStageEntries) +
                                      " a stage holds");
      std::vector<std::int32_t> entries;
      entries.reserve(list->size());
      for (const config::Value& v : *list) entries.push_back(config::ToInt32(v));
      info.DStepInfoObjList = std::move(entries);
    }
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("[Dialogue]LoadDialogueCofig ") + std::to_string(stageId) + ": " + e.what());
    return std::nullopt;
  }
  return info;
}

void DialogueMgr::ResetForTests() {
  m_kInstance.reset();
  m_kDialogueTable.reset();
  m_kStageInfos.clear();
}

}  // namespace story
