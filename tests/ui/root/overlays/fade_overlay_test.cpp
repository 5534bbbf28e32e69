// The fade overlay over its real panel: requests before and after the panel
// arrives, the tween and the callback timer, closing, and the script side.
#include "engine/objects/transform.h"
#include "engine/ui/ui.h"
#include "overlay_fixture.h"

namespace overlays_test {
namespace {

using ui::UI_FadeInOut_Manager;

class FadeOverlayTest : public OverlayFixture {
 protected:
  void SetUp() override {
    OverlayFixture::SetUp();
    ASSERT_TRUE(Run("ORDER = ''"));
  }
  engine::Image* Black(UI_FadeInOut_Manager& f) { return f.view()->image(); }
  // A script function that notes "lua" in ORDER.
  lua::LuaFunction LuaNote() {
    Run("NOTE = function() ORDER = ORDER .. ',lua' end");
    return Global("NOTE").AsFunction();
  }
  // A native callback that notes "native" in ORDER.
  std::function<void()> NativeNote() {
    return [this] { Run("ORDER = ORDER .. ',native'"); };
  }
  std::string Order() { return Global("ORDER").AsString(); }
};

TEST_F(FadeOverlayTest, IsExistNeverCreatesTheService) {
  EXPECT_FALSE(UI_FadeInOut_Manager::IsExist());
  ASSERT_TRUE(Run("EXISTS = UI_FadeInOut_Manager.IsExist()"));
  EXPECT_FALSE(Global("EXISTS").AsBool());
  core::GetLayers().ui->CloseFade();  // the game manager's clear
  Step(0.0f, 5);
  EXPECT_FALSE(UI_FadeInOut_Manager::IsExist());
  EXPECT_FALSE(script::PanelManager::IsOpen("UI_FadeInOut_Panel"));
}

TEST_F(FadeOverlayTest, AFadeInRequestedBeforeThePanelRunsWhenItArrives) {
  auto& f = UI_FadeInOut_Manager::GetInst();
  EXPECT_TRUE(UI_FadeInOut_Manager::IsExist());
  f.FadeIn(1.0f, LuaNote(), NativeNote());
  EXPECT_EQ(f.view(), nullptr);
  EXPECT_FLOAT_EQ(f.pendingFadeIn(), 1.0f);
  EXPECT_TRUE(f.holdsLuaFunc());
  ASSERT_TRUE(StepUntil([&] { return f.view() != nullptr; }));
  EXPECT_FLOAT_EQ(f.pendingFadeIn(), -1.0f);
  engine::Image* black = Black(f);
  ASSERT_NE(black, nullptr);
  EXPECT_EQ(black->gameObject()->name(), "Image_Black");
  EXPECT_FLOAT_EQ(black->color.value().a, 0.0f);
  EXPECT_TRUE(black->raycastTarget);  // nothing under the fade can be touched

  // The tween's first frame steps twice (its start routine's step and the frame's).
  Step(0.25f);
  EXPECT_NEAR(black->color.value().a, 0.5f, 1e-5f);
  Step(0.25f);
  EXPECT_EQ(Order(), "");
  Step(0.25f);
  EXPECT_FLOAT_EQ(black->color.value().a, 1.0f);
  Step(0.25f);  // past the end: the tween reports it
  EXPECT_FALSE(black->raycastTarget);
  Step(0.25f);  // the timer has seen the whole second
  EXPECT_EQ(Order(), ",lua,native");
  Step(0.25f, 6);
  EXPECT_EQ(Order(), ",lua,native");
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

TEST_F(FadeOverlayTest, WaitingRequestsDirectionsAndTheirCallbacks) {
  struct Case {
    const char* name;
    bool fadeIn, fadeOut;  // requested before the panel, in this order
    float alphaAtStart, alphaAtEnd;
    const char* order;  // ORDER after the fade
  };
  const Case cases[] = {
      {"a waiting fade-out runs with its own duration", false, true, 1.0f, 0.0f, ",out"},
      {"both waiting: only the fade-in runs, with the later callbacks", true, true, 0.0f, 1.0f, ",out"},
      {"a single fade-in", true, false, 0.0f, 1.0f, ",in"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    auto& f = UI_FadeInOut_Manager::GetInst();
    ASSERT_TRUE(Run("IN = function() ORDER = ORDER .. ',in' end; OUT = function() ORDER = ORDER .. ',out' end"));
    if (c.fadeIn) f.FadeIn(1.0f, Global("IN").AsFunction(), nullptr);
    if (c.fadeOut) f.FadeOut(0.5f, Global("OUT").AsFunction(), nullptr);
    ASSERT_TRUE(StepUntil([&] { return f.view() != nullptr; }));
    EXPECT_FLOAT_EQ(Black(f)->color.value().a, c.alphaAtStart);
    // Served: nothing waits any more, the fade that did not run included.
    EXPECT_FLOAT_EQ(f.pendingFadeIn(), -1.0f);
    EXPECT_FLOAT_EQ(f.pendingFadeOut(), -1.0f);
    EXPECT_FALSE(f.holdsLuaFunc());  // handed to the fade that runs
    Step(0.25f, 8);
    EXPECT_FLOAT_EQ(Black(f)->color.value().a, c.alphaAtEnd);
    EXPECT_EQ(Order(), c.order);
  }
}

// A script's duration of no length (below 0, no number) ends a fade at once
// on a ready view; the same request made before the panel arrives is served
// when it arrives, not forgotten with its callbacks (a caller waiting for
// them, as the scene loading does, would wait for ever).
TEST_F(FadeOverlayTest, AWaitingFadeOfNoLengthRunsWhenThePanelArrives) {
  struct Case {
    const char* call;  // the script's request
    float alphaAtEnd;
  };
  const Case cases[] = {
      {"FadeIn(-1, NOTE)", 1.0f},       {"FadeIn(0/0, NOTE)", 1.0f},  {"FadeIn(-1/0, NOTE)", 1.0f},
      {"FadeOut(-0.5, NOTE)", 0.0f},    {"FadeOut(0/0, NOTE)", 0.0f},
  };
  for (const bool ready : {true, false}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.call) + (ready ? " on a ready view" : " before the panel"));
      TearDown();
      SetUp();
      if (ready) ReadyFade();
      LuaNote();
      ASSERT_TRUE(Run(std::string("UI_FadeInOut_Manager.GetInst():") + c.call));
      auto& f = UI_FadeInOut_Manager::GetInst();
      ASSERT_TRUE(StepUntil([&] { return f.view() != nullptr; }));
      Step(0.1f, 3);
      EXPECT_EQ(Order(), ",lua");
      EXPECT_FLOAT_EQ(Black(f)->color.value().a, c.alphaAtEnd);
      EXPECT_FALSE(Black(f)->raycastTarget);
    }
  }
}

TEST_F(FadeOverlayTest, ASecondWaitingRequestReleasesTheFirstScriptFunctionUncalled) {
  ASSERT_TRUE(Run(R"(
    WEAK = setmetatable({}, {__mode = "v"})
    CALLS = ""
    local fade = UI_FadeInOut_Manager.GetInst()
    local first = function() CALLS = CALLS .. "first" end
    WEAK.first = first
    fade:FadeIn(0.5, first)
    first = nil
    collectgarbage(); collectgarbage()
    HELD = WEAK.first ~= nil
    fade:FadeOut(0.5, function() CALLS = CALLS .. "second" end)
    collectgarbage(); collectgarbage()
    RELEASED = WEAK.first == nil
  )"));
  EXPECT_TRUE(Global("HELD").AsBool());  // the service held it while it waited
  EXPECT_TRUE(Global("RELEASED").AsBool());
  auto& f = UI_FadeInOut_Manager::GetInst();
  ASSERT_TRUE(StepUntil([&] { return f.view() != nullptr; }));
  Step(0.25f, 4);
  EXPECT_EQ(Global("CALLS").AsString(), "second");
}

TEST_F(FadeOverlayTest, DurationZeroEndsAtOnceAndReportsItsEndAtTheNextFrame) {
  auto& f = ReadyFade();
  f.FadeIn(0.0f, LuaNote(), NativeNote());
  engine::Image* black = Black(f);
  EXPECT_FLOAT_EQ(black->color.value().a, 1.0f);
  EXPECT_TRUE(black->raycastTarget);
  EXPECT_EQ(Order(), "");
  Step(0.1f);  // the view's next frame update
  EXPECT_EQ(Order(), ",lua,native");
  EXPECT_FALSE(black->raycastTarget);  // the tween reported its end at its first step
  Step(0.1f, 20);
  EXPECT_FALSE(black->raycastTarget);
  EXPECT_FLOAT_EQ(black->color.value().a, 1.0f);
  f.CloseUI();
  EXPECT_FALSE(UI_FadeInOut_Manager::IsExist());
}

TEST_F(FadeOverlayTest, EachCallbackRunsOnlyWhenGivenScriptFirst) {
  struct Case {
    bool lua, native;
    const char* order;
  };
  const Case cases[] = {{true, true, ",lua,native"}, {true, false, ",lua"}, {false, true, ",native"},
                        {false, false, ""}};
  auto& f = ReadyFade();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.order);
    Run("ORDER = ''");
    f.FadeOut(0.5f, c.lua ? LuaNote() : lua::LuaFunction{}, c.native ? NativeNote() : nullptr);
    Step(0.25f, 3);
    EXPECT_EQ(Order(), c.order);
  }
}

