// The login queue window, opened by the login flow's queue controller from
// its template "UI_LoginQueue_Panel", with its text and its one button.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "assets/asset_bundle_module.h"
#include "config/client_config.h"
#include "devtools/gameserver/game_server.h"
#include "engine/core/debug.h"

#include "login/login_clock.h"
#include "login/login_manager.h"
#include "login/login_queue_controller.h"
#include "login/screens/ui_login_queue_panel_update.h"
#include "login_screen_fixture.h"
#include "support/packed_templates.h"
#include "support/shipped_session_key.h"

namespace login_screens_test {
namespace {

using login::LoginQueueController;
using login::UI_LoginQueue_Panel_Update;

class QueuePanel : public LoginScreenTest {
 protected:
  static UI_LoginQueue_Panel_Update* Window() {
    engine::GameObject* go = script::PanelManager::Find(UI_LoginQueue_Panel_Update::kPanelName);
    return go ? go->GetComponent<UI_LoginQueue_Panel_Update>() : nullptr;
  }
  // The game's holds on the window's bundle (0 once it is unloaded).
  static int RootHolds() {
    assets::AssetBundleModule* m = assets::AssetBundleModule::GetInst();
    const auto rec = m ? m->GetLoadedAssetBundle("ui_loginqueue_panel", "") : nullptr;
    return rec ? rec->rootRefCount() : 0;
  }
  static bool TapButton() {
    UI_LoginQueue_Panel_Update* w = Window();
    return w && Tap(w->ButtonWidget()->gameObject());
  }
};

TEST_F(QueuePanel, ShowsTheTextAndRunsOnlyTheLatestActionOfItsButton) {
  ASSERT_NE(Boot(Servers(3)), nullptr);
  LoginQueueController& q = LoginQueueController::Instance();
  std::vector<std::string> pressed;
  q.ShowLoginQueueUI("first text", [&](engine::GameObject*) { pressed.push_back("first"); });
  Step(2);  // the template comes from its bundle
  UI_LoginQueue_Panel_Update* w = Window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->ContentText(), "first text");
  q.ShowLoginQueueUI("second text", [&](engine::GameObject*) { pressed.push_back("second"); });
  EXPECT_EQ(Window(), w);  // the live window is reused
  EXPECT_EQ(w->ContentText(), "second text");
  q.UpdateContent("third text");
  EXPECT_EQ(w->ContentText(), "third text");
  ASSERT_TRUE(TapButton());
  EXPECT_EQ(pressed, std::vector<std::string>{"second"});
  EXPECT_NE(Window(), nullptr);  // an action of the caller's does not close it

  // Closing forgets the window.
  q.CloseNoticeUI();
  Step();
  EXPECT_EQ(Window(), nullptr);
  EXPECT_FALSE(script::PanelManager::IsOpen(UI_LoginQueue_Panel_Update::kPanelName));
  EXPECT_EQ(q.queuePanel(), nullptr);

  // Without an action the button closes the window and does nothing else.
  q.ShowLoginQueueUI("no action", nullptr);
  Step(2);
  ASSERT_NE(Window(), nullptr);
  ASSERT_TRUE(TapButton());
  Step();
  EXPECT_EQ(Window(), nullptr);
  EXPECT_EQ(pressed.size(), 1u);
}

TEST_F(QueuePanel, TheGameEntryQueueShowsThePlaceAndItsButtonLeavesTheQueue) {
  ASSERT_NE(Boot(Servers(3)), nullptr);
  login::LoginManager* lm = login::LoginManager::Instance();
  lm->StartGameEnter();
  lm->QueueToEnterGame(12);
  Step(3);
  UI_LoginQueue_Panel_Update* w = Window();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->ContentText(), "正在排队，当前排名第12位");
  ASSERT_TRUE(TapButton());  // leaves the queue: the flow closes the window
  Step(3);
  EXPECT_EQ(Window(), nullptr);
}

