// The UI script behaviour: lifecycle calls by object name, every AddClick and
// AddLongClick form through the script binding, the shared 0.2 s window of
// clicks and the per-toggle window, and released references.
#include "script/lua_behaviour.h"

#include "engine/input/pointer.h"
#include "engine/objects/message_receiver.h"
#include "engine/ui/ui.h"
#include "script/long_press_event_trigger.h"
#include "script_fixture.h"

namespace script_test {
namespace {

using engine::GameObject;
using script::LuaBehaviour;

class BehaviourTest : public ScriptFixture {
 protected:
  void SetUp() override {
    ScriptFixture::SetUp();
    files_["Main.lua"] =
        "LOG = {}\n"
        "function Log(s) LOG[#LOG + 1] = s end\n"
        "Audio = { PressButtonSound = function() Log('sound') end }\n"
        "Panel = {}\n"
        "function Panel.Awake(go) Log('awake ' .. go.name); PANEL = go end\n"
        "function Panel.Start() Log('start') end\n"
        "function Panel.OnDestroy() Log('destroy') end\n"
        "function Main() end";
    Start();
    // The game clock starts at 0 and both windows with it; pooled throttles
    // keep the toggle stamps of earlier tests: step well past all of them.
    Step(100.0f);
    panel_ = GameObject::Create("Panel", true);
    behaviour_ = panel_->AddComponent<LuaBehaviour>();
    S().SetGlobal("B", behaviour_);
    button_ = Widget<engine::Button>("Btn");
    toggle_ = Widget<engine::Toggle>("Tog");
    slider_ = Widget<engine::Slider>("Sld");
    Step(0.016f);  // the behaviour's Start
    Run("LOG = {}");
  }

  template <class W>
  GameObject* Widget(const char* name) {
    GameObject* go = GameObject::Create(name, true);
    go->transform()->SetParent(panel_->transform(), false);
    go->AddComponent<W>();
    S().SetGlobal(name, go);
    return go;
  }
  std::string Log() {
    Run("LOGTEXT = table.concat(LOG, ',')");
    std::string s = Str("LOGTEXT");
    Run("LOG = {}");
    return s;
  }
  void Click(GameObject* go) { go->GetComponent<engine::Button>()->onClick.Invoke(); }
  void SetToggle(GameObject* go, bool on) { go->GetComponent<engine::Toggle>()->set_isOn(on); }

