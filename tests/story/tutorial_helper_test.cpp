// The tutorial's highlight overlay. On the booted client: a script opens
// the shipped tutorial panel over the shipped demo panel through the panel
// manager, finds the demo's button, highlights it, shows the arrow and
// forwards taps injected through engine::Input to it, also when a script
// points the forwarder back at itself or the button's click takes it away
// between two taps of one frame. On the story
// fixture's script state: the search's time limits (a table), a search held
// while a scene switch loads, a search that replaces the one running, the
// arrow's sides (a table), the delayed call and the copies.
#include <cmath>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "engine/render/camera.h"
#include "engine/input/input.h"
#include "engine/core/time.h"
#include "core/facade.h"
#include "engine/objects/object.h"
#include "engine/objects/scene.h"
#include "engine/ui/selectables.h"
#include "engine/ui/ui.h"
#include "scenes/scene_scheduler_native.h"
#include "script/panel_manager.h"
#include "story/tutorial_helper.h"
#include "story_fixture.h"
#include "support/booted_client.h"
#include "ui/interaction/event_forward.h"
#include "ui/root/ui_manager.h"
#include "ui/text/hollow_out_mask.h"

namespace story_test {
namespace {

using engine::Vector2;
using engine::Vector3;
using story::ElementSide;
using story::TutorialHelper;

testing::AssertionResult Near(const Vector3& a, const Vector3& b, float eps = 0.01f) {
  if (glm::distance(a, b) <= eps) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                     << ", " << b.z << ")";
}

// ---- on the booted client ----

constexpr const char* kTutorialScript = R"(
  Tut = {found = 0, events = 0, anyClicks = 0}
  function Tut.Open()
    ClientFramework.PanelManager.CreatePanel("UI_Tutorial_Panel", function(self, go)
      Tut.panel = go
      Tut.helper = go:GetComponent("TutorialHelper")
      Tut.helper.EventAction = function() Tut.events = Tut.events + 1 end
      Tut.helper.AnyClickAction = function() Tut.anyClicks = Tut.anyClicks + 1 end
    end, Tut)
  end
  function Tut.PointAt(path, passThrough)
    Tut.helper.FindAction = function(obj)
      Tut.found = Tut.found + 1
      Tut.target = obj
      Tut.helper:SetTarget(obj.transform, passThrough)
      Tut.helper:ForwardEvent(obj)
      Tut.helper:ArrowFollow(ElementSide.Right)
    end
    Tut.helper:FindGameObject(path, 0, 1, false)
  end
)";

class TutorialOnTheClient : public test_support::BootedClient {
 protected:
  void SetUp() override {
    BootedClient::SetUp();
    if (HasFatalFailure()) return;
    // The demo panel presses its own button once and shows the overlays
    // after it: let that pass first.
    Idle(200);
    button_ = engine::GameObject::Find("UI_Demo_Panel/Btn_Start");
    ASSERT_NE(button_, nullptr);
    DoString(kTutorialScript);
    DoString("Tut.Open()");
    ASSERT_TRUE(Frames([&] { return Eval("Tut.helper ~= nil").AsBool(); }, 60));
    panel_ = engine::GameObject::Find("UI_Tutorial_Panel");
    ASSERT_NE(panel_, nullptr);
    helper_ = panel_->GetComponent<TutorialHelper>();
    ASSERT_NE(helper_, nullptr);
  }
  lua::Value Eval(const std::string& expr) {
    DoString("__v = " + expr);
    return Lua()->GetGlobal("__v");
  }
  engine::RectTransform* Part(const char* name) const {
    return panel_->transform()->Find(name)->gameObject()->rectTransform();
  }
  Vector2 ButtonCentre() const { return engine::RectTransformUtility::ScreenCentreOf(button_); }
  // A press and a release a frame apart, then the click throttle's window.
  // The pointer id tells the mouse button: -2 the right one, -3 the middle.
  void Tap(const Vector2& at, int pointerId = 0) {
    engine::Input::InjectPointerDown(pointerId, at);
    engine::Engine::Get().Step(1.0f / 60);
    engine::Input::InjectPointerUp(pointerId, at);
    Idle(20);
  }
  static void Idle(int frames) {
    for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(1.0f / 60);
  }
  int DemoClicks() { return static_cast<int>(Eval("UI_Demo_Panel.clicks").AsNumber()); }

