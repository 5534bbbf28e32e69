// The town driven the way its scripts drive it: a real script state runs a
// town script that reaches the controller through LuaHelper, registers its
// callbacks, creates and walks characters, reads positions and out values,
// and receives the reports of an injected tap.
#include "scenes/social/town_fixture.h"

namespace town_test {
namespace {

class TownScript : public TownFixture {};

TEST_F(TownScript, ATownScriptCreatesWalksAndHearsTapsThroughTheControllersScriptNames) {
  Town();
  head_->SetEnabled(false);
  files_["Town/TownScene.lua"] = R"(
    TownScene = {clicks = {}, loads = {}, ends = 0}
    function TownScene:OnClick(kind, point, obj, id)
      self.clicks[#self.clicks + 1] = kind .. ":" .. id
      if kind == SceneClickObjTypeEnum.Walk then self.walkTo = point end
    end
    function TownScene:OnEnd() self.ends = self.ends + 1 end
    function TownScene.Start()
      local town = ClientFramework.LuaHelper.GetGameTownSceneControl()
      TownScene.town = town
      town:SetClickObjCallbackLuaFunc(TownScene, TownScene.OnClick, TownScene.OnEnd, nil, nil, nil)
      town:SetLoadModelOkFunc(function(id, kind) TownScene.loads[#TownScene.loads + 1] = id .. "/" .. kind end)
      town.PlayerMoveSpeed = 6
      town:CreateOwnPlayer("hero", 100, 7, "Me", Vector3.New(0, 0, 0), false, false, 180)
      town:CreateOtherPlayer("hero", 100, 12, "You", Vector3.New(5, 0, 5), false, false, 180)
      town:CreatePet("cat", 100, 12, Vector3.New(5, 0, 5), false)
      local ok, pos = town:GetSceneObjPos(1)
      TownScene.bornOk, TownScene.bornZ = ok, pos.z
      local found, value = GameTownSceneControl.ChangeGameObjectNameToSceneObjEnum("Other_BornPet")
      TownScene.petValue = found and value or -1
    end
  )";
  Scripts();
  ASSERT_TRUE(Run("require 'Town/TownScene'; TownScene.Start()"));
  Settle();
  EXPECT_TRUE(Global("TownScene").AsTable().Get<bool>("bornOk"));
  EXPECT_EQ(Global("TownScene").AsTable().Get<double>("bornZ"), -5.0);
  EXPECT_EQ(Global("TownScene").AsTable().Get<double>("petValue"), 28.0);
  EXPECT_FLOAT_EQ(town_->PlayerMoveSpeed, 6.0f);
  ASSERT_TRUE(Run("table.sort(TownScene.loads); loads = table.concat(TownScene.loads, ',')"));
  EXPECT_EQ(Global("loads").AsString(), "12/2,12/3,7/1");
  // A tap on the ground: a walk report and the end.
  TapWorld({-3, 0, 4});
  ASSERT_TRUE(Run("clicks = table.concat(TownScene.clicks, ','); wx = TownScene.walkTo.x"));
  EXPECT_EQ(Global("clicks").AsString(), "1:-3");
  EXPECT_NEAR(Global("wx").AsNumber(), -3.0, 0.05);
  // The script walks the own player there and reads where it stands.
  ASSERT_TRUE(Run("started = TownScene.town:OwnPlayerGoto(TownScene.walkTo)"));
  EXPECT_TRUE(Global("started").AsBool());
  ASSERT_TRUE(FramesUntil([&] {
    Run("local ok, p = TownScene.town:GetOwnPlayerPos(); px = p.x; pz = p.z");
    return std::abs(Global("px").AsNumber() + 3.0) < 1.2 && std::abs(Global("pz").AsNumber() - 4.0) < 1.2;
  }));
  // The same place as numbers, for the own player and for one by id.
  ASSERT_TRUE(Run("local ok, p = TownScene.town:GetOwnPlayerPos(); local has, x, y, z = TownScene.town:GetOwnPlayerPosXYZ(); "
                  "same = has == ok and x == p.x and y == p.y and z == p.z; "
                  "local ok12, p12 = TownScene.town:GetOnePlayerPos(12); local has12, x12, _, z12 = TownScene.town:GetOnePlayerPosXYZ(12); "
                  "same12 = has12 == ok12 and x12 == p12.x and z12 == p12.z; "
                  "none = TownScene.town:GetOnePlayerPosXYZ(99999)"));
  EXPECT_TRUE(Global("same").AsBool());
  EXPECT_TRUE(Global("same12").AsBool());
  EXPECT_FALSE(Global("none").AsBool());
  // Removing through the script empties the tables; the own pet object reads nil.
  ASSERT_TRUE(Run("TownScene.town:RemoveOnePlayer(12, true); petObj = TownScene.town:GetPetObj(12); "
                  "ownPet = TownScene.town.OwnPetObj"));
  EXPECT_TRUE(Global("petObj").IsNil());
  EXPECT_TRUE(Global("ownPet").IsNil());
  EXPECT_EQ(town_->PlayerCount(), 1u);
}

// A character removed, or made anew, while its model loads: the script
// hears only of the characters the town still holds, once each, and can
// reach the character it hears of.
TEST_F(TownScript, AScriptHearsOnlyOfTheModelsOfCharactersTheTownStillHolds) {
  Town();
  Scripts();
  ASSERT_TRUE(Run(R"lua(
    town = ClientFramework.LuaHelper.GetGameTownSceneControl()
    heard = {}
    town:SetLoadModelOkFunc(function(id, kind)
      local found = true
      if kind == LoadModelType.OwnPlayer then found = town:GetOwnPlayerObj() ~= nil
      elseif kind == LoadModelType.OtherPlayer then found = (town:GetOnePlayerPos(id))
      elseif kind == LoadModelType.Pet then found = town:GetPetObj(id) ~= nil end
      heard[#heard + 1] = id .. "/" .. kind .. (found and "" or " (gone)")
    end)
    town:CreateOtherPlayer("hero", 100, 12, "You", Vector3.New(5, 0, 5), false, false, 180)
  )lua"));
  Settle();
  const struct {
    const char* how;
    const char* calls;  // in one frame
    const char* heard;
  } rows[] = {
      {"player removed",
       "town:CreateOtherPlayer('hero', 100, 13, 'P13', Vector3.New(3, 0, 0), false, false, 180) "
       "town:RemoveOnePlayer(13, true)",
       ""},
      {"player made anew",
       "town:CreateOtherPlayer('hero', 100, 13, 'P13', Vector3.New(3, 0, 0), false, false, 180) "
       "town:CreateOtherPlayer('hero', 100, 13, 'P13', Vector3.New(3, 0, 0), true, false, 180)",
       "13/2"},
      {"own player made anew",
       "town:CreateOwnPlayer('hero', 100, 7, 'Me', Vector3.New(0, 0, 0), false, false, 180) "
       "town:ReCreateOwnPlayer('hero', 100, 7, 'Me', false, false, 180)",
       "7/1"},
      {"pet removed", "town:CreatePet('cat', 100, 12, Vector3.New(5, 0, 5), false) town:RemoveOnePet(12)", ""},
      {"pet made anew",
       "town:CreatePet('cat', 100, 12, Vector3.New(5, 0, 5), false) "
       "town:CreatePet('cat', 100, 12, Vector3.New(5, 0, 5), false)",
       "12/3"},
      {"npc removed", "town:CreateNPC('smith', 100, 3, 'Smith', 220) town:RemoveOneNpc(3)", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.how);
    ASSERT_TRUE(Run(std::string("heard = {} ") + row.calls));
    Settle();
    ASSERT_TRUE(Run("text = table.concat(heard, ',')"));
    EXPECT_EQ(Global("text").AsString(), row.heard);
  }
}

}  // namespace
}  // namespace town_test