// The game server's queue met again and again, each let through by the
// server: every window gives back the hold on its bundle that its opening
// took, so the bundle is held once while a window is up and not at all
// between queues (and can be unloaded). Each window kept its hold, so the
// holds grew with every queue and the bundle could never go.
TEST_F(QueuePanel, EachQueueWindowGivesBackItsHoldOnItsBundle) {
  devtools::GameServerOptions options;
  options.logPackets = false;
  options.sessionKey = test_support::ShippedSessionKey();
  devtools::GameServer server(options);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  server.SetQueueLength(1);
  ASSERT_NE(Boot(Servers(3)), nullptr);
  const std::string address = "127.0.0.1:" + std::to_string(server.port());
  config::Client::SetLoginUrls({address});
  config::Client::SetGameUrls({address});
  // The queue asks for its place every two seconds of the login clock.
  std::uint64_t tick = 1000000;
  login::SetLoginClock([&tick] { return tick; });
  login::LoginManager* lm = login::LoginManager::Instance();
  lm->SetAccount(std::string("queuer"));
  lm->SetPassword(std::string("queue-pw-1"));
  auto until = [&tick](const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < end) {
      Step();
      tick += 20;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  for (int queue = 1; queue <= 3; ++queue) {
    SCOPED_TRACE(queue);
    lm->Login();
    ASSERT_TRUE(until([] { return Window() != nullptr; })) << "no queue window came";
    EXPECT_EQ(Window()->ContentText(), "正在排队，当前排名第1位");
    EXPECT_EQ(RootHolds(), 1);
    // The server lets the player in at the next request: the flow closes the window.
    ASSERT_TRUE(until([] { return Window() == nullptr; }));
    Step();
    EXPECT_EQ(RootHolds(), 0);
  }
}

// The server may end the queue while the window's template is still on its
// way: the window that then arrives is not shown over the game (its button
// would leave the game the player has entered).
TEST_F(QueuePanel, AQueueThatEndsBeforeItsWindowArrivesLeavesNoWindow) {
  ASSERT_NE(Boot(Servers(3)), nullptr);
  login::LoginManager* lm = login::LoginManager::Instance();
  lm->StartGameEnter();
  lm->QueueToEnterGame(12);
  Step();  // the queue phase asks for its window
  ASSERT_EQ(Window(), nullptr);  // the template comes from its bundle later
  lm->QueueToEnterGame(11);
  lm->ReadyToEnterGame();
  Step(6);
  EXPECT_EQ(Window(), nullptr);
  EXPECT_FALSE(script::PanelManager::IsOpen(UI_LoginQueue_Panel_Update::kPanelName));
  EXPECT_EQ(LoginQueueController::Instance().queuePanel(), nullptr);
  EXPECT_EQ(RootHolds(), 0);  // the window that came late gave its hold back

  // The next queue opens its window as usual; asked for twice while it
  // loads, the window shows the later text.
  LoginQueueController::Instance().ShowLoginQueueUI("next queue", nullptr);
  LoginQueueController::Instance().ShowLoginQueueUI("next queue, later", nullptr);
  Step(3);
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(Window()->ContentText(), "next queue, later");
  EXPECT_EQ(LoginQueueController::Instance().queuePanel(), Window());
  EXPECT_EQ(RootHolds(), 1);  // the first of the two windows went, and its hold
}

// The queue window's template damaged in its bundle (it loads, but carries
// no queue window): that is no window either. Its empty panel is closed as
// it comes, so none stands over the game after the queue, and each later
// queue asks for the window again and closes it the same way. The empty
// panel stood open for good, the queue's close did not reach it, and every
// later queue found the name taken.
TEST_F(QueuePanel, AWindowWithoutItsViewIsClosedAndEachQueueAsksAgain) {
  namespace fs = std::filesystem;
  test_support::TempDir copy{"zq_login_empty_queue_"};
  fs::copy(kBundles, copy.path(), fs::copy_options::recursive);
  ASSERT_TRUE(
      test_support::DamageBundledTemplate(copy, copy.path() / "Android" / "ui_loginqueue_panel", "UI_LoginQueue_Panel"));
  bundleDir = copy.str("");
  engine::LogCapture log;
  ASSERT_NE(Boot(Servers(3)), nullptr);
  login::LoginManager* lm = login::LoginManager::Instance();
  const std::size_t panels = script::PanelManager::OpenCount();
  auto noWindowLeft = [&](int asked) {
    EXPECT_FALSE(script::PanelManager::IsOpen(UI_LoginQueue_Panel_Update::kPanelName));
    EXPECT_EQ(script::PanelManager::OpenCount(), panels);
    EXPECT_EQ(LoginQueueController::Instance().queuePanel(), nullptr);
    const auto lines = log.lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const auto& l) { return l.text.find("carries no queue window") != std::string::npos; }),
              asked);
  };
  // The game entry's queue.
  lm->StartGameEnter();
  lm->QueueToEnterGame(12);
  Step(3);
  noWindowLeft(1);
  lm->ReadyToEnterGame();
  Step(3);
  noWindowLeft(1);
  // Later queues ask for the window again.
  for (int queue = 2; queue <= 3; ++queue) {
    SCOPED_TRACE(queue);
    LoginQueueController::Instance().ShowLoginQueueUI("next queue", nullptr);
    Step(3);
    noWindowLeft(queue);
    LoginQueueController::Instance().CloseNoticeUI();
    Step();
    noWindowLeft(queue);
  }
}

}  // namespace
}  // namespace login_screens_test
