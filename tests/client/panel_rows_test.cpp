// Rows a shipped panel's script binds and throws away, on the booted client:
// what the panel's behaviour holds for a row's binding goes with the row.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "client_test_support.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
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

// The toggle rows a panel script fills, for the tests of taps on them:
// Fill(n, chosen) unbinds and destroys the rows of the fill before, makes n
// rows (copies of the demo panel's icon, turned into toggles) bound to
// OnRow (Note unless a test sets it) and turns on the row chosen, if any;
// Heard() gives what the handlers noted since it was last asked.
constexpr const char* kToggleRows = R"lua(
  panel = GameObject.Find("UI_Demo_Panel")
  b = panel:GetComponent("LuaBehaviour")
  rows, HEARD = {}, {}
  function Note(w, on) HEARD[#HEARD + 1] = w.name .. (on and " on" or " off") end
  function Fill(n, chosen)
    for _, row in ipairs(rows) do
      b:RemoveClick(row)
      GameObject.Destroy(row)
    end
    rows = {}
    for i = 1, n do
      local row = GameObject.Instantiate(panel.transform:Find("Icon").gameObject, panel.transform)
      row.name = "Row_Toggle" .. i
      local rect = row:GetComponent("RectTransform")
      rect.sizeDelta = Vector2.New(120, 60)
      rect.anchoredPosition = Vector2.New(-300 + 150 * i, 150)
      row:AddComponent("Toggle").isOn = false
      b:AddClick(row, OnRow or Note)
      rows[i] = row
    end
    if chosen then rows[chosen]:GetComponent("Toggle").isOn = true end
  end
  function Heard()
    local text = table.concat(HEARD, ",")
    HEARD = {}
    return text
  end
)lua";

// The demo panel's script fills a list of toggle rows, and fills it anew
// when the player taps one: it unbinds and destroys the rows of the fill
// before, makes new rows, binds their toggles and turns on the row of the
// player's choice. The new row's handler hears that change at once. The
// row that came after the tapped one took over the tapped row's quiet
// period: the choice set on it was not heard.
TEST_F(PanelRows, ARowFilledAnewAfterATapHearsItsFirstChangeAtOnce) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  for (int i = 0; i < 180; ++i) engine::Engine::Get().Step(1.0f / 60.0f);  // the demo's own press is over
  engine::GameObject* panel = engine::GameObject::Find("UI_Demo_Panel");
  ASSERT_NE(panel, nullptr);
  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString(kToggleRows, "rows"));
  ASSERT_TRUE(s->DoString("Fill(3)", "fill"));
  const auto heard = [&] {
    EXPECT_TRUE(s->DoString("HEARD_TEXT = Heard()", "heard"));
    return s->GetGlobal("HEARD_TEXT").AsString();
  };
  engine::Engine::Get().Step(1.0f / 60.0f);
  engine::GameObject* tapped = engine::GameObject::Find("Row_Toggle2");
  ASSERT_NE(tapped, nullptr);
  ASSERT_TRUE(engine::Input::InjectTapOn(tapped));
  engine::Engine::Get().Step(1.0f / 60.0f);
  ASSERT_EQ(heard(), "Row_Toggle2 on");
  // The fill that the tap asks for, a frame later: the choice is row 2.
  ASSERT_TRUE(s->DoString("Fill(3, 2)", "refill"));
  EXPECT_EQ(heard(), "Row_Toggle2 on") << "the choice set on the new row was not heard";
}

// The demo panel's script binds toggle rows to one handler that, on a tap,
// binds rows again: it fills the list anew (the rows unbound and destroyed,
// new rows made and bound), binds the tapped row again, or unbinds every
// row and binds them all again. The tapped toggle keeps its quiet period of
// 0.2 s wherever its binding now is, and no other row takes it over: a new
// row, or another row bound again, hears its first tap at once.
TEST_F(PanelRows, AToggleWhoseHandlerBindsRowsAgainKeepsItsQuietPeriodToItself) {
  struct Tap {
    const char* row;  // the toggle tapped a frame after the one before
    const char* heard;
  };
  struct Case {
    const char* handler;  // what the handler does after noting the change
    int rows;
    std::vector<Tap> taps;
  };
  const Case cases[] = {
      {"Fill(#rows)", 3, {{"Row_Toggle2", "Row_Toggle2 on"}, {"Row_Toggle2", "Row_Toggle2 on"}}},
      {"b:AddClick(w, OnRow)", 3, {{"Row_Toggle2", "Row_Toggle2 on"}, {"Row_Toggle2", ""}, {"Row_Toggle1", "Row_Toggle1 on"}}},
      {"for _, r in ipairs(rows) do b:RemoveClick(r) end\n"
       "for _, r in ipairs(rows) do b:AddClick(r, OnRow) end",
       2,
       {{"Row_Toggle2", "Row_Toggle2 on"}, {"Row_Toggle2", ""}, {"Row_Toggle1", "Row_Toggle1 on"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handler);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(Boot());
    for (int i = 0; i < 180; ++i) engine::Engine::Get().Step(1.0f / 60.0f);  // the demo's own press is over
    lua::State* s = script::LuaManager::Find()->state();
    ASSERT_TRUE(s->DoString(kToggleRows, "rows"));
    const std::string handler =
        std::string("function OnRow(w, on)\n  Note(w, on)\n") + c.handler + "\nend\nFill(" + std::to_string(c.rows) + ")";
    ASSERT_TRUE(s->DoString(handler, "handler"));
    engine::Engine::Get().Step(1.0f / 60.0f);
    for (const Tap& tap : c.taps) {
      SCOPED_TRACE(tap.row);
      engine::GameObject* row = engine::GameObject::Find(tap.row);
      ASSERT_NE(row, nullptr);
      ASSERT_TRUE(engine::Input::InjectTapOn(row));
      engine::Engine::Get().Step(1.0f / 60.0f);
      ASSERT_TRUE(s->DoString("HEARD_TEXT = Heard()", "heard"));
      EXPECT_EQ(s->GetGlobal("HEARD_TEXT").AsString(), tap.heard);
    }
  }
}

}  // namespace
