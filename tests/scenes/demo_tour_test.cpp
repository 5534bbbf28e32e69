// The demo's scenes on the client's own road: the client booted on the
// shipped data and the bundles this build packed from it, joined to the
// development game server. Nothing of the scheduler runs until the role
// enters the game; then the server's entry reply reaches the scripts'
// game-entry hook (EnterGame.Enter), which walks the town behind the
// loading screen, the home, and the town again behind a fade.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/facade.h"
#include "engine/core/debug.h"
#include "engine/objects/scene.h"
#include "net/net.h"
#include "net/net_test_support.h"
#include "net/packet.h"
#include "scenes/scene_scheduler_native.h"
#include "support/booted_client.h"
#include "ui/root/overlays/ui_fade_in_out_manager.h"

namespace {

using S = scenes::SceneSchedulerNative;

class DemoTour : public test_support::BootedClient {
 protected:
  void SetUp() override {
    BootedClient::SetUp();
    if (HasFatalFailure()) return;
    JoinGameServer();
    if (HasFatalFailure()) return;
    server->SetSilent(true);  // the replies come from the test
  }
  // One reply through the session: framed by the server, received, dispatched.
  void Receive(std::uint16_t id, const std::vector<std::uint8_t>& body) {
    net::PacketHead head(id, ++seq_, 0);
    std::vector<std::uint8_t> packet(net::PacketHead::Length);
    head.WriteTo(packet.data());
    packet.insert(packet.end(), body.begin(), body.end());
    ASSERT_TRUE(server->PushPacket(packet));
    const std::uint16_t seq = seq_;
    ASSERT_TRUE(FramesOverLoopback([&] { return net::Net::Instance().recvSeq() == seq; }));
  }
  // The marks found in the log in the order given; a mark missing stops the walk.
  std::vector<std::string> MarksInOrder(const std::vector<std::string>& marks) const {
    std::vector<std::string> found;
    std::size_t next = 0;
    for (const auto& l : log.Lines())
      if (next < marks.size() && l.text.find(marks[next]) != std::string::npos) found.push_back(marks[next++]);
    return found;
  }
  int Errors() const {
    int n = 0;
    for (const auto& l : log.Lines()) n += l.type == engine::LogType::Error ? 1 : 0;
    return n;
  }

  nettest::SafeLog log;
  std::uint16_t seq_ = 0;
};

TEST_F(DemoTour, AfterGameEntryTheClientSwitchesScenesBehindItsLoadingScreen) {
  // The boot as it was: the scheduler stands, idle, with nothing declared.
  S* scheduler = S::Instance();
  ASSERT_NE(scheduler, nullptr);
  EXPECT_EQ(core::AppFacade::Instance().GetManagerObject("SceneScheduler"), scheduler);
  EXPECT_EQ(scheduler->Core.GroupCount(), 0u);
  EXPECT_FALSE(S::IsBusy());
  EXPECT_FALSE(log.Contains("[SceneFlow]"));
  const int errorsAtBoot = Errors();

  Receive(14, {});  // ENTERROLE_REP, success
  EXPECT_TRUE(log.Contains("[EnterGame] the role is in the game"));
  EXPECT_TRUE(S::IsBusy());
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Loading");
  bool panelSeen = false;
  ASSERT_TRUE(Frames(
      [&] {
        panelSeen = panelSeen || engine::GameObject::Find("UI_Loading_Panel") != nullptr;
        return log.Contains("[SceneFlow] tour done");
      },
      1200));
  EXPECT_TRUE(panelSeen);
  // The panel's bar reaches one in the frame the scenes are in, before the
  // switch calls back; the panel goes at the end of the frame that ends the switch.
  const std::vector<std::string> marks = {
      "[EnterGame] the role is in the game",           "[UI_Loading_Panel] Awake",         "[UI_Loading_Panel] progress 0.00",
      "[UI_Loading_Panel] progress 0.",   "[UI_Loading_Panel] progress 1.00", "[SceneFlow] scene 1 loaded",
      "[SceneFlow] now in scene 1",       "[UI_Loading_Panel] Close",         "[UI_Loading_Panel] Awake",
      "[UI_Loading_Panel] progress 0.50", "[UI_Loading_Panel] progress 1.00", "[SceneFlow] scene 2 loaded",
      "[SceneFlow] now in scene 2",       "[UI_Loading_Panel] Close",         "[SceneFlow] scene 1 loaded",
      "[SceneFlow] now in scene 1",       "[SceneFlow] tour done"};
  EXPECT_EQ(MarksInOrder(marks), marks);
  // The way back to the loaded town went behind a fade, still fading out.
  EXPECT_TRUE(ui::UI_FadeInOut_Manager::IsExist());
  EXPECT_EQ(log.Count("[UI_Loading_Panel] Awake"), 2);
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Scenes_Town");
  EXPECT_TRUE(engine::SceneManager::GetSceneByName("Scenes_Home").isLoaded());  // hidden, kept
  EXPECT_FALSE(engine::SceneManager::GetSceneByName("Loading").isLoaded());
  EXPECT_EQ(scheduler->Core.CurrentSceneId, 1);
  EXPECT_EQ(Errors(), errorsAtBoot);
}

}  // namespace
