// Panel scripts at their edges, on the booted client with the shipped
// scripts and bundles: a click handler that binds its own button anew, a
// panel closed from its own Awake, and panel names the bundles cannot hold.
#include <gtest/gtest.h>

#include <string>

#include "client_test_support.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "lua/state.h"
#include "script/lua_manager.h"
#include "script/panel_manager.h"

namespace {

class PanelScriptEdges : public client_test::BootedClient {
 protected:
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  }
  static lua::State& Lua() { return *script::LuaManager::Find()->state(); }
  static bool Run(const std::string& code) { return Lua().DoString(code, "test"); }
};

// The handler replaces its own binding while its click runs: the next click
// (after the shared click window) calls the new function only, once.
TEST_F(PanelScriptEdges, AClickHandlerThatBindsItsButtonAnewIsFollowedByTheNewFunction) {
  Boot();
  engine::LogCapture log;
  ASSERT_TRUE(Run(R"(
    local go = UI_Demo_Panel.gameObject
    B = go:GetComponent("LuaBehaviour")
    BTN = go.transform:Find("Btn_Start").gameObject
    HEARD = {}
    local function second() HEARD[#HEARD + 1] = 'second' end
    local function first()
      HEARD[#HEARD + 1] = 'first'
      B:RemoveClick(BTN)
      B:AddClick(BTN, second)
    end
    B:AddClick(BTN, first)
  )"));
  Frames(30);
  ASSERT_TRUE(Run("BTN:GetComponent('Button'):Press()"));
  Frames(30);
  ASSERT_TRUE(Run("BTN:GetComponent('Button'):Press()"));
  Frames(30);
  ASSERT_TRUE(Run("ORDER = table.concat(HEARD, ',')"));
  EXPECT_EQ(Lua().GetGlobal("ORDER").AsString(), "first,second");
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
}

// A panel whose module closes it from its Awake is gone with the frame and
// leaves its name free: the next request opens it again.
TEST_F(PanelScriptEdges, APanelClosedFromItsOwnAwakeLeavesItsNameFree) {
  Boot();
  engine::LogCapture log;
  ASSERT_TRUE(Run("UI_Hint_Panel.Awake = function(go) ClientFramework.PanelManager.ClosePanelUI(go) end\n"
                  "CALLED = 0\n"
                  "ClientFramework.PanelManager.CreatePanel('UI_Hint_Panel', function() CALLED = CALLED + 1 end, {})"));
  Frames(10);
  EXPECT_FALSE(script::PanelManager::IsOpen("UI_Hint_Panel"));
  EXPECT_EQ(engine::GameObject::Find("UI_Hint_Panel"), nullptr);
  ASSERT_TRUE(Run("UI_Hint_Panel.Awake = function(go) end\n"
                  "ClientFramework.PanelManager.CreatePanel('UI_Hint_Panel', function() CALLED = CALLED + 1 end, {})"));
  Frames(10);
  EXPECT_TRUE(script::PanelManager::IsOpen("UI_Hint_Panel"));
  EXPECT_EQ(Lua().GetGlobal("CALLED").AsNumber(), 2.0);
  EXPECT_FALSE(log.Contains(engine::LogType::Error, "panel has existed that can NOT create again"));
}

// A name with a NUL in it names no bundle (nor the bundle of the part in
// front of the NUL): no panel opens and the script is not called back.
TEST_F(PanelScriptEdges, APanelNameWithANulOpensNothing) {
  Boot();
  const std::size_t open = script::PanelManager::OpenCount();
  engine::LogCapture log;
  ASSERT_TRUE(Run("CALLED = 0\n"
                  "ClientFramework.PanelManager.CreatePanel('UI_Hint_Panel\\0x', function() CALLED = CALLED + 1 end, {})"));
  Frames(30);
  EXPECT_EQ(Lua().GetGlobal("CALLED").AsNumber(), 0.0);
  EXPECT_EQ(script::PanelManager::OpenCount(), open);
  EXPECT_EQ(engine::GameObject::Find("UI_Hint_Panel"), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "InvalidPrefab"));
}

}  // namespace
