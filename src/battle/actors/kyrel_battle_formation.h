#pragma once
// The geometry of the current battle, filled by the battle scripts: for
// every force (side) the world position of each slot of its grid, the grid's
// size, the scene centre, the player's force and the default distance
// between opposing actors. Timeline commands read it to place effects,
// projectiles and moves at a column front, a row centre, a formation centre
// or the scene centre. One formation per process: everything is static.
//
// Slots are numbered per force from 1, row by row:
//   id = column + (row - 1) * ColumnCount   (columns and rows from 1).
//
// A new battle's geometry starts with SetFormationSize: it forgets every
// stored position, since positions stored under an earlier grid would be
// read back at other slots (ids map to places through ColumnCount) and an
// earlier battle's slots would count in this battle's centres.
#include <map>
#include <optional>
#include <vector>

#include "engine/math/math.h"

namespace battle {

class KyrelBattleFormation {
 public:
  struct SlotCoord {
    int Column = 0;
    int Row = 0;
  };

  // Scripts may make one; it holds nothing.
  KyrelBattleFormation() = default;

  // force -> column -> row -> world position.
  static inline std::map<int, std::map<int, std::map<int, engine::Vector3>>> SlotPositions;
  static inline int RowCount = 2;
  static inline int ColumnCount = 2;
  // The results of GetSameRowIds / GetSameColIds, refilled in place by every
  // call (ColumnCount and RowCount entries); copy one to keep it.
  static inline std::vector<int> SameRowIds = std::vector<int>(2);
  static inline std::vector<int> SameColIds = std::vector<int>(2);

  static int PlayerForce() { return playerForce_; }
  static float DefaultDis() { return defaultDis_; }
  static const engine::Vector3& SceneCenter() { return sceneCenter_; }

  static void SetSceneCenter(const engine::Vector3& center) { sceneCenter_ = center; }
  // The most rows or columns a side's grid may have.
  static constexpr int kMaxSide = 100000;

  // The grid of this battle; forgets the positions stored so far. A side
  // past kMaxSide is refused with an error, and the grid stays as it was.
  static void SetFormationSize(int rowCount, int columnCount, float defaultDis);
  static void SetPlayerForce(int force) { playerForce_ = force; }
  // A place that is no number (or infinite) is refused with an error.
  static void SetFormationPos(int force, int id, float x, float y, float z);

  // The mean of the force's stored slots; zero for a force without any.
  static engine::Vector3 GetFormationCenterPos(int force);
  // The position stored for column 1 of the slot's row; zero when none is.
  static engine::Vector3 GetColumnFrontPos(int force, int id);
  // The mean of the positions stored in the slot's row (over the columns
  // that hold one); zero when none is.
  static engine::Vector3 GetRowCenter(int force, int id);
  static const std::vector<int>& GetSameRowIds(int id);
  static const std::vector<int>& GetSameColIds(int id);

  // Back to the values of a fresh process.
  static void Reset();

 private:
  static SlotCoord IdToSlot(int id);
  // Worked out in 64 bits: the row or column of an id near either end of an
  // int holds places past any int, which have no id (nullopt).
  static std::optional<int> SlotToId(const SlotCoord& slot);
  // The ids of `out.size()` places (k from 1), into `out` only when each has
  // an id; else an error naming `what`, and `out` as it was.
  template <class Place>
  static const std::vector<int>& FillIds(std::vector<int>& out, const char* what, int id, Place place);

  static inline int playerForce_ = 0;
  static inline float defaultDis_ = 0.0f;
  static inline engine::Vector3 sceneCenter_{0.0f, 0.0f, 0.0f};
};

}  // namespace battle