  GameObject* panel_ = nullptr;
  LuaBehaviour* behaviour_ = nullptr;
  GameObject* button_ = nullptr;
  GameObject* toggle_ = nullptr;
  GameObject* slider_ = nullptr;
};

TEST_F(BehaviourTest, LifecycleCallsTheTableNamedLikeTheObject) {
  GameObject* go = GameObject::Create("Panel", true);
  go->AddComponent<LuaBehaviour>();
  EXPECT_EQ(Log(), "awake Panel");
  Step(0.016f);  // Start runs before the first update
  go->SetName("Renamed");  // the name is read at the moment of each call
  engine::Object::Destroy(go);
  Step(0.016f);
  EXPECT_EQ(Log(), "start");
  GameObject* nameless = GameObject::Create("NoSuchTable");
  engine::LogCapture log;
  nameless->AddComponent<LuaBehaviour>();
  Step(0.016f);
  engine::Object::DestroyImmediate(nameless);
  EXPECT_EQ(log.lines().size(), 0u);
  engine::Object::Destroy(panel_);
  Step(0.016f);
  EXPECT_EQ(Log(), "destroy");
}

TEST_F(BehaviourTest, TheOnClickMessageCallsTheScriptWithoutArguments) {
  ASSERT_TRUE(Run(
      "function Panel.OnClick(...) Log('click ' .. select('#', ...)) end\n"
      "function Panel.OnFinished(sender) Log('finished ' .. tostring(sender == PANEL)) end"));
  // A tween finishing with "OnClick" names itself as the sender; the
  // lifecycle call passes nothing on.
  GameObject* sender = button_;
  EXPECT_EQ(engine::SendMessage(*panel_, "OnClick", static_cast<engine::Object*>(sender)), 1);
  EXPECT_EQ(engine::SendMessage(*panel_, "OnClick", std::string_view("text")), 1);
  EXPECT_EQ(engine::SendMessage(*panel_, "OnClick"), 1);
  EXPECT_EQ(Log(), "click 0,click 0,click 0");
  // Other message names still reach the function of that name with the sender.
  EXPECT_EQ(engine::SendMessage(*panel_, "OnFinished", static_cast<engine::Object*>(panel_)), 1);
  EXPECT_EQ(Log(), "finished true");
}

TEST_F(BehaviourTest, AddClickFormsPassTheirArguments) {
  ASSERT_TRUE(Run(
      "SELF = { tag = 'self' }; EXTRA = { tag = 'extra' }\n"
      "function F(...) local t = {} for i = 1, select('#', ...) do local v = select(i, ...)\n"
      "  t[#t + 1] = type(v) == 'table' and v.tag or (type(v) == 'userdata' and v.name or tostring(v)) end\n"
      "  Log(table.concat(t, ' ')) end"));
  struct Case {
    const char* call;
    const char* click;
    const char* toggle;
  } cases[] = {
      {"B:AddClick(W, F)", "sound,Btn", "Tog true,sound"},
      {"B:AddClick(W, F, false)", "sound,Btn", "Tog true,sound"},
      {"B:AddClick(W, F, SELF)", "sound,self Btn", "self Tog true,sound"},
      {"B:AddClick(W, F, SELF, true)", "sound,self Btn", "self Tog true,sound"},
      {"B:AddClick(W, F, SELF, EXTRA)", "sound,self Btn extra", "self Tog extra true,sound"},
      {"B:AddClick(W, F, SELF, EXTRA, false)", "sound,self Btn extra", "self Tog extra true,sound"},
      {"B:AddClick(W, F, nil)", "sound,nil Btn", "nil Tog true,sound"},  // a nil table is form 3
  };
  for (const auto& c : cases) {
    std::string call = c.call;
    ASSERT_TRUE(Run("W = Btn; " + call)) << call;
    ASSERT_TRUE(Run("W = Tog; " + call)) << call;
    Step(0.25f);
    Click(button_);
    EXPECT_EQ(Log(), c.click) << call;
    SetToggle(toggle_, !toggle_->GetComponent<engine::Toggle>()->isOn());
    std::string expect = c.toggle;
    if (!toggle_->GetComponent<engine::Toggle>()->isOn()) expect.replace(expect.find("true"), 4, "false");
    EXPECT_EQ(Log(), expect) << call;
  }
}

TEST_F(BehaviourTest, RefusedArgumentListsNameTheMethod) {
  engine::LogCapture log;
  EXPECT_FALSE(Run("B:AddClick(Btn, function() end, 5)"));
  EXPECT_TRUE(log.Contains("invalid arguments to method: ClientFramework.LuaBehaviour.AddClick"));
  EXPECT_FALSE(Run("B:AddLongClick(Btn, 1, function() end, function() end, function() end, function() end, 3)"));
  EXPECT_TRUE(log.Contains("invalid arguments to method: ClientFramework.LuaBehaviour.AddLongClick"));
}

TEST_F(BehaviourTest, SevenArgumentLongClicksChooseByType) {
  auto* trigger = [&] {
    Run("function L() Log('long') end function P() Log('press') end function D() Log('down') end\n"
        "function U() Log('up') end");
    return static_cast<script::LongPressEventTrigger*>(nullptr);
  }();
  (void)trigger;
  engine::PointerEventData e;
  auto shortPress = [&] {
    auto* t = button_->GetComponent<script::LongPressEventTrigger>();
    t->OnPointerDown(e);
    Step(0.25f);
    t->OnPointerUp(e);
  };
  // Third argument a number: form 4, repeating, no press-down callback.
  ASSERT_TRUE(Run("B:AddLongClick(Btn, 1, 0.5, L, P, U, {})"));
  EXPECT_TRUE(button_->GetComponent<script::LongPressEventTrigger>()->IsRepeat);
  shortPress();
  EXPECT_EQ(Log(), "up");  // a repeating trigger raises no press
  // Seventh a table: form 5 with down.
  ASSERT_TRUE(Run("B:AddLongClick(Btn, 1, L, P, D, U, {})"));
  EXPECT_FALSE(button_->GetComponent<script::LongPressEventTrigger>()->IsRepeat);
  shortPress();
  EXPECT_EQ(Log(), "down,press,up");
  // Seventh a boolean: form 6, the functions get the widget only.
  ASSERT_TRUE(Run("function D(w, t) Log('down ' .. w.name .. ' ' .. tostring(t)) end\n"
                  "B:AddLongClick(Btn, 1, L, P, D, U, false)"));
  shortPress();
  EXPECT_EQ(Log(), "down Btn nil,press,up");
}

TEST_F(BehaviourTest, LongPressForms) {
  ASSERT_TRUE(Run("COUNT = 0\nB.AfterTrigger = function(w) Log('after ' .. w.name) end\n"
                  "function Up(w, t) Log('up ' .. t.k) end\n"
                  "B:AddLongClick(Btn, 0.5, nil, nil, Up, { k = 'v' })"));
  auto* t = button_->GetComponent<script::LongPressEventTrigger>();
  ASSERT_NE(t, nullptr);
  engine::PointerEventData e;
  t->OnPointerDown(e);
  Step(0.3f);
  Step(0.3f);  // past the delay: a long press without a function still notifies
  t->OnPointerUp(e);
  EXPECT_EQ(Log(), "after Btn,up v,after Btn");

  // Repeating: the first call when the delay has run out, then every frame
  // in which more than the interval has passed since the last.
  ASSERT_TRUE(Run("B.AfterTrigger = nil\nB:AddLongClick(Btn, 0.5, 0.25, function(w) COUNT = COUNT + 1 end)"));
  t->OnPointerDown(e);
  for (int i = 0; i < 10; ++i) Step(0.1f);  // 1 s held
  t->OnPointerUp(e);
  EXPECT_EQ(Num("COUNT"), 2);  // at 0.5 s and at 0.8 s of the hold
}

TEST_F(BehaviourTest, SharedWindowOfClicksAtItsBoundary) {
  ASSERT_TRUE(Run("B:AddClick(Btn, function() Log('a') end)"));
  GameObject* other = Widget<engine::Button>("Btn2");
  ASSERT_TRUE(Run("B:AddClick(Btn2, function() Log('b') end)"));
  Click(button_);
  Step(0.1f);
  Click(other);  // 0.1 s later: dropped, no sound either
  EXPECT_EQ(Log(), "sound,a");
  Step(0.11f);
  Click(other);
  EXPECT_EQ(Log(), "sound,b");
  // A click through an unthrottled binding still starts the window.
  ASSERT_TRUE(Run("B:AddClick(Btn, function() Log('free') end, false)"));
  Click(button_);
  Click(button_);
  Click(other);
  EXPECT_EQ(Log(), "sound,free,sound,free");
}

TEST(DelayLuaFunWindow, ExactBoundariesOnTheGameClock) {
  engine::Engine::Reset();
  script::DelayLuaFun::ClearTime();
  script::DelayLuaFun* f = script::DelayLuaFun::Get();
  // Both stamps start at 0; at exactly 0.2 s a click passes and a toggle does not.
  engine::Engine::Get().Step(0.1f);
  EXPECT_FALSE(f->CanInvoke());
  EXPECT_FALSE(f->CanInvokeToggle());
  engine::Engine::Reset();
  engine::Engine::Get().Step(0.2f);
  ASSERT_EQ(engine::Time::time(), 0.2f);
  ASSERT_EQ(engine::Time::unscaledTime(), 0.2f);  // the clock the windows read
  EXPECT_TRUE(f->CanInvoke());
  EXPECT_FALSE(f->CanInvokeToggle());
  EXPECT_TRUE(f->InvokeToggle({}) == false);
  engine::Engine::Get().Step(0.0625f);
  EXPECT_TRUE(f->InvokeToggle({}));   // past 0.2 s
  EXPECT_FALSE(f->InvokeToggle({}));  // its own window now runs
  EXPECT_TRUE(f->CanInvoke());        // toggles do not touch the shared window
  EXPECT_TRUE(f->Invoke({}));         // no function: still restarts the shared window
  EXPECT_TRUE(script::DelayLuaFun::IsInCountDown());
  f->EnableDelay = false;
  EXPECT_TRUE(f->CanInvoke());
  f->Release();
  script::DelayLuaFun* again = script::DelayLuaFun::Get();
  EXPECT_EQ(again, f);
  EXPECT_TRUE(again->EnableDelay);
  EXPECT_FALSE(again->Func.IsAlive());
  EXPECT_GT(again->lastToggleTime, 0.2f);  // kept across the pool
  again->Release();
  engine::Engine::Reset();
}

TEST_F(BehaviourTest, ToggleWindowIsPerToggle) {
  GameObject* other = Widget<engine::Toggle>("Tog2");
  ASSERT_TRUE(Run("B:AddClick(Tog, function(w, on) Log('t1 ' .. tostring(on)) end)\n"
                  "B:AddClick(Tog2, function(w, on) Log('t2 ' .. tostring(on)) end)"));
  SetToggle(toggle_, false);
  SetToggle(other, false);
  Step(0.1f);
  SetToggle(toggle_, true);  // too soon for this toggle: not reported, no sound
  EXPECT_EQ(Log(), "t1 false,sound,t2 false,sound");
  Step(0.11f);
  SetToggle(toggle_, false);
  EXPECT_EQ(Log(), "t1 false,sound");
}

TEST_F(BehaviourTest, RebindingReplacesAndRemoveKeepsValueChange) {
  ASSERT_TRUE(Run("B:AddClick(Btn, function() Log('first') end)\nB:AddClick(Btn, function() Log('second') end)"));
  EXPECT_EQ(button_->GetComponent<engine::Button>()->onClick.GetRuntimeEventCount(), 1);
  EXPECT_EQ(behaviour_->delayFunCount(), 1u);
  Click(button_);
  EXPECT_EQ(Log(), "sound,second");
  ASSERT_TRUE(Run("B:AddValueChange(Sld, function(w, v) Log('v ' .. v) end)\n"
                  "B:AddValueChange(Sld, function(w, v) Log('w ' .. v) end)"));
  EXPECT_EQ(slider_->GetComponent<engine::Slider>()->onValueChanged.GetRuntimeEventCount(), 1);
  ASSERT_TRUE(Run("B:RemoveClick(Sld)"));
  slider_->GetComponent<engine::Slider>()->set_value(0.5f);
  EXPECT_EQ(Log(), "sound,w 0.5");
  // A nil function or a destroyed object leaves the old binding.
  ASSERT_TRUE(Run("B:AddClick(Btn, nil)"));
  Step(0.25f);
  Click(button_);
  EXPECT_EQ(Log(), "sound,second");
}

TEST_F(BehaviourTest, ReleasedReferencesAreNotCalled) {
  ASSERT_TRUE(Run("B:AddValueChange(Sld, function(w, v) Log('slid') end)\n"
                  "B:AddLongClick(Btn, 0.2, 0.1, function() Log('rep') end)\n"
                  "B:AddClick(Tog, function() Log('tog') end)"));
  const int refs = S().RefCount();
  behaviour_->ClearClick();
  EXPECT_LT(S().RefCount(), refs);
  EXPECT_EQ(behaviour_->functionCount(), 0u);
  EXPECT_EQ(behaviour_->delayFunCount(), 0u);
  // The listeners stay on the widgets but call nothing released.
  slider_->GetComponent<engine::Slider>()->set_value(0.7f);
  auto* t = button_->GetComponent<script::LongPressEventTrigger>();
  engine::PointerEventData e;
  t->OnPointerDown(e);
  for (int i = 0; i < 5; ++i) Step(0.1f);
  t->OnPointerUp(e);
  // A throttle that went back to the pool and out to another binding is not
  // driven by the old listener.
  GameObject* other = Widget<engine::Button>("Btn3");
  ASSERT_TRUE(Run("B:AddClick(Btn3, function() Log('new owner') end)"));
  Step(0.25f);
  SetToggle(toggle_, !toggle_->GetComponent<engine::Toggle>()->isOn());
  EXPECT_EQ(Log(), "");
  Click(other);
  EXPECT_EQ(Log(), "sound,new owner");
}

TEST_F(BehaviourTest, ScriptErrorInAHandlerStopsItsLaterSteps) {
  ASSERT_TRUE(Run("B.AfterTrigger = function() Log('after') end\n"
                  "B:AddClick(Btn, function() error('handler failed') end)\n"
                  "B:AddClick(Btn2x or Tog, function() Log('fine') end)"));
  engine::LogCapture log;
  Click(button_);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "handler failed"));
  EXPECT_EQ(Log(), "sound");               // the sound came before the call; no after-trigger
  EXPECT_FALSE(script::DelayLuaFun::IsInCountDown());  // the window was not restarted
}

