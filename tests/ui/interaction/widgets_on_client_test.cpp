// The interaction widgets in the client's own frame (tests/ui/client_frame.h):
// stacked click pass-throughs over a script's pointer trigger, a hand card
// over a pass-through, a hand card tapped again in the frame its script
// takes it or its hand away, a button or toggle tapped again in the frame
// its handler closes its panel, a script's pause and resume taps while the
// game's time scale is 0, the replace
// queue made and driven by a script whose MaxCount rises while requests
// wait, that destroys its copies as they hide (a request waiting for the
// place among them) or while they are shown, or that asks for the next copy
// as each hides, a hand card destroyed or
// hidden mid-drag with its icon under a layer of its own, a hand card of
// the shipped list hidden while it scrolls the list or by its own drag's
// begin callback or moved by its script out of the list mid-scroll, a card
// dragging itself let go by its script mid-drag, a hand card pulled at by
// two fingers towards two slots, a hand card hidden by the drop on its
// slot, two hand cards dropped in one frame where the first drop takes the
// hand or the slot away, a long press
// hidden or cancelled mid-press, a long-press button tapped again in the
// frame its press takes it away or held while its panel closes, the shipped joystick panel dragged and disabled
// mid-drag, steered while a second finger goes down and up or after a
// button elsewhere was tapped, held still while the screen changes its
// size, a script's
// drag object hidden mid-drag, the smooth sorted row on
// the tween family's local-position tweens, with a card hidden and shown
// again in one frame, and from a template of numbers past reach, a dropdown refilled shorter than its choice, and the
// bubbles' load callback as scripts read and write it, and the bubbles'
// templates let go while they load or tried again after they failed.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "assets/bundle_packer.h"
#include "assets/loaded_ab.h"
#include "assets/resource_manager.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/objects/object.h"
#include "engine/objects/template.h"
#include "engine/ui/graphics.h"
#include "engine/ui/selectables.h"
#include "script/panel_manager.h"
#include "ui/client_frame.h"
#include "ui/interaction/bubble_info.h"
#include "ui/interaction/event_pass.h"
#include "ui/interaction/joystick_axes.h"
#include "ui/interaction/smooth_translate_sort_obj.h"
#include "ui/interaction/ui_joystick_ctrl.h"
#include "ui/tween/ui_tween_local_position.h"
#include "support/temp_dir.h"
#include "support/watchdog.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

