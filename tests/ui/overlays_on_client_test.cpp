// The UI root's overlays in the client's own frame (tests/ui/client_frame.h):
// message boxes opened on the booted client, under its real UI root and
// camera, answered by fingers injected where the player sees the buttons.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/input/input.h"
#include "core/services.h"
#include "engine/objects/gameobject.h"
#include "script/panel_manager.h"
#include "support/message_box.h"
#include "ui/client_frame.h"
#include "ui/root/ui_manager.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "ui/root/messagebox/ui_messagebox_update.h"
#include "ui/root/overlays/ui_waiting_panel_manager.h"

namespace {

using engine::GameObject;
using engine::TouchPhase;
using engine::Vector2;
using ui::UI_MessageBox_Manager;

class OverlaysOnClient : public ui_test::ClientFrame {
 protected:
  static std::shared_ptr<UI_MessageBox_Manager> Boxes() { return UI_MessageBox_Manager::GetInst(); }
  // An OK box whose OK notes "<content>.ok" and closes the box, as the
  // client's callers do.
  void ShowOk(const std::string& content) {
    Boxes()->ShowMessageBox_OK("", content, [this, content] {
      ran.push_back(content + ".ok");
      UI_MessageBox_Manager::GetInst()->CloseUI();
    });
  }
  static Vector2 OkOnScreen() {
    ui::UI_MessageBox_Update* v = test_support::Box();
    GameObject* ok = v ? v->Resolve(v->btn_ok) : nullptr;
    EXPECT_NE(ok, nullptr);
    return ok ? ScreenOf(ok) : Vector2(0.0f);
  }
  // Two fingers put down on the point in one frame and lifted together in the next.
  static void TwoFingers(Vector2 at) {
    engine::Input::InjectTouch(0, TouchPhase::Began, at);
    engine::Input::InjectTouch(1, TouchPhase::Began, at);
    Step();
    engine::Input::InjectTouch(0, TouchPhase::Ended, at);
    engine::Input::InjectTouch(1, TouchPhase::Ended, at);
    Step(2);
  }

