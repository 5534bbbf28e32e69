// The waiting overlay over its real panel: counting per kind, delayed
// reveals and their events, the silent modes, the panel's arrival and the
// overlay's close, and what scripts see of it.
#include <sstream>

#include "engine/objects/transform.h"
#include "overlay_fixture.h"
#include "ui/root/overlays/float_delay_ctrl.h"

namespace overlays_test {
namespace {

using ui::FloatType;
using ui::UI_Waiting_Panel_Manager;
using State = UI_Waiting_Panel_Manager::NetConnectingState;

enum class Look { Hidden, Blocking, NetLook, NormalLook };

const char* Name(Look l) {
  switch (l) {
    case Look::Hidden: return "hidden";
    case Look::Blocking: return "blocking (root and button only)";
    case Look::NetLook: return "background with text";
    case Look::NormalLook: return "background without text";
  }
  return "?";
}

class WaitingOverlayTest : public OverlayFixture {
 protected:
  static constexpr float kFrame = 0.125f;  // 4 frames = the default delay

  Look Current(const UI_Waiting_Panel_Manager& w) {
    GameObject* root = w.panel();
    if (!root || !root->activeSelf()) return Look::Hidden;
    EXPECT_TRUE(w.buttonRecover()->activeSelf()) << "an active overlay always catches touches";
    if (!w.imageBG()->activeSelf()) return Look::Blocking;
    return Text(w)->activeSelf() ? Look::NetLook : Look::NormalLook;
  }
  GameObject* Text(const UI_Waiting_Panel_Manager& w) {
    return w.imageBG()->transform()->Find("Image/Text")->gameObject();
  }