class WidgetsOnClient : public ui_test::ClientFrame {
 protected:
  // The shipped joystick panel opened as the scripts open one (the script
  // knows it as `joystick`), and its stick; null (and a failure) when it
  // never came.
  ui::UI_Joystick_Ctrl* OpenJoystick() {
    if (!Run(R"(
      joystick = nil
      ClientFramework.PanelManager.CreatePanel("UI_Joystick_Panel", function(_, go) joystick = go end, {})
    )"))
      return nullptr;
    EXPECT_TRUE(Frames([&] { return !Global("joystick").IsNil(); }));
    GameObject* panel = GameObject::Find("UI_Joystick_Panel");
    EXPECT_NE(panel, nullptr);
    return panel ? panel->GetComponentInChildren<ui::UI_Joystick_Ctrl>() : nullptr;
  }
  // Closes it as the scripts do and waits until it is gone.
  void CloseJoystick() {
    EXPECT_TRUE(Run("ClientFramework.PanelManager.ClosePanelUI(joystick) joystick, stick = nil, nil"));
    EXPECT_TRUE(Frames([] { return GameObject::Find("UI_Joystick_Panel") == nullptr; }));
  }
  // A script's long-press trigger of half a second on `Probe_Hold`, its
  // down, long press, press and up written into the script's `held` as D,
  // L, P and U.
  bool ListenToHold() {
    return Run(R"(
      held = ""
      local t = GameObject.Find("Probe_Hold"):AddComponent("LongPressEventTrigger")
      t.TimeDelay = 0.5
      t.OnDown:AddListener(function() held = held .. "D" end)
      t.OnLongPress:AddListener(function() held = held .. "L" end)
      t.OnPress:AddListener(function() held = held .. "P" end)
      t.OnUp:AddListener(function() held = held .. "U" end)
    )");
  }
  // A card of 160 x 160 left of the centre with a drag object whose end
  // callback counts into the script's `ups`; the script knows it as `card`.
  // Null when the script failed.
  GameObject* DragCard(const std::string& name) {
    GameObject* card = UiObject(name, {-100, 0}, {160, 160});
    card->AddComponent<engine::Image>();
    const bool ran = Run("card = GameObject.Find('" + name + R"(')
      ups = 0
      local d = card:AddComponent("MyDragObject")
      d.DragUpFunc = function(p) ups = ups + 1 end
    )");
    EXPECT_TRUE(ran);
    return ran ? card : nullptr;
  }
  struct ShippedListCard {
    GameObject* list = nullptr;
    engine::ScrollRect* scroll = nullptr;
    engine::RectTransform* content = nullptr;
    engine::Transform* item = nullptr;  // named "Probe_Card"
  };
  // The shipped list (UI_WarpList, "Probe_List", 100 records, the script's
  // global `probe`) under the UI canvas, and its shown item nearest the
  // list's centre, where the finger goes down, made to take the finger.
  void MakeShippedListCard(ShippedListCard& c) {
    ASSERT_TRUE(Run(R"(
      local rm = ClientFramework.LuaHelper.GetResManager()
      probe = GameObject.Instantiate(rm:LoadPrefabFromResource("UIPrefab/UI_WarpList"), GameObject.Find("UICanvas").transform)
      probe.name = "Probe_List"
      probe:GetComponent("UIWarpContent"):Init(100)
    )"));
    Step(2);
    c.list = GameObject::Find("Probe_List");
    ASSERT_NE(c.list, nullptr);
    c.scroll = c.list->GetComponent<engine::ScrollRect>();
    ASSERT_NE(c.scroll, nullptr);
    c.content = c.scroll->content();
    ASSERT_NE(c.content, nullptr);
    const Vector2 centre = ScreenOf(c.list);
    for (int i = 0; i < c.content->childCount(); ++i) {
      engine::Transform* t = c.content->GetChild(i);
      if (!t->gameObject()->activeSelf()) continue;
      if (!c.item ||
          glm::distance(ScreenOf(t->gameObject()), centre) < glm::distance(ScreenOf(c.item->gameObject()), centre))
        c.item = t;
    }
    ASSERT_NE(c.item, nullptr);
    c.item->gameObject()->SetName("Probe_Card");
    c.item->gameObject()->GetComponent<engine::Image>()->raycastTarget = true;
  }
};

TEST_F(WidgetsOnClient, TwoStackedPassThroughsHandTheClickToWhatLiesBeneathBoth) {
  GameObject* button = UiObject("Probe_Button", {0, 0}, {200, 200});
  button->AddComponent<engine::Image>();
  for (const char* name : {"Probe_Lower", "Probe_Upper"}) {
    GameObject* layer = UiObject(name, {0, 0}, {200, 200});
    layer->AddComponent<engine::Image>();
    layer->AddComponent<ui::EventPass>();
  }
  // The button's script listener, and whether the click was a passed one.
  ASSERT_TRUE(Run(R"(
    clicks, passed = 0, 0
    local t = GameObject.Find("Probe_Button"):AddComponent("PointerTrigger")
    t.OnClick:AddListener(function()
      clicks = clicks + 1
      if UITools.IsPassedEvent then passed = passed + 1 end
    end)
  )"));
  Tap(ScreenOf(button));
  EXPECT_EQ(Number("clicks"), 1) << "the click reaches the button beneath both layers, once";
  EXPECT_EQ(Number("passed"), 1);
  // A child of the upper layer without a handler of its own is part of it.
  GameObject* hole = UiObject("Probe_Hole", {0, 0}, {50, 50}, GameObject::Find("Probe_Upper"));
  hole->AddComponent<engine::Image>();
  Tap(ScreenOf(button));
  EXPECT_EQ(Number("clicks"), 2);
  EXPECT_FALSE(ui::EventPass::IsPassedEvent);
}

// A hand card over a pass-through layer over a button: the card hands its
// click to the layer behind it, and the layer, which hands a click to every
// hit from the front, would hand it back to the card. The card does not take
// a click it is handing on, and the layer goes on beneath it, so the button
// gets the click once and the card's script hears it once. The card's
// callback ran twice and the button got nothing.
TEST_F(WidgetsOnClient, AHandCardOverAPassThroughHearsItsClickOnceAndTheButtonBeneathGetsIt) {
  GameObject* button = UiObject("Probe_Button", {0, 0}, {200, 200});
  button->AddComponent<engine::Image>();
  GameObject* layer = UiObject("Probe_Layer", {0, 0}, {200, 200});
  layer->AddComponent<engine::Image>();
  layer->AddComponent<ui::EventPass>();
  GameObject* card = UiObject("Probe_Card", {0, 0}, {100, 100});
  card->AddComponent<engine::Image>();
  ASSERT_TRUE(Run(R"(
    clicks, cardClicks = 0, 0
    local t = GameObject.Find("Probe_Button"):AddComponent("PointerTrigger")
    t.OnClick:AddListener(function() clicks = clicks + 1 end)
    local card = GameObject.Find("Probe_Card"):AddComponent("ClickHandCard")
    card.OnPointerClickParam1 = 7
    card.OnPointerClickFun = function(a, b) cardClicks = cardClicks + a end
  )"));
  Tap(ScreenOf(card));
  EXPECT_EQ(Number("cardClicks"), 7) << "the card's script hears its click once";
  EXPECT_EQ(Number("clicks"), 1) << "the button beneath the layer gets the click, once";
  EXPECT_FALSE(ui::EventPass::IsPassedEvent);
  // The card on its own again: a second tap is heard once more.
  Tap(ScreenOf(card));
  EXPECT_EQ(Number("cardClicks"), 14);
  EXPECT_EQ(Number("clicks"), 2);
}

// A hand fans its cards out, each over the next, over a button: a tap on
// the upper card where the lower one lies beneath it is a tap on the upper
// card alone, and the button under the hand takes the click the card hands
// on, as it does beside the lower card. The upper card handed its click to
// the nearest hit behind it only: the lower card, which took it as its own
// click (its script heard it, before the upper card's; one tap chose two
// cards), or the lower card's picture, which has no handler, so the button
// got nothing. A hand card hands a click on through the cards beneath it
// (their pictures included) to what lies under them. Each row of a hand
// with and without pictures on its lower card: where the tap goes, in the
// upper card's own units, and the card the scripts hear.
TEST_F(WidgetsOnClient, ATapOnAHandCardOverAnotherIsNoTapOnTheOneBeneath) {
  for (const bool picture : {false, true}) {
    SCOPED_TRACE(picture ? "the lower card shows a picture" : "the lower card is a plain image");
    GameObject* button = UiObject("Probe_Button", {0, 0}, {400, 200});
    button->AddComponent<engine::Image>();
    GameObject* lower = UiObject("Probe_LowerCard", {-40, 0}, {120, 160});
    lower->AddComponent<engine::Image>();
    if (picture) UiObject("Probe_LowerPicture", {0, 0}, {120, 160}, lower)->AddComponent<engine::Image>();
    GameObject* upper = UiObject("Probe_UpperCard", {40, 0}, {120, 160});
    upper->AddComponent<engine::Image>();
    ASSERT_TRUE(Run(R"(
      clicks, heard = 0, ""
      local t = GameObject.Find("Probe_Button"):AddComponent("PointerTrigger")
      t.OnClick:AddListener(function() clicks = clicks + 1 end)
      for _, name in ipairs({"Probe_LowerCard", "Probe_UpperCard"}) do
        local card = GameObject.Find(name):AddComponent("ClickHandCard")
        card.OnPointerClickFun = function(a, b) heard = heard .. name .. ";" end
      end
    )"));
    const struct {
      const char* where;
      Vector2 at;
      const char* heard;
    } rows[] = {
        {"on the upper card over the lower", {-30.0f, 0.0f}, "Probe_UpperCard;"},
        {"on the upper card alone", {50.0f, 0.0f}, "Probe_UpperCard;"},
        {"on the lower card alone", {-110.0f, 0.0f}, "Probe_LowerCard;"},
    };
    double expectedClicks = 0;
    for (const auto& r : rows) {
      SCOPED_TRACE(r.where);
      ASSERT_TRUE(Run("heard = ''"));
      Tap(ScreenOf(upper, r.at));
      EXPECT_EQ(String("heard"), r.heard) << "one tap, one card";
      EXPECT_EQ(Number("clicks"), ++expectedClicks) << "the button beneath the hand gets the click, once";
    }
    EXPECT_FALSE(ui::EventPass::IsPassedEvent);
    for (GameObject* go : {upper, lower, button}) engine::Object::Destroy(go);
    Step();
  }
}

// Two taps on a hand come in one frame (a double tap during a slow frame,
// or two fingers on two cards): the first card's script plays the card and
// takes it out of the hand, or ends the battle and takes the whole hand
// away; either goes at the frame's end, so the second tap still finds a card
// there. A card on its way out is played no more: its script hears no click
// (one tap, one card played; none after the battle's end), and the tap is
// handed on to what lies under the hand as before. The script heard the
// second tap as a click of the card it had already let go of, so one card
// was played twice, or a card was played after the battle ended. Each row:
// the card tapped second and what the first card's click takes away.
TEST_F(WidgetsOnClient, AHandCardGoingAtTheFramesEndIsPlayedNoMore) {
  const struct {
    const char* what;
    const char* second;
    const char* takesAway;
  } rows[] = {
      {"the same card tapped twice, the card played leaving the hand", "Probe_Card1", "card"},
      {"the other card tapped next, the first card ending the battle", "Probe_Card2", "hand"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    GameObject* button = UiObject("Probe_Button", {0, 0}, {600, 300});
    button->AddComponent<engine::Image>();
    GameObject* hand = UiObject("Probe_Hand", {0, 0}, {600, 300});
    for (const auto& [name, x] : {std::pair<const char*, float>{"Probe_Card1", -100.0f}, {"Probe_Card2", 100.0f}})
      UiObject(name, {x, 0}, {120, 160}, hand)->AddComponent<engine::Image>();
    ASSERT_TRUE(Run(std::string(R"(
      clicks, played = 0, ""
      local t = GameObject.Find("Probe_Button"):AddComponent("PointerTrigger")
      t.OnClick:AddListener(function() clicks = clicks + 1 end)
      local takesAway = ")") + r.takesAway + R"("
      for i, name in ipairs({"Probe_Card1", "Probe_Card2"}) do
        local go = GameObject.Find(name)
        local card = go:AddComponent("ClickHandCard")
        card.OnPointerClickParam1 = i
        card.OnPointerClickFun = function(a, b)
          played = played .. name .. ";"
          GameObject.Destroy(takesAway == "card" and go or GameObject.Find("Probe_Hand"))
        end
      end
    )"));
    engine::Input::InjectTap(0, ScreenOf(GameObject::Find("Probe_Card1")));
    engine::Input::InjectTap(0, ScreenOf(GameObject::Find(r.second)));
    Step(2);
    EXPECT_EQ(String("played"), "Probe_Card1;") << "the card going away is played no more";
    EXPECT_EQ(Number("clicks"), 2) << "what lies under the hand gets both taps";
    EXPECT_FALSE(ui::EventPass::IsPassedEvent);
    engine::Object::Destroy(button);
    if (GameObject* left = GameObject::Find("Probe_Hand")) engine::Object::Destroy(left);
    Step();
  }
}

// A control whose click closes its panel is tapped twice in one frame (a
// double tap during a slow frame, or two fingers): the panel goes only at
// the frame's end, so the second tap still finds the control there. A
// control on its way out takes no more clicks: its handler runs once (one
// purchase, one answer, one scene switch asked). The second tap ran the
// handler again. Each row: the control on the shipped hint panel, how its
// handler is bound, and what the handler takes away.
TEST_F(WidgetsOnClient, AControlGoingAtTheFramesEndTakesNoSecondTapOfThatFrame) {
  const struct {
    const char* what;
    bool toggle;
    bool native;  // bound in native code as the client's own screens bind
    const char* takesAway;
  } rows[] = {
      {"a script's button without the click window closing its panel", false, false, "panel"},
      {"a script's button without the click window destroying itself", false, false, "control"},
      {"a script's toggle without the click window closing its panel", true, false, "panel"},
      {"a native button listener closing its panel", false, true, "panel"},
      {"a native toggle listener closing its panel", true, true, "panel"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    GameObject* panel = OpenPanel("UI_Hint_Panel");
    ASSERT_NE(panel, nullptr);
    engine::Transform* ok = panel->transform()->Find("Button_Ok");
    ASSERT_NE(ok, nullptr);
    GameObject* control = ok->gameObject();
    if (r.toggle) {
      control = UiObject("Probe_Toggle", {0, 0}, {200, 120}, panel);
      control->AddComponent<engine::Image>();
      control->AddComponent<engine::Toggle>()->SetIsOnWithoutNotify(false);
    }
    control->SetName("Probe_Control");
    ASSERT_TRUE(Run(std::string("heard = 0 takesAway = \"") + r.takesAway + "\""));
    if (r.native) {
      // The panel's script lets go of the button: only the native listener hears it.
      ASSERT_TRUE(Run("GameObject.Find('UI_Hint_Panel'):GetComponent('LuaBehaviour')"
                      ":RemoveClick(GameObject.Find('Probe_Control'))"));
      engine::Ref<GameObject> host(panel);
      auto close = [this, host] {
        Run("heard = heard + 1");
        if (host) script::PanelManager::ClosePanelUI(host.get());
      };
      if (r.toggle)
        control->GetComponent<engine::Toggle>()->onValueChanged.AddListener([close](bool) { close(); });
      else
        control->GetComponent<engine::Button>()->onClick.AddListener(close);
    } else {
      ASSERT_TRUE(Run(R"(
        local panel = GameObject.Find("UI_Hint_Panel")
        local control = GameObject.Find("Probe_Control")
        panel:GetComponent("LuaBehaviour"):AddClick(control, function()
          heard = heard + 1
          if takesAway == "panel" then ClientFramework.PanelManager.ClosePanelUI(panel)
          else GameObject.Destroy(control) end
        end, false)
      )"));
    }
    engine::Input::InjectTap(0, ScreenOf(control));
    engine::Input::InjectTap(1, ScreenOf(control));
    Step(2);
    EXPECT_EQ(Number("heard"), 1) << "the control going away takes no second tap";
    if (GameObject::Find("UI_Hint_Panel"))
      Run("ClientFramework.PanelManager.ClosePanelUI(GameObject.Find('UI_Hint_Panel'))");
    Step(2);
    EXPECT_EQ(GameObject::Find("UI_Hint_Panel"), nullptr);
  }
}

// A script pauses the game from a button or a toggle of its panel (the
// game manager's time scale set to 0) and resumes it from another button,
// or from the same toggle switched back, a second later. The click windows
// keep a quick second touch out and end with the time the player waits:
// the resume goes through, the pause stands meanwhile. Measured on the
// game clock, which stands still at a scale of 0, the window of the pause
// never ended and every later click was dropped: the player was stuck.
TEST_F(WidgetsOnClient, AClickWindowOpenedWhileTheGameIsPausedEndsAsThePlayerWaits) {
  const struct {
    const char* what;
    bool toggle;
  } rows[] = {
      {"a pause button and a resume button", false},
      {"a toggle switched on to pause and off to resume", true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    GameObject* panel = OpenPanel("UI_Hint_Panel");
    ASSERT_NE(panel, nullptr);
    GameObject* pause = UiObject("Probe_Pause", {-250, 0}, {200, 120}, panel);
    pause->AddComponent<engine::Image>();
    GameObject* resume = pause;
    if (r.toggle) {
      pause->AddComponent<engine::Toggle>()->SetIsOnWithoutNotify(false);
    } else {
      pause->AddComponent<engine::Button>();
      resume = UiObject("Probe_Resume", {250, 0}, {200, 120}, panel);
      resume->AddComponent<engine::Image>();
      resume->AddComponent<engine::Button>();
    }
    ASSERT_TRUE(Run(R"(
      heard = ""
      local behaviour = GameObject.Find("UI_Hint_Panel"):GetComponent("LuaBehaviour")
      local gm = ClientFramework.LuaHelper.GetGameManager()
      local pause = GameObject.Find("Probe_Pause")
      local resume = GameObject.Find("Probe_Resume")
      if resume then
        behaviour:AddClick(pause, function() heard = heard .. "pause," gm:SetTimeScale(0) end)
        behaviour:AddClick(resume, function() heard = heard .. "resume," gm:SetTimeScale(1) end)
      else
        behaviour:AddClick(pause, function(go, on)
          if gm:GetTimeScale() == 1 then heard = heard .. "pause," gm:SetTimeScale(0)
          else heard = heard .. "resume," gm:SetTimeScale(1) end
        end)
      end
    )"));
    Step(60);  // past the demo panel's own press and its window
    ASSERT_EQ(engine::Input::RaycastUI(ScreenOf(pause)), pause);
    ASSERT_EQ(engine::Input::RaycastUI(ScreenOf(resume)), resume);
    Tap(ScreenOf(pause));
    EXPECT_EQ(String("heard"), "pause,");
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    Tap(ScreenOf(resume));  // a quick second touch: the window keeps it out
    EXPECT_EQ(String("heard"), "pause,");
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    Step(60);  // a second of the player's time
    Tap(ScreenOf(resume));
    EXPECT_EQ(String("heard"), "pause,resume,") << "the resume took its tap";
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    Run("ClientFramework.LuaHelper.GetGameManager():SetTimeScale(1)");
    Run("ClientFramework.PanelManager.ClosePanelUI(GameObject.Find('UI_Hint_Panel'))");
    Step(2);
    EXPECT_EQ(GameObject::Find("UI_Hint_Panel"), nullptr);
  }
}

TEST_F(WidgetsOnClient, RaisingTheReplaceQueuesMaxCountShowsTheWaitingRequests) {
  UiObject("Probe_Queue", {0, 0}, {300, 300});
  UiObject("Probe_Item", {0, 0}, {20, 20});
  ASSERT_TRUE(Run(R"(
    shown = 0
    local item = GameObject.Find("Probe_Item")
    item:SetActive(false)
    queue = GameObject.Find("Probe_Queue"):AddComponent("UIReplaceDisplayItem")
    queue.Prefab = item
    queue.MaxCount = 1
    queue.RemainSeconds = 30
    queue.MinSeconds = 30
    queue.OnShowNext = function(go) shown = shown + 1 end
    for i = 1, 3 do queue:AddOne() end
  )"));
  EXPECT_EQ(Number("shown"), 1) << "one place, two requests wait";
  ASSERT_TRUE(Run("queue.MaxCount = 3"));
  Step();
  EXPECT_EQ(Number("shown"), 3) << "the places the raise opened are filled";
  ASSERT_TRUE(Run("queue:AddOne()"));
  EXPECT_EQ(Number("shown"), 3) << "all three places taken: the fourth waits";
}

// A script that destroys each copy as it hides: the queue's next request
// gets a live copy, made anew, where it was handed the destroyed one (nil)
// and its place stayed taken by nothing until the next replacement.
TEST_F(WidgetsOnClient, AReplaceQueuesCopyDestroyedAfterItsHideIsNotShownAgain) {
  GameObject* box = UiObject("Probe_Queue", {0, 0}, {300, 300});
  UiObject("Probe_Item", {0, 0}, {20, 20});
  ASSERT_TRUE(Run(R"(
    shown, live = 0, 0
    local item = GameObject.Find("Probe_Item")
    item:SetActive(false)
    queue = GameObject.Find("Probe_Queue"):AddComponent("UIReplaceDisplayItem")
    queue.Prefab = item
    queue.MaxCount = 1
    queue.RemainSeconds = 0.1
    queue.MinSeconds = 30
    queue.OnShowNext = function(go)
      shown = shown + 1
      if go ~= nil and go.activeSelf then live = live + 1 end
    end
    queue.OnHide = function(go) GameObject.Destroy(go) end
    queue:AddOne()
  )"));
  EXPECT_EQ(Number("live"), 1);
  Step(20);
  EXPECT_EQ(box->transform()->childCount(), 0) << "the hidden copy was destroyed";
  ASSERT_TRUE(Run("queue:AddOne()"));
  EXPECT_EQ(Number("shown"), 2);
  EXPECT_EQ(Number("live"), 2) << "the second request is shown on a live copy";
  ASSERT_EQ(box->transform()->childCount(), 1);
  EXPECT_TRUE(box->transform()->GetChild(0)->gameObject()->activeSelf());
}

// A script that destroys each copy as it hides, while a request waits for
// the place: the waiting request is shown in the same frame, and the copy
// just destroyed goes at the end of it, so the request is shown on another
// copy, there the frame after. The queue handed it the destroyed copy, and
// the place stood empty until the next replacement. Each row: how the copy
// is hidden.
TEST_F(WidgetsOnClient, AReplaceQueuesCopyDestroyedAsItHidesIsNotShownForTheWaitingRequest) {
  const struct {
    const char* what;
    const char* minSeconds;  // the script's MinSeconds
    const char* hide;        // run after the two requests, then two frames
  } rows[] = {
      {"the script hides it (ForceHide)", "30", "queue:ForceHide(first)"},
      {"the waiting request replaces it", "0.05", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    UiObject("Probe_Queue", {0, 0}, {300, 300});
    UiObject("Probe_Item", {0, 0}, {20, 20});
    ASSERT_TRUE(Run(std::string(R"(
      local item = GameObject.Find("Probe_Item")
      item:SetActive(false)
      queue = GameObject.Find("Probe_Queue"):AddComponent("UIReplaceDisplayItem")
      queue.Prefab = item
      queue.MaxCount = 1
      queue.RemainSeconds = 30
      queue.MinSeconds = )") + r.minSeconds + R"(
      given = {}
      queue.OnShowNext = function(go) given[#given + 1] = go end
      queue.OnHide = function(go) GameObject.Destroy(go) end
      queue:AddOne()
      first = given[1]
      queue:AddOne()
    )"));
    ASSERT_TRUE(Run(r.hide));
    Step(10);
    ASSERT_TRUE(Run("count = #given last = given[#given] kept = not IsNull(last) and last.activeSelf"));
    EXPECT_EQ(Number("count"), 2) << "the waiting request is shown";
    EXPECT_TRUE(Global("kept").AsBool()) << "on a copy that is there";
    ASSERT_TRUE(Run(R"(
      queue.OnHide, queue.OnShowNext, queue, given, first, last = nil, nil, nil, nil, nil, nil
      GameObject.Destroy(GameObject.Find("Probe_Queue"))
      GameObject.Destroy(GameObject.Find("Probe_Item"))
    )"));
    Step();
  }
}

// A script that destroys a copy while it is shown (its own close button, a
// refresh that clears the container), a request waiting for the place: the
// place is free once the copy is gone, and the waiting request is shown in
// it on a live copy; no hide is reported for the copy the queue no longer
// holds. The destroyed copy kept its place: its hide timer found no object
// to hide, so the request waited until the replacement time of the copy
// that was no more, and the script's OnHide was then handed nil.
TEST_F(WidgetsOnClient, AReplaceQueuesCopyDestroyedWhileShownGivesUpItsPlace) {
  UiObject("Probe_Queue", {0, 0}, {300, 300});
  UiObject("Probe_Item", {0, 0}, {20, 20});
  ASSERT_TRUE(Run(R"(
    local item = GameObject.Find("Probe_Item")
    item:SetActive(false)
    queue = GameObject.Find("Probe_Queue"):AddComponent("UIReplaceDisplayItem")
    queue.Prefab = item
    queue.MaxCount = 1
    queue.RemainSeconds = 0.5
    queue.MinSeconds = 30
    given, hides = {}, ""
    queue.OnShowNext = function(go) given[#given + 1] = go end
    queue.OnHide = function(go) hides = hides .. (IsNull(go) and "nil " or "copy ") end
    queue:AddOne()
    GameObject.Destroy(given[1])
  )"));
  Step(2);
  ASSERT_TRUE(Run("queue:AddOne()"));
  Step(2);
  ASSERT_TRUE(Run("count = #given last = given[#given] kept = not IsNull(last) and last.activeSelf"));
  EXPECT_EQ(Number("count"), 2) << "the waiting request is shown in the place given up";
  EXPECT_TRUE(Global("kept").AsBool()) << "on a copy that is there";
  Step(60);
  EXPECT_EQ(String("hides"), "copy ") << "the copy shown hid itself; nothing was reported for the destroyed one";
  ASSERT_TRUE(Run(R"(
    queue.OnHide, queue.OnShowNext, queue, given, last = nil, nil, nil, nil, nil
    GameObject.Destroy(GameObject.Find("Probe_Queue"))
    GameObject.Destroy(GameObject.Find("Probe_Item"))
  )"));
  Step();
}

// A template whose copy is the queue itself (a path of "" names the
// component's own object), or a script that names the queue or what holds
// it: each copy was made of the queue with every copy shown so far, so 16
// requests made 2^16 objects and a few more filled the memory. No copy is
// made, as without a template (the requests wait), with an error line said
// once.
TEST_F(WidgetsOnClient, AReplaceQueueWhoseTemplateHoldsItMakesNoCopy) {
  struct Row {
    const char* what;
    const char* prefab;  // the template's Prefab path, or null
    const char* script;  // what the script sets Prefab to, or null
  } rows[] = {
      {"the template names the queue", "\"\"", nullptr},
      {"a script names the queue", nullptr, "queue.gameObject"},
      {"a script names what holds the queue", nullptr, "queue.transform.parent.gameObject"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    GameObject* holder = UiObject("Probe_Holder", {0, 0}, {300, 300});
    const auto tpl = engine::Template::Parse(
        std::string(R"({"name": "Probe_Queue", "rect": true, "sizeDelta": [300, 300],
          "components": [{"type": "UIReplaceDisplayItem", "MaxCount": 20, "RemainSeconds": 30, "MinSeconds": 30)") +
        (row.prefab ? std::string(R"(, "Prefab": )") + row.prefab : std::string()) + "}]}");
    ASSERT_TRUE(tpl.has_value());
    GameObject* box = engine::Object::Instantiate(*tpl, holder->transform());
    box->SetName("Probe_Queue");
    box->SetLayer(ui::UIManager::kUILayer);
    Step();
    engine::LogCapture log;
    ASSERT_TRUE(Run(std::string(R"(
      shown = 0
      queue = GameObject.Find("Probe_Queue"):GetComponent("UIReplaceDisplayItem")
      queue.OnShowNext = function(go) shown = shown + 1 end
    )") + (row.script ? std::string("queue.Prefab = ") + row.script : std::string()) + R"(
      for i = 1, 16 do queue:AddOne() end
    )"));
    Step(2);
    EXPECT_EQ(Number("shown"), 0);
    EXPECT_EQ(box->transform()->childCount(), 0) << "no copy made";
    EXPECT_EQ(holder->transform()->childCount(), 1);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u) << "said once";
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "[UIReplaceDisplayItem] 'Probe_Queue' "));
    ASSERT_TRUE(Run("queue.OnShowNext = nil queue = nil"));
    engine::Object::Destroy(holder);
    Step();
  }
}

// A script that asks for the next copy as each one hides (a rolling line of
// notices), on a queue whose copies hide at once or are replaced at once:
// the request its hide asks for is served after the hide, and the copy shown
// for it stays until the next frame. The copy was hidden or replaced again
// in the same pass or round, which asked for the next, so the frame (or the
// script's second request) never ended.
TEST_F(WidgetsOnClient, AReplaceQueueWhoseHideAsksForTheNextTurnsOneCopyAFrame) {
  struct Row {
    const char* what;
    float remainSeconds, minSeconds;
    int requests;       // asked by the script at the start
    int shown, hidden;  // after those requests
  } rows[] = {
      {"copies hide at once", 0.0f, 30.0f, 1, 1, 0},
      {"copies are replaced at once", 30.0f, 0.0f, 2, 2, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    UiObject("Probe_Queue", {0, 0}, {300, 300});
    UiObject("Probe_Item", {0, 0}, {20, 20});
    const test_support::Watchdog guard(std::chrono::seconds(20));
    ASSERT_TRUE(Run(R"(
      shown, hidden = 0, 0
      local item = GameObject.Find("Probe_Item")
      item:SetActive(false)
      queue = GameObject.Find("Probe_Queue"):AddComponent("UIReplaceDisplayItem")
      queue.Prefab = item
      queue.MaxCount = 1
      queue.RemainSeconds = )" + std::to_string(row.remainSeconds) + R"(
      queue.MinSeconds = )" + std::to_string(row.minSeconds) + R"(
      queue.OnShowNext = function(go) shown = shown + 1 end
      queue.OnHide = function(go) hidden = hidden + 1 queue:AddOne() end
      for i = 1, )" + std::to_string(row.requests) + R"( do queue:AddOne() end
    )"));
    EXPECT_EQ(Number("shown"), row.shown);
    EXPECT_EQ(Number("hidden"), row.hidden);
    Step(3);
    EXPECT_EQ(Number("hidden"), row.hidden + 3) << "one copy goes each frame";
    EXPECT_EQ(Number("shown"), row.shown + 3) << "and the next takes its place until the next frame";
    ASSERT_TRUE(Run(R"(
      queue.OnHide, queue.OnShowNext = nil, nil
      GameObject.Destroy(GameObject.Find("Probe_Queue"))
      GameObject.Destroy(GameObject.Find("Probe_Item"))
      queue = nil
    )"));
    Step();
  }
}

// A hand refreshed or hidden while a finger drags one of its cards: the
// scripts destroy the card, or hide its hand, mid-drag, and the icon that
// follows the finger under a layer of its own (SetParent) goes with the
// card, where it stayed on the screen for good, following nothing. A hand
// shown again drags its card anew.
TEST_F(WidgetsOnClient, AnIconOutOfItsCardGoesWhenTheCardIsDestroyedOrHiddenMidDrag) {
  struct Row {
    const char* what;
    const char* midDrag;  // run on the card's second move
    bool destroyed;
  } rows[] = {
      {"destroyed", R"(GameObject.Destroy(GameObject.Find("Probe_Card")))", true},
      {"hidden with its hand", R"(GameObject.Find("Probe_Hand"):SetActive(false))", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    GameObject* layer = UiObject("Probe_DragLayer", {0, 0}, {600, 600});
    GameObject* hand = UiObject("Probe_Hand", {0, 0}, {600, 600});
    GameObject* card = UiObject("Probe_Card", {-100, 0}, {80, 120}, hand);
    card->AddComponent<engine::Image>();
    ASSERT_TRUE(Run(std::string(R"(
      moves, under = 0, nil
      local card = GameObject.Find("Probe_Card"):AddComponent("DragHandCard")
      card:SetParent(GameObject.Find("Probe_DragLayer").transform)
      card.OnDragStay = function()
        moves = moves + 1
        if moves == 1 then under = GameObject.Find("Probe_DragLayer").transform.childCount end
        if moves == 2 then )") + r.midDrag + R"( end
      end
    )"));
    Drag(card, {200, 0});
    Step(2);
    ASSERT_GE(Number("moves"), 2);
    ASSERT_EQ(Number("under"), 1) << "the icon followed the finger under the layer";
    EXPECT_EQ(static_cast<bool>(engine::Ref<GameObject>(card)), !r.destroyed);
    EXPECT_EQ(layer->transform()->childCount(), 0) << "the icon is gone with its card";
    if (!r.destroyed) {
      hand->SetActive(true);
      Step();
      ASSERT_TRUE(Run("moves = 10"));
      Drag(card, {200, 0});
      Step(2);
      EXPECT_GT(Number("moves"), 10) << "the card drags again";
      EXPECT_EQ(layer->transform()->childCount(), 0) << "the new drag's icon went with its end";
    }
    engine::Object::DestroyImmediate(layer);
    engine::Object::DestroyImmediate(hand);
  }
}

// A card of the shipped list (UI_WarpList) that a script made a hand card
// letting vertical moves scroll the list: the finger pulls the list past
// its top through the card, and the script hides the card before the lift,
// still deciding. The lift reaches no inactive card, so the list got no end
// of its drag from it and stayed pulled past its top, in its drag for good.
TEST_F(WidgetsOnClient, AHandCardHiddenWhileItScrollsItsListEndsTheListsDrag) {
  ShippedListCard c;
  ASSERT_NO_FATAL_FAILURE(MakeShippedListCard(c));
  GameObject* list = c.list;
  engine::ScrollRect* scroll = c.scroll;
  engine::RectTransform* content = c.content;
  engine::Transform* item = c.item;
  ASSERT_TRUE(Run(R"(
    drags = 0
    local card = GameObject.Find("Probe_Card"):AddComponent("DragHandCard")
    card.hasScroll = true
    card.isDragY = false
    card.DragBeginFun = function() drags = drags + 1 end
  )"));
  const Vector2 top = content->anchoredPosition();
  const Vector2 at = ScreenOf(item->gameObject(), item->gameObject()->rectTransform()->rect().center());
  ASSERT_EQ(engine::Input::RaycastUI(at), item->gameObject()) << "the finger goes down on the card";
  const Vector2 by = ScreenOf(list, {0, -150}) - ScreenOf(list);
  Hold(at, by, 6);
  ASSERT_EQ(Number("drags"), 0) << "no card drag: the list scrolls";
  ASSERT_TRUE(scroll->isDragging());
  ASSERT_LT(content->anchoredPosition().y, top.y - 10.0f) << "pulled past its top";
  ASSERT_TRUE(Run(R"(GameObject.Find("Probe_Card"):SetActive(false))"));
  Step();
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at + by);
  Step(300);
  EXPECT_FALSE(scroll->isDragging());
  EXPECT_NEAR(content->anchoredPosition().y, top.y, 1e-3f) << "back on its bound";
  ASSERT_TRUE(Run("GameObject.Destroy(probe) probe = nil"));
  Step();
}

// A card of the shipped list whose script hides it as its drag begins (the
// begin callback): the hide ends the drag there. Shown again, the card
// lets a vertical move scroll the list, and the lift ends the list's drag
// and is no drop. The drag went on after the begin callback as if the card
// still dragged its icon, so the next gesture's end was taken for the end
// of a card drag: the script heard a drop, and the list, never told the
// end of its drag, stayed pulled past its top.
TEST_F(WidgetsOnClient, AHandCardHiddenByItsDragsBeginCallbackEndsThatDragThere) {
  ShippedListCard c;
  ASSERT_NO_FATAL_FAILURE(MakeShippedListCard(c));
  GameObject* list = c.list;
  engine::ScrollRect* scroll = c.scroll;
  engine::RectTransform* content = c.content;
  engine::Transform* item = c.item;
  ASSERT_TRUE(Run(R"(
    begins, stays, ends = 0, 0, 0
    card = GameObject.Find("Probe_Card"):AddComponent("DragHandCard")
    card.hasScroll = true
    card.isDragY = false
    card.DragBeginFun = function()
      begins = begins + 1
      card.gameObject:SetActive(false)
    end
    card.OnDragStay = function() stays = stays + 1 end
    card.DragEndFun = function() ends = ends + 1 end
  )"));
  const Vector2 top = content->anchoredPosition();
  const Vector2 at = ScreenOf(item->gameObject(), item->gameObject()->rectTransform()->rect().center());
  ASSERT_EQ(engine::Input::RaycastUI(at), item->gameObject()) << "the finger goes down on the card";
  // Sideways: a card drag, whose begin hides the card.
  Hold(at, ScreenOf(list, {120, 0}) - ScreenOf(list), 6);
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at + (ScreenOf(list, {120, 0}) - ScreenOf(list)));
  Step(2);
  ASSERT_EQ(Number("begins"), 1);
  EXPECT_EQ(Number("stays"), 0) << "a hidden card is not dragged";
  ASSERT_TRUE(Run("card.gameObject:SetActive(true)"));
  Step(2);
  ASSERT_EQ(engine::Input::RaycastUI(at), item->gameObject()) << "the card is back under the finger";
  // Down: the list scrolls, pulled past its top, and the finger lifts.
  const Vector2 by = ScreenOf(list, {0, -150}) - ScreenOf(list);
  Hold(at, by, 6);
  ASSERT_TRUE(scroll->isDragging());
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at + by);
  Step(300);
  EXPECT_EQ(Number("ends"), 0) << "the scroll was no drop";
  EXPECT_FALSE(scroll->isDragging());
  EXPECT_NEAR(content->anchoredPosition().y, top.y, 1e-3f) << "back on its bound";
  ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, card = nil, nil"));
  Step();
}

// A card of the shipped list that lets vertical moves scroll the list,
// moved by its script out of the list onto a board while it scrolls the
// list: the list keeps that drag to its end, and a vertical drag on the card
// at the board later scrolls no list. The card kept the list it had found
// three levels up and handed that list the later drag too, which scrolled
// under a finger that was on the board.
TEST_F(WidgetsOnClient, AHandCardMovedOutOfItsListScrollsThatListNoMore) {
  ShippedListCard c;
  ASSERT_NO_FATAL_FAILURE(MakeShippedListCard(c));
  GameObject* list = c.list;
  engine::ScrollRect* scroll = c.scroll;
  engine::RectTransform* content = c.content;
  engine::Transform* item = c.item;
  ASSERT_TRUE(Run(R"(
    drags = 0
    card = GameObject.Find("Probe_Card"):AddComponent("DragHandCard")
    card.hasScroll = true
    card.isDragY = false
    card.DragBeginFun = function() drags = drags + 1 end
  )"));
  const Vector2 at = ScreenOf(item->gameObject(), item->gameObject()->rectTransform()->rect().center());
  ASSERT_EQ(engine::Input::RaycastUI(at), item->gameObject()) << "the finger goes down on the card";
  // The list scrolls through the card, and the script moves the card onto
  // a board laid over the list's screen before the lift.
  const Vector2 first = content->anchoredPosition();
  const Vector2 down = ScreenOf(list, {0, -40}) - ScreenOf(list);
  Hold(at, down, 6);
  ASSERT_TRUE(scroll->isDragging());
  ASSERT_LT(content->anchoredPosition().y, first.y - 10.0f);
  GameObject* board = UiObject("Probe_Board", {0, 0}, {300, 300}, GameObject::Find("UICanvas"));
  board->transform()->SetAsLastSibling();
  board->AddComponent<engine::Image>();
  ASSERT_TRUE(Run(R"(
    card.transform:SetParent(GameObject.Find("Probe_Board").transform)
    card.transform.anchoredPosition = Vector2.New(0, 0)
  )"));
  Step();
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at + down);
  Step(300);
  ASSERT_FALSE(scroll->isDragging()) << "the list ended the drag it began";
  ASSERT_NEAR(content->anchoredPosition().y, first.y, 1e-3f) << "back on its bound";
  // A vertical drag on the card at the board.
  const Vector2 on = ScreenOf(item->gameObject(), item->gameObject()->rectTransform()->rect().center());
  ASSERT_EQ(engine::Input::RaycastUI(on), item->gameObject()) << "the finger goes down on the card at the board";
  const Vector2 by = ScreenOf(list, {0, -150}) - ScreenOf(list);
  Hold(on, by, 6);
  EXPECT_FALSE(scroll->isDragging()) << "no list is under the card";
  EXPECT_NEAR(content->anchoredPosition().y, first.y, 1e-3f) << "the list stays where it was";
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, on + by);
  Step(300);
  EXPECT_EQ(Number("drags"), 0) << "vertical moves are no card drag";
  EXPECT_NEAR(content->anchoredPosition().y, first.y, 1e-3f);
  ASSERT_TRUE(Run("GameObject.Destroy(probe) probe, card = nil, nil"));
  engine::Object::DestroyImmediate(board);
  Step();
}

// A card that drags itself, whose script lets go of it mid-drag (clears
// m_DraggingIcon on a move, as a script that takes the icon over does): the
// next move takes the card up again, and after the lift the card takes the
// finger as before. Each take-up switched the card's hits off anew, and the
// end switched only the last one back on: the card took no finger again.
TEST_F(WidgetsOnClient, ASelfDraggingCardLetGoMidDragTakesTheFingerAgainAfterItsEnd) {
  GameObject* hand = UiObject("Probe_Hand", {0, 0}, {600, 600});
  GameObject* card = UiObject("Probe_Card", {-100, 0}, {80, 120}, hand);
  card->AddComponent<engine::Image>();
  ASSERT_TRUE(Run(R"(
    begins, moves, ends = 0, 0, 0
    card = GameObject.Find("Probe_Card"):AddComponent("DragHandCard")
    card.isSelf = true
    card:SetParent(GameObject.Find("Probe_Hand").transform)
    card.DragBeginFun = function() begins = begins + 1 end
    card.OnDragStay = function()
      moves = moves + 1
      if moves == 2 then card.m_DraggingIcon = nil end
    end
    card.DragEndFun = function() ends = ends + 1 end
  )"));
  Drag(card, {150, 0});
  Step(2);
  ASSERT_EQ(Number("begins"), 2) << "let go, the card was taken up again";
  ASSERT_EQ(Number("ends"), 1);
  ASSERT_TRUE(static_cast<bool>(engine::Ref<GameObject>(card))) << "a card that drags itself outlives its drag";
  EXPECT_EQ(engine::Input::RaycastUI(ScreenOf(card)), card) << "the card takes the finger again";
  Drag(card, {-150, 0});
  Step(2);
  EXPECT_EQ(Number("begins"), 3) << "the card drags again";
  EXPECT_EQ(Number("ends"), 2);
  ASSERT_TRUE(Run("card = nil"));
  engine::Object::DestroyImmediate(hand);
}

// A hand card pulled towards one slot by a finger while a second finger,
// laid on the card meanwhile, pulls at it towards another slot and lifts
// there first. The card is one card, dragged by the finger its drag began
// with: one begin, one drop (on that finger's slot) and one end. The second
// finger took the icon over, its lift dropped the card on its slot and
// ended the drag, and the first finger's next move took the card up again:
// the one card was dropped on both slots.
TEST_F(WidgetsOnClient, AHandCardKeepsToTheFingerItsDragBeganWith) {
  GameObject* layer = UiObject("Probe_DragLayer", {0, 0}, {800, 800});
  GameObject* hand = UiObject("Probe_Hand", {0, 0}, {800, 800});
  GameObject* card = UiObject("Probe_Card", {-200, 0}, {80, 120}, hand);
  card->AddComponent<engine::Image>();
  GameObject* slotA = UiObject("Probe_SlotA", {150, 150}, {120, 120}, hand);
  slotA->AddComponent<engine::Image>();
  GameObject* slotB = UiObject("Probe_SlotB", {150, -150}, {120, 120}, hand);
  slotB->AddComponent<engine::Image>();
  ASSERT_TRUE(Run(R"(
    begins, ends, drops = 0, 0, ""
    local card = GameObject.Find("Probe_Card"):AddComponent("DragHandCard")
    card.DragParam = 7
    card:SetParent(GameObject.Find("Probe_DragLayer").transform)
    card.DragBeginFun = function() begins = begins + 1 end
    card.DragEndFun = function() ends = ends + 1 end
    for _, name in ipairs({"A", "B"}) do
      local slot = GameObject.Find("Probe_Slot" .. name):AddComponent("DropHandCard")
      slot.GetDropFun = function(p) drops = drops .. name .. p end
    end
  )"));
  Step();
  const Vector2 at = ScreenOf(card);
  const Vector2 toA = ScreenOf(slotA) - at;
  const Vector2 toB = ScreenOf(slotB) - at;
  Hold(at, toA, 6);
  ASSERT_EQ(Number("begins"), 1) << "the first finger drags the card";
  ASSERT_EQ(engine::Input::RaycastUI(at), card) << "the icon lets the second finger reach the card";
  engine::Input::InjectTouch(1, engine::TouchPhase::Began, at);
  Step();
  for (int i = 1; i <= 4; ++i) {
    engine::Input::InjectTouch(1, engine::TouchPhase::Moved, at + toB * (static_cast<float>(i) / 4.0f));
    Step();
  }
  engine::Input::InjectTouch(1, engine::TouchPhase::Ended, at + toB);
  Step(2);
  EXPECT_EQ(String("drops"), "") << "the second finger's lift drops nothing";
  EXPECT_EQ(Number("ends"), 0) << "the second finger's lift ends no drag";
  engine::Input::InjectTouch(0, engine::TouchPhase::Moved, at + toA + Vector2(3.0f, 0.0f));
  Step();
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at + toA);
  Step(2);
  EXPECT_EQ(Number("begins"), 1);
  EXPECT_EQ(String("drops"), "A7") << "dropped once, where its finger lifted";
  EXPECT_EQ(Number("ends"), 1);
  EXPECT_EQ(layer->transform()->childCount(), 0) << "the icon went with the drag's end";
  // The card drags again, with either finger.
  engine::Input::InjectTouch(1, engine::TouchPhase::Began, at);
  Step();
  engine::Input::InjectTouch(1, engine::TouchPhase::Moved, at + toB);
  Step();
  engine::Input::InjectTouch(1, engine::TouchPhase::Ended, at + toB);
  Step(2);
  EXPECT_EQ(Number("begins"), 2);
  EXPECT_EQ(String("drops"), "A7B7");
  EXPECT_EQ(Number("ends"), 2);
  engine::Object::DestroyImmediate(layer);
  engine::Object::DestroyImmediate(hand);
}

// A hand card played on a slot whose drop callback takes the card out of
// the hand by hiding it (a hand that shows fewer cards now): the drop is
// the end of the card's drag all the same, so the card's end callback
// follows the drop, and the icon goes. The lift's end of the drag then
// reached no inactive card: the script heard the drop and never the end,
// its drag left open for good (its hand kept waiting for the card back).
TEST_F(WidgetsOnClient, AHandCardHiddenByTheDropOnItsSlotStillHearsItsDragsEnd) {
  GameObject* layer = UiObject("Probe_DragLayer", {0, 0}, {800, 800});
  GameObject* hand = UiObject("Probe_Hand", {0, 0}, {800, 800});
  GameObject* card = UiObject("Probe_Card", {-200, 0}, {80, 120}, hand);
  card->AddComponent<engine::Image>();
  GameObject* slot = UiObject("Probe_Slot", {150, 0}, {120, 120}, hand);
  slot->AddComponent<engine::Image>();
  ASSERT_TRUE(Run(R"(
    said = ""
    card = GameObject.Find("Probe_Card"):AddComponent("DragHandCard")
    card.DragParam = 4
    card:SetParent(GameObject.Find("Probe_DragLayer").transform)
    card.DragBeginFun = function() said = said .. "begin " end
    card.DragEndFun = function(p, q)
      said = said .. "end" .. p .. (IsNull(card.m_DraggingIcon) and "" or "+icon") .. " "
    end
    local slot = GameObject.Find("Probe_Slot"):AddComponent("DropHandCard")
    slot.GetDropFun = function(p)
      said = said .. "drop" .. p .. " "
      card.gameObject:SetActive(false)
    end
  )"));
  Step();
  Drag(card, {350, 0});
  Step(2);
  EXPECT_EQ(String("said"), "begin drop4 end4+icon ") << "the drop, then the end with the icon still out";
  EXPECT_EQ(layer->transform()->childCount(), 0) << "the icon went with the drag's end";
  // Shown again, the card drags anew and its next lift off the slot ends it.
  card->SetActive(true);
  Step();
  ASSERT_TRUE(Run(R"(said = "")"));
  Drag(card, {0, 150});
  Step(2);
  EXPECT_EQ(String("said"), "begin end4+icon ");
  EXPECT_EQ(layer->transform()->childCount(), 0);
  ASSERT_TRUE(Run("card = nil"));
  engine::Object::DestroyImmediate(layer);
  engine::Object::DestroyImmediate(hand);
}

// Two fingers carry two cards of the hand onto a slot and lift in one
// frame: the first card's drop plays it and ends the battle, taking the
// hand with its slot away, uses the slot up, taking the slot away, or
// discards the other card; each goes at the frame's end, so the second lift
// still finds the card and the slot there. A drop where the card or the slot is on its way out
// plays nothing: the slot's script hears the first drop alone, and both
// drags end as before (each card's end callback, the icons gone). The
// second card was played as well: after the battle's end, on a slot
// already used, or discarded. Each row: what the first drop takes away.
TEST_F(WidgetsOnClient, ADropWhereTheCardOrTheSlotGoesAtTheFramesEndPlaysNothing) {
  for (const char* takesAway : {"Probe_Hand", "Probe_Slot", "Probe_Card2"}) {
    SCOPED_TRACE(takesAway);
    GameObject* layer = UiObject("Probe_DragLayer", {0, 0}, {800, 800});
    GameObject* hand = UiObject("Probe_Hand", {0, 0}, {800, 800});
    GameObject* cards[2] = {UiObject("Probe_Card1", {-250, 150}, {80, 120}, hand),
                            UiObject("Probe_Card2", {-250, -150}, {80, 120}, hand)};
    for (GameObject* c : cards) c->AddComponent<engine::Image>();
    GameObject* slot = UiObject("Probe_Slot", {150, 0}, {200, 200}, hand);
    slot->AddComponent<engine::Image>();
    ASSERT_TRUE(Run(std::string(R"(
      ends, drops = 0, ""
      for i, name in ipairs({"Probe_Card1", "Probe_Card2"}) do
        local card = GameObject.Find(name):AddComponent("DragHandCard")
        card.DragParam = i
        card:SetParent(GameObject.Find("Probe_DragLayer").transform)
        card.DragEndFun = function() ends = ends + 1 end
      end
      local slot = GameObject.Find("Probe_Slot"):AddComponent("DropHandCard")
      slot.GetDropFun = function(p)
          drops = drops .. p .. ";"
        GameObject.Destroy(GameObject.Find(")") +
                    takesAway + R"("))
      end
    )"));
    Step();
    Vector2 from[2], to[2];
    for (int f = 0; f < 2; ++f) {
      from[f] = ScreenOf(cards[f]);
      to[f] = ScreenOf(slot, {f == 0 ? -30.0f : 30.0f, 0.0f});
      engine::Input::InjectTouch(f, engine::TouchPhase::Began, from[f]);
    }
    Step();
    for (int i = 1; i <= 6; ++i) {
      for (int f = 0; f < 2; ++f)
        engine::Input::InjectTouch(f, engine::TouchPhase::Moved,
                                   from[f] + (to[f] - from[f]) * (static_cast<float>(i) / 6.0f));
      Step();
    }
    ASSERT_EQ(layer->transform()->childCount(), 2) << "both cards are carried";
    for (int f = 0; f < 2; ++f) engine::Input::InjectTouch(f, engine::TouchPhase::Ended, to[f]);
    Step(2);
    EXPECT_EQ(String("drops"), "1;") << "the first drop plays its card; the second plays nothing";
    EXPECT_EQ(Number("ends"), 2) << "both drags end";
    EXPECT_EQ(layer->transform()->childCount(), 0) << "the icons went with the drags' ends";
    engine::Object::DestroyImmediate(layer);
    if (GameObject* left = GameObject::Find("Probe_Hand")) engine::Object::DestroyImmediate(left);
    Step();
  }
}

// A dropdown whose script refills it with fewer options than the chosen
// one's place (a list that shrank since the player chose): the choice
// moves to the last option there is, the caption shows it, and the
// script's change callback hears the new index. The choice moved without
// a word: the player saw one option while the script, told nothing, still
// acted on a place the list no longer had.
TEST_F(WidgetsOnClient, ADropdownRefilledShorterThanItsChoiceTellsItsScriptWhereTheChoiceWent) {
  GameObject* go = UiObject("Probe_Dropdown", {0, 0}, {240, 40});
  go->AddComponent<engine::Image>();
  auto* dd = go->AddComponent<engine::Dropdown>();
  GameObject* label = UiObject("Probe_Label", {0, 0}, {240, 40}, go);
  auto* caption = label->AddComponent<engine::Text>();
  dd->set_captionText(caption);
  ASSERT_TRUE(Run(R"(
    heard = ""
    helper = GameObject.Find("Probe_Dropdown"):AddComponent("DropDownHelper")
    helper.OnOptionsChanged = function(i) heard = heard .. i .. " " end
  )"));
  Step();
  ASSERT_TRUE(Run(R"(
    helper:AddOption("Fire", true, false)
    helper:AddOption("Water", false, false)
    helper:AddOption("Wind", false, false)
    helper:AddOption("Earth", false, true)
    helper:SetValue(3)
  )"));
  ASSERT_EQ(String("heard"), "3 ");
  ASSERT_EQ(caption->text(), "Earth");
  // Refilled with as many options or more, the choice keeps its place.
  ASSERT_TRUE(Run(R"(
    helper:AddOption("Ice", true, false)
    helper:AddOption("Mud", false, false)
    helper:AddOption("Sand", false, false)
    helper:AddOption("Rock", false, true)
  )"));
  EXPECT_EQ(String("heard"), "3 ") << "the choice stayed where it was";
  EXPECT_EQ(caption->text(), "Rock");
  ASSERT_TRUE(Run(R"(
    helper:AddOption("Fire", true, false)
    helper:AddOption("Water", false, true)
    value = helper:GetDropDownValue()
  )"));
  EXPECT_EQ(Number("value"), 1);
  EXPECT_EQ(caption->text(), "Water") << "the player sees the last option";
  EXPECT_EQ(String("heard"), "3 1 ") << "the script hears where the choice went";
  ASSERT_TRUE(Run("helper = nil"));
  engine::Object::DestroyImmediate(go);
}

// The shipped joystick panel disabled and enabled again by a script in the
// middle of a drag. A finger lifted while it is disabled leaves it touching
// until the end of the next drag; one still down when it comes back ends
// the drag when it lifts.
TEST_F(WidgetsOnClient, AJoystickDisabledMidDragEndsTheDragWhenItsFingerLiftsAfterTheEnable) {
  struct Row {
    const char* what;
    bool liftWhileDisabled;
    bool touchingAfterLift;
  } rows[] = {
      {"lifted while disabled", true, true},
      {"lifted after the enable", false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(Run(R"(
      joystick = nil
      ClientFramework.PanelManager.CreatePanel("UI_Joystick_Panel", function(_, go) joystick = go end, {})
    )"));
    ASSERT_TRUE(Frames([&] { return !Global("joystick").IsNil(); }));
    ASSERT_TRUE(Run("stick = joystick:GetComponent('UI_Joystick_Ctrl')"));
    auto* joy = GameObject::Find("UI_Joystick_Panel")->GetComponentInChildren<ui::UI_Joystick_Ctrl>();
    ASSERT_NE(joy, nullptr);
    auto touching = [&] {
      EXPECT_TRUE(Run("touching = stick.IsTouching"));
      return Global("touching").AsBool();
    };
    GameObject* bg = joy->Image_Bg.get(joy)->gameObject();
    const Vector2 at = ScreenOf(bg);
    Hold(at, Vector2(200.0f, 0.0f), 5);
    ASSERT_TRUE(touching());
    EXPECT_GT(ui::JoystickAxes::GetAxis("Horizontal"), 0.5f);
    const Vector3 direction = joy->Direction();
    const float power = joy->Power();
    ASSERT_TRUE(Run("stick.enabled = false"));
    EXPECT_TRUE(touching());
    EXPECT_EQ(joy->Direction(), direction);
    EXPECT_EQ(joy->Power(), power);
    EXPECT_EQ(ui::JoystickAxes::GetAxis("Horizontal"), 0.0f) << "a joystick that takes no touches steers nothing";
    const Vector2 end = at + Vector2(200.0f, 0.0f);
    if (r.liftWhileDisabled) {
      engine::Input::InjectTouch(0, engine::TouchPhase::Ended, end);
      Step();
      ASSERT_TRUE(Run("stick.enabled = true"));
      Step(3);
    } else {
      ASSERT_TRUE(Run("stick.enabled = true"));
      Step(3);
      EXPECT_TRUE(touching()) << "the finger is still down";
      engine::Input::InjectTouch(0, engine::TouchPhase::Ended, end);
      Step(2);
    }
    EXPECT_EQ(touching(), r.touchingAfterLift);
    if (!r.touchingAfterLift) {
      EXPECT_EQ(joy->Direction(), Vector3(0.0f));
      EXPECT_EQ(joy->Power(), power) << "the power keeps its last value";
    }
    // The next drag steers, and its end resets everything.
    engine::Input::InjectTouch(0, engine::TouchPhase::Began, at);
    Step();
    for (int i = 1; i <= 5; ++i) {
      engine::Input::InjectTouch(0, engine::TouchPhase::Moved, at - Vector2(40.0f * static_cast<float>(i), 0.0f));
      Step();
    }
    EXPECT_TRUE(touching());
    EXPECT_LT(ui::JoystickAxes::GetAxis("Horizontal"), -0.5f);
    engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at - Vector2(200.0f, 0.0f));
    Step(2);
    EXPECT_FALSE(touching());
    EXPECT_EQ(joy->Direction(), Vector3(0.0f));
    EXPECT_EQ(ui::JoystickAxes::GetAxis("Horizontal"), 0.0f);
    ASSERT_TRUE(Run("ClientFramework.PanelManager.ClosePanelUI(joystick) joystick, stick = nil, nil"));
    ASSERT_TRUE(Frames([] { return GameObject::Find("UI_Joystick_Panel") == nullptr; }));
  }
}

// The shipped joystick panel steered by one finger while a second finger
// goes down elsewhere on the screen (the other thumb on a skill button) and
// lifts again: the pan takes both fingers and the knob went to the middle
// of the two, so the other thumb's button turned the player's movement. The
// stick keeps to the finger its drag began with; when that finger lifts
// first, the drag ends there, and the finger left down steers nothing. Each
// row: which finger lifts first.
TEST_F(WidgetsOnClient, AJoystickKeepsToTheFingerItsDragBeganWith) {
  // The booted client's demo presses its start button half a second in and
  // then covers the screen for a while (the waiting overlay, a fade): the
  // fingers go down once it is done.
  Step(180);
  ui::UI_Joystick_Ctrl* joy = OpenJoystick();
  ASSERT_NE(joy, nullptr);
  GameObject* bg = joy->Image_Bg.get(joy)->gameObject();
  const Vector3 home = bg->transform()->localPosition();
  for (const bool dragFingerFirst : {false, true}) {
    SCOPED_TRACE(dragFingerFirst ? "the drag's finger lifts first" : "the second finger lifts first");
    // Each row starts with the stick where the panel puts it (a drag trails it).
    bg->transform()->SetLocalPosition(home);
    const Vector2 at = ScreenOf(bg);
    Hold(at, Vector2(200.0f, 0.0f), 5);
    ASSERT_TRUE(joy->isTouching());
    const auto steersRight = [&](const char* when) {
      SCOPED_TRACE(when);
      EXPECT_TRUE(joy->isTouching());
      EXPECT_GT(ui::JoystickAxes::GetAxis("Horizontal"), 0.95f);
      EXPECT_NEAR(ui::JoystickAxes::GetAxis("Vertical"), 0.0f, 0.05f);
      EXPECT_NEAR(joy->Direction().x, 1.0f, 1e-3f);
    };
    steersRight("one finger");
    // The other thumb, on the right of the screen, where no UI takes it
    // (the client's overlays come and go there).
    Vector2 other(-1.0f);
    for (const Vector2 f : {Vector2(0.85f, 0.85f), Vector2(0.85f, 0.5f), Vector2(0.85f, 0.15f), Vector2(0.65f, 0.65f),
                            Vector2(0.65f, 0.35f)}) {
      const Vector2 p(f.x * static_cast<float>(engine::Screen::width()), f.y * static_cast<float>(engine::Screen::height()));
      if (engine::Input::RaycastUI(p) == nullptr) {
        other = p;
        break;
      }
    }
    ASSERT_GE(other.x, 0.0f) << "a place for the other thumb";
    engine::Input::InjectTouch(1, engine::TouchPhase::Began, other);
    Step(3);
    steersRight("a second finger down");
    engine::Input::InjectTouch(1, engine::TouchPhase::Moved, other - Vector2(30.0f, 0.0f));
    Step(2);
    steersRight("the second finger moved");
    const Vector2 end = at + Vector2(200.0f, 0.0f);
    if (!dragFingerFirst) {
      engine::Input::InjectTouch(1, engine::TouchPhase::Ended, other - Vector2(30.0f, 0.0f));
      Step(2);
      steersRight("the second finger lifted");
      engine::Input::InjectTouch(0, engine::TouchPhase::Ended, end);
      Step(2);
    } else {
      engine::Input::InjectTouch(0, engine::TouchPhase::Ended, end);
      Step(2);
      EXPECT_FALSE(joy->isTouching()) << "the drag's finger is up";
      engine::Input::InjectTouch(1, engine::TouchPhase::Moved, other - Vector2(60.0f, 0.0f));
      Step(3);
      EXPECT_FALSE(joy->isTouching()) << "the finger left down steers nothing";
      EXPECT_EQ(ui::JoystickAxes::GetAxis("Horizontal"), 0.0f);
      EXPECT_EQ(ui::JoystickAxes::GetAxis("Vertical"), 0.0f);
      engine::Input::InjectTouch(1, engine::TouchPhase::Ended, other - Vector2(60.0f, 0.0f));
      Step(2);
    }
    EXPECT_FALSE(joy->isTouching());
    EXPECT_EQ(joy->Direction(), Vector3(0.0f));
    EXPECT_EQ(ui::JoystickAxes::GetAxis("Horizontal"), 0.0f);
    // The next drag, by the finger that was the second, steers as the first did.
    engine::Input::InjectTouch(1, engine::TouchPhase::Began, at);
    Step();
    for (int i = 1; i <= 5; ++i) {
      engine::Input::InjectTouch(1, engine::TouchPhase::Moved, at - Vector2(40.0f * static_cast<float>(i), 0.0f));
      Step();
    }
    EXPECT_TRUE(joy->isTouching());
    EXPECT_LT(ui::JoystickAxes::GetAxis("Horizontal"), -0.95f);
    engine::Input::InjectTouch(1, engine::TouchPhase::Ended, at - Vector2(200.0f, 0.0f));
    Step(2);
    EXPECT_FALSE(joy->isTouching());
  }
  CloseJoystick();
}

// A button the player tapped stays the event system's selected object (a
// press on nothing selectable keeps it), and the gesture layer names the
// selected object as what any later touch over the UI is over. The joystick
// took that for where its drag began: after one tap on a button elsewhere,
// every drag that began on the stick's own images counted as begun over
// other UI and steered nothing. It asks what lies under the finger where
// the drag began. Each row: where the tapped button stays (shown or hidden).
TEST_F(WidgetsOnClient, AJoystickSteersAfterAButtonElsewhereWasTapped) {
  Step(180);
  ui::UI_Joystick_Ctrl* joy = OpenJoystick();
  ASSERT_NE(joy, nullptr);
  GameObject* bg = joy->Image_Bg.get(joy)->gameObject();
  const Vector3 home = bg->transform()->localPosition();
  ASSERT_NE(engine::Input::RaycastUI(ScreenOf(bg)), nullptr) << "the stick's images take the finger";
  for (const bool hideButton : {false, true}) {
    SCOPED_TRACE(hideButton ? "the tapped button hidden" : "the tapped button shown");
    bg->transform()->SetLocalPosition(home);
    GameObject* button = UiObject("Probe_Button", {300, 150}, {120, 80});
    button->AddComponent<engine::Image>();
    button->AddComponent<engine::Button>();
    Step();
    const Vector2 onButton = ScreenOf(button);
    ASSERT_EQ(engine::Input::RaycastUI(onButton), button);
    Tap(onButton);
    ASSERT_EQ(engine::EventSystem::current()->currentSelectedGameObject(), button);
    if (hideButton) button->SetActive(false);
    Step();
    const Vector2 at = ScreenOf(bg);
    Hold(at, Vector2(200.0f, 0.0f), 5);
    EXPECT_TRUE(joy->isTouching());
    EXPECT_GT(ui::JoystickAxes::GetAxis("Horizontal"), 0.95f);
    engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at + Vector2(200.0f, 0.0f));
    Step(2);
    EXPECT_FALSE(joy->isTouching());
    GameObject::Destroy(button);
    Step();
  }
  // A drag that begins on another UI element still steers nothing.
  bg->transform()->SetLocalPosition(home);
  GameObject* cover = UiObject("Probe_Cover", {300, 150}, {200, 200});
  cover->AddComponent<engine::Image>();
  Step();
  const Vector2 onCover = ScreenOf(cover);
  ASSERT_EQ(engine::Input::RaycastUI(onCover), cover);
  engine::Input::InjectTouch(0, engine::TouchPhase::Began, onCover);
  Step();
  for (int i = 1; i <= 5; ++i) {
    engine::Input::InjectTouch(0, engine::TouchPhase::Moved, onCover + Vector2(10.0f * static_cast<float>(i), 0.0f));
    Step();
  }
  EXPECT_FALSE(joy->isTouching());
  EXPECT_EQ(ui::JoystickAxes::GetAxis("Horizontal"), 0.0f);
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, onCover + Vector2(50.0f, 0.0f));
  Step(2);
  GameObject::Destroy(cover);
  CloseJoystick();
}

// The shipped joystick panel given a radius of no length by a script (0,
// below 0, no number): the knob cannot leave the centre, and each report is
// that of a zero offset, Direction (0, 0, 0) and Power 0, to the move
// callback as to the properties. The power was 0 / 0 (or the finger's
// distance over no number): no number handed to the script's movement; a
// radius below 0 put the knob on the far side of the finger and steered the
// other way.
TEST_F(WidgetsOnClient, AJoystickOfNoRadiusReportsAZeroOffsetAndAPowerOfZero) {
  for (const char* radius : {"0", "-80", "0/0"}) {
    SCOPED_TRACE(radius);
    ASSERT_TRUE(Run(R"(
      joystick = nil
      ClientFramework.PanelManager.CreatePanel("UI_Joystick_Panel", function(_, go) joystick = go end, {})
    )"));
    ASSERT_TRUE(Frames([&] { return !Global("joystick").IsNil(); }));
    ASSERT_TRUE(Run(std::string(R"(
      stick = joystick:GetComponent('UI_Joystick_Ctrl')
      stick.m_Radium = )") + radius + R"(
      reports, oddReports = 0, 0
      stick.OnJoystickMoveFunc = function(direction, power)
        reports = reports + 1
        if power ~= 0 or direction.x ~= 0 or direction.z ~= 0 then oddReports = oddReports + 1 end
      end
    )"));
    auto* joy = GameObject::Find("UI_Joystick_Panel")->GetComponentInChildren<ui::UI_Joystick_Ctrl>();
    ASSERT_NE(joy, nullptr);
    GameObject* bg = joy->Image_Bg.get(joy)->gameObject();
    GameObject* knob = joy->Image_Fg.get(joy)->gameObject();
    const Vector2 at = ScreenOf(bg);
    Hold(at, Vector2(200.0f, 0.0f), 5);
    ASSERT_TRUE(Run("touching = stick.IsTouching power = stick.Power"));
    EXPECT_TRUE(Global("touching").AsBool());
    EXPECT_GT(Number("reports"), 0);
    EXPECT_EQ(Number("oddReports"), 0);
    EXPECT_EQ(Number("power"), 0.0);
    EXPECT_EQ(joy->Direction(), Vector3(0.0f));
    EXPECT_EQ(knob->transform()->localPosition(), Vector3(0.0f));
    EXPECT_EQ(ui::JoystickAxes::GetAxis("Horizontal"), 0.0f);
    engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at + Vector2(200.0f, 0.0f));
    Step(2);
    ASSERT_TRUE(Run("ClientFramework.PanelManager.ClosePanelUI(joystick) joystick, stick = nil, nil"));
    ASSERT_TRUE(Frames([] { return GameObject::Find("UI_Joystick_Panel") == nullptr; }));
  }
}

// The screen changes its size while a thumb holds the stick still (a window
// resized, a phone's screen split): the canvas lays itself out anew and the
// stick's base, placed under the thumb in its parent's units, now stands
// elsewhere on the screen. The stick read the still thumb as a full push
// away from the base, and the player ran off. A stick whose base follows
// the thumb takes the thumb where it is as the drag's new start: the base
// goes under it again and the thumb steers from there.
TEST_F(WidgetsOnClient, AJoystickHeldStillThroughAScreenResizeDoesNotRunOff) {
  const int w = engine::Screen::width(), h = engine::Screen::height();
  // The screen's own size again however the case ends.
  struct Restore {
    int w, h;
    ~Restore() { engine::Screen::SetResolution(w, h); }
  } restore{w, h};
  for (const char* mode : {"1", "2"}) {
    SCOPED_TRACE(std::string("mode ") + mode);
    ui::UI_Joystick_Ctrl* joy = OpenJoystick();
    ASSERT_NE(joy, nullptr);
    ASSERT_TRUE(Run(std::string("joystick:GetComponent('UI_Joystick_Ctrl').m_eMode = ") + mode));
    GameObject* bg = joy->Image_Bg.get(joy)->gameObject();
    const Vector2 at = ScreenOf(bg);
    const Vector2 thumb = at + Vector2(30.0f, 0.0f);
    Hold(at, thumb - at, 5);
    ASSERT_TRUE(joy->isTouching());
    ASSERT_GT(joy->Direction().x, 0.99f);
    engine::Screen::SetResolution(w * 2, h);
    for (int i = 0; i < 3; ++i) {
      engine::Input::InjectTouch(0, engine::TouchPhase::Stationary, thumb);
      Step();
      SCOPED_TRACE(i);
      EXPECT_TRUE(joy->isTouching());
      EXPECT_LT(joy->Power(), 1.0f);
      EXPECT_LT(std::abs(ui::JoystickAxes::GetAxis("Horizontal")), 0.01f);
      EXPECT_LT(std::abs(ui::JoystickAxes::GetAxis("Vertical")), 0.01f);
    }
    // The thumb steers from where it held.
    for (int i = 1; i <= 4; ++i) {
      engine::Input::InjectTouch(0, engine::TouchPhase::Moved, thumb + Vector2(10.0f * static_cast<float>(i), 0.0f));
      Step();
    }
    EXPECT_GT(joy->Direction().x, 0.99f);
    EXPECT_GT(ui::JoystickAxes::GetAxis("Horizontal"), 0.0f);
    engine::Input::InjectTouch(0, engine::TouchPhase::Ended, thumb + Vector2(40.0f, 0.0f));
    Step(2);
    EXPECT_FALSE(joy->isTouching());
    engine::Screen::SetResolution(w, h);
    Step(2);
    CloseJoystick();
  }
}

// A script's long-press button on a panel that hides while the finger holds
// it: the finger's up and exit then reach nothing, and the press must not
// outlive the hide, to fire a long press without any finger when the panel
// is shown again.
TEST_F(WidgetsOnClient, ALongPressHiddenMidPressFiresNothingWhenShownAgain) {
  GameObject* panel = UiObject("Probe_Panel", {0, 0}, {400, 400});
  GameObject* button = UiObject("Probe_Hold", {0, 0}, {200, 200}, panel);
  button->AddComponent<engine::Image>();
  ASSERT_TRUE(ListenToHold());
  Step();
  const Vector2 at = ScreenOf(button);
  engine::Input::InjectTouch(0, engine::TouchPhase::Began, at);
  Step(6);
  ASSERT_EQ(String("held"), "D");
  ASSERT_TRUE(Run(R"(GameObject.Find("Probe_Panel"):SetActive(false))"));
  Step(3);
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at);
  Step(3);
  panel->SetActive(true);
  Step(60);
  EXPECT_EQ(String("held"), "D") << "no finger holds the button";
  // The next press is a press of its own.
  engine::Input::InjectTap(0, at);
  Step(2);
  EXPECT_EQ(String("held"), "DDPU");
}

// A script's long-press button whose press the system cancels (the game
// sent to the background or losing focus under the finger), or whose lift
// the device reports at no number (taken as a cancel): the press ends as a
// button's does, with no click, so no OnPress either, where the cancel's up
// raised it as a short press.
TEST_F(WidgetsOnClient, ALongPressCancelledMidPressRaisesNoPress) {
  struct Row {
    const char* what;
    std::function<void(Vector2)> end;
  } rows[] = {
      {"cancelled by the system", [](Vector2 at) { engine::Input::InjectTouch(0, engine::TouchPhase::Canceled, at); }},
      {"lifted at no number",
       [](Vector2) {
         engine::Input::InjectTouch(0, engine::TouchPhase::Ended, Vector2(std::numeric_limits<float>::quiet_NaN()));
       }},
  };
  GameObject* button = UiObject("Probe_Hold", {0, 0}, {200, 200});
  button->AddComponent<engine::Image>();
  ASSERT_TRUE(Run(R"(
    held, clicks = "", 0
    local go = GameObject.Find("Probe_Hold")
    local t = go:AddComponent("LongPressEventTrigger")
    t.TimeDelay = 0.5
    t.OnDown:AddListener(function() held = held .. "D" end)
    t.OnLongPress:AddListener(function() held = held .. "L" end)
    t.OnPress:AddListener(function() held = held .. "P" end)
    t.OnUp:AddListener(function() held = held .. "U" end)
    go:AddComponent("PointerTrigger").OnClick:AddListener(function() clicks = clicks + 1 end)
  )"));
  Step();
  const Vector2 at = ScreenOf(button);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(Run(R"(held, clicks = "", 0)"));
    engine::Input::InjectTouch(0, engine::TouchPhase::Began, at);
    Step(3);
    r.end(at);
    Step(60);
    EXPECT_EQ(String("held"), "DU") << "the press ends, without a press event or a long press";
    EXPECT_EQ(Number("clicks"), 0) << "no click either";
    // The next press is a press of its own.
    engine::Input::InjectTap(0, at);
    Step(2);
    EXPECT_EQ(String("held"), "DUDPU");
    EXPECT_EQ(Number("clicks"), 1);
  }
}

// A script's long-press button on the shipped hint panel (opened through
// the panel manager) whose short press takes it away: the press closes the
// panel, or destroys the button, which goes only at the frame's end. A
// second tap of that frame (a double tap during a slow frame, or two
// fingers) still finds the button; one on its way out takes no more
// presses, so the script's press runs once (one purchase, one answer). The
// second tap raised the press, and its down and up, again. Each row: how
// the script binds the press, what it takes away, and what the script hears.
TEST_F(WidgetsOnClient, ALongPressButtonGoingAtTheFramesEndTakesNoSecondTapOfThatFrame) {
  const struct {
    const char* what;
    const char* bind;  // binds `t`, the trigger, and `go`, its object
    const char* takesAway;
    const char* heard;
  } rows[] = {
      {"a listener of the trigger's press closing its panel", R"(
         t.OnDown:AddListener(function() held = held .. "D" end)
         t.OnPress:AddListener(function() held = held .. "P" Take() end)
         t.OnUp:AddListener(function() held = held .. "U" end)
       )",
       "panel", "DPU"},
      {"a listener of the trigger's press destroying the button", R"(
         t.OnDown:AddListener(function() held = held .. "D" end)
         t.OnPress:AddListener(function() held = held .. "P" Take() end)
         t.OnUp:AddListener(function() held = held .. "U" end)
       )",
       "control", "DPU"},
      {"the panel's long click without the click window closing its panel", R"(
         panel:GetComponent("LuaBehaviour"):AddLongClick(go, 0.5,
           function() held = held .. "L" end,
           function() held = held .. "P" Take() end,
           function() held = held .. "D" end,
           function() held = held .. "U" end, false)
       )",
       "panel", "DPU"},
      {"a press that takes nothing away", R"(
         t.OnDown:AddListener(function() held = held .. "D" end)
         t.OnPress:AddListener(function() held = held .. "P" end)
         t.OnUp:AddListener(function() held = held .. "U" end)
       )",
       "nothing", "DPUDPU"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    GameObject* panel = OpenPanel("UI_Hint_Panel");
    ASSERT_NE(panel, nullptr);
    GameObject* button = UiObject("Probe_Hold", {0, 60}, {300, 100}, panel);
    button->AddComponent<engine::Image>();
    ASSERT_TRUE(Run(std::string(R"(
      held, takesAway = "", ")") + r.takesAway + R"("
      panel = GameObject.Find("UI_Hint_Panel")
      go = GameObject.Find("Probe_Hold")
      t = go:AddComponent("LongPressEventTrigger")
      t.TimeDelay = 0.5
      function Take()
        if takesAway == "panel" then ClientFramework.PanelManager.ClosePanelUI(panel)
        elseif takesAway == "control" then GameObject.Destroy(go) end
      end
    )" + r.bind));
    Step();
    engine::Input::InjectTap(0, ScreenOf(button));
    engine::Input::InjectTap(1, ScreenOf(button));
    Step(2);
    EXPECT_EQ(String("held"), r.heard);
    if (GameObject::Find("UI_Hint_Panel"))
      Run("ClientFramework.PanelManager.ClosePanelUI(GameObject.Find('UI_Hint_Panel'))");
    Step(20);
    EXPECT_EQ(GameObject::Find("UI_Hint_Panel"), nullptr);
  }
  // A script's own press and release on a trigger it has just destroyed are
  // heard as before.
  GameObject* button = UiObject("Probe_Hold", {0, 0}, {200, 200});
  button->AddComponent<engine::Image>();
  ASSERT_TRUE(Run(R"(
    held = ""
    local t = GameObject.Find("Probe_Hold"):AddComponent("LongPressEventTrigger")
    t.OnDown:AddListener(function() held = held .. "D" end)
    t.OnPress:AddListener(function() held = held .. "P" end)
    t.OnUp:AddListener(function() held = held .. "U" end)
    GameObject.Destroy(GameObject.Find("Probe_Hold"))
    local e = PointerEventData.New()
    t:OnPointerDown(e)
    t:OnPointerUp(e)
  )"));
  EXPECT_EQ(String("held"), "DPU");
  Step();
}

// A finger holds a script's long-press button on the shipped hint panel
// while a second finger taps the panel's own button, which closes the
// panel: the panel goes at the frame's end. The held button is on its way
// out with it, and raises neither a long press (the hold running out in
// that frame, a slow one) nor a press (the holding finger lifted in that
// frame) on the closed panel; the press it took still ends with its up.
// It raised them, and the script did its work on a panel it had closed.
TEST_F(WidgetsOnClient, ALongPressButtonGoingAtTheFramesEndRaisesNoLongPressNorPress) {
  const struct {
    const char* what;
    bool lift;      // the holding finger lifts in the closing frame
    float frame;    // the closing frame's length
    const char* heard;
  } rows[] = {
      {"the hold runs out in the closing frame", false, 1.0f, "D"},
      {"the holding finger lifts in the closing frame", true, 1.0f / 60.0f, "DU"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    GameObject* panel = OpenPanel("UI_Hint_Panel");
    ASSERT_NE(panel, nullptr);
    engine::Transform* ok = panel->transform()->Find("Button_Ok");
    ASSERT_NE(ok, nullptr);
    GameObject* button = UiObject("Probe_Hold", {0, 60}, {300, 100}, panel);
    button->AddComponent<engine::Image>();
    ASSERT_TRUE(ListenToHold());
    Step(20);
    const Vector2 at = ScreenOf(button);
    engine::Input::InjectPointerDown(0, at);
    Step(3);
    ASSERT_EQ(String("held"), "D");
    engine::Input::InjectTap(1, ScreenOf(ok->gameObject()));
    if (r.lift) engine::Input::InjectPointerUp(0, at);
    Step(1, r.frame);
    EXPECT_EQ(GameObject::Find("UI_Hint_Panel"), nullptr) << "the panel's own button closed it";
    if (!r.lift) engine::Input::InjectPointerUp(0, at);
    Step(20);
    EXPECT_EQ(String("held"), r.heard);
  }
}

// A script's drag object (a card that follows the finger and goes back
// where its drag began) dragged by injected touches and lifted, or hidden by
// a script before the lift and shown again: the lift then reaches nothing,
// and the card stayed where the finger had left it, its way home lost, the
// next drag beginning there.
TEST_F(WidgetsOnClient, ADragObjectGoesBackWhereItsDragBeganAlsoWhenHiddenMidDrag) {
  struct Row {
    const char* what;
    bool hiddenMidDrag;
  } rows[] = {
      {"lifted", false},
      {"hidden before the lift", true},
  };
  GameObject* card = DragCard("Probe_DragCard");
  ASSERT_NE(card, nullptr);
  Step();
  const Vector3 home = card->transform()->localPosition();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_TRUE(Run("ups = 0"));
    const Vector2 at = ScreenOf(card);
    const Vector2 by = ScreenOf(card, {150, 40}) - at;
    Hold(at, by, 6);
    ASSERT_GT(card->transform()->localPosition().x, home.x + 100.0f) << "the card follows the finger";
    if (r.hiddenMidDrag) {
      ASSERT_TRUE(Run("card:SetActive(false)"));
      Step();
      engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at + by);
      Step(3);
      ASSERT_TRUE(Run("card:SetActive(true)"));
    } else {
      engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at + by);
    }
    Step(2);
    EXPECT_EQ(card->transform()->localPosition(), home) << "back where its drag began";
    EXPECT_EQ(Number("ups"), r.hiddenMidDrag ? 0 : 1) << "the end callback belongs to a lift the card saw";
    // The next drag begins at home and goes back there.
    Drag(card, {-60, 0});
    Step(2);
    EXPECT_EQ(card->transform()->localPosition(), home);
  }
}

// A second finger laid on a dragged card and lifted again, the first still
// down: the card follows the finger its drag began with and goes back home
// at that finger's lift, one end callback for the one drag.
TEST_F(WidgetsOnClient, ADragObjectKeepsToTheFingerItsDragBeganWith) {
  GameObject* card = DragCard("Probe_TwoFingerCard");
  ASSERT_NE(card, nullptr);
  Step();
  const Vector3 home = card->transform()->localPosition();
  const Vector2 at = ScreenOf(card);
  const Vector2 by = ScreenOf(card, {150, 40}) - at;
  Hold(at, by, 6);
  const Vector3 held = card->transform()->localPosition();
  ASSERT_GT(held.x, home.x + 100.0f) << "the card follows the first finger";
  // The second finger on the card where it now stands, moved and lifted.
  const Vector2 second = ScreenOf(card);
  const Vector2 away = ScreenOf(card, {0, -80}) - second;
  engine::Input::InjectTouch(1, engine::TouchPhase::Began, second);
  Step();
  for (int i = 1; i <= 4; ++i) {
    engine::Input::InjectTouch(1, engine::TouchPhase::Moved, second + away * (static_cast<float>(i) / 4.0f));
    Step();
  }
  EXPECT_EQ(card->transform()->localPosition(), held) << "the second finger moves nothing";
  engine::Input::InjectTouch(1, engine::TouchPhase::Ended, second + away);
  Step(2);
  EXPECT_EQ(card->transform()->localPosition(), held) << "the second finger's lift ends no drag";
  EXPECT_EQ(Number("ups"), 0);
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at + by);
  Step(2);
  EXPECT_EQ(card->transform()->localPosition(), home) << "back where its drag began";
  EXPECT_EQ(Number("ups"), 1);
  // The next drag begins at home and goes back there.
  Drag(card, {-60, 0});
  Step(2);
  EXPECT_EQ(card->transform()->localPosition(), home);
  EXPECT_EQ(Number("ups"), 2);
}

// A second finger that taps a dragged card (a card with a button, which
// takes the fingers' presses), the first still dragging it, drops nothing:
// the card's release and end-of-drag callbacks (one of the two, as the latch
// allows) belong to the lift of the finger its drag began with, and a tap on
// the card with no drag under way still calls its release.
TEST_F(WidgetsOnClient, ASecondFingersTapOnADraggedCardDropsNothingUntilTheFirstLifts) {
  GameObject* card = DragCard("Probe_TappedDragCard");
  ASSERT_NE(card, nullptr);
  card->AddComponent<engine::Button>();
  ASSERT_TRUE(Run(R"(
    mups, dests = 0, 0
    local d = card:GetComponent("MyDragObject")
    d.MouseUpFunc = function() mups = mups + 1 end
    d.DestroyFunc = function() dests = dests + 1 end
  )"));
  Step();
  const Vector3 home = card->transform()->localPosition();
  const Vector2 at = ScreenOf(card);
  const Vector2 by = ScreenOf(card, {150, 40}) - at;
  Hold(at, by, 6);
  const Vector3 held = card->transform()->localPosition();
  ASSERT_GT(held.x, home.x + 100.0f) << "the card follows the first finger";
  const Vector2 second = ScreenOf(card);
  engine::Input::InjectTouch(1, engine::TouchPhase::Began, second);
  Step();
  engine::Input::InjectTouch(1, engine::TouchPhase::Ended, second);
  Step(2);
  EXPECT_EQ(Number("mups"), 0) << "the second finger's lift is no drop";
  EXPECT_EQ(Number("dests"), 0);
  EXPECT_EQ(card->transform()->localPosition(), held);
  engine::Input::InjectTouch(0, engine::TouchPhase::Ended, at + by);
  Step(2);
  EXPECT_EQ(Number("mups") + Number("dests"), 1) << "the first finger's lift drops the card once";
  EXPECT_EQ(Number("ups"), 1);
  EXPECT_EQ(card->transform()->localPosition(), home);
  // A tap with no drag under way, the latch cleared, calls the release.
  ASSERT_TRUE(Run("mups, dests = 0, 0 card:GetComponent('MyDragObject').isTrigger = false"));
  const Vector2 tap = ScreenOf(card);
  engine::Input::InjectTouch(1, engine::TouchPhase::Began, tap);
  Step();
  engine::Input::InjectTouch(1, engine::TouchPhase::Ended, tap);
  Step(2);
  EXPECT_EQ(Number("mups"), 1);
  EXPECT_EQ(Number("dests"), 0);
}

TEST_F(WidgetsOnClient, TheSortedRowSlidesOnTheTweenFamilysLocalPositionTweens) {
  GameObject* row = UiObject("Probe_Row", {0, 0}, {800, 200});
  GameObject* a = UiObject("A", {0, 0}, {10, 10}, row);
  GameObject* b = UiObject("B", {0, 0}, {10, 10}, row);
  Step();
  ASSERT_TRUE(Run(R"(
    sorter = GameObject.Find("Probe_Row"):AddComponent("SmoothTranslateSortObj")
    sorter:SmoothTranslateSort(false)
  )"));
  auto* slide = b->GetComponent<ui::UiTweenLocalPosition>();
  ASSERT_NE(slide, nullptr) << "the slide is the card's local-position tween";
  EXPECT_TRUE(slide->enabled());
  EXPECT_EQ(slide->to(), Vector3(-492, 0, 0));
  EXPECT_FLOAT_EQ(slide->duration(), 0.1f);
  Step(12);
  EXPECT_EQ(a->transform()->localPosition(), Vector3(-640, 0, 0));
  EXPECT_EQ(b->transform()->localPosition(), Vector3(-492, 0, 0));
  EXPECT_FALSE(slide->enabled());
  // Reordered and sorted at once mid-slide: the slides stop, the cards stay.
  b->transform()->SetSiblingIndex(0);
  ASSERT_TRUE(Run("sorter:SmoothTranslateSort(false)"));
  Step();
  ASSERT_TRUE(Run("sorter:SmoothTranslateSort(true)"));
  Step(12);
  EXPECT_EQ(b->transform()->localPosition(), Vector3(-640, 0, 0));
  EXPECT_EQ(a->transform()->localPosition(), Vector3(-492, 0, 0));
}

// A card hidden and shown again in one frame, the row sorted after each (a
// script that swaps a card out and back in one handler): the card after it
// began a slide to the hidden card's slot, and the second sort found it in
// its own slot again. Its slide went on and put it over the card shown again.
// A card found in its slot stops the slide this row began for it, as a card
// moved elsewhere has its slide turned there.
TEST_F(WidgetsOnClient, ASortedRowsCardBackInItsSlotBeforeItsSlideMovedStaysThere) {
  GameObject* row = UiObject("Probe_Row", {0, 0}, {800, 200});
  GameObject* cards[3] = {UiObject("A", {0, 0}, {10, 10}, row), UiObject("B", {0, 0}, {10, 10}, row),
                          UiObject("C", {0, 0}, {10, 10}, row)};
  Step();
  ASSERT_TRUE(Run(R"(
    sorter = GameObject.Find("Probe_Row"):AddComponent("SmoothTranslateSortObj")
    sorter:SmoothTranslateSort(true)
  )"));
  Step();
  const float slots[3] = {-640, -492, -344};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(cards[i]->transform()->localPosition(), Vector3(slots[i], 0, 0)) << i;
  ASSERT_TRUE(Run(R"(
    local b = GameObject.Find("Probe_Row").transform:Find("B").gameObject
    b:SetActive(false)
    sorter:SmoothTranslateSort(false)
    b:SetActive(true)
    sorter:SmoothTranslateSort(false)
  )"));
  Step(12);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(cards[i]->transform()->localPosition(), Vector3(slots[i], 0, 0)) << cards[i]->name();
}

// A row as a template stores it, with a card width or a first slot past a
// float's reach (1e39 reads as an infinity) or so far that the third slot
// leaves a float's range (3e38): the cards went to slots of no number or
// endless ones, and the row showed none of them and said nothing. A spacing
// or first slot past a million units is refused with an error line naming
// the row, said once, and the row is laid out with the default; a spacing
// within reach is kept.
TEST_F(WidgetsOnClient, ASortedRowFromATemplateKeepsItsCardsWhereNumbersAre) {
  struct Row {
    const char* field;
    const char* value;
    float x[3];  // the cards' slots
    const char* said;  // in the error line, or null
  } rows[] = {
      {"m_cardWidth", "1e39", {-640, -492, -344}, "asks for a card width of inf"},
      {"m_cardWidth", "-1e39", {-640, -492, -344}, "asks for a card width of -inf"},
      {"m_cardWidth", "3e38", {-640, -492, -344}, "asks for a card width of 3e+38"},
      {"m_cardOffset", "1e39", {-640, -492, -344}, "asks for a first slot of inf"},
      {"m_cardWidth", "200", {-640, -440, -240}, nullptr},
  };
  for (const Row& row : rows) {
    for (const char* immediate : {"true", "false"}) {
      SCOPED_TRACE(std::string(row.field) + " " + row.value + (immediate[0] == 't' ? ", at once" : ", sliding"));
      const auto tpl = engine::Template::Parse(std::string(R"({"name": "Probe_Row", "rect": true,
        "sizeDelta": [800, 200], "components": [{"type": "SmoothTranslateSortObj", ")") + row.field +
                                               R"(": )" + row.value + R"(}],
        "children": [{"name": "A", "rect": true, "sizeDelta": [100, 100], "components": [{"type": "Image"}]},
                     {"name": "B", "rect": true, "sizeDelta": [100, 100], "components": [{"type": "Image"}]},
                     {"name": "C", "rect": true, "sizeDelta": [100, 100], "components": [{"type": "Image"}]}]})");
      ASSERT_TRUE(tpl.has_value());
      GameObject* go = engine::Object::Instantiate(*tpl, ui::UIManager::GUIRoot()->transform());
      go->SetName("Probe_Row");
      go->SetLayer(ui::UIManager::kUILayer);
      Step();
      engine::LogCapture log;
      ASSERT_TRUE(Run(std::string("row = GameObject.Find('Probe_Row'):GetComponent('SmoothTranslateSortObj') "
                                  "row:SmoothTranslateSort(") + immediate + ")"));
      Step(12);
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(go->transform()->GetChild(i)->localPosition(), Vector3(row.x[i], 0, 0)) << "card " << i;
      ASSERT_TRUE(Run(std::string("row:SmoothTranslateSort(") + immediate + ")"));
      EXPECT_EQ(log.Count(engine::LogType::Error), row.said ? 1u : 0u) << "said once";
      if (row.said) {
        EXPECT_TRUE(
            log.Contains(engine::LogType::Error, std::string("[SmoothTranslateSortObj] 'Probe_Row' ") + row.said));
      }
      ASSERT_TRUE(Run("row = nil"));
      engine::Object::Destroy(go);
      Step();
    }
  }
}

TEST_F(WidgetsOnClient, ABubblesLoadCallbackReadsBackAndRunsWithItsUIObject) {
  GameObject::Create("Probe_Npc", true);
  ASSERT_TRUE(Run(R"(
    made = nil
    bubble = GameObject.Find("Probe_Npc"):AddComponent("BubbleInfo")
    callback = function(go) made = go.name end
    bubble.LoadUIObjCompleteCall = callback
    sameCallback = bubble.LoadUIObjCompleteCall == callback
  )"));
  EXPECT_TRUE(Global("sameCallback").AsBool()) << "the script reads back the function it set";
  ASSERT_TRUE(Frames([&] { return !Global("made").IsNil(); }, 300)) << "the info bubble's template never came";
  EXPECT_EQ(String("made"), "Probe_Npc_BubbleInfo");
  ASSERT_TRUE(Run("bubble.LoadUIObjCompleteCall = nil; cleared = bubble.LoadUIObjCompleteCall == nil"));
  EXPECT_TRUE(Global("cleared").AsBool());
}

// A scene left while its bubbles' templates still load (the scripts'
// BubbleInfo.ReleaseAllSubNode as the scene goes) gives each template back
// before its load has taken its hold; the loads' answers came to a table
// without them and kept their holds, one more on each template's bundle with
// every scene so left. Once the loads end, no bundle of theirs stays held,
// nor any request of them counted, however often the scene is left so.
TEST_F(WidgetsOnClient, BubbleTemplatesLetGoWhileTheyLoadLeaveTheirBundlesUnheld) {
  using Kind = ui::BubbleInfo::BubbbleTypeEnum;
  auto* bundles = assets::AssetBundleModule::GetInst();
  ASSERT_NE(bundles, nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < static_cast<int>(Kind::Num); ++i)
    if (static_cast<Kind>(i) != Kind::BUBBLE_CUSTOM)
      names.emplace_back(ui::BubbleInfo::TemplateName(static_cast<Kind>(i)));
  auto holds = [&](std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const auto it = bundles->loadedBundles().find(name);
    return it == bundles->loadedBundles().end() || !it->second ? 0 : it->second->rootRefCount();
  };
  auto counted = [](const std::string& name) {
    const auto& dict = assets::ResourceManager::PreloadDict();
    const auto it = dict.find(name);
    return it == dict.end() ? 0 : it->second.count;
  };
  // Left in the frame the scene asked for them (their bundles not yet
  // loaded), or a frame or two later (bundles in, templates still read);
  // bundles given back may stay loaded a while, and their templates then
  // come at once.
  int loading = 0;
  for (const int frames : {0, 0, 1, 2, 1, 0}) {
    SCOPED_TRACE("scene left " + std::to_string(frames) + " frames after it asked");
    ASSERT_FALSE(ui::BubbleInfo::IsPreLoaded());
    ui::BubbleInfo::PreLoadPrefab();  // as the town does as it starts
    Step(frames);
    const auto* info = ui::BubbleInfo::TemplateOf(Kind::BUBBLE_INFO);
    ASSERT_NE(info, nullptr);
    loading += info->Obj ? 0 : 1;
    ASSERT_TRUE(Run("BubbleInfo.ReleaseAllSubNode()"));
    ASSERT_TRUE(Frames([&] { return !bundles->IsLoadingAB(); }, 300)) << "the templates' loads never ended";
    Step(3);
    EXPECT_EQ(ui::BubbleInfo::TemplateOf(Kind::BUBBLE_INFO), nullptr) << "a template came to the table let go";
    for (const std::string& name : names) {
      EXPECT_EQ(holds(name), 0) << name << "'s bundle still held";
      EXPECT_EQ(counted(name), 0) << name << " still counted as requested";
    }
  }
  EXPECT_GT(loading, 0) << "no scene was left while its templates loaded";
}

// The client on bundles packed as the build packs them, but for the
// bubble info template: its file damaged (its bundle loads, its template
// never does), or its bundle's file gone.
struct DamagedBubble {
  const char* what;
  bool bundleGone;
};
void PrintTo(const DamagedBubble& d, std::ostream* os) { *os << d.what; }

class WidgetsOnClientWithDamagedBubble : public WidgetsOnClient, public testing::WithParamInterface<DamagedBubble> {
 protected:
  std::string BundleDir() const override {
    static test_support::TempDir dir("zq_damaged_bubble_");
    static std::map<bool, std::string> packed;
    const bool gone = GetParam().bundleGone;
    if (auto it = packed.find(gone); it != packed.end()) return it->second;
    assets::PackOptions o;
    o.outDir = dir.str(gone ? "gone" : "broken");
    o.scriptRoots = {test_support::kShippedData + "/lua"};
    o.bundleRoots = {test_support::kShippedData + "/bundles", std::string(ZQ_BINARY_DIR) + "/demo_sounds"};
    o.configRoots = {{test_support::kShippedData + "/config", ""}};
    if (!gone) o.generatedAssets["ui_bubbleinfo_item"]["UI_BubbleInfo_Item.prefab.json"] = "{\"name\": ";
    const assets::PackResult r = assets::PackBundles(o);
    EXPECT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
    if (gone) {
      EXPECT_TRUE(std::filesystem::remove(o.outDir + "/Android/ui_bubbleinfo_item"));
    }
    return packed[gone] = o.outDir;
  }
};

// A bubble template that does not load is asked for again a few times
// before it is given up on; every try is a request of its own, with its
// hold on the template's bundle where that loads. The tries given up on
// stay no longer than the one the table keeps: once the scene goes (the
// scripts' BubbleInfo.ReleaseAllSubNode), the bundle is held by no one and
// the template counted as requested by no one, however many scenes came and
// went.
TEST_P(WidgetsOnClientWithDamagedBubble, FailedBubbleTemplateTriesAreAllGivenBack) {
  using Kind = ui::BubbleInfo::BubbbleTypeEnum;
  auto* bundles = assets::AssetBundleModule::GetInst();
  ASSERT_NE(bundles, nullptr);
  const std::string name = ui::BubbleInfo::TemplateName(Kind::BUBBLE_INFO);
  auto holds = [&] {
    const auto it = bundles->loadedBundles().find("ui_bubbleinfo_item");
    return it == bundles->loadedBundles().end() || !it->second ? 0 : it->second->rootRefCount();
  };
  auto counted = [&] {
    const auto& dict = assets::ResourceManager::PreloadDict();
    const auto it = dict.find(name);
    return it == dict.end() ? 0 : it->second.count;
  };
  for (int scene = 0; scene < 3; ++scene) {
    SCOPED_TRACE("scene " + std::to_string(scene));
    ASSERT_FALSE(ui::BubbleInfo::IsPreLoaded());
    ui::BubbleInfo::PreLoadPrefab();  // as the town does as it starts
    ASSERT_TRUE(Frames(
        [&] {
          const auto* info = ui::BubbleInfo::TemplateOf(Kind::BUBBLE_INFO);
          return info && info->failures >= ui::BubbleInfo::kTemplateRetries && !bundles->IsLoadingAB();
        },
        600))
        << "the template was not given up on";
    const auto* info = ui::BubbleInfo::TemplateOf(Kind::BUBBLE_INFO);
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->Obj);
    EXPECT_LE(holds(), 1) << "the tries given up on still hold the bundle";
    EXPECT_LE(counted(), 1) << "the tries given up on still count as requests";
    ASSERT_TRUE(Run("BubbleInfo.ReleaseAllSubNode()"));
    Step(3);
    EXPECT_EQ(holds(), 0) << "the bundle is still held once its scene went";
    EXPECT_EQ(counted(), 0) << "the template still counts as requested once its scene went";
  }
}

INSTANTIATE_TEST_SUITE_P(, WidgetsOnClientWithDamagedBubble,
                         testing::Values(DamagedBubble{"TemplateFileBroken", false},
                                         DamagedBubble{"BundleFileGone", true}),
                         [](const testing::TestParamInfo<DamagedBubble>& p) { return std::string(p.param.what); });

}  // namespace
