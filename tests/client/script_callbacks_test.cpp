// Callback fields the scripts set read back as the script function they
// set (and nil once cleared), and properties the scripts only write read
// nil: through the booted client's own script state, on components the
// script adds to objects of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "client_test_support.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "lua/state.h"
#include "script/lua_manager.h"

namespace {

using ScriptCallbacks = client_test::BootedClient;

TEST_F(ScriptCallbacks, ACallbackReadsBackAsTheFunctionSetAndAWriteOnlyPropertyReadsNil) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString(R"(
    local fn = function() end
    local rows = {
      {"PlayerMoveController", {"StartMoveFunc", "StopMoveFunc", "EnterAreaFunc", "ExitAreaFunc", "StayAreaFunc"}},
      {"LerpMoveCamera", {"OnMoveFinished", "OnPanFinished"}},
      {"IsleOfConquestSceneControl", {"UpdateFun"}},
      {"UIIsleCtrl", {"CellScrolledAction"}},
    }
    local out = {}
    for _, row in ipairs(rows) do
      local c = GameObject.New("Probe_" .. row[1]):AddComponent(row[1])
      for _, field in ipairs(row[2]) do
        c[field] = fn
        local set = c[field] == fn
        c[field] = nil
        out[#out + 1] = row[1] .. "." .. field .. (set and " set" or " lost") .. (c[field] == nil and " cleared" or " kept")
      end
    end
    local lerp = GameObject.New("Probe_Writes"):AddComponent("LerpMoveCamera")
    lerp.EnableCameraModule = true
    local challenge = GameObject.New("Probe_Challenge"):AddComponent("AdvChallengeCtrl")
    out[#out + 1] = "writes " .. tostring(lerp.EnableCameraModule) .. " " .. tostring(challenge.EnableCtrl)
    CALLBACKS = table.concat(out, "\n")
  )", "callbacks"));
  EXPECT_EQ(s->GetGlobal("CALLBACKS").AsString(),
            "PlayerMoveController.StartMoveFunc set cleared\n"
            "PlayerMoveController.StopMoveFunc set cleared\n"
            "PlayerMoveController.EnterAreaFunc set cleared\n"
            "PlayerMoveController.ExitAreaFunc set cleared\n"
            "PlayerMoveController.StayAreaFunc set cleared\n"
            "LerpMoveCamera.OnMoveFinished set cleared\n"
            "LerpMoveCamera.OnPanFinished set cleared\n"
            "IsleOfConquestSceneControl.UpdateFun set cleared\n"
            "UIIsleCtrl.CellScrolledAction set cleared\n"
            "writes nil nil");
}

// A pooled object's Release takes no argument or a number, whatever binds
// a class that derives from it: nil and text are refused.
TEST_F(ScriptCallbacks, APooledObjectsReleaseTakesNothingOrANumberOnly) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString(R"lua(
    local actor = GameObject.New("Probe_Actor"):AddComponent("KyrelActorCtrl")
    local out = {}
    for _, arg in ipairs({"nil", "'a'"}) do
      local ok, err = pcall(load("local a = ... GameBase.PoolCtrl.Release(a, " .. arg .. ")"), actor)
      out[#out + 1] = arg .. (ok and " taken" or (tostring(err):find("invalid arguments to method: GameBase.PoolCtrl.Release", 1, true)
                                                   and " refused" or " " .. tostring(err)))
    end
    RELEASES = table.concat(out, ", ")
  )lua", "releases"));
  EXPECT_EQ(s->GetGlobal("RELEASES").AsString(), "nil refused, 'a' refused");
}