// A handler that recurses without end runs the script stack out. The line
// logged for it says so and names the handler; the next click runs again.
TEST_F(BehaviourTest, AHandlerThatRunsTheStackOutIsNamedInItsErrorLine) {
  GameObject* other = Widget<engine::Button>("Btn2");
  ASSERT_TRUE(Run("local function deeper(n) return 1 + deeper(n + 1) end\n"
                  "B:AddClick(Btn, function() deeper(1) end)\n"
                  "B:AddClick(Btn2, function() Log('fine') end)"));
  for (int round = 0; round < 2; ++round) {
    engine::LogCapture log;
    Click(button_);
    ASSERT_EQ(log.Count(engine::LogType::Error), 1u) << round;
    const std::string line = log.lines()[0].text;
    EXPECT_NE(line.find("stack overflow"), std::string::npos) << round << ": " << line;
    EXPECT_NE(line.find("[string \"test\"]:2"), std::string::npos) << round << ": " << line;
    EXPECT_EQ(Log(), "sound") << round;
    Step(1.0f);
  }
  Click(other);
  EXPECT_EQ(Log(), "sound,fine");
  EXPECT_EQ(lua_gettop(S().L()), lua::kHandlerSlot);
}

TEST_F(BehaviourTest, NativeClickPlaysItsOwnSound) {
  std::vector<int> played;
  script::LuaBehaviour::SetSoundPlayer([&](engine::Object*, int type, int id) {
    EXPECT_EQ(type, 1);
    played.push_back(id);
  });
  GameObject* audio = GameObject::Create("Audio");
  core::AppFacade::Instance().AddManager("AudioMgr", audio);
  int calls = 0;
  behaviour_->AddClick(button_, [&](GameObject* w) { ++calls; EXPECT_EQ(w, button_); });
  Click(button_);
  Click(button_);  // not throttled
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(played, (std::vector<int>{201, 201}));
  EXPECT_EQ(Log(), "");  // no script sound
  script::LuaBehaviour::SetSoundPlayer({});
}