  // Runs a list of operations: N+ / n+ show a network / normal wait (default
  // delay), N0 a network show with no delay, N- / n- hide one, X hides with a
  // value that is no kind, Y shows with one, S1 S0 silent on/off, F1 F0
  // force-silent on/off, C CheckAndHideFloatUI, w waits the default delay, h
  // half of it, f one frame.
  void Play(UI_Waiting_Panel_Manager& w, const std::string& ops) {
    std::istringstream in(ops);
    for (std::string op; in >> op;) {
      if (op == "N+") w.ShowUI(FloatType::NETCONNECTING);
      else if (op == "n+") w.ShowUI(FloatType::NORMALWAITTING);
      else if (op == "N0") w.ShowUI(FloatType::NETCONNECTING, 0.0f);
      else if (op == "N-") w.HideUI(FloatType::NETCONNECTING);
      else if (op == "n-") w.HideUI(FloatType::NORMALWAITTING);
      else if (op == "X") w.HideUI(static_cast<FloatType>(7));
      else if (op == "Y") w.ShowUI(static_cast<FloatType>(7));
      else if (op == "S1") w.SetSilentMode(true);
      else if (op == "S0") w.SetSilentMode(false);
      else if (op == "F1") w.SetForceSilentMode(true);
      else if (op == "F0") w.SetForceSilentMode(false);
      else if (op == "C") w.CheckAndHideFloatUI();
      else if (op == "w") Step(kFrame, 4);
      else if (op == "h") Step(kFrame, 2);
      else if (op == "f") Step(kFrame);
      else ADD_FAILURE() << "unknown op " << op;
    }
  }
};

struct Sequence {
  const char* name;
  const char* ops;
  int net, normal;
  const char* events;
  Look look;
  State state;
};

TEST_F(WaitingOverlayTest, CountsRevealsAndEvents) {
  const Sequence cases[] = {
      {"a network wait reveals with text after the delay", "N+ w", 1, 0, "T", Look::NetLook, State::SHOW},
      {"before the delay only the root and button", "N+ h", 1, 0, "", Look::Blocking, State::SHOW},
      {"no delay: revealed in the next frame", "N0 f", 1, 0, "T", Look::NetLook, State::SHOW},
      {"two network waits, one ended: the overlay stays", "N+ N+ w N-", 1, 0, "T,T", Look::NetLook, State::SHOW},
      {"two network waits, both ended: hidden once", "N+ N+ w N- N-", 0, 0, "T,T,F", Look::Hidden, State::HIDE},
      {"ended before their delays: no true event", "N+ N+ h N- N- w", 0, 0, "F", Look::Hidden, State::HIDE},
      {"a normal wait reveals without text", "n+ w", 0, 1, "T", Look::NormalLook, State::SHOW},
      {"normal under network: counted, no reveal", "N+ n+ w", 1, 1, "T", Look::NetLook, State::SHOW},
      {"network ends over a normal wait: still the text until the delay", "n+ w N+ w N- h", 0, 1, "T,T",
       Look::NetLook, State::SHOW},
      {"network ends over a normal wait: normal look after 0.5 s", "n+ w N+ w N- w", 0, 1, "T,T,T",
       Look::NormalLook, State::SHOW},
      {"network hide without a show", "N-", 0, 0, "F", Look::Hidden, State::HIDE},
      {"network hide without a show over a normal wait", "n+ w N- w", 0, 1, "T,T", Look::NormalLook, State::SHOW},
      {"normal hide without a show under network goes below 0", "N+ w n-", 1, -1, "T", Look::NetLook, State::SHOW},
      {"the next normal show brings it back to 0 without a reveal", "N+ w n- n+ w", 1, 0, "T", Look::NetLook,
       State::SHOW},
      {"a normal hide too many with nothing open ends at 0", "n+ w n- n-", 0, 0, "T,F,F", Look::Hidden, State::HIDE},
      {"a hide of no kind changes nothing", "N+ w X", 1, 0, "T", Look::NetLook, State::SHOW},
      {"a show of no kind shows nothing", "Y w", 0, 0, "", Look::Hidden, State::NONE},
      {"... nor changes an open wait", "n+ w Y w", 0, 1, "T", Look::NormalLook, State::SHOW},
      {"silent: counted and blocking, never revealed", "S1 N+ w", 1, 0, "", Look::Blocking, State::NONE},
      {"silent off while a network wait is open reveals it", "S1 N+ w S0 w", 1, 0, "T", Look::NetLook, State::SHOW},
      {"silent off: not before the delay", "S1 N+ w S0 h", 1, 0, "", Look::Blocking, State::SHOW},
      {"silent on hides a visible network wait", "N+ w S1", 1, 0, "T,F", Look::Hidden, State::HIDE},
      {"silent does not touch normal waits alone", "n+ w S1", 0, 1, "T", Look::NormalLook, State::SHOW},
      {"a normal wait in silent mode is not revealed", "S1 n+ w", 0, 1, "", Look::Blocking, State::NONE},
      {"network ending over normal waits reveals even in silent mode", "S1 n+ N+ N- w", 0, 1, "T",
       Look::NormalLook, State::SHOW},
      {"force-silent on hides at once", "N+ w F1", 1, 0, "T,F", Look::Hidden, State::HIDE},
      {"force-silent: counted and blocking", "F1 N+ w", 1, 0, "F", Look::Blocking, State::HIDE},
      {"force-silent off with nothing open shows nothing", "F1 F0 w", 0, 0, "F", Look::Hidden, State::HIDE},
      {"... and CheckAndHideFloatUI has nothing to hide", "F1 F0 w C", 0, 0, "F", Look::Hidden, State::HIDE},
      {"force-silent off over a network wait reveals it", "F1 N+ w F0 w", 1, 0, "F,T", Look::NetLook, State::SHOW},
      {"force-silent off: not before the delay", "F1 N+ w F0 h", 1, 0, "F", Look::Blocking, State::SHOW},
      {"force-silent off over a normal wait reveals the normal look", "F1 n+ w F0 w", 0, 1, "F,T",
       Look::NormalLook, State::SHOW},
      {"force-silent off over both reveals the network look", "F1 n+ N+ w F0 w", 1, 1, "F,T", Look::NetLook,
       State::SHOW},
      {"setting a mode to its value does nothing", "S0 F0 N+ w S0 F0", 1, 0, "T", Look::NetLook, State::SHOW},
      {"force-silent twice raises one hide", "F1 F1", 0, 0, "F", Look::Hidden, State::HIDE},
      {"CheckAndHideFloatUI clears both counts", "N+ n+ w C", 0, 0, "T,F", Look::Hidden, State::HIDE},
      {"CheckAndHideFloatUI with nothing open does nothing", "C", 0, 0, "", Look::Hidden, State::NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    auto& w = ReadyWaiting();
    EXPECT_EQ(Current(w), Look::Hidden);
    Play(w, c.ops);
    EXPECT_EQ(w.netWaitCount(), c.net);
    EXPECT_EQ(w.normalWaitCount(), c.normal);
    EXPECT_EQ(Events(), c.events);
    EXPECT_EQ(Current(w), c.look) << Name(Current(w)) << " instead of " << Name(c.look);
    EXPECT_EQ(w._netConnectingState, c.state);
  }
}

TEST_F(WaitingOverlayTest, RequestsBeforeThePanelArrivesAreDroppedAndHidesOnlyCounted) {
  auto& w = UI_Waiting_Panel_Manager::GetInstance();
  EXPECT_TRUE(UI_Waiting_Panel_Manager::Exists());
  EXPECT_FALSE(w.isReady());
  EXPECT_FLOAT_EQ(w.defaultDelay(), 0.5f);
  w.ShowUI(FloatType::NETCONNECTING);
  w.ShowUI(FloatType::NORMALWAITTING, 0.0f);
  EXPECT_FALSE(w.ShowImageBG());
  EXPECT_EQ(w.netWaitCount(), 0);
  EXPECT_EQ(w.normalWaitCount(), 0);
  w.HideUI(FloatType::NETCONNECTING);  // counted down and set back to 0
  EXPECT_EQ(w.netWaitCount(), 0);
  w.SetForceSilentMode(true);  // stored, nothing to hide yet
  w.SetForceSilentMode(false);

  ASSERT_TRUE(StepUntil([&] { return w.isReady(); }));
  EXPECT_EQ(Events(), "");  // nothing was shown or hidden before the panel
  GameObject* panel = w.panel();
  EXPECT_EQ(panel->name(), "UI_NetConnecting_Panel");
  EXPECT_EQ(panel->transform()->parent()->gameObject()->tag(), "GUIRoot");
  EXPECT_EQ(script::PanelManager::Find("UI_NetConnecting_Panel"), panel);
  EXPECT_NE(panel->GetComponent<ui::FloatDelayCtrl>(), nullptr);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_FALSE(w.imageBG()->activeSelf());
  EXPECT_FALSE(w.buttonRecover()->activeSelf());
  Step(kFrame, 8);
  EXPECT_EQ(Current(w), Look::Hidden);  // the dropped show left nothing pending
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

TEST_F(WaitingOverlayTest, ClosedUIThenGetInstanceGivesAFreshOverlay) {
  auto& w = ReadyWaiting();
  Play(w, "N+ n+ S1 F1");
  Events();
  engine::Ref<GameObject> oldPanel(w.panel());
  w.ClosedUI();
  EXPECT_FALSE(UI_Waiting_Panel_Manager::Exists());
  EXPECT_FALSE(script::PanelManager::IsOpen("UI_NetConnecting_Panel"));
  Step(kFrame);
  EXPECT_FALSE(oldPanel);  // destroyed at the end of the frame
  EXPECT_EQ(Events(), "");  // closing raises no event

  // The template is still loaded: the new panel may come at once.
  auto& fresh = UI_Waiting_Panel_Manager::GetInstance();
  EXPECT_EQ(fresh.netWaitCount(), 0);
  EXPECT_EQ(fresh.normalWaitCount(), 0);
  EXPECT_FALSE(fresh.isSilent());
  EXPECT_FALSE(fresh.isForceSilent());
  EXPECT_EQ(fresh._netConnectingState, State::NONE);
  ASSERT_TRUE(StepUntil([&] { return fresh.isReady(); }));
  Play(fresh, "N+ w");
  EXPECT_EQ(Current(fresh), Look::NetLook);
  EXPECT_EQ(Events(), "T");
  EXPECT_FALSE(log_.Contains("panel has existed"));
}

// The game's reset clears every panel, the overlay's among them, and the
// scripts' next start asks for the overlay again: it brings its panel back
// and shows the next waits, with the silent modes it was given.
TEST_F(WaitingOverlayTest, AfterTheResetClearsThePanelsTheOverlayComesBackWithANewOne) {
  auto& w = ReadyWaiting();
  Play(w, "N+ w n+");
  Events();
  engine::Ref<GameObject> oldPanel(w.panel());
  core::GetLayers().ui->CloseFade();
  script::PanelManager::Clear();  // what the reset's ClearPanels does
  Step(kFrame);
  ASSERT_FALSE(oldPanel);

  core::GetLayers().ui->CreateWaitingOverlay();  // the scripts' start
  auto& again = UI_Waiting_Panel_Manager::GetInstance();
  ASSERT_TRUE(StepUntil([&] { return again.isReady() && again.panel() != nullptr; }));
  EXPECT_EQ(again.netWaitCount(), 0);  // the waits shown on the cleared panel went with it
  EXPECT_EQ(again.normalWaitCount(), 0);
  EXPECT_EQ(script::PanelManager::Find("UI_NetConnecting_Panel"), again.panel());
  EXPECT_EQ(Current(again), Look::Hidden);
  Play(again, "N+ w");
  EXPECT_EQ(Current(again), Look::NetLook);
  EXPECT_EQ(Events(), "T");
  Play(again, "N-");
  EXPECT_EQ(Current(again), Look::Hidden);
  EXPECT_EQ(Events(), "F");

  // The force-silent mode set before the loss holds on the new panel.
  again.SetForceSilentMode(true);
  EXPECT_EQ(Events(), "F");  // switching it on hides the overlay
  script::PanelManager::Clear();
  Step(kFrame);
  auto& third = UI_Waiting_Panel_Manager::GetInstance();
  ASSERT_TRUE(StepUntil([&] { return third.isReady() && third.panel() != nullptr; }));
  EXPECT_TRUE(third.isForceSilent());
  Play(third, "N+ w");
  EXPECT_EQ(Current(third), Look::Blocking);
  EXPECT_EQ(Events(), "");
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

// Closes the overlay from inside a frame, before the routines of that frame
// run (an Update of a behaviour made before nothing else).
class CloseInUpdate : public engine::Behaviour {
 public:
  bool armed = false;
  void Update() override {
    if (!armed) return;
    armed = false;
    if (UI_Waiting_Panel_Manager::Exists()) UI_Waiting_Panel_Manager::GetInstance().ClosedUI();
  }
};

TEST_F(WaitingOverlayTest, ClosingInTheFrameARevealIsDueRaisesNoEvent) {
  auto* closer = GameObject::Create("Closer")->AddComponent<CloseInUpdate>();
  auto& w = ReadyWaiting();
  Play(w, "N+");
  Step(kFrame, 3);
  closer->armed = true;
  Step(kFrame);  // the reveal's delay ends in this very frame
  EXPECT_EQ(Events(), "");
  Step(kFrame, 4);
  EXPECT_EQ(Events(), "");
}

// A script that ends the wait while it is told that the overlay shows must
// not get the blocker back with nothing left to hide it.
TEST_F(WaitingOverlayTest, AHideInsideTheVisibleEventLeavesTheOverlayHidden) {
  auto& w = ReadyWaiting();
  ASSERT_TRUE(Run(R"(
    local told = EventManager.OnGlobalEvent
    function EventManager.OnGlobalEvent(name, visible)
      told(name, visible)
      if visible then UI_Waiting_Panel_Manager.GetInstance():HideUI(FloatType.NETCONNECTING) end
    end
  )"));
  Play(w, "N+ w");
  EXPECT_EQ(Events(), "T,F");
  EXPECT_EQ(w.netWaitCount(), 0);
  EXPECT_EQ(Current(w), Look::Hidden);
  EXPECT_FALSE(w.panel()->activeSelf());
  EXPECT_FALSE(w.buttonRecover()->activeSelf());
  EXPECT_FALSE(w.imageBG()->activeSelf());
}

// A script that begins the next wait while it is told that the overlay
// hides (a request that follows the one just answered) keeps that wait:
// counted, and shown after its delay in its own look.
TEST_F(WaitingOverlayTest, AWaitBegunInsideTheHiddenEventIsKeptAndShown) {
  struct Case {
    const char* kind;  // the wait that ends, and the one the script begins
    const char* ops;
    int net, normal;
    Look look;
  };
  const Case cases[] = {
      {"NETCONNECTING", "N+ w N- w", 1, 0, Look::NetLook},
      {"NORMALWAITTING", "n+ w n- w", 0, 1, Look::NormalLook},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    TearDown();
    SetUp();
    auto& w = ReadyWaiting();
    ASSERT_TRUE(Run(std::string("KIND = FloatType.") + c.kind + R"(
      local told, again = EventManager.OnGlobalEvent, false
      function EventManager.OnGlobalEvent(name, visible)
        told(name, visible)
        if not visible and not again then
          again = true
          UI_Waiting_Panel_Manager.GetInstance():ShowUI(KIND)
        end
      end
    )"));
    Play(w, c.ops);
    EXPECT_EQ(Events(), "T,F,T");
    EXPECT_EQ(w.netWaitCount(), c.net);
    EXPECT_EQ(w.normalWaitCount(), c.normal);
    EXPECT_EQ(Current(w), c.look) << Name(Current(w));
    // And that wait's own end hides the overlay.
    w.HideUI(c.net ? FloatType::NETCONNECTING : FloatType::NORMALWAITTING);
    EXPECT_EQ(Current(w), Look::Hidden);
  }
}

TEST_F(WaitingOverlayTest, APanelArrivingAfterClosedUIIsClosedAndFreesTheName) {
  // Closed while loading, and a new overlay asks again before either arrives.
  UI_Waiting_Panel_Manager::GetInstance().ClosedUI();
  auto& next = UI_Waiting_Panel_Manager::GetInstance();
  ASSERT_TRUE(StepUntil([&] { return next.isReady(); }));
  EXPECT_EQ(script::PanelManager::Find("UI_NetConnecting_Panel"), next.panel());
  EXPECT_EQ(script::PanelManager::OpenCount(), 1u);
  Play(next, "N+ w");
  EXPECT_EQ(Current(next), Look::NetLook);
  EXPECT_FALSE(log_.Contains("panel has existed"));
  next.ClosedUI();
  Step(0.0f);

  // Closed while loading and nobody asks again: the late panel is closed on
  // arrival, so a later overlay can still open its own.
  UI_Waiting_Panel_Manager::GetInstance().ClosedUI();
  Step(0.0f, 10);
  EXPECT_FALSE(script::PanelManager::IsOpen("UI_NetConnecting_Panel"));
  EXPECT_EQ(GameObject::Find("UI_NetConnecting_Panel"), nullptr);
  auto& later = ReadyWaiting();
  Play(later, "n+ w");
  EXPECT_EQ(Current(later), Look::NormalLook);
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
}

TEST_F(WaitingOverlayTest, ADirectlyConstructedOverlayStaysNotReadyAndLeavesTheServiceAlone) {
  auto& service = ReadyWaiting();
  {
    UI_Waiting_Panel_Manager own;
    EXPECT_FLOAT_EQ(own.defaultDelay(), 0.5f);
    own.ShowUI(FloatType::NETCONNECTING);
    own.ShowUI(FloatType::NETCONNECTING, 0.0f);
    EXPECT_FALSE(own.ShowImageBG());
    EXPECT_EQ(own.netWaitCount(), 0);
    own.ClosedUI();
  }
  Step(kFrame, 4);
  EXPECT_EQ(Events(), "");
  // The service keeps its slot and its panel.
  EXPECT_TRUE(UI_Waiting_Panel_Manager::Exists());
  EXPECT_EQ(&UI_Waiting_Panel_Manager::GetInstance(), &service);
  EXPECT_TRUE(script::PanelManager::IsOpen("UI_NetConnecting_Panel"));
  Play(service, "N+ w");
  EXPECT_EQ(Current(service), Look::NetLook);
}

TEST_F(WaitingOverlayTest, ATemplateWithoutItsButtonLeavesTheOverlayNotReady) {
  templates_["UI_NetConnecting_Panel"] = R"({"name": "UI_NetConnecting_Panel", "rect": true,
      "components": [{"type": "FloatDelayCtrl"}], "children": [{"name": "Image_BG"}]})";
  Pack();
  assets::AssetBundleModule::Initialize();
  auto& w = UI_Waiting_Panel_Manager::GetInstance();
  StepUntil([&] { return w.panel() != nullptr; });
  ASSERT_NE(w.panel(), nullptr);
  EXPECT_FALSE(w.isReady());
  w.ShowUI(FloatType::NETCONNECTING);
  EXPECT_EQ(w.netWaitCount(), 0);
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "lacks Image_BG or Button_Recover"));
}

TEST_F(WaitingOverlayTest, ScriptsReachTheServiceThroughItsBindingAndTheHelper) {
  ReadyWaiting();
  ASSERT_TRUE(Run(R"(
    local w = UI_Waiting_Panel_Manager.GetInstance()
    SAME = ClientFramework.LuaHelper.GetNetConnectingControl() ~= nil
    READY = w:ShowImageBG()
    w:ShowUI(FloatType.NETCONNECTING)
    w:ShowUI(FloatType.NORMALWAITTING, 0)
    STATE = w._netConnectingState
    SHOW = UI_Waiting_Panel_Manager.NetConnectingState.SHOW
    ClientFramework.LuaHelper.SetReconnectSilentModel(true)
    w._netConnectingState = UI_Waiting_Panel_Manager.NetConnectingState.CLOSED
    KEPT = w
  )"));
  auto& w = UI_Waiting_Panel_Manager::GetInstance();
  EXPECT_TRUE(Global("SAME").AsBool());
  EXPECT_TRUE(Global("READY").AsBool());
  EXPECT_EQ(Global("STATE").AsNumber(), 1.0);
  EXPECT_EQ(Global("SHOW").AsNumber(), 1.0);
  EXPECT_EQ(w._netConnectingState, State::CLOSED);  // written by the script
  EXPECT_TRUE(w.isSilent());
  EXPECT_EQ(w.netWaitCount(), 1);
  EXPECT_EQ(w.normalWaitCount(), 1);
  EXPECT_EQ(Events(), "F");  // silent on hid the open network wait
  ASSERT_TRUE(Run(R"(
    ClientFramework.LuaHelper.SetReconnectForceSilentModel(true)
    KEPT:HideUI(FloatType.NETCONNECTING)
    KEPT:CheckAndHideFloatUI()
    KEPT:SetSilentMode(false)
    KEPT:SetForceSilentMode(false)
    KEPT:ClosedUI()
    -- A closed overlay that a script kept answers, and its requests go nowhere.
    KEPT:ShowUI(FloatType.NETCONNECTING)
    KEPT:HideUI(FloatType.NETCONNECTING)
    AFTER = KEPT._netConnectingState
    local own = UI_Waiting_Panel_Manager()
    own:ShowUI(FloatType.NETCONNECTING)
    OWN_READY = own:ShowImageBG()
  )"));
  EXPECT_FALSE(UI_Waiting_Panel_Manager::Exists());
  EXPECT_EQ(Global("AFTER").AsNumber(), 2.0);
  EXPECT_FALSE(Global("OWN_READY").AsBool());
  // Force-silent on hid (F), the end of the network wait started the normal
  // look, CheckAndHideFloatUI hid again (F); force-silent off, with no wait
  // left open, showed nothing: no reveal follows.
  Step(kFrame, 4);
  EXPECT_EQ(Events(), "F,F");
  ASSERT_TRUE(Run("KEPT = nil; collectgarbage(); collectgarbage()"));
  EXPECT_FALSE(log_.Contains(engine::LogType::Error, "invalid arguments"));
}

}  // namespace
}  // namespace overlays_test