// Members scripts reach through what a class derives from or returns: the
// rich texts are texts, the prefab helper's grid is a bound grid, and the
// long-press trigger's events can be written (none leaves an event that
// raises nothing).
TEST_F(ScriptCallbacks, DerivedAndReturnedClassesAndTheTriggersEventsReachTheScripts) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString(R"lua(
    local out = {}
    local emoji = GameObject.New("Probe_Emoji"):AddComponent("EmojiText")
    local pic = GameObject.New("Probe_Pic"):AddComponent("InlinePicText")
    out[#out + 1] = "texts " .. tostring(emoji.supportRichText ~= nil) .. " " .. tostring(pic.fontSize ~= nil)
    local holder = GameObject.New("Probe_Grid", "RectTransform")
    holder:AddComponent("GridLayoutGroup")
    local grid = holder:AddComponent("PrefabHelper").Grid
    grid.constraintCount = 3
    out[#out + 1] = "grid " .. tostring(grid.cellSize ~= nil) .. " " .. grid.constraintCount
    local trigger = GameObject.New("Probe_Trigger"):AddComponent("LongPressEventTrigger")
    local ups = 0
    trigger.OnUp:AddListener(function() ups = ups + 1 end)
    trigger.OnLongPress = nil
    trigger.OnDown = trigger.OnUp
    trigger.OnUp:Invoke()
    trigger.OnLongPress:Invoke()
    out[#out + 1] = "events " .. ups
    BOUND = table.concat(out, ", ")
  )lua", "bound"));
  EXPECT_EQ(s->GetGlobal("BOUND").AsString(), "texts true true, grid true 3, events 1");
}

// The resource manager's operations that need no instance are reached on
// the class and on the instance alike.
TEST_F(ScriptCallbacks, TheResourceManagersClassWideOperationsServeTheClassAndTheInstance) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString(R"lua(
    local RM = ClientFramework.ResourceManager
    local rm = ClientFramework.LuaHelper.GetResManager()
    local forms = {
      function() return RM.GetResourceSaveVersion() end,
      function() return rm:GetResourceSaveVersion() end,
    }
    local out = {}
    for i, f in ipairs(forms) do
      local ok, v = pcall(f)
      out[#out + 1] = tostring(ok) .. ":" .. tostring(v == RM.GetResourceSaveVersion())
    end
    local ok = pcall(function() RM.CloseCallBack(12345) end)
    out[#out + 1] = "close " .. tostring(ok)
    FORMS = table.concat(out, " ")
  )lua", "forms"));
  EXPECT_EQ(s->GetGlobal("FORMS").AsString(), "true:true true:true close true");
}

// A share outcome reaches the share manager from a script with the SDK's
// result table as its fourth argument, and its line is written.
TEST_F(ScriptCallbacks, AScriptHandsAShareOutcomeWithItsResultTable) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  engine::LogCapture log;
  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString(R"lua(
    local share = ClientFramework.LuaHelper.GetVaskShareManager()
    share:OnShareResultHandler(7, 1, 22, {code = "0"})
    share:OnShareResultHandler(8, 3, 22)
  )lua", "share"));
  EXPECT_TRUE(log.Contains("分享成功"));
  EXPECT_TRUE(log.Contains("分享操作被取消"));
}

// An actor's voice plays at a place, looping or not, with a music ducking
// a script makes or none: the long forms take their five arguments (an
// actor without a voice holder answers none).
TEST_F(ScriptCallbacks, AnActorsVoiceTakesItsPlaceLoopAndDucking) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString(R"lua(
    local actor = GameObject.New("Probe_Voice"):AddComponent("KyrelActorCtrl")
    local duck = AudioConfig.VolumeCtrl.New()
    duck.VolumeRate = 0.5
    duck.CtrlTime = 2
    local at = Vector3.New(1, 2, 3)
    local a = actor:PlayVoice(1, at, true, duck)
    local b = actor:PlayVoice(1, at, false, nil)
    local c = actor:RandomPlayVoice(1, 2, at, false, duck)
    VOICES = tostring(a) .. " " .. tostring(b) .. " " .. tostring(c) .. " " .. duck.VolumeRate .. " " .. duck.CtrlTime
  )lua", "voices"));
  EXPECT_EQ(s->GetGlobal("VOICES").AsString(), "nil nil nil 0.5 2");
}

// The rectangle tweens hand scripts the rectangle they drive.
TEST_F(ScriptCallbacks, TheRectangleTweensGiveTheirRectangle) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString(R"lua(
    local go = GameObject.New("Probe_Tweened", "RectTransform")
    local v = Vector3.New(0, 0, 0)
    local p = UiTweenPosition.Begin(go, v, v, 1, 0)
    local sc = UiTweenScale.Begin(go, v, v, 1, 0)
    local r = UiTweenRect.Begin(go.transform, Vector2.New(0, 0), Vector2.New(1, 1), 1, 0)
    RECTS = tostring(p.cachedRectTransform == go.transform) .. " " .. tostring(sc.cachedRectTransform == go.transform) ..
            " " .. tostring(r.cacheRectTransform == go.transform)
  )lua", "rects"));
  EXPECT_EQ(s->GetGlobal("RECTS").AsString(), "true true true");
}