  engine::GameObject* button_ = nullptr;
  engine::GameObject* panel_ = nullptr;
  TutorialHelper* helper_ = nullptr;
};

TEST_F(TutorialOnTheClient, TheScriptHighlightsTheButtonAndTapsReachItThroughTheHole) {
  DoString("Tut.PointAt('UI_Demo_Panel/Btn_Start', true)");
  ASSERT_TRUE(Frames([&] { return Eval("Tut.found").AsNumber() == 1; }, 10));
  EXPECT_TRUE(helper_->SameRoot());
  // The proxy and the block: the button's centre, and the box around the
  // button (240 x 80) and its label, which fills it.
  engine::RectTransform* proxy = Part("Proxy");
  EXPECT_TRUE(Near(proxy->localPosition(), {-520, -300, 0}));
  EXPECT_NEAR(proxy->rect().width, 240.0f, 0.01f);
  EXPECT_NEAR(proxy->rect().height, 80.0f, 0.01f);
  EXPECT_TRUE(Near(Part("Block")->localPosition(), {-520, -300, 0}));
  EXPECT_NEAR(Part("Block")->rect().height, 80.0f, 0.01f);
  auto* mask = Part("Mask")->gameObject()->GetComponent<ui::HollowOutMask>();
  EXPECT_EQ(mask->Target(), proxy);
  EXPECT_TRUE(mask->IsHollowEvent);
  EXPECT_NEAR(mask->Hole().center().x, -520.0f, 0.01f);
  EXPECT_NEAR(mask->Hole().height, 80.0f, 0.01f);
  EXPECT_TRUE(Near(Part("Arrow")->localPosition(), {-520 + 120 + 35, -300, 0}));

  // A tap on the button: through the hole onto the forwarder, which hands
  // it to the button; the script hears of it once.
  const int before = DemoClicks();
  Tap(ButtonCentre());
  EXPECT_EQ(DemoClicks(), before + 1);
  EXPECT_EQ(Eval("Tut.events").AsNumber(), 1);
  EXPECT_EQ(Eval("Tut.anyClicks").AsNumber(), 1);
  Tap(ButtonCentre());
  EXPECT_EQ(DemoClicks(), before + 2);  // still delivered
  EXPECT_EQ(Eval("Tut.events").AsNumber(), 1);  // reported once
  // A tap on the darkened rest reaches nothing but is heard anywhere.
  Tap({20, 20});
  EXPECT_EQ(DemoClicks(), before + 2);
  EXPECT_EQ(Eval("Tut.anyClicks").AsNumber(), 3);
}

// The ways a tap comes back to the forwarder handing it on: a script that
// points it at the overlay's own proxy, or two overlays whose forwarders
// point at each other's proxies (each run once the overlay points at the
// button; each case ends by pointing it back there).
struct BounceRow {
  const char* what;
  const char* point;
};
constexpr BounceRow kBounceRows[] = {
    {"its own object", "Tut.helper:ForwardEvent(Tut.panel.transform:Find('Proxy').gameObject)"},
    {"two forwarders pointing at each other", R"(
        Tut.copy = GameObject.Instantiate(Tut.panel, Tut.panel.transform.parent)
        Tut.copy:GetComponent("TutorialHelper"):ForwardEvent(Tut.panel.transform:Find('Proxy').gameObject)
        Tut.helper:ForwardEvent(Tut.copy.transform:Find('Proxy').gameObject)
      )"},
};

// A script that points the overlay's forwarder at the overlay's own proxy
// (the forwarder's own object), or two overlays whose forwarders point at
// each other's proxies: a tap on the proxy comes back to the forwarder
// handing it on, which takes it no further, where the tap bounced until the
// stack ran out. The forwarder is not stuck: pointed at the button, it hands
// the next tap on.
TEST_F(TutorialOnTheClient, AForwarderPointedBackAtItselfTakesTheTapNoFurther) {
  DoString("Tut.PointAt('UI_Demo_Panel/Btn_Start', true)");
  ASSERT_TRUE(Frames([&] { return Eval("Tut.found").AsNumber() == 1; }, 10));
  for (const BounceRow& r : kBounceRows) {
    SCOPED_TRACE(r.what);
    DoString(r.point);
    Idle(2);
    const int before = DemoClicks();
    const double anyClicks = Eval("Tut.anyClicks").AsNumber();
    Tap(ButtonCentre());
    EXPECT_EQ(DemoClicks(), before) << "the tap went to the proxy, not the button";
    EXPECT_GT(Eval("Tut.anyClicks").AsNumber(), anyClicks) << "the tap was taken";
    DoString("if Tut.copy then GameObject.Destroy(Tut.copy) Tut.copy = nil end Tut.helper:ForwardEvent(Tut.target)");
    Idle(2);
    Tap(ButtonCentre());
    EXPECT_EQ(DemoClicks(), before + 1) << "the forwarder hands the next tap on";
  }
}

// A tap forwarded to a button that cannot be used just now (not
// interactable, or held by a canvas group above it) does nothing there, and
// the scripts do not hear that it was handled: the tutorial waits for the
// tap that the button takes. The scripts heard of a tap that did nothing
// and moved the tutorial on, past the step the button was to bring.
TEST_F(TutorialOnTheClient, ATapThatTheTargetCannotTakeNowIsNotReported) {
  DoString("Tut.PointAt('UI_Demo_Panel/Btn_Start', true)");
  ASSERT_TRUE(Frames([&] { return Eval("Tut.found").AsNumber() == 1; }, 10));
  auto* button = button_->GetComponent<engine::Button>();
  ASSERT_NE(button, nullptr);
  engine::GameObject* demo = button_->transform()->parent()->gameObject();
  auto* group = demo->AddComponent<engine::CanvasGroup>();
  struct Row {
    const char* what;
    bool buttonOn, groupOn;
  } rows[] = {{"the button is not interactable", false, true}, {"a canvas group holds it", true, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    button->set_interactable(r.buttonOn);
    group->interactable = r.groupOn;
    const int before = DemoClicks();
    Tap(ButtonCentre());
    EXPECT_EQ(DemoClicks(), before);
    EXPECT_EQ(Eval("Tut.events").AsNumber(), 0) << "a tap that did nothing was reported";
  }
  // Usable again: the next tap reaches it and is the one reported.
  button->set_interactable(true);
  group->interactable = true;
  const int before = DemoClicks();
  Tap(ButtonCentre());
  EXPECT_EQ(DemoClicks(), before + 1);
  EXPECT_EQ(Eval("Tut.events").AsNumber(), 1);
}

// A tutorial whose steps point at the demo's button again once it is
// tapped (its script re-arms the forwarder on the step it heard), where the
// button's click takes it away: its listener, bound in native code as the
// client's own screens bind, destroys the button or closes its panel, which
// goes only at the frame's end. Two taps on the hole in one frame (a double
// tap during a slow frame, or two fingers): the button on its way out takes
// no second click, and the scripts do not hear that the second tap was
// handled. They heard of it and moved the tutorial on past a step that
// nothing had done. A button that stays takes both taps, and both are
// reported.
TEST_F(TutorialOnTheClient, ASecondTapOfTheFrameOnATargetGoingAwayIsNotReported) {
  const struct {
    const char* what;
    const char* takesAway;
    int clicks;
    int events;
  } rows[] = {
      {"the button's click destroys it", "button", 1, 1},
      {"the button's click closes its panel", "panel", 1, 1},
      {"the button's click takes nothing away", "nothing", 2, 2},
  };
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& r = rows[i];
    SCOPED_TRACE(r.what);
    // A fresh client for each row: the first two take the button away.
    if (i > 0) {
      TearDown();
      SetUp();
      ASSERT_FALSE(HasFatalFailure());
    }
    DoString(R"(
      Tut.helper.EventAction = function()
        Tut.events = Tut.events + 1
        Tut.helper:ForwardEvent(Tut.target)
      end
      local demo = UI_Demo_Panel.gameObject
      demo:GetComponent("LuaBehaviour"):RemoveClick(demo.transform:Find("Btn_Start").gameObject)
    )");
    int clicks = 0;
    const std::string takesAway = r.takesAway;
    const engine::Ref<engine::GameObject> button(button_);
    const engine::Ref<engine::GameObject> demo(button_->transform()->parent()->gameObject());
    button_->GetComponent<engine::Button>()->onClick.AddListener([&clicks, takesAway, button, demo] {
      ++clicks;
      if (takesAway == "button" && button) engine::Object::Destroy(button.get());
      if (takesAway == "panel" && demo) script::PanelManager::ClosePanelUI(demo.get());
    });
    DoString("Tut.PointAt('UI_Demo_Panel/Btn_Start', true)");
    ASSERT_TRUE(Frames([&] { return Eval("Tut.found").AsNumber() == 1; }, 10));
    engine::Input::InjectTap(0, ButtonCentre());
    engine::Input::InjectTap(1, ButtonCentre());
    Idle(20);
    EXPECT_EQ(clicks, r.clicks);
    EXPECT_EQ(Eval("Tut.events").AsNumber(), r.events) << "a tap the button did not take was reported";
  }
}

// A right or middle click on the hole reaches the highlighted button, which
// takes only the primary button's clicks and does nothing: the scripts do
// not hear that it was handled. They heard of it and moved the tutorial on
// past the step the button was to bring. The next tap is the one reported.
TEST_F(TutorialOnTheClient, AClickOfAnotherMouseButtonIsNotReported) {
  DoString("Tut.PointAt('UI_Demo_Panel/Btn_Start', true)");
  ASSERT_TRUE(Frames([&] { return Eval("Tut.found").AsNumber() == 1; }, 10));
  struct Row {
    const char* what;
    int pointerId;
  } rows[] = {{"the right mouse button", -2}, {"the middle mouse button", -3}};
  const int before = DemoClicks();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    Tap(ButtonCentre(), r.pointerId);
    EXPECT_EQ(DemoClicks(), before);
    EXPECT_EQ(Eval("Tut.events").AsNumber(), 0) << "a click the button did not take was reported";
  }
  Tap(ButtonCentre(), -1);  // the primary mouse button
  EXPECT_EQ(DemoClicks(), before + 1);
  EXPECT_EQ(Eval("Tut.events").AsNumber(), 1);
}

