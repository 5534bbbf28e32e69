/*
 * Keeps the battle grid in static maps and answers position and id queries from it. Writers and
 * readers both turn a slot id into a column and row with IdToSlot, so the two agree only while
 * ColumnCount stays the same. Position queries look only at stored slots and fall back to the zero
 * vector, while the id lists are computed from the grid's size alone.
 */
#include "battle/actors/kyrel_battle_formation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

#include "engine/core/debug.h"
#include "engine/core/resets.h"

namespace battle {

namespace {
// The formation is static and outlives a battle, so its Reset is registered with the engine's
// resets.
engine::ResetRegistration reset("battle::KyrelBattleFormation", engine::reset_rank::kWorld,
                                [] { KyrelBattleFormation::Reset(); });
}  // namespace

KyrelBattleFormation::SlotCoord KyrelBattleFormation::IdToSlot(int id) {
  // A grid without columns has no slots: every id reads as column 0, row 0,
  // under which nothing is ever stored.
  if (ColumnCount <= 0) return {};
  // With 3 columns, id 5 gives row ceil(1.67) = 2 and column 5 % 3 = 2. Id 6 gives row 2 and
  // remainder 0, which stands for the last column, 3. The cast to double comes before the
  // division, as an integer division would cut 5 / 3 down to 1 and lose the row.
  SlotCoord s;
  s.Row = static_cast<int>(std::ceil(static_cast<double>(id) / ColumnCount));
  s.Column = id % ColumnCount;
  if (s.Column == 0) s.Column = ColumnCount;
  return s;
}

void KyrelBattleFormation::SetFormationSize(int rowCount, int columnCount, float defaultDis) {
  // The id lists hold a row and a column each: a count from a script past
  // any battle's grid would take gigabytes. The battle keeps its grid.
  if (rowCount > kMaxSide || columnCount > kMaxSide) {
    engine::Debug::LogError("[SetFormationSize]a grid of " + std::to_string(rowCount) + " rows and " +
                            std::to_string(columnCount) + " columns is past " + std::to_string(kMaxSide) +
                            " a side; kept " + std::to_string(RowCount) + " x " + std::to_string(ColumnCount));
    // Leaves before any write, so size, lists, positions and default distance all stay as they
    // were.
    return;
  }
  RowCount = rowCount;
  ColumnCount = columnCount;
  defaultDis_ = defaultDis;
  // The sizes look crossed but are not: a row holds one id per column, and a column one id per
  // row. Zero or negative counts give empty lists.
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
  // A place of no number (a script's 0/0) is no place: kept, it would make
  // every centre and row of the side no number, and the actors moved there
  // would stand nowhere for good. The slot keeps what it had.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
    engine::Debug::LogError("[SetFormationPos]slot " + std::to_string(id) + " of force " + std::to_string(force) +
                            " placed at no number; kept as it was");
    return;
  }
  const SlotCoord s = IdToSlot(id);
  // The indexing creates the force and column entries on first use, and placing a slot again
  // replaces its position.
  SlotPositions[force][s.Column][s.Row] = engine::Vector3(x, y, z);
}

// Divides by the number of stored slots, not by the grid's size, so empty slots don't pull the
// centre towards zero: two slots at x 0 and 4 give x 2. The lookup uses find, so asking about an
// unknown force adds no entry.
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

// The slot's own column is ignored: with 2 columns, id 4 lies in row 2 and gets the position
// stored for id 3.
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
    // A column with nothing stored in this row counts neither in the sum nor in the divisor.
    if (r == rows.end()) continue;
    sum += r->second;
    ++count;
  }
  return count ? sum / static_cast<float>(count) : engine::Vector3(0.0f);
}

// The inverse of IdToSlot for slots inside the grid: with 4 columns, column 2 of row 3 is 2 + 2 *
// 4 = 10.
std::optional<int> KyrelBattleFormation::SlotToId(const SlotCoord& slot) {
  const std::int64_t id = slot.Column + (static_cast<std::int64_t>(slot.Row) - 1) * ColumnCount;
  if (id < std::numeric_limits<int>::min() || id > std::numeric_limits<int>::max()) return std::nullopt;
  return static_cast<int>(id);
}

template <class Place>
const std::vector<int>& KyrelBattleFormation::FillIds(std::vector<int>& out, const char* what, int id,
                                                      Place place) {
  // The ids are gathered in a separate list first, so a throw halfway leaves the shared one
  // untouched. Its length comes from out, and place maps k, counted from 1, to a slot.
  std::vector<int> ids(out.size());
  for (int k = 1; k <= static_cast<int>(ids.size()); ++k) {
    const std::optional<int> slot = SlotToId(place(k));
    if (!slot)
      throw std::out_of_range(std::string("KyrelBattleFormation.") + what + ": the slots beside slot " +
                              std::to_string(id) + " run past the last slot id");
    ids[k - 1] = *slot;
  }
  std::copy(ids.begin(), ids.end(), out.begin());  // in place: callers may hold the list
  return out;
}

// With 3 columns, id 5 lies in row 2 and gives 4, 5, 6; the asked id is among them.
const std::vector<int>& KyrelBattleFormation::GetSameRowIds(int id) {
  const int row = IdToSlot(id).Row;
  return FillIds(SameRowIds, "GetSameRowIds", id, [row](int k) { return SlotCoord{k, row}; });
}

// With 3 columns and 2 rows, id 5 lies in column 2 and gives 2, 5.
const std::vector<int>& KyrelBattleFormation::GetSameColIds(int id) {
  const int column = IdToSlot(id).Column;
  return FillIds(SameColIds, "GetSameColIds", id, [column](int k) { return SlotCoord{column, k}; });
}

// These values repeat the initialisers in the class, so a change to one side needs the same change
// on the other.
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
