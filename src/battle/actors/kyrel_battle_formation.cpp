#include "battle/actors/kyrel_battle_formation.h"

#include <cmath>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/resets.h"

namespace battle {

namespace {
engine::ResetRegistration reset("battle::KyrelBattleFormation", engine::reset_rank::kWorld,
                                [] { KyrelBattleFormation::Reset(); });
}  // namespace

KyrelBattleFormation::SlotCoord KyrelBattleFormation::IdToSlot(int id) {
  // A grid without columns has no slots: every id reads as column 0, row 0,
  // under which nothing is ever stored.
  if (ColumnCount <= 0) return {};
  SlotCoord s;
  s.Row = static_cast<int>(std::ceil(static_cast<double>(id) / ColumnCount));
  s.Column = id % ColumnCount;
  if (s.Column == 0) s.Column = ColumnCount;
  return s;
}

void KyrelBattleFormation::SetFormationSize(int rowCount, int columnCount, float defaultDis) {
  RowCount = rowCount;
  ColumnCount = columnCount;
  defaultDis_ = defaultDis;
  SameRowIds.assign(static_cast<std::size_t>(columnCount > 0 ? columnCount : 0), 0);
  SameColIds.assign(static_cast<std::size_t>(rowCount > 0 ? rowCount : 0), 0);
  SlotPositions.clear();
}

void KyrelBattleFormation::SetFormationPos(int force, int id, float x, float y, float z) {
  if (ColumnCount <= 0) {
    engine::Debug::LogError("[SetFormationPos]no slot " + std::to_string(id) + " in a grid of " +
                            std::to_string(ColumnCount) + " columns");
    return;
  }
  const SlotCoord s = IdToSlot(id);
  SlotPositions[force][s.Column][s.Row] = engine::Vector3(x, y, z);
}

engine::Vector3 KyrelBattleFormation::GetFormationCenterPos(int force) {
  auto f = SlotPositions.find(force);
  if (f == SlotPositions.end()) return engine::Vector3(0.0f);
  engine::Vector3 sum(0.0f);
  int count = 0;
  for (const auto& [column, rows] : f->second) {
    for (const auto& [row, pos] : rows) {
      sum += pos;
      ++count;
    }
  }
  return count ? sum / static_cast<float>(count) : engine::Vector3(0.0f);
}

engine::Vector3 KyrelBattleFormation::GetColumnFrontPos(int force, int id) {
  const int row = IdToSlot(id).Row;
  auto f = SlotPositions.find(force);
  if (f == SlotPositions.end()) return engine::Vector3(0.0f);
  auto c = f->second.find(1);
  if (c == f->second.end()) return engine::Vector3(0.0f);
  auto r = c->second.find(row);
  return r == c->second.end() ? engine::Vector3(0.0f) : r->second;
}

engine::Vector3 KyrelBattleFormation::GetRowCenter(int force, int id) {
  const int row = IdToSlot(id).Row;
  auto f = SlotPositions.find(force);
  if (f == SlotPositions.end()) return engine::Vector3(0.0f);
  engine::Vector3 sum(0.0f);
  int count = 0;
  for (const auto& [column, rows] : f->second) {
    auto r = rows.find(row);
    if (r == rows.end()) continue;
    sum += r->second;
    ++count;
  }
  return count ? sum / static_cast<float>(count) : engine::Vector3(0.0f);
}

const std::vector<int>& KyrelBattleFormation::GetSameRowIds(int id) {
  const int row = IdToSlot(id).Row;
  for (int k = 1; k <= static_cast<int>(SameRowIds.size()); ++k) SameRowIds[k - 1] = SlotToId({k, row});
  return SameRowIds;
}

const std::vector<int>& KyrelBattleFormation::GetSameColIds(int id) {
  const int column = IdToSlot(id).Column;
  for (int k = 1; k <= static_cast<int>(SameColIds.size()); ++k) SameColIds[k - 1] = SlotToId({column, k});
  return SameColIds;
}

void KyrelBattleFormation::Reset() {
  SlotPositions.clear();
  RowCount = 2;
  ColumnCount = 2;
  SameRowIds.assign(2, 0);
  SameColIds.assign(2, 0);
  playerForce_ = 0;
  defaultDis_ = 0.0f;
  sceneCenter_ = engine::Vector3(0.0f);
}

}  // namespace battle
