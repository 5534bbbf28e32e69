// Rows a shipped panel's script binds and throws away, on the booted client:
// what the panel's behaviour holds for a row's binding goes with the row.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "client_test_support.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "lua/state.h"
#include "script/lua_behaviour.h"
#include "script/lua_manager.h"

namespace {

using PanelRows = client_test::BootedClient;

// The demo panel's script fills a list again and again: each fill makes new
// rows, binds their buttons, toggles, sliders and long presses to functions
// that hold the row's data, and destroys the rows of the fill before. The
// panel stays open; what its behaviour holds, and the script references
// held, do not grow with the fills: forty fills hold no more than ten.
TEST_F(PanelRows, BindingsOfRowsThatAreGoneAreNotKeptByTheOpenPanel) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  engine::GameObject* panel = engine::GameObject::Find("UI_Demo_Panel");
  ASSERT_NE(panel, nullptr);
  auto* behaviour = panel->GetComponent<script::LuaBehaviour>();
  ASSERT_NE(behaviour, nullptr);
  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString(R"lua(
    local panel = GameObject.Find("UI_Demo_Panel")
    local b = panel:GetComponent("LuaBehaviour")
    local rows = {}
    function Fill(n)
      for _, row in ipairs(rows) do GameObject.Destroy(row) end
      rows = {}
      for i = 1, n do
        local data = { index = i, text = string.rep("x", 64) }
        local button = GameObject.New("Row_Button" .. i, "RectTransform")
        button:AddComponent("Button")
        b:AddClick(button, function() return data end, data)
        local toggle = GameObject.New("Row_Toggle" .. i, "RectTransform")
        toggle:AddComponent("Toggle")
        b:AddClick(toggle, function() return data end)
        local slider = GameObject.New("Row_Slider" .. i, "RectTransform")
        slider:AddComponent("Slider")
        b:AddValueChange(slider, function() return data end)
        local held = GameObject.New("Row_Held" .. i, "RectTransform")
        b:AddLongClick(held, 0.5, function() return data end, function() return data end,
                       function() return data end, data)
        rows[#rows + 1] = button
        rows[#rows + 1] = toggle
        rows[#rows + 1] = slider
        rows[#rows + 1] = held
      end
    end
  )lua", "rows"));
  const auto fill = [&] {
    ASSERT_TRUE(s->DoString("Fill(20)", "fill"));
    for (int i = 0; i < 3; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
    s->Collect();
  };
  // The most the behaviour and the state hold after any fill of a run of ten.
  struct Held {
    std::size_t throttles = 0, functions = 0;
    int refs = 0;
  };
  const auto tenFills = [&] {
    Held most;
    for (int i = 0; i < 10; ++i) {
      fill();
      most.throttles = std::max(most.throttles, behaviour->delayFunCount());
      most.functions = std::max(most.functions, behaviour->functionCount());
      most.refs = std::max(most.refs, s->RefCount());
    }
    return most;
  };
  const Held first = tenFills();
  for (int i = 0; i < 2; ++i) tenFills();
  const Held last = tenFills();
  EXPECT_LE(last.throttles, first.throttles) << "click throttles of rows that are gone are still held";
  EXPECT_LE(last.functions, first.functions) << "functions of rows that are gone are still held";
  EXPECT_LE(last.refs, first.refs + 8) << "script references of rows that are gone are still held";
}

}  // namespace
