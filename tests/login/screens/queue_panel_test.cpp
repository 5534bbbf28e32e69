// The login queue window, opened by the login flow's queue controller from
// its template "UI_LoginQueue_Panel", with its text and its one button.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace login_screens_test
