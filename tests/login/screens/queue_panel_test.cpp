// The login queue window, opened by the login flow's queue controller from
// its template "UI_LoginQueue_Panel", with its text and its one button.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "assets/bundle_packer.h"
#include "engine/core/debug.h"

#include "login/login_manager.h"
#include "login/login_queue_controller.h"
#include "login/screens/ui_login_queue_panel_update.h"
#include "login_screen_fixture.h"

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

  // Closing keeps the template loaded and forgets the window.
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

  // The next queue opens its window as usual; asked for twice while it
  // loads, the window shows the later text.
  LoginQueueController::Instance().ShowLoginQueueUI("next queue", nullptr);
  LoginQueueController::Instance().ShowLoginQueueUI("next queue, later", nullptr);
  Step(3);
  ASSERT_NE(Window(), nullptr);
  EXPECT_EQ(Window()->ContentText(), "next queue, later");
  EXPECT_EQ(LoginQueueController::Instance().queuePanel(), Window());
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
  const fs::path window = copy.path() / "Android" / "ui_loginqueue_panel";
  ASSERT_TRUE(fs::exists(window));
  copy.Write("res/ui_loginqueue_panel/UI_LoginQueue_Panel.prefab.json",
             R"({"name": "UI_LoginQueue_Panel", "rect": true})");
  assets::PackOptions o;
  o.outDir = copy.str("damaged");
  o.bundleRoots = {copy.str("res")};
  const assets::PackResult packed = assets::PackBundles(o);
  ASSERT_TRUE(packed.ok) << (packed.errors.empty() ? "" : packed.errors[0]);
  fs::copy_file(copy.path() / "damaged" / "Android" / "ui_loginqueue_panel", window,
                fs::copy_options::overwrite_existing);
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