TEST_F(BehaviourTest, ClickAndLongPressBindingsExcludeEachOther) {
  ASSERT_TRUE(Run("B:AddClick(Btn, function() Log('click') end)"));
  ASSERT_TRUE(Run("B:AddLongClick(Btn, 0.7, function() Log('long') end)"));
  auto& onClick = button_->GetComponent<engine::Button>()->onClick;
  EXPECT_EQ(onClick.GetRuntimeEventCount(), 0);  // the click listener went
  auto* t = button_->GetComponent<script::LongPressEventTrigger>();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->OnLongPress.GetRuntimeEventCount(), 1);
  ASSERT_TRUE(Run("B:AddClick(Btn, function() Log('click again') end)"));
  EXPECT_EQ(t->OnLongPress.GetRuntimeEventCount(), 0);
  EXPECT_EQ(button_->GetComponent<script::LongPressEventTrigger>(), t);  // trigger and timing stay
  EXPECT_FLOAT_EQ(t->TimeDelay, 0.7f);
  EXPECT_EQ(behaviour_->delayFunCount(), 1u);
  EXPECT_EQ(behaviour_->functionCount(), 0u);

  // Both a button and a toggle: the button only. Neither: nothing bound,
  // but the throttle is held until the binding is removed.
  GameObject* both = Widget<engine::Button>("Both");
  both->AddComponent<engine::Toggle>();
  GameObject* plain = GameObject::Create("Plain");
  S().SetGlobal("Plain", plain);
  ASSERT_TRUE(Run("B:AddClick(Both, function() Log('both') end)\nB:AddClick(Plain, function() end)"));
  EXPECT_EQ(both->GetComponent<engine::Toggle>()->onValueChanged.GetRuntimeEventCount(), 0);
  EXPECT_EQ(behaviour_->delayFunCount(), 3u);
  ASSERT_TRUE(Run("B:RemoveClick(Plain)"));
  EXPECT_EQ(behaviour_->delayFunCount(), 2u);
}