// A tween's per-sample callback and its finish actions read back as the
// script's functions, in their order, and each still runs.
TEST_F(ScriptCallbacks, ATweensUpdateAndFinishActionsReadBackAsTheScriptsFunctions) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString(R"lua(
    local go = GameObject.New("Probe_Alpha", "RectTransform")
    local t = UiTweenFloat.Begin(go, 0, 1, 0.1, 0)
    RAN = ""
    local up = function() end
    local a1 = function() RAN = RAN .. "a" end
    local a2 = function() RAN = RAN .. "b" end
    t.onUpdate = up
    t.onActionWhenFinished = {a1, a2}
    local list = t.onActionWhenFinished
    READ = tostring(t.onUpdate == up) .. " " .. #list .. " " .. tostring(list[1] == a1) .. " " .. tostring(list[2] == a2)
    t.onUpdate = nil
    READ = READ .. " " .. tostring(t.onUpdate)
  )lua", "tween reads"));
  EXPECT_EQ(s->GetGlobal("READ").AsString(), "true 2 true true nil");
  for (int i = 0; i < 20; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  EXPECT_EQ(s->GetGlobal("RAN").AsString(), "ab");
}

// A tween's finish listeners read as its listener list: a listener added
// through what the script read runs at the finish, the list handed to a
// second tween is shared by both, a function replaces the list and nil
// leaves none.
TEST_F(ScriptCallbacks, ATweensFinishListenersReadAsItsListenerList) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString(R"lua(
    local first = UiTweenFloat.Begin(GameObject.New("Probe_First", "RectTransform"), 0, 1, 0.1, 0)
    local second = UiTweenFloat.Begin(GameObject.New("Probe_Second", "RectTransform"), 0, 1, 0.1, 0)
    local third = UiTweenFloat.Begin(GameObject.New("Probe_Third", "RectTransform"), 0, 1, 0.1, 0)
    local fourth = UiTweenFloat.Begin(GameObject.New("Probe_Fourth", "RectTransform"), 0, 1, 0.1, 0)
    RAN = ""
    local list = first.onFinished
    list:AddListener(function() RAN = RAN .. "L" end)
    second.onFinished = list
    third.onFinished = function() RAN = RAN .. "F" end
    fourth.onFinished = nil
    READ = tostring(fourth.onFinished) .. " " .. tostring(pcall(function() first.onFinished = 5 end))
  )lua", "finish lists"));
  EXPECT_EQ(s->GetGlobal("READ").AsString(), "nil false");
  for (int i = 0; i < 20; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  // Both tweens that share the list run its listener; the replaced one its function.
  std::string ran = s->GetGlobal("RAN").AsString();
  std::sort(ran.begin(), ran.end());
  EXPECT_EQ(ran, "FLL");
}

// A script's AddComponent adds a component beside those of its kind that the
// object has (two bubbles of one character: its name and its word), as the
// engine's does; Util.GetOrAddComponent gives the one it has; an object's
// transform is the one it has.
TEST_F(ScriptCallbacks, AddComponentAddsAnotherAndGetOrAddGivesTheOneThereIs) {
  ASSERT_NO_FATAL_FAILURE(Boot());
  lua::State* s = script::LuaManager::Find()->state();
  ASSERT_TRUE(s->DoString(R"lua(
    local go = GameObject.New("Probe_TwoBubbles", "RectTransform")
    local name = go:AddComponent("BubbleInfo")
    local word = go:AddComponent("BubbleInfo")
    local got = ClientFramework.Util.GetOrAddComponent(go, "BubbleInfo")
    local again = ClientFramework.Util.GetOrAddComponent(go, "BubbleInfo")
    ADDED = tostring(name ~= word) .. " " .. tostring(got == name) .. " " .. tostring(again == name) .. " " ..
            tostring(go:AddComponent("RectTransform") == go.transform)
  )lua", "two bubbles"));
  EXPECT_EQ(s->GetGlobal("ADDED").AsString(), "true true true true");
}

}  // namespace