// A tap that comes back to the forwarder handing it on (pointed at its own
// proxy, or at another overlay's forwarder that points back) reaches no
// control: the scripts do not hear that it was handled. The forwarder
// took the bounced tap for one a handler had taken, and the tutorial moved
// on past a step that nothing had done. Pointed at the button again, the
// next tap is reported.
TEST_F(TutorialOnTheClient, ATapThatBouncesBackToTheForwarderIsNotReported) {
  DoString("Tut.PointAt('UI_Demo_Panel/Btn_Start', true)");
  ASSERT_TRUE(Frames([&] { return Eval("Tut.found").AsNumber() == 1; }, 10));
  for (const BounceRow& r : kBounceRows) {
    SCOPED_TRACE(r.what);
    DoString(r.point);
    Idle(2);
    const int before = DemoClicks();
    const double events = Eval("Tut.events").AsNumber();
    Tap(ButtonCentre());
    EXPECT_EQ(DemoClicks(), before);
    EXPECT_EQ(Eval("Tut.events").AsNumber(), events) << "a tap that reached no control was reported";
    DoString("if Tut.copy then GameObject.Destroy(Tut.copy) Tut.copy = nil end Tut.helper:ForwardEvent(Tut.target)");
    Idle(2);
    Tap(ButtonCentre());
    EXPECT_EQ(DemoClicks(), before + 1);
    EXPECT_EQ(Eval("Tut.events").AsNumber(), events + 1) << "the tap the button took is reported";
  }
}

TEST_F(TutorialOnTheClient, WithoutPassThroughTheMaskCatchesTheTap) {
  DoString("Tut.PointAt('UI_Demo_Panel/Btn_Start', false)");
  ASSERT_TRUE(Frames([&] { return Eval("Tut.found").AsNumber() == 1; }, 10));
  EXPECT_EQ(engine::Input::RaycastUI(ButtonCentre()), Part("Mask")->gameObject());
  const int before = DemoClicks();
  Tap(ButtonCentre());
  EXPECT_EQ(DemoClicks(), before);
  EXPECT_EQ(Eval("Tut.events").AsNumber(), 0);
}

// A target highlighted with pass-through and no forwarding: a tap in the
// hole reaches the control beneath it, as the mask lets it through. The
// overlay's invisible forwarding surface over the hole caught the tap and,
// with nothing to hand it to, dropped it: the lit button could not be
// pressed. Once a forward target is given, the surface takes the taps again
// and hands them on (and reports the first).
TEST_F(TutorialOnTheClient, WithPassThroughAndNoForwardingATapReachesTheControlBeneath) {
  DoString(R"(
    Tut.helper.FindAction = function(obj)
      Tut.found = Tut.found + 1
      Tut.target = obj
      Tut.helper:SetTarget(obj.transform, true)
    end
    Tut.helper:FindGameObject('UI_Demo_Panel/Btn_Start', 0, 1, false))");
  ASSERT_TRUE(Frames([&] { return Eval("Tut.found").AsNumber() == 1; }, 10));
  Idle(2);
  EXPECT_NE(engine::Input::RaycastUI(ButtonCentre()), Part("Proxy")->gameObject());
  int before = DemoClicks();
  Tap(ButtonCentre());
  EXPECT_EQ(DemoClicks(), before + 1) << "the tap through the hole reached the button";
  EXPECT_EQ(Eval("Tut.events").AsNumber(), 0);
  Tap({20, 20});
  EXPECT_EQ(DemoClicks(), before + 1) << "the darkened rest still catches taps";

  DoString("Tut.helper:ForwardEvent(Tut.target)");
  EXPECT_EQ(engine::Input::RaycastUI(ButtonCentre()), Part("Proxy")->gameObject());
  before = DemoClicks();
  Tap(ButtonCentre());
  EXPECT_EQ(DemoClicks(), before + 1);
  EXPECT_EQ(Eval("Tut.events").AsNumber(), 1) << "the forwarded tap is reported";
}

