// The battle's geometry as the scripts fill and the commands read it: slot
// numbering of 2 x 2 and 3 x 3 grids, rows and columns of a slot, stored
// positions, the centres, and a new battle's fresh start.
#include "battle/actors/kyrel_battle_formation.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>
#include <vector>

#include "hud_fixture.h"

namespace {

using battle::KyrelBattleFormation;
using engine::Vector3;

bool Near(const Vector3& a, const Vector3& b) { return glm::length(a - b) < 1e-5f; }

class FormationTest : public battle_test::HudFixture {};

struct GridRow {
  int rows, columns, id;
  int column, row;  // where the slot lies
  std::vector<int> sameRow, sameCol;
};

TEST_F(FormationTest, SlotsOfTwoByTwoAndThreeByThreeGrids) {
  const std::vector<GridRow> table = {
      {2, 2, 1, 1, 1, {1, 2}, {1, 3}},       {2, 2, 2, 2, 1, {1, 2}, {2, 4}},
      {2, 2, 3, 1, 2, {3, 4}, {1, 3}},       {2, 2, 4, 2, 2, {3, 4}, {2, 4}},
      {3, 3, 1, 1, 1, {1, 2, 3}, {1, 4, 7}}, {3, 3, 5, 2, 2, {4, 5, 6}, {2, 5, 8}},
      {3, 3, 6, 3, 2, {4, 5, 6}, {3, 6, 9}}, {3, 3, 9, 3, 3, {7, 8, 9}, {3, 6, 9}},
  };
  for (const GridRow& r : table) {
    SCOPED_TRACE(testing::Message() << r.rows << "x" << r.columns << " slot " << r.id);
    KyrelBattleFormation::SetFormationSize(r.rows, r.columns, 3.5f);
    EXPECT_EQ(KyrelBattleFormation::GetSameRowIds(r.id), r.sameRow);
    EXPECT_EQ(KyrelBattleFormation::GetSameColIds(r.id), r.sameCol);
    // The slot's place: its position comes back as the front of its row
    // when it is in column 1, and its row's other slots share its row.
    KyrelBattleFormation::SetFormationPos(1, r.id, float(r.column), 0.0f, float(r.row));
    const auto& stored = KyrelBattleFormation::SlotPositions.at(1);
    ASSERT_TRUE(stored.count(r.column));
    EXPECT_TRUE(stored.at(r.column).count(r.row));
    EXPECT_FLOAT_EQ(KyrelBattleFormation::DefaultDis(), 3.5f);
  }
}

TEST_F(FormationTest, AFreshProcessHasATwoByTwoGridAndNoPositions) {
  EXPECT_EQ(KyrelBattleFormation::RowCount, 2);
  EXPECT_EQ(KyrelBattleFormation::ColumnCount, 2);
  EXPECT_TRUE(Near(KyrelBattleFormation::GetFormationCenterPos(1), Vector3(0)));
  EXPECT_TRUE(Near(KyrelBattleFormation::GetFormationCenterPos(7), Vector3(0)));
  EXPECT_EQ(KyrelBattleFormation::GetSameRowIds(1), (std::vector<int>{1, 2}));
  EXPECT_EQ(KyrelBattleFormation::PlayerForce(), 0);
  EXPECT_FLOAT_EQ(KyrelBattleFormation::DefaultDis(), 0.0f);
  // Rows and columns of a 2 x 2 grid, as the commands read them.
  EXPECT_EQ(KyrelBattleFormation::GetSameRowIds(3), (std::vector<int>{3, 4}));
  EXPECT_EQ(KyrelBattleFormation::GetSameColIds(3), (std::vector<int>{1, 3}));
}

TEST_F(FormationTest, PositionsFrontsAndCentres) {
  KyrelBattleFormation::SetFormationSize(2, 2, 4.0f);
  KyrelBattleFormation::SetFormationPos(2, 1, 9, 9, 9);
  KyrelBattleFormation::SetFormationPos(2, 1, 0, 0, 0);  // the second one stays
  KyrelBattleFormation::SetFormationPos(2, 2, 2, 0, 0);
  KyrelBattleFormation::SetFormationPos(2, 3, 4, 0, 3);
  EXPECT_TRUE(Near(KyrelBattleFormation::GetFormationCenterPos(2), Vector3(2, 0, 1)));
  EXPECT_TRUE(Near(KyrelBattleFormation::GetColumnFrontPos(2, 4), Vector3(4, 0, 3)));  // slot 3's position
  EXPECT_TRUE(Near(KyrelBattleFormation::GetColumnFrontPos(2, 2), Vector3(0, 0, 0)));
  EXPECT_TRUE(Near(KyrelBattleFormation::GetRowCenter(2, 2), Vector3(1, 0, 0)));
  // Row 2 holds slot 3 only: its centre is that slot, not half of it.
  EXPECT_TRUE(Near(KyrelBattleFormation::GetRowCenter(2, 4), Vector3(4, 0, 3)));
  // Slots that were never stored read as zero and are not made up.
  EXPECT_TRUE(Near(KyrelBattleFormation::GetRowCenter(5, 1), Vector3(0)));
  EXPECT_TRUE(Near(KyrelBattleFormation::GetColumnFrontPos(5, 1), Vector3(0)));
  EXPECT_EQ(KyrelBattleFormation::SlotPositions.count(5), 0u);
  EXPECT_EQ(KyrelBattleFormation::SlotPositions.at(2).size(), 2u);
}

TEST_F(FormationTest, ANewBattleStartsWithoutTheLastBattlesSlots) {
  KyrelBattleFormation::SetFormationSize(3, 3, 2.0f);
  for (int id = 1; id <= 9; ++id) KyrelBattleFormation::SetFormationPos(1, id, 10, 0, 10);
  KyrelBattleFormation::SetFormationSize(2, 2, 2.0f);
  KyrelBattleFormation::SetFormationPos(1, 1, 0, 0, 0);
  KyrelBattleFormation::SetFormationPos(1, 2, 2, 0, 0);
  EXPECT_TRUE(Near(KyrelBattleFormation::GetFormationCenterPos(1), Vector3(1, 0, 0)));
  EXPECT_TRUE(Near(KyrelBattleFormation::GetRowCenter(1, 1), Vector3(1, 0, 0)));
  EXPECT_TRUE(Near(KyrelBattleFormation::GetColumnFrontPos(1, 3), Vector3(0)));
  EXPECT_EQ(KyrelBattleFormation::GetSameColIds(1).size(), 2u);
}

TEST_F(FormationTest, AGridWithoutColumnsHasNoSlots) {
  KyrelBattleFormation::SetFormationSize(0, 0, 1.0f);
  KyrelBattleFormation::SetFormationPos(1, 3, 1, 2, 3);
  EXPECT_TRUE(KyrelBattleFormation::GetSameRowIds(3).empty());
  EXPECT_TRUE(KyrelBattleFormation::GetSameColIds(3).empty());
  EXPECT_TRUE(Near(KyrelBattleFormation::GetRowCenter(1, 3), Vector3(0)));
  EXPECT_TRUE(KyrelBattleFormation::SlotPositions.empty());
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[SetFormationPos]no slot 3 in a grid of 0 columns"));
}

TEST_F(FormationTest, TheScriptsFillAndReadTheFormation) {
  Scripts();
  ASSERT_TRUE(Run(R"(
    KyrelBattleFormation.SetFormationSize(3, 3, 6.5)
    KyrelBattleFormation.SetPlayerForce(1)
    KyrelBattleFormation.SetSceneCenter(Vector3.New(0, 0, 5))
    for id = 1, 9 do
      local col = (id - 1) % 3
      local row = math.floor((id - 1) / 3)
      KyrelBattleFormation.SetFormationPos(2, id, col * 2, 0, row * 2)
    end
    local c = KyrelBattleFormation.GetFormationCenterPos(2)
    cx, cz = c.x, c.z
    local front = KyrelBattleFormation.GetColumnFrontPos(2, 6)
    fx, fz = front.x, front.z
    local rc = KyrelBattleFormation.GetRowCenter(2, 8)
    rx, rz = rc.x, rc.z
    local rowIds = KyrelBattleFormation.GetSameRowIds(5)
    local colIds = KyrelBattleFormation.GetSameColIds(5)
    ids = table.concat(rowIds, ",") .. "|" .. table.concat(colIds, ",")
    force = KyrelBattleFormation.PlayerForce
    dis = KyrelBattleFormation.DefaultDis
    made = KyrelBattleFormation.New() ~= nil
    readonly = not pcall(function() KyrelBattleFormation.PlayerForce = 3 end)
  )"));
  EXPECT_DOUBLE_EQ(Number("cx"), 2.0);
  EXPECT_DOUBLE_EQ(Number("cz"), 2.0);
  EXPECT_DOUBLE_EQ(Number("fx"), 0.0);
  EXPECT_DOUBLE_EQ(Number("fz"), 2.0);
  EXPECT_DOUBLE_EQ(Number("rx"), 2.0);
  EXPECT_DOUBLE_EQ(Number("rz"), 4.0);
  EXPECT_EQ(script::LuaManager::Find()->state()->GetGlobal("ids").AsString(), "4,5,6|2,5,8");
  EXPECT_DOUBLE_EQ(Number("force"), 1.0);
  EXPECT_DOUBLE_EQ(Number("dis"), 6.5);
  EXPECT_TRUE(script::LuaManager::Find()->state()->GetGlobal("made").AsBool());
  EXPECT_TRUE(script::LuaManager::Find()->state()->GetGlobal("readonly").AsBool());
  EXPECT_TRUE(Near(KyrelBattleFormation::SceneCenter(), Vector3(0, 0, 5)));
}

// A grid side past the most a battle may have is refused with an error
// through the script binding: the battle keeps its grid, id lists, distance
// and positions, and nothing is allocated for the asked size.
TEST_F(FormationTest, AGridSidePastTheLimitIsRefusedAndTheBattleKeepsItsGrid) {
  Scripts();
  const struct {
    const char* grid;  // rows, columns
    const char* error;
  } refused[] = {
      {"100001, 3", "[SetFormationSize]a grid of 100001 rows and 3 columns is past 100000 a side; kept 3 x 3"},
      {"3, 100001", "[SetFormationSize]a grid of 3 rows and 100001 columns is past 100000 a side; kept 3 x 3"},
      {"100001, 100001",
       "[SetFormationSize]a grid of 100001 rows and 100001 columns is past 100000 a side; kept 3 x 3"},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.grid);
    ASSERT_TRUE(Run("KyrelBattleFormation.SetFormationSize(3, 3, 6.5) "
                    "KyrelBattleFormation.SetFormationPos(1, 5, 2, 0, 2)"));
    ASSERT_TRUE(Run(std::string("KyrelBattleFormation.SetFormationSize(") + row.grid + ", 1)"));
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, row.error));
    EXPECT_EQ(KyrelBattleFormation::RowCount, 3);
    EXPECT_EQ(KyrelBattleFormation::ColumnCount, 3);
    EXPECT_EQ(KyrelBattleFormation::SameRowIds.size(), 3u);
    EXPECT_EQ(KyrelBattleFormation::SameColIds.size(), 3u);
    ASSERT_TRUE(Run("ids = table.concat(KyrelBattleFormation.GetSameColIds(5), ',') "
                    "dis = KyrelBattleFormation.DefaultDis"));
    EXPECT_EQ(script::LuaManager::Find()->state()->GetGlobal("ids").AsString(), "2,5,8");
    EXPECT_DOUBLE_EQ(Number("dis"), 6.5);
    EXPECT_TRUE(Near(KyrelBattleFormation::GetFormationCenterPos(1), Vector3(2, 0, 2)));
  }
}