TEST_F(BehaviourTest, OnDestroyRunsBeforeTheReferencesGo) {
  ASSERT_TRUE(Run("B:AddClick(Btn, function() end)\nB:AddValueChange(Sld, function() end)\n"
                  "function Panel.OnDestroy() B:RemoveClick(Btn); Log('destroy') end"));
  const int refs = S().RefCount();
  engine::Object::Destroy(panel_);
  Step(0.016f);
  EXPECT_EQ(Log(), "destroy");
  EXPECT_LT(S().RefCount(), refs);  // the value-change function went with ClearClick
}

TEST_F(BehaviourTest, NativeClickOnAnObjectGoneAfterTheAction) {
  std::vector<int> played;
  script::LuaBehaviour::SetSoundPlayer([&](engine::Object*, int, int id) { played.push_back(id); });
  core::AppFacade::Instance().AddManager("AudioMgr", GameObject::Create("Audio"));
  GameObject* seen = nullptr;
  behaviour_->AfterTrigger = [&](GameObject* w) { seen = w; };
  behaviour_->AddClick(button_, [](GameObject* w) { engine::Object::DestroyImmediate(w); });
  GameObject* b = button_;
  Click(b);
  EXPECT_TRUE(played.empty());  // no sound for an object that is gone
  EXPECT_EQ(seen, b);           // the after-trigger callback is still told
  script::LuaBehaviour::SetSoundPlayer({});
}

}  // namespace
}  // namespace script_test