  // A button under every panel, the waiting overlay's among them, once the
  // overlay is ready and the demo's start screen (whose button would take
  // the taps) is gone; its clicks count in the script global "clicks", and
  // the script global OVERLAY holds the overlay as scripts get it. Null (and
  // a failure) when the overlay never came or a tap misses the button.
  GameObject* ProbeUnderTheOverlay() {
    using ui::UI_Waiting_Panel_Manager;
    const bool ready = Frames(
        [] { return UI_Waiting_Panel_Manager::Exists() && UI_Waiting_Panel_Manager::GetInstance().isReady(); });
    EXPECT_TRUE(ready) << "the waiting overlay never came";
    GameObject* demo = nullptr;
    const bool demoCame = Frames([&] { return (demo = GameObject::Find("UI_Demo_Panel")) != nullptr; });
    EXPECT_TRUE(demoCame) << "the demo's start screen never came";
    if (!ready || !demoCame) return nullptr;
    script::PanelManager::ClosePanelUI(demo);
    Step();
    GameObject* button = UiObject("Probe_Button", {0, 0}, {200, 200});
    button->AddComponent<engine::Image>();
    button->transform()->SetAsFirstSibling();
    if (!Run(R"(
      clicks = 0
      GameObject.Find("Probe_Button"):AddComponent("PointerTrigger").OnClick:AddListener(function() clicks = clicks + 1 end)
      OVERLAY = ClientFramework.LuaHelper.GetNetConnectingControl()
    )"))
      return nullptr;
    Step();
    Tap(ScreenOf(button));
    EXPECT_EQ(Number("clicks"), 1) << "a tap on the free screen misses the button";
    return Number("clicks") == 1 ? button : nullptr;
  }

  std::vector<std::string> ran;
};

// Two fingers on a box's OK answer it once. The box that its closing brings
// back (the one it was stacked over) stays on screen with its own answer,
// and a lone box's answer runs once too.
TEST_F(OverlaysOnClient, TwoFingersOnABoxsButtonAnswerItOnce) {
  ShowOk("Retry the download?");
  ShowOk("Lost connection");
  Step(2);  // the layout pass places the buttons
  ASSERT_EQ(test_support::BoxText(), "Lost connection");
  TwoFingers(OkOnScreen());
  EXPECT_EQ(ran, std::vector<std::string>{"Lost connection.ok"});
  EXPECT_EQ(test_support::BoxText(), "Retry the download?");

  Step();
  ran.clear();
  TwoFingers(OkOnScreen());
  EXPECT_EQ(ran, std::vector<std::string>{"Retry the download?.ok"});
  EXPECT_EQ(test_support::BoxText(), "<no box>");
  EXPECT_FALSE(UI_MessageBox_Manager::Exists());
}

// The scripts' UITools.EnableUIEvent and HideAllUI switch the UI's event
// system off: while it is off, a tap on a button under the UI root reaches
// no button; switched on again, the next tap does.
TEST_F(OverlaysOnClient, AUiWhoseEventsAreSwitchedOffTakesNoTap) {
  ASSERT_NE(ui::UIManager::UIEventSystem(), nullptr);
  GameObject* button = UiObject("Probe_Button", {0, 0}, {200, 200});
  button->AddComponent<engine::Image>();
  ASSERT_TRUE(Run(R"(
    clicks = 0
    GameObject.Find("Probe_Button"):AddComponent("PointerTrigger").OnClick:AddListener(function() clicks = clicks + 1 end)
  )"));
  Step();
  Tap(ScreenOf(button));
  ASSERT_EQ(Number("clicks"), 1);

  struct Case {
    const char* off;
    const char* on;
  };
  const Case cases[] = {
      {"UITools.EnableUIEvent = false", "UITools.EnableUIEvent = true"},
      {"UITools.HideAllUI(true)", "UITools.HideAllUI(false)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.off);
    ASSERT_TRUE(Run("clicks = 0 " + std::string(c.off)));
    ASSERT_FALSE(ui::UIManager::UIEventSystem()->enabled());
    Tap(ScreenOf(button));
    EXPECT_EQ(Number("clicks"), 0);
    ASSERT_TRUE(Run(c.on));
    Tap(ScreenOf(button));
    EXPECT_EQ(Number("clicks"), 1);
  }
}

// A press whose button leaves the finger before the lift (moved away, or
// moved to another canvas that is hidden) is no click: the lift finds
// what is under the finger then.
TEST_F(OverlaysOnClient, APressWhoseButtonLeftTheFingerIsNoClick) {
  GameObject* button = UiObject("Probe_Button", {0, 0}, {200, 200});
  button->AddComponent<engine::Image>();
  ASSERT_TRUE(Run(R"(
    clicks = 0
    GameObject.Find("Probe_Button"):AddComponent("PointerTrigger").OnClick:AddListener(function() clicks = clicks + 1 end)
  )"));
  GameObject* hidden = UiObject("Probe_HiddenCanvas", {0, 0}, {400, 400});
  hidden->AddComponent<engine::Canvas>();
  hidden->AddComponent<engine::GraphicRaycaster>();
  hidden->SetActive(false);
  Step();
  const Vector2 at = ScreenOf(button);
  struct Case {
    const char* name;
    std::function<void()> leave, back;
  };
  const Case cases[] = {
      {"moved away", [&] { button->rectTransform()->SetAnchoredPosition({500, 0}); },
       [&] { button->rectTransform()->SetAnchoredPosition({0, 0}); }},
      {"moved under a hidden canvas", [&] { button->transform()->SetParent(hidden->transform(), false); },
       [&] { button->transform()->SetParent(ui::UIManager::GUIRoot()->transform(), false); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Run("clicks = 0"));
    engine::Input::InjectTouch(0, TouchPhase::Began, at);
    Step();
    c.leave();
    Step();
    engine::Input::InjectTouch(0, TouchPhase::Ended, at);
    Step(2);
    EXPECT_EQ(Number("clicks"), 0);
    c.back();
    Step();
    Tap(at);
    EXPECT_EQ(Number("clicks"), 1);
  }
}

// The scripts switch the waiting overlay's forced silence on and off (the
// special iOS mode, then the game) while no wait is open: the screen stays
// free to touch. Switched off over an open wait, the overlay comes back in
// that wait's look and holds the touches until the wait ends.
TEST_F(OverlaysOnClient, ForcedSilenceSwitchedOffWithNoWaitOpenBlocksNoTouch) {
  GameObject* button = ProbeUnderTheOverlay();
  ASSERT_NE(button, nullptr);
  ui::UI_Waiting_Panel_Manager& w = ui::UI_Waiting_Panel_Manager::GetInstance();

  struct Case {
    const char* name;
    const char* between;  // run while the silence is on
    bool blocked;         // the overlay holds the touches afterwards
    bool text;            // ... showing the network text
    const char* end;      // ends the wait
  };
  const Case cases[] = {
      {"no wait open", "", false, false, ""},
      {"a network wait open", "OVERLAY:ShowUI(FloatType.NETCONNECTING)", true, true,
       "OVERLAY:HideUI(FloatType.NETCONNECTING)"},
      {"a download's wait open", "OVERLAY:ShowUI(FloatType.NORMALWAITTING)", true, false,
       "OVERLAY:HideUI(FloatType.NORMALWAITTING)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Run(std::string("clicks = 0 ClientFramework.LuaHelper.SetReconnectForceSilentModel(true) ") +
                    c.between + " ClientFramework.LuaHelper.SetReconnectForceSilentModel(false)"));
    Step(60);  // past the reveal's delay
    Tap(ScreenOf(button));
    EXPECT_EQ(Number("clicks"), c.blocked ? 0 : 1);
    EXPECT_EQ(w.panel()->activeSelf(), c.blocked);
    if (c.blocked) {
      EXPECT_TRUE(w.imageBG()->activeSelf());
      EXPECT_EQ(w.imageBG()->transform()->Find("Image/Text")->gameObject()->activeSelf(), c.text);
    }
    ASSERT_TRUE(Run(std::string("clicks = 0 ") + c.end));
    Step();
    Tap(ScreenOf(button));
    EXPECT_EQ(Number("clicks"), 1);
    EXPECT_FALSE(w.panel()->activeSelf());
  }
}

// The game's reset clears every panel, a message box's among them, without
// a word to the boxes. A box gone so is no longer pending: the same message
// asked for afterwards (the failure that repeats once the launcher is back)
// shows and is answered; a box it was stacked over comes back after it.
TEST_F(OverlaysOnClient, ABoxClearedWithThePanelsIsShownWhenAskedForAgain) {
  struct Case {
    const char* name;
    std::vector<std::string> before;  // shown before the clear, the last on screen
    std::vector<std::string> after;   // the boxes on screen after each OK
  };
  const Case cases[] = {
      {"a lone box", {"Lost connection"}, {"<no box>"}},
      {"a box over another", {"Retry the download?", "Lost connection"}, {"Retry the download?", "<no box>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ran.clear();
    for (const std::string& text : c.before) ShowOk(text);
    Step(2);
    ASSERT_EQ(test_support::BoxText(), "Lost connection");
    core::GetLayers().script->ClearPanels();  // what the reset does
    Step();
    ASSERT_EQ(test_support::BoxText(), "<no box>");

    ShowOk("Lost connection");
    Step(2);
    EXPECT_EQ(test_support::BoxText(), "Lost connection");
    std::vector<std::string> expected;
    for (const std::string& next : c.after) {
      if (test_support::BoxText() == "<no box>") break;
      expected.push_back(test_support::BoxText() + ".ok");
      Tap(OkOnScreen());
      Step();
      EXPECT_EQ(test_support::BoxText(), next);
    }
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(ran.size(), c.after.size());
    EXPECT_FALSE(UI_MessageBox_Manager::Exists());
  }
}

// A script asks the waiting overlay for a wait of no kind (a number that is
// neither FloatType.NETCONNECTING nor NORMALWAITTING): no wait is counted
// and none will end, so the overlay does not come up; an error line names
// the number. The waits of both kinds show and end as ever afterwards.
TEST_F(OverlaysOnClient, AWaitOfNoKindBlocksNoTouch) {
  GameObject* button = ProbeUnderTheOverlay();
  ASSERT_NE(button, nullptr);
  ui::UI_Waiting_Panel_Manager& w = ui::UI_Waiting_Panel_Manager::GetInstance();
  engine::LogCapture log;
  const char* calls[] = {"OVERLAY:ShowUI(2)", "OVERLAY:ShowUI(-1, 0)", "OVERLAY:ShowUI(1e9, 0.5)"};
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    ASSERT_TRUE(Run(std::string("clicks = 0 ") + call));
    Step(60);
    Tap(ScreenOf(button));
    EXPECT_EQ(Number("clicks"), 1);
    EXPECT_FALSE(w.panel()->activeSelf());
    EXPECT_EQ(w.netWaitCount(), 0);
    EXPECT_EQ(w.normalWaitCount(), 0);
  }
  EXPECT_EQ(log.CountIf([](const engine::LogCapture::Line& l) {
              return l.type == engine::LogType::Error && l.text.find("is no FloatType") != std::string::npos;
            }),
            3u);
  for (const char* kind : {"NETCONNECTING", "NORMALWAITTING"}) {
    SCOPED_TRACE(kind);
    ASSERT_TRUE(Run(std::string("clicks = 0 OVERLAY:ShowUI(FloatType.") + kind + ")"));
    Step(60);
    Tap(ScreenOf(button));
    EXPECT_EQ(Number("clicks"), 0);
    ASSERT_TRUE(Run(std::string("OVERLAY:HideUI(FloatType.") + kind + ")"));
    Step();
    Tap(ScreenOf(button));
    EXPECT_EQ(Number("clicks"), 1);
  }
}

}  // namespace