// A slot whose row or column runs past the last id a slot can have gives an
// error through the script binding, and the last lists stay as they were;
// the slots at the very edge still have their lists.
TEST_F(FormationTest, ARowOrColumnPastTheLastSlotIdIsAnError) {
  Scripts();
  const struct {
    const char* grid;  // rows, columns
    const char* call;
  } refused[] = {
      {"2, 2", "GetSameRowIds(2147483647)"},     {"2, 2", "GetSameRowIds(-2147483648)"},
      {"100000, 100000", "GetSameColIds(1)"},    {"100000, 100000", "GetSameRowIds(2147483647)"},
      {"30000, 100000", "GetSameColIds(5)"},
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(testing::Message() << row.grid << ": " << row.call);
    ASSERT_TRUE(Run(std::string("KyrelBattleFormation.SetFormationSize(") + row.grid + ", 1)"));
    const std::vector<int> rowIds = KyrelBattleFormation::SameRowIds, colIds = KyrelBattleFormation::SameColIds;
    ASSERT_TRUE(Run(std::string("OK, ERR = pcall(function() return KyrelBattleFormation.") + row.call +
                    " end) ERR = tostring(ERR)"));
    EXPECT_FALSE(script::LuaManager::Find()->state()->GetGlobal("OK").AsBool());
    EXPECT_NE(script::LuaManager::Find()->state()->GetGlobal("ERR").AsString().find("past the last slot id"),
              std::string::npos)
        << script::LuaManager::Find()->state()->GetGlobal("ERR").AsString();
    EXPECT_EQ(KyrelBattleFormation::SameRowIds, rowIds);
    EXPECT_EQ(KyrelBattleFormation::SameColIds, colIds);
  }
  ASSERT_TRUE(Run(R"(
    KyrelBattleFormation.SetFormationSize(2, 1, 1)
    last = table.concat(KyrelBattleFormation.GetSameRowIds(2147483647), ",")
    KyrelBattleFormation.SetFormationSize(2, 2, 1)
    edge = table.concat(KyrelBattleFormation.GetSameRowIds(2147483646), ",")
  )"));
  EXPECT_EQ(script::LuaManager::Find()->state()->GetGlobal("last").AsString(), "2147483647");
  EXPECT_EQ(script::LuaManager::Find()->state()->GetGlobal("edge").AsString(), "2147483645,2147483646");
}

}  // namespace