TEST_F(TutorialOnTheClient, TheProxyAndArrowFollowTheMovingButtonAndTheSizeFollowsEverySecond) {
  DoString("Tut.PointAt('UI_Demo_Panel/Btn_Start', true)");
  ASSERT_TRUE(Frames([&] { return Eval("Tut.found").AsNumber() == 1; }, 10));
  button_->rectTransform()->SetAnchoredPosition({100, 50});
  button_->rectTransform()->SetSizeDelta({400, 80});
  engine::Engine::Get().Step(1.0f / 60);
  EXPECT_TRUE(Near(Part("Proxy")->localPosition(), {100, 50, 0}));
  EXPECT_NEAR(Part("Proxy")->rect().width, 240.0f, 0.01f);  // the size waits for the refresh
  EXPECT_TRUE(Near(Part("Arrow")->localPosition(), {100 + 120 + 35, 50, 0}));
  Idle(61);
  EXPECT_NEAR(Part("Proxy")->rect().width, 400.0f, 0.01f);
  EXPECT_TRUE(Near(Part("Arrow")->localPosition(), {100 + 200 + 35, 50, 0}));
  // Released: the arrow goes home, the hole stays where it was.
  DoString("Tut.helper:ReleaseFollow()");
  EXPECT_TRUE(Near(Part("Arrow")->localPosition(), {0, 0, 0}));
  EXPECT_EQ(helper_->HighlightTarget(), nullptr);
  button_->rectTransform()->SetAnchoredPosition({-300, 0});
  Idle(70);
  EXPECT_TRUE(Near(Part("Proxy")->localPosition(), {100, 50, 0}));
}

// The one-second refresh of the size belongs to the overlay, not to its
// being shown: hidden and shown again, or given its target while hidden,
// the overlay still takes the target's new size within a second.
TEST_F(TutorialOnTheClient, TheSizeRefreshGoesOnAcrossAHideAndShow) {
  DoString("Tut.PointAt('UI_Demo_Panel/Btn_Start', true)");
  ASSERT_TRUE(Frames([&] { return Eval("Tut.found").AsNumber() == 1; }, 10));
  DoString("Tut.panel:SetActive(false)");
  Idle(3);
  DoString("Tut.panel:SetActive(true)");
  button_->rectTransform()->SetSizeDelta({400, 80});
  Idle(61);
  EXPECT_NEAR(Part("Proxy")->rect().width, 400.0f, 0.01f) << "the refresh survived the hide";
  auto* mask = Part("Mask")->gameObject()->GetComponent<ui::HollowOutMask>();
  EXPECT_EQ(mask->Target(), Part("Proxy"));

  // A target given while the overlay is hidden: its refresh starts too, and
  // places the highlight while hidden.
  DoString("Tut.panel:SetActive(false)");
  DoString("Tut.helper:SetTarget(Tut.target.transform, true)");
  button_->rectTransform()->SetSizeDelta({300, 80});
  Idle(61);
  EXPECT_NEAR(Part("Proxy")->rect().width, 300.0f, 0.01f);
  DoString("Tut.panel:SetActive(true)");
  button_->rectTransform()->SetSizeDelta({200, 80});
  Idle(61);
  EXPECT_NEAR(Part("Proxy")->rect().width, 200.0f, 0.01f);
  EXPECT_NEAR(mask->Hole().width, 200.0f, 0.01f) << "the hole follows the proxy";

  // Destroyed, the overlay's refresh ends with it.
  DoString("GameObject.Destroy(Tut.panel)");
  Idle(70);
  EXPECT_EQ(engine::GameObject::Find("UI_Tutorial_Panel"), nullptr);
}

// ---- on the story fixture's script state ----

