// The scripts' road to the map's trigger pieces on the booted client: a
// range added by name and shaped through its script names, its settings,
// a bad colour refused with a clear error, and a range node built from
// scene data with its saved settings.
#include "engine/physics/physics.h"
#include "engine/objects/template.h"
#include "lua/state.h"
#include "scenes/adventure/node_range.h"
#include "script/lua_manager.h"
#include "support/booted_client.h"

namespace adventure_test {
namespace {

using engine::Vector3;

// Runs Lua chunks in the booted client's own script state and checks their effect from both sides:
// values the script left in globals, and the C++ component and its collider. Results cross over
// through those globals, so a chunk has to run before its values are read. One test shapes a range
// entirely from script; the other starts from a parsed template and uses script only to build the
// collider.
class AreasScriptTest : public test_support::BootedClient {
 protected:
  bool Lua(const std::string& code) { return script::LuaManager::Find()->state()->DoString(code, "test"); }
  lua::Value Global(const std::string& name) { return script::LuaManager::Find()->state()->GetGlobal(name); }
};

TEST_F(AreasScriptTest, AScriptShapesARangeThroughItsNames) {
  engine::GameObject* node = engine::GameObject::Create("EventPoint_3");
  node->transform()->SetLocalScale(Vector3(2));
  // The chunk leaves R global because later chunks in this test call it again. The two-number
  // colour is set inside pcall, so its error ends up in BAD and the chunk itself still succeeds.
  ASSERT_TRUE(Lua(R"(
    R = GameObject.Find("EventPoint_3"):AddComponent("NodeRange")
    BEFORE = R:GetRangeLength()
    R:SetRangeLength(6, 4, 2)
    R:SetRangeType(NodeRange.eNodeRangeType.Box)
    R:SetForwardAngle(45)
    R.m_Color = {1, 0.5, 0}
    COLOUR = R.m_Color
    ALPHA, GREEN = COLOUR[4], COLOUR[2]
    ANGLE = R.m_fForwardAngle
    LENGTH = R:GetRangeLength()
    BAD_OK, BAD = pcall(function() R.m_Color = {1, 2} end)
  )")) << "the script failed";
  EXPECT_EQ(Global("BEFORE").AsNumber(), 10.0);
  EXPECT_EQ(Global("LENGTH").AsNumber(), 6.0);
  EXPECT_EQ(Global("ANGLE").AsNumber(), 45.0);
  // The script gave three numbers, so the fourth, alpha, reads back as 1.
  EXPECT_EQ(Global("ALPHA").AsNumber(), 1.0);
  EXPECT_EQ(Global("GREEN").AsNumber(), 0.5);
  EXPECT_FALSE(Global("BAD_OK").AsBool());
  EXPECT_NE(Global("BAD").AsString().find("a colour is {r, g, b[, a]}"), std::string::npos)
      << Global("BAD").AsString();
  auto* range = node->GetComponent<scenes::NodeRange>();
  ASSERT_NE(range, nullptr);
  auto* box = dynamic_cast<engine::BoxCollider*>(range->collider());
  ASSERT_NE(box, nullptr);
  // The lengths 6, 4, 2 land on the box's z, x and y, giving (4, 2, 6). Halving by the node's
  // scale of 2 gives (2, 1, 3).
  EXPECT_EQ(box->size(), Vector3(2, 1, 3)) << "(4, 2, 6) at world scale 2";
  EXPECT_TRUE(box->isTrigger());
  ASSERT_TRUE(Lua("R:RemoveCollider() AFTER = GameObject.Find('EventPoint_3'):GetComponent('BoxCollider')"));
  EXPECT_TRUE(Global("AFTER").IsNil());
  // No length or type is set again here: the range keeps its Box type through the removal.
  ASSERT_TRUE(Lua("R:ReCreateCollider()"));
  EXPECT_NE(dynamic_cast<engine::BoxCollider*>(range->collider()), nullptr);
}

TEST_F(AreasScriptTest, ARangeFromSceneDataTakesItsSavedSettingsAndBuildsNothingByItself) {
  auto tpl = engine::Template::Parse(R"({"name": "EventPoint_9", "components": [{"type": "NodeRange",
      "m_RangeLength": 3, "m_RangeLengthY": 5, "m_RangeLengthZ": 1, "m_RangeType": 1,
      "m_Color": [1, 0, 0, 0.5], "m_fForwardAngle": 90}]})");
  ASSERT_TRUE(tpl);
  engine::GameObject* node = engine::Object::Instantiate(*tpl);
  auto* range = node->GetComponent<scenes::NodeRange>();
  ASSERT_NE(range, nullptr);
  // The saved settings are already readable below, but the collider stays null until
  // ReCreateCollider is called.
  EXPECT_EQ(range->collider(), nullptr);
  EXPECT_EQ(range->GetRangeLength(), 3.0f);
  EXPECT_EQ(range->rangeType(), 1);
  EXPECT_EQ(range->m_Color, engine::Color(1, 0, 0, 0.5f));
  EXPECT_EQ(range->m_fForwardAngle, 90.0f);
  // The next chunk looks the node up by exactly this name.
  node->SetName("EventPoint_9");
  ASSERT_TRUE(Lua("GameObject.Find('EventPoint_9'):GetComponent('NodeRange'):ReCreateCollider()"));
  auto* box = dynamic_cast<engine::BoxCollider*>(range->collider());
  ASSERT_NE(box, nullptr);
  // Saved lengths 3, 5, 1 go to z, x and y as in the scripted case, here with no scale to divide
  // out.
  EXPECT_EQ(box->size(), Vector3(5, 1, 3));
}

}  // namespace
}  // namespace adventure_test
