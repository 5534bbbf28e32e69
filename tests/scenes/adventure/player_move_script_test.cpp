// The scripts' road to the movement controller on the booted client: a
// controller added by name, its settings, a walk whose stop callback gets
// the controller, the doll's position and the move target, the two
// results of GotoTarget, area callbacks, and the head word.
#include "lua/state.h"
#include "script/lua_manager.h"
#include "walk_fixture.h"

namespace adventure_test {
namespace {

class PlayerMoveScriptTest : public WalkFixture {
 protected:
  bool Lua(const std::string& code) { return script::LuaManager::Find()->state()->DoString(code, "test"); }
  lua::Value Global(const std::string& name) { return script::LuaManager::Find()->state()->GetGlobal(name); }
};

TEST_F(PlayerMoveScriptTest, AScriptWalksTheOwnCharacterAndHearsItsArrival) {
  scenes::PlayerMoveController* native = Walker("p1", Vector3(-8, 0, -8), false);
  engine::GameObject* flag = engine::GameObject::Create("Flag");
  flag->transform()->SetPosition(Vector3(-8, 0, 8));
  engine::GameObject* area = engine::GameObject::Create("Area_Gate");
  area->transform()->SetPosition(Vector3(-8, 1, 0));
  auto* box = area->AddComponent<engine::BoxCollider>();
  box->set_size(Vector3(4, 2, 2));
  box->set_isTrigger(true);
  ASSERT_TRUE(Lua(R"(
    P = GameObject.Find("p1_doll"):GetComponent("PlayerMoveController")
    P.PlayerID = 7
    P:SetIsOwePlayer(true)
    P:SetPlayerSpeed(5, 10)
    P:SetPlayerMoveInfo(false, 0.018)
    P:SetStopDistance(1)
    STOPS, AREAS = 0, {}
    P.StopMoveFunc = function(ctrl, pos, target)
      STOPS = STOPS + 1
      STOP_ID = ctrl.PlayerID
      STOP_Z = pos.z
      STOP_TARGET = target and target.name or "none"
    end
    P.EnterAreaFunc = function(c) AREAS[#AREAS + 1] = "enter " .. c.gameObject.name end
    P.ExitAreaFunc = function(c) AREAS[#AREAS + 1] = "exit " .. c.gameObject.name end
    OK, ARRIVED = P:GotoTargetObj(GameObject.Find("Flag"), true)
    NEAR_OK, NEAR_ARRIVED = P:GotoTarget(Vector3.New(-8, 0, -7), false)
    P:SetPlayerHeadWord("hi", 2, true, false, 10, 0.5)
    WORD = P.BubbleHeadWord.Title
  )")) << "the script failed";
  EXPECT_TRUE(Global("OK").AsBool());
  EXPECT_FALSE(Global("ARRIVED").AsBool());
  EXPECT_FALSE(Global("NEAR_OK").AsBool());
  EXPECT_TRUE(Global("NEAR_ARRIVED").AsBool());
  EXPECT_EQ(Global("STOPS").AsNumber(), 1.0) << "a reached target reports at once";
  EXPECT_EQ(Global("WORD").AsString(), "hi");
  EXPECT_EQ(native->PlayerID, 7);
  ASSERT_TRUE(StepUntil([this] { return Global("STOPS").AsNumber() >= 2.0; }));
  EXPECT_EQ(Global("STOP_ID").AsNumber(), 7.0);
  EXPECT_NEAR(Global("STOP_Z").AsNumber(), 7.0, 0.2);
  EXPECT_EQ(Global("STOP_TARGET").AsString(), "Flag");
  ASSERT_TRUE(Lua("AREA_LOG = table.concat(AREAS, ',')"));
  // (The trigger capsule stands on the floor's top: that touch may report too.)
  EXPECT_NE(Global("AREA_LOG").AsString().find("enter Area_Gate,exit Area_Gate"), std::string::npos)
      << Global("AREA_LOG").AsString();
  EXPECT_EQ(native->BubbleHeadWord(), nullptr) << "the head word's two seconds are over";
}

}  // namespace
}  // namespace adventure_test