// An overlay with a proxy and an arrow carrier of its own, reached by the
// scripts as "helper"; searches report into `found` with Time of the call.
class TutorialHelperScript : public StoryFixture {
 protected:
  void SetUp() override {
    StoryFixture::SetUp();
    if (HasFatalFailure()) return;
    engine::GameObject* overlay = engine::GameObject::Create("Overlay", true);
    proxy_ = engine::GameObject::Create("Proxy", true)->rectTransform();
    proxy_->SetParent(overlay->transform(), false);
    arrow_ = engine::GameObject::Create("Arrow", true)->transform();
    arrow_->SetParent(overlay->transform(), false);
    helper_ = overlay->AddComponent<TutorialHelper>();
    helper_->m_transProxy.set(proxy_);
    helper_->m_arrowParent.set(arrow_);
    ASSERT_TRUE(Run(R"(
      helper = GameObject.Find('Overlay'):GetComponent('TutorialHelper')
      calls = {}
      helper.FindAction = function(obj) calls[#calls + 1] = obj and obj.name or 'none' end
    )"));
  }
  int Calls() { return static_cast<int>(Eval("#calls").AsNumber()); }
  std::string Last() { return Eval("calls[#calls]").AsString(); }
  // Steps frames of dt until the next FindAction; the game time it took.
  float UntilCalled(float dt, float limit) {
    const int before = Calls();
    const float start = engine::Time::time();
    while (Calls() == before && engine::Time::time() - start < limit) Step(dt);
    return engine::Time::time() - start;
  }

  // The overlay on the UI root's panel root, stretched over the screen.
  engine::GameObject* OverlayOverTheScreen() {
    engine::GameObject* overlay = helper_->gameObject();
    overlay->transform()->SetParent(ui::UIManager::GUIRoot()->transform(), false);
    overlay->rectTransform()->SetAnchorMin({0, 0});
    overlay->rectTransform()->SetAnchorMax({1, 1});
    overlay->rectTransform()->SetSizeDelta({0, 0});
    return overlay;
  }
  // The scene's main camera, standing at `at`.
  static engine::Camera* MainCameraAt(const Vector3& at) {
    engine::GameObject* cam = engine::GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->transform()->SetPosition(at);
    return cam->AddComponent<engine::Camera>();
  }
  engine::RectTransform* proxy_ = nullptr;
  engine::Transform* arrow_ = nullptr;
  TutorialHelper* helper_ = nullptr;
};

struct SearchCase {
  const char* what;
  float dt;
  float timeout;
  float delay;
  bool present;
  const char* reported;  // "none": ran out of time
  float atLeast, atMost;  // game time from the call to the report
};

TEST_F(TutorialHelperScript, ASearchCountsTheGameTimeItLooksAndEndsAtItsLimit) {
  const std::vector<SearchCase> cases = {
      {"0.5 s at 60 frames a second", 1 / 60.0f, 0.5f, 0, false, "none", 0.5f, 0.56f},
      {"0.5 s at 20 frames a second (not 20 polls: 1 s)", 0.05f, 0.5f, 0, false, "none", 0.5f, 0.61f},
      {"0.025 s: the first failed look", 0.025f, 0.025f, 0, false, "none", 0.05f, 0.051f},
      {"0: ends at the first failed look", 0.025f, 0.0f, 0, false, "none", 0.05f, 0.051f},
      {"below 0: the same", 0.025f, -1.0f, 0, false, "none", 0.05f, 0.051f},
      {"present, no delay: the next frame", 0.05f, 1.0f, 0, true, "Goal", 0.05f, 0.051f},
      {"present, delay 2: a frame and 2 s", 0.05f, 1.0f, 2.0f, true, "Goal", 2.05f, 2.11f},
      {"present with a limit of 0: found all the same", 0.05f, 0.0f, 0, true, "Goal", 0.05f, 0.051f},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(c.what);
    engine::GameObject* goal = c.present ? engine::GameObject::Create("Goal") : nullptr;
    ASSERT_TRUE(Run("helper:FindGameObject('Goal', " + std::to_string(c.delay) + ", " +
                    std::to_string(c.timeout) + ", false)"));
    const float took = UntilCalled(c.dt, 5.0f);
    EXPECT_EQ(Last(), c.reported);
    EXPECT_GE(took, c.atLeast - 1e-4f);
    EXPECT_LE(took, c.atMost);
    if (goal) engine::Object::DestroyImmediate(goal);
  }
}

TEST_F(TutorialHelperScript, ASearchNeverHandsOverADestroyedObject) {
  engine::GameObject* goal = engine::GameObject::Create("Goal");
  ASSERT_TRUE(Run("helper:FindGameObject('Goal', 1, 3, false)"));
  Step();
  Step();  // found; the delay runs
  engine::Object::DestroyImmediate(goal);
  Step(0.5f);
  engine::GameObject::Create("Goal");  // another one comes up
  const float took = UntilCalled(0.05f, 5.0f);
  EXPECT_EQ(Calls(), 1);
  EXPECT_EQ(Last(), "Goal");
  EXPECT_TRUE(Eval("calls[1] == 'Goal'").AsBool());
  EXPECT_GT(took, 0.5f);  // the new one, after its own delay
  // Destroyed and never back: the limit ends the search.
  goal = engine::GameObject::Find("Goal");
  ASSERT_TRUE(Run("helper:FindGameObject('Goal', 1, 0.5, false)"));
  Step();
  Step();
  engine::Object::DestroyImmediate(goal);
  UntilCalled(0.05f, 5.0f);
  EXPECT_EQ(Last(), "none");
}

TEST_F(TutorialHelperScript, ANewSearchReplacesTheOneRunningAndFindActionComesOnce) {
  engine::GameObject::Create("First");
  engine::GameObject::Create("Second");
  // Two in a row: only the second path is reported, once.
  ASSERT_TRUE(Run("helper:FindGameObject('First', 0, 1, false) helper:FindGameObject('Second', 0, 1, false)"));
  Frames(10);
  EXPECT_EQ(Calls(), 1);
  EXPECT_EQ(Last(), "Second");
  EXPECT_EQ(helper_->FindPath(), "Second");
  // A search found and waiting out its delay is stopped by the next one too.
  ASSERT_TRUE(Run("helper:FindGameObject('First', 1, 3, false)"));
  Step();
  Step();  // found; the delay runs
  ASSERT_TRUE(Run("helper:FindGameObject('Second', 0, 1, false)"));
  UntilCalled(0.05f, 1.0f);
  Step(2.0f);  // past the first one's delay
  EXPECT_EQ(Calls(), 2);
  EXPECT_TRUE(Eval("calls[2] == 'Second'").AsBool());
  // A search for nothing still ends the one before it.
  ASSERT_TRUE(Run("helper:FindGameObject('Missing', 0, 0.5, false) helper:FindGameObject('', 0, 1, false)"));
  Step(1.0f);
  EXPECT_EQ(Calls(), 2);
}

TEST_F(TutorialHelperScript, WhileASceneSwitchLoadsTheSearchHoldsAndCountsNoTime) {
  using S = scenes::SceneSchedulerNative;
  ASSERT_NE(core::AppFacade::Instance().AddManager<S>("SceneScheduler"), nullptr);
  engine::SceneManager::RegisterScene("Scenes_TutorialNext", [] { engine::GameObject::Create("NextRoot"); });
  S::AddScene(1, "Scenes_TutorialNext");
  S::SetMainScene(1, "Scenes_TutorialNext");
  S::SetNeedLoading(false, false);
  // The scripts hold the switch in its loading until they are ready.
  ASSERT_TRUE(Run("READY = false function Ready() return READY end"));
  S::Goto(1, {}, {}, Global("Ready").AsFunction(), 0.0f);
  Step();
  ASSERT_TRUE(S::IsInLoading());
  // A limit of 0.5 s on a missing object: two seconds of loading use none of it.
  ASSERT_TRUE(Run("helper:FindGameObject('Goal', 0, 0.5, false)"));
  for (int i = 0; i < 40; ++i) Step();
  EXPECT_EQ(Calls(), 0);
  // The object comes up while the switch still loads: not reported yet.
  engine::GameObject::Create("Goal");
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(Calls(), 0);
  EXPECT_TRUE(S::IsInLoading());
  // The load ends: the search looks again and reports the object at once.
  ASSERT_TRUE(Run("READY = true"));
  int frames = 0;
  for (; frames < 20 && Calls() == 0; ++frames) Step();
  EXPECT_FALSE(S::IsInLoading());
  EXPECT_LE(frames, 3);
  EXPECT_EQ(Calls(), 1);
  EXPECT_EQ(Last(), "Goal");
}

TEST_F(TutorialHelperScript, AHiddenObjectIsReportedOnceItShows) {
  engine::GameObject* parent = engine::GameObject::Create("Holder");
  engine::GameObject::Create("Goal")->transform()->SetParent(parent->transform());
  parent->SetActive(false);
  ASSERT_TRUE(Run("helper:FindGameObject('Holder/Goal', 0, 2, false)"));
  Frames(5);
  EXPECT_EQ(Calls(), 0);
  parent->SetActive(true);
  UntilCalled(0.05f, 1.0f);
  EXPECT_EQ(Last(), "Goal");
  // An unset FindAction or an empty path: no search at all.
  ASSERT_TRUE(Run("helper:FindGameObject('', 0, 0.1, false) local f = helper.FindAction helper.FindAction = nil "
                  "helper:FindGameObject('Goal', 0, 0.1, false) helper.FindAction = f"));
  Frames(10);
  EXPECT_EQ(Calls(), 1);
}

TEST_F(TutorialHelperScript, TheArrowStandsBesideTheProxyOnTheSideGiven) {
  proxy_->SetSizeDelta({200, 100});
  proxy_->SetLocalPosition({10, 20, 7});
  const std::vector<std::pair<int, Vector3>> sides = {
      {0, {10, 95, 0}},   {1, {145, 95, 0}},  {2, {145, 20, 0}},   {3, {145, -55, 0}}, {4, {10, -55, 0}},
      {5, {-125, -55, 0}}, {6, {-125, 20, 0}}, {7, {-125, 95, 0}}, {9, {10, 20, 0}}, {-1, {10, 20, 0}}};
  for (const auto& [side, at] : sides) {
    SCOPED_TRACE(side);
    ASSERT_TRUE(Run("helper:ArrowFollow(" + std::to_string(side) + ")"));
    EXPECT_TRUE(Near(arrow_->localPosition(), at));
  }
  ASSERT_TRUE(Run("helper:ArrowFollow(ElementSide.LeftBottom)"));
  EXPECT_TRUE(Near(arrow_->localPosition(), {-125, -55, 0}));
  EXPECT_TRUE(helper_->Following());
  // No target yet: following moves nothing; released, the arrow goes home.
  Step();
  EXPECT_TRUE(Near(arrow_->localPosition(), {-125, -55, 0}));
  ASSERT_TRUE(Run("helper:ReleaseFollow()"));
  EXPECT_TRUE(Near(arrow_->localPosition(), {0, 0, 0}));
  EXPECT_FALSE(helper_->Following());
  // Missing targets change nothing.
  ASSERT_TRUE(Run("helper:SetTarget(nil, true) helper:ForwardEvent(nil)"));
  EXPECT_EQ(helper_->HighlightTarget(), nullptr);
}

TEST_F(TutorialHelperScript, TheBoxAroundATargetOfTheOverlaysOwnRootTakesInItsHiddenChildren) {
  engine::GameObject* overlay = helper_->gameObject();
  engine::RectTransform* target = engine::GameObject::Create("Card", true)->rectTransform();
  target->SetParent(overlay->transform(), false);
  target->SetSizeDelta({100, 50});
  engine::GameObject* badge = engine::GameObject::Create("Badge", true);
  badge->rectTransform()->SetParent(target, false);
  badge->rectTransform()->SetSizeDelta({20, 20});
  badge->rectTransform()->SetLocalPosition({60, 0, 0});
  badge->SetActive(false);
  ASSERT_TRUE(Run("helper:SetTarget(GameObject.Find('Overlay/Card').transform, true)"));
  EXPECT_TRUE(helper_->SameRoot());
  // From x -50 (the card) to 70 (the hidden badge).
  EXPECT_TRUE(Near(proxy_->localPosition(), {10, 0, 0}));
  EXPECT_NEAR(proxy_->rect().width, 120.0f, 0.01f);
  EXPECT_NEAR(proxy_->rect().height, 50.0f, 0.01f);
}

TEST_F(TutorialHelperScript, ATargetOfTheSceneIsPlacedThroughTheScreenAndTheBlockStays) {
  // The overlay on the UI root's panel root; a sign of 2 x 1 units in the
  // scene, seen by the main camera from 10 units away.
  ui::UIManager* root = ui::UIManager::GetInst();
  ASSERT_NE(root, nullptr);
  engine::GameObject* overlay = OverlayOverTheScreen();
  engine::RectTransform* block = engine::GameObject::Create("Block", true)->rectTransform();
  block->SetParent(overlay->transform(), false);
  block->SetLocalPosition({-40, 30, 0});
  helper_->m_transBlock.set(block);
  engine::Camera* main = MainCameraAt({0, 0, -10});
  engine::GameObject* sign = engine::GameObject::Create("Sign", true);
  sign->rectTransform()->SetSizeDelta({2, 1});
  sign->transform()->SetPosition({1, 0.5f, 0});
  Step();
  ASSERT_TRUE(Run("helper:SetTarget(GameObject.Find('Sign').transform, false)"));
  EXPECT_FALSE(helper_->SameRoot());
  // The proxy, seen through the UI camera, covers the sign as the main camera sees it.
  const Vector3 lo = main->WorldToScreenPoint({0, 0, 0});
  const Vector3 hi = main->WorldToScreenPoint({2, 1, 0});
  Vector3 corners[4];
  proxy_->GetWorldCorners(corners);
  const Vector2 proxyLo = engine::RectTransformUtility::WorldToScreenPoint(root->UICamera(), corners[0]);
  const Vector2 proxyHi = engine::RectTransformUtility::WorldToScreenPoint(root->UICamera(), corners[2]);
  EXPECT_NEAR(proxyLo.x, lo.x, 0.05f);
  EXPECT_NEAR(proxyLo.y, lo.y, 0.05f);
  EXPECT_NEAR(proxyHi.x, hi.x, 0.05f);
  EXPECT_NEAR(proxyHi.y, hi.y, 0.05f);
  EXPECT_NEAR(proxy_->localPosition().z, 0.0f, 1e-4f);
  EXPECT_TRUE(Near(block->localPosition(), {-40, 30, 0}));
  // Behind the main camera, or on its own plane, the sign is nowhere on the
  // screen: the placement waits as without a camera, nothing moves, also
  // while following; back in front of it, the sign is placed again. The
  // projection of a point behind the camera came out mirrored through the
  // screen's centre (the hole shown where the sign is not, over whatever
  // stands there), or unbounded for a point on the camera's own plane.
  const Vector3 placed = proxy_->localPosition();
  const float placedWidth = proxy_->rect().width;
  ASSERT_TRUE(Run("helper:ArrowFollow(ElementSide.Right)"));
  for (const Vector3& at : {Vector3(1, 0.5f, -20), Vector3(1, 0.5f, -10), Vector3(-1, 0.5f, -10.2f)}) {
    SCOPED_TRACE(at.z);
    sign->transform()->SetPosition(at);
    ASSERT_TRUE(Run("helper:SetTarget(GameObject.Find('Sign').transform, false)"));
    Frames(2);
    EXPECT_TRUE(Near(proxy_->localPosition(), placed));
    EXPECT_NEAR(proxy_->rect().width, placedWidth, 0.01f);
  }
  sign->transform()->SetPosition({1, 0.5f, 0});
  Step();
  EXPECT_TRUE(Near(proxy_->localPosition(), placed));
  sign->transform()->SetPosition({3, 0.5f, 0});
  Step();
  EXPECT_GT(proxy_->localPosition().x, placed.x + 1.0f) << "in front again, the sign is followed";
  ASSERT_TRUE(Run("helper:ReleaseFollow()"));
  sign->transform()->SetPosition({1, 0.5f, 0});
  ASSERT_TRUE(Run("helper:SetTarget(GameObject.Find('Sign').transform, false)"));
  ASSERT_TRUE(Near(proxy_->localPosition(), placed));
  // Without a main camera the placement waits: nothing moves.
  engine::Object::DestroyImmediate(main->gameObject());
  sign->transform()->SetPosition({5, 5, 0});
  ASSERT_TRUE(Run("helper:SetTarget(GameObject.Find('Sign').transform, false)"));
  EXPECT_TRUE(Near(proxy_->localPosition(), placed));
}

// A target that leaves the overlay's own hierarchy for the scene while it is
// shown, or comes back into it, is placed as where it stands now: the
// placement chosen at SetTarget put the proxy and the hole of a target gone
// to the scene at its scene coordinates read as the overlay's own, far from
// where the target shows, and one come back through the scene camera.
TEST_F(TutorialHelperScript, ATargetMovedBetweenTheOverlaysHierarchyAndTheSceneIsPlacedWhereItStandsNow) {
  ui::UIManager* root = ui::UIManager::GetInst();
  ASSERT_NE(root, nullptr);
  engine::GameObject* overlay = OverlayOverTheScreen();
  engine::Camera* main = MainCameraAt({0, 0, -10});
  // A card of 100 x 50 in the overlay at (x, y).
  engine::RectTransform* card = engine::GameObject::Create("Card", true)->rectTransform();
  const auto intoOverlay = [&](float x, float y) {
    card->SetParent(overlay->transform(), false);
    card->SetSizeDelta({100, 50});
    card->SetLocalPosition({x, y, 0});
    card->SetLocalScale({1, 1, 1});
  };
  // The card as a sign of 2 x 1 units in the scene, seen by the main camera.
  const auto intoScene = [&] {
    card->SetParent(nullptr, false);
    card->SetSizeDelta({2, 1});
    card->transform()->SetPosition({1, 0.5f, 0});
  };
  // The proxy, seen through the UI camera, covers the sign as the main camera sees it.
  const auto coversTheSign = [&](bool sizeToo) {
    const Vector3 lo = main->WorldToScreenPoint({0, 0, 0});
    const Vector3 hi = main->WorldToScreenPoint({2, 1, 0});
    const Vector2 centre = engine::RectTransformUtility::WorldToScreenPoint(root->UICamera(), proxy_->position());
    EXPECT_NEAR(centre.x, (lo.x + hi.x) * 0.5f, 0.05f);
    EXPECT_NEAR(centre.y, (lo.y + hi.y) * 0.5f, 0.05f);
    if (!sizeToo) return;
    Vector3 corners[4];
    proxy_->GetWorldCorners(corners);
    const Vector2 proxyLo = engine::RectTransformUtility::WorldToScreenPoint(root->UICamera(), corners[0]);
    const Vector2 proxyHi = engine::RectTransformUtility::WorldToScreenPoint(root->UICamera(), corners[2]);
    EXPECT_NEAR(proxyLo.x, lo.x, 0.05f);
    EXPECT_NEAR(proxyLo.y, lo.y, 0.05f);
    EXPECT_NEAR(proxyHi.x, hi.x, 0.05f);
    EXPECT_NEAR(proxyHi.y, hi.y, 0.05f);
  };
  intoScene();
  Step();
  ASSERT_TRUE(Run("helper:SetTarget(GameObject.Find('Card').transform, true) helper:ArrowFollow(ElementSide.Right)"));
  ASSERT_FALSE(helper_->SameRoot());
  coversTheSign(true);

  // Into the overlay's hierarchy while shown: the proxy goes to it that frame, its size with the refresh.
  intoOverlay(150, -60);
  Step();
  EXPECT_TRUE(helper_->SameRoot());
  EXPECT_TRUE(Near(proxy_->localPosition(), {150, -60, 0}));
  Frames(21);
  EXPECT_NEAR(proxy_->rect().width, 100.0f, 0.01f);
  EXPECT_NEAR(proxy_->rect().height, 50.0f, 0.01f);
  EXPECT_TRUE(Near(arrow_->localPosition(), {150 + 50 + 35, -60, 0}));

  // And out to the scene again.
  intoScene();
  Step();
  EXPECT_FALSE(helper_->SameRoot());
  coversTheSign(false);
  Frames(21);
  coversTheSign(true);
}

TEST_F(TutorialHelperScript, AnyClickHearsAReleaseAfterAPressSeenWhileItWasSet) {
  ASSERT_TRUE(Run("clicks = 0 helper.AnyClickAction = function() clicks = clicks + 1 end"));
  // Down and up in one frame (a quick tap): one call in that frame, and no
  // press left waiting. The press was seen and the call waited for the
  // next tap's release, one tap late, so "tap anywhere" took two taps.
  engine::Input::InjectTap(0, {10, 10});
  Step();
  EXPECT_EQ(Eval("clicks").AsNumber(), 1);
  EXPECT_FALSE(helper_->PointerDown());
  Step();
  EXPECT_EQ(Eval("clicks").AsNumber(), 1);
  // A release and a new press in one frame: the new press waits for its own release.
  engine::Input::InjectPointerDown(0, {10, 10});
  Step();
  engine::Input::InjectPointerUp(0, {10, 10});
  engine::Input::InjectPointerDown(0, {20, 20});
  Step();
  EXPECT_EQ(Eval("clicks").AsNumber(), 2);
  EXPECT_TRUE(helper_->PointerDown());
  engine::Input::InjectPointerUp(0, {20, 20});
  Step();
  EXPECT_EQ(Eval("clicks").AsNumber(), 3);
  // A press and a release a frame apart: one call.
  engine::Input::InjectPointerDown(0, {400, 300});
  Step();
  engine::Input::InjectPointerUp(0, {400, 300});
  Step();
  EXPECT_EQ(Eval("clicks").AsNumber(), 4);
  // Unset, nothing is watched.
  ASSERT_TRUE(Run("helper.AnyClickAction = nil"));
  engine::Input::InjectPointerDown(0, {10, 10});
  Step();
  engine::Input::InjectPointerUp(0, {10, 10});
  Step();
  EXPECT_FALSE(helper_->PointerDown());
  EXPECT_EQ(Eval("clicks").AsNumber(), 4);
}

TEST_F(TutorialHelperScript, AWaitCallsOnceAndCopiesLandUnderTheParentWhereTheSourceStands) {
  ASSERT_TRUE(Run("waited = 0 helper:Wait(1, function() waited = waited + 1 end) helper:Wait(0.5, nil)"));
  Frames(19);
  EXPECT_EQ(Eval("waited").AsNumber(), 0);
  Frames(3);
  EXPECT_EQ(Eval("waited").AsNumber(), 1);
  Frames(30);
  EXPECT_EQ(Eval("waited").AsNumber(), 1);

  engine::GameObject* statue = engine::GameObject::Create("Statue");
  statue->transform()->SetPosition({3, 4, 5});
  statue->transform()->SetEulerAngles({0, 45, 0});
  statue->transform()->SetLocalScale({2, 2, 2});
  engine::GameObject* shelf = engine::GameObject::Create("Shelf");
  shelf->transform()->SetPosition({-1, 0, 0});
  shelf->transform()->SetLocalScale({0.5f, 0.5f, 0.5f});
  ASSERT_TRUE(Run("helper:CoypBatch({'Statue', 'Nothing'}, GameObject.Find('Shelf').transform) "
                  "helper:CoypBatch(nil, GameObject.Find('Shelf').transform)"));
  ASSERT_EQ(shelf->transform()->childCount(), 1);
  engine::Transform* copy = shelf->transform()->GetChild(0);
  EXPECT_TRUE(Near(copy->position(), {3, 4, 5}));
  EXPECT_TRUE(Near(copy->localScale(), {2, 2, 2}));
  EXPECT_NEAR(copy->eulerAngles().y, 45.0f, 0.01f);
}

TEST_F(TutorialHelperScript, AForwardedTapReportsOnceAndAGoneHelperLeavesNoActionOnTheForwarder) {
  auto* forward = engine::GameObject::Create("Forwarder", true)->AddComponent<ui::EventForward>();
  helper_->m_forward.set(forward);
  engine::GameObject* target = engine::GameObject::Create("Target", true);
  ASSERT_TRUE(Run("events = 0 helper.EventAction = function() events = events + 1 end"));
  helper_->ForwardEvent(target);
  ASSERT_TRUE(forward->SuccessAction);
  EXPECT_EQ(forward->Target.get(), target);
  const std::function<void()> copy = forward->SuccessAction;
  copy();
  EXPECT_EQ(Eval("events").AsNumber(), 1);
  EXPECT_FALSE(forward->SuccessAction) << "only the first handled tap reports";

  helper_->ForwardEvent(target);
  ASSERT_TRUE(forward->SuccessAction);
  engine::Object::DestroyImmediate(helper_);
  if (forward->SuccessAction) forward->SuccessAction();  // a destroyed helper reports nothing
  EXPECT_EQ(Eval("events").AsNumber(), 1);
  Step();
  EXPECT_FALSE(forward->SuccessAction) << "the helper's memory is gone: its action left the forwarder";
}

}  // namespace
}  // namespace story_test