TEST_F(FadeOverlayTest, CloseUIDuringAFadeDropsItsCallbacks) {
  auto& f = ReadyFade();
  engine::Ref<GameObject> panel(f.view()->gameObject());
  f.FadeIn(1.0f, LuaNote(), NativeNote());
  Step(0.25f, 2);
  ASSERT_TRUE(Run("UI_FadeInOut_Manager.GetInst():CloseUI(); EXISTS = UI_FadeInOut_Manager.IsExist()"));
  EXPECT_FALSE(Global("EXISTS").AsBool());
  EXPECT_FALSE(UI_FadeInOut_Manager::IsExist());
  EXPECT_FALSE(script::PanelManager::IsOpen("UI_FadeInOut_Panel"));
  Step(0.25f, 8);
  EXPECT_FALSE(panel);
  EXPECT_EQ(Order(), "");
}

// A fade's own script function may end what runs the fade: the service and
// its panel (the timers of the panel's view are dropped under the firing
// one), or the script state itself. The fade's native callback still runs,
// once, right after it, and the rest goes at the end of the frame.
TEST_F(FadeOverlayTest, AFadesScriptFunctionMayCloseItsServiceOrItsStateAndTheCallbackStillRunsOnce) {
  struct Case {
    const char* script;  // run by the fade's script function
    bool serviceCloses;
  };
  const Case cases[] = {
      {"UI_FadeInOut_Manager.GetInst():CloseUI()", true},
      {"ClientFramework.LuaHelper.GetLuaManager():Close()", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    TearDown();
    SetUp();
    ASSERT_TRUE(Run(std::string("ENDING = function() ") + c.script + "; ENDED = true end"));
    auto& f = ReadyFade();
    engine::Ref<GameObject> panel(f.view()->gameObject());
    int natives = 0;
    f.FadeIn(0.5f, Global("ENDING").AsFunction(), [&natives] { ++natives; });
    Step(0.25f, 2);
    EXPECT_EQ(natives, 0);
    Step(0.25f);  // the fade's timer reaches its end
    EXPECT_EQ(natives, 1);
    EXPECT_EQ(UI_FadeInOut_Manager::IsExist(), !c.serviceCloses);
    if (c.serviceCloses) {
      EXPECT_TRUE(Global("ENDED").AsBool());
      EXPECT_FALSE(panel);
      EXPECT_FALSE(script::PanelManager::IsOpen("UI_FadeInOut_Panel"));
    } else {
      EXPECT_EQ(lua_->state(), nullptr);
      EXPECT_TRUE(panel);
    }
    Step(0.25f, 6);
    EXPECT_EQ(natives, 1);
    EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
  }
}

// The game's reset clears every panel; a fade asked for afterwards of a
// service that was not closed brings a new panel and runs its callbacks.
TEST_F(FadeOverlayTest, AFadeAfterItsPanelWasClearedGetsANewPanelAndItsCallbacks) {
  auto& f = ReadyFade();
  engine::Ref<GameObject> oldPanel(f.view()->gameObject());
  script::PanelManager::Clear();  // what the reset's ClearPanels does
  Step(0.0f);
  ASSERT_FALSE(oldPanel);
  f.FadeIn(0.25f, LuaNote(), NativeNote());
  ASSERT_TRUE(StepUntil([&] { return f.view() != nullptr; }));
  EXPECT_EQ(script::PanelManager::Find("UI_FadeInOut_Panel"), f.view()->gameObject());
  Step(0.25f, 4);
  EXPECT_EQ(Order(), ",lua,native");
  f.FadeOut(0.0f, {}, NativeNote());
  Step(0.25f, 2);
  EXPECT_EQ(Order(), ",lua,native,native");
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

TEST_F(FadeOverlayTest, APanelArrivingAfterCloseUIIsClosedAndTheNextServiceGetsItsOwn) {
  auto& old = UI_FadeInOut_Manager::GetInst();
  old.FadeIn(0.5f, LuaNote(), NativeNote());
  old.CloseUI();  // while the panel still loads
  Step(0.0f, 10);
  EXPECT_FALSE(script::PanelManager::IsOpen("UI_FadeInOut_Panel"));
  EXPECT_EQ(Order(), "");

  UI_FadeInOut_Manager::GetInst().CloseUI();
  auto& next = UI_FadeInOut_Manager::GetInst();  // asks again before the late one arrives
  next.FadeOut(0.5f, {}, NativeNote());
  ASSERT_TRUE(StepUntil([&] { return next.view() != nullptr; }));
  EXPECT_EQ(script::PanelManager::Find("UI_FadeInOut_Panel"), next.view()->gameObject());
  Step(0.25f, 3);
  EXPECT_EQ(Order(), ",native");
  EXPECT_FALSE(log_.Contains("panel has existed"));
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

// A view without its black image can never fade, and its fade's callbacks
// would never come: the service takes such an overlay for none, closes it
// and ends, as when no panel opens, so that nobody waits on it for good.
TEST_F(FadeOverlayTest, AViewWithoutItsBlackImageIsNoOverlay) {
  templates_["UI_FadeInOut_Panel"] = R"({"name": "UI_FadeInOut_Panel", "rect": true,
      "components": [{"type": "UI_FadeInOut_Update"}]})";
  Pack();
  assets::AssetBundleModule::Initialize();
  ui::UI_FadeInOut_Manager::GetInst().FadeIn(0.25f, LuaNote(), NativeNote());
  EXPECT_TRUE(StepUntil([] { return !ui::UI_FadeInOut_Manager::IsExist(); }));
  Step(0.25f, 4);
  EXPECT_EQ(Order(), "");  // a closed fade's callbacks are dropped
  EXPECT_FALSE(script::PanelManager::IsOpen("UI_FadeInOut_Panel"));
  EXPECT_TRUE(log_.Contains("has no black image"));
}

TEST_F(FadeOverlayTest, ScriptsDriveTheServiceAndAClosedOneGoesNowhere) {
  ReadyFade();
  ASSERT_TRUE(Run(R"(
    CALLS = ""
    local fade = ClientFramework.LuaHelper.GetFadeInOutControl()
    fade:FadeIn(0.5, function() CALLS = CALLS .. "lua" end, function() CALLS = CALLS .. "+native" end)
    KEPT = UI_FadeInOut_Manager.GetInst()
  )"));
  Step(0.25f, 3);
  EXPECT_EQ(Global("CALLS").AsString(), "lua+native");
  ASSERT_TRUE(Run(R"(
    KEPT:CloseUI()
    KEPT:FadeOut(0.25, function() CALLS = CALLS .. "late" end)
    KEPT:CloseUI()
    EXISTS = UI_FadeInOut_Manager.IsExist()
  )"));
  EXPECT_FALSE(Global("EXISTS").AsBool());
  Step(0.25f, 4);
  EXPECT_EQ(Global("CALLS").AsString(), "lua+native");
  ASSERT_TRUE(Run("KEPT = nil; collectgarbage(); collectgarbage()"));
  // A new service still opens its panel.
  auto& f = ReadyFade();
  EXPECT_NE(f.view(), nullptr);
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}


// Two requests waited for the panel (a script's fade in and out at once):
// they are served once, when it arrives. The game's reset then clears every
// panel; the next fade brings a new one, and neither the old fade nor its
// callbacks come back with it.
TEST_F(FadeOverlayTest, WaitingRequestsServedOnArrivalAreNotServedAgainByALaterPanel) {
  struct Case {
    const char* waiting;  // the script's two requests before the panel
    const char* next;     // its request after the reset
    const char* order;    // ORDER at the end
    float alphaAtEnd;
  };
  const Case cases[] = {
      {"fade:FadeIn(0.5, IN, NATIVE); fade:FadeOut(0.5, OUT, NATIVE)", "fade:FadeIn(0.25, NEW)", ",out,native,new", 1.0f},
      {"fade:FadeIn(0.5, IN, NATIVE); fade:FadeOut(0.5, OUT, NATIVE)", "fade:FadeOut(0.25, NEW)", ",out,native,new", 0.0f},
      {"fade:FadeOut(0.5, OUT, NATIVE); fade:FadeIn(0.5, IN, NATIVE)", "fade:FadeIn(0.25, NEW)", ",in,native,new", 1.0f},
      {"fade:FadeOut(0.5, OUT, NATIVE); fade:FadeIn(0.5, IN, NATIVE)", "fade:FadeOut(0.25, NEW)", ",in,native,new", 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.waiting) + " / " + c.next);
    TearDown();
    SetUp();
    ASSERT_TRUE(Run(R"(
      IN = function() ORDER = ORDER .. ',in' end
      OUT = function() ORDER = ORDER .. ',out' end
      NEW = function() ORDER = ORDER .. ',new' end
      NATIVE = function() ORDER = ORDER .. ',native' end
      fade = ClientFramework.LuaHelper.GetFadeInOutControl()
    )"));
    ASSERT_TRUE(Run(c.waiting));
    auto& f = UI_FadeInOut_Manager::GetInst();
    ASSERT_TRUE(StepUntil([&] { return f.view() != nullptr; }));
    Step(0.25f, 4);
    script::PanelManager::Clear();  // what the reset's ClearPanels does
    Step(0.0f);
    ASSERT_TRUE(Run(c.next));
    ASSERT_TRUE(StepUntil([&] { return f.view() != nullptr; }));
    Step(0.25f, 4);
    EXPECT_EQ(Order(), c.order);
    EXPECT_FLOAT_EQ(Black(f)->color.value().a, c.alphaAtEnd);
    EXPECT_FALSE(Black(f)->raycastTarget);
  }
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

}  // namespace
}  // namespace overlays_test
