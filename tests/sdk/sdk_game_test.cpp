// The platform SDK's events on the booted client: the game manager follows
// a platform sign-out and an account switch by logging the player out of the
// game (only in the game, only while not paused), a resume after ten minutes
// away goes back to the update check, and scripts drive the SDK manager and
// its stand-in platform.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/game_manager.h"
#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "login/login_manager.h"
#include "net/net_test_support.h"
#include "sdk/sdk_manager.h"
#include "sync.pb.h"
#include "support/booted_client.h"

namespace {

using Lines = std::vector<std::string>;
using sdk::SDKManager;

bool Has(const Lines& lines, const std::string& s) { return std::find(lines.begin(), lines.end(), s) != lines.end(); }

class SdkOnTheClient : public test_support::BootedClient {
 protected:
  void SetUp() override {
    BootedClient::SetUp();
    if (HasFatalFailure()) return;
    engine::SceneManager::RegisterScene("Scenes_Town", [] { engine::GameObject::Create("Town"); });
    lm = login::LoginManager::Instance();
    ASSERT_NE(lm, nullptr);
  }
  // The scripts take the player from the login scene into the game.
  void EnterTheGame() {
    JoinGameServer();
    if (HasFatalFailure()) return;
    engine::SceneManager::LoadScene("Scenes_Town");
    ASSERT_TRUE(Frames([&] { return lm->IsInGame(); }, 10));
  }
  bool SentLogoutRequest() {
    if (!server) return false;
    for (const auto& r : server->ReceivedPackets())
      if (r.id == login::LoginManager::kLogoutRequestId) return true;
    return false;
  }
  static bool AtLauncher() { return engine::SceneManager::GetActiveScene().name() == "Scenes_Launcher"; }

  login::LoginManager* lm = nullptr;
  nettest::SafeLog log;
};

TEST_F(SdkOnTheClient, APlatformSignOutOrAccountSwitchLogsThePlayerOutOfTheGame) {
  struct Case {
    const char* what;
    void (*post)();
  } cases[] = {
      {"sign-out", [] { SDKManager::PostLogout(); }},
      {"account switch", [] { SDKManager::PostSwitchAccount("other-account"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnterTheGame();
    if (HasFatalFailure()) return;
    SDKManager::Instance().ClearCalls();
    c.post();
    // The frame that follows the event logs out: the request is written and
    // the way back to the launcher starts. The server's record is polled
    // without stepping frames, so that the launcher scene, which stands for
    // a few frames only, is still to come.
    ASSERT_TRUE(Frames([&] { return lm->IsReturning(); }, 5));
    ASSERT_TRUE(nettest::PollUntil([&] { return SentLogoutRequest(); }));
    EXPECT_FALSE(SDKManager::isSwitchAcc);
    EXPECT_FALSE(SDKManager::isLogoutSucc);
    // A sign-out sets the SDK up again; a switch keeps its re-login mark for
    // the login screen.
    const bool signOut = std::string(c.what) == "sign-out";
    EXPECT_EQ(Has(SDKManager::Instance().Calls(), "Initialize"), signOut);
    EXPECT_EQ(SDKManager::hasReceiveRelogin, !signOut);
    EXPECT_TRUE(Frames(AtLauncher));
    ASSERT_TRUE(Frames([] { return engine::SceneManager::GetActiveScene().name() == "Scenes_Login"; }));
    server->Stop();
    server.reset();
  }
}

TEST_F(SdkOnTheClient, OutsideTheGameOrWhilePausedASignOutLogsNobodyOut) {
  JoinGameServer();
  // At the login scene: the SDK is set up again, nobody is logged out.
  SDKManager::PostLogout();
  Frames([] { return false; }, 3);
  EXPECT_TRUE(Has(SDKManager::Instance().Calls(), "Initialize"));
  EXPECT_TRUE(SDKManager::hasCallInitialize);
  EXPECT_FALSE(SDKManager::isLogoutSucc);
  EXPECT_FALSE(lm->IsReturning());

  // In the game but paused: the flag waits for the resume.
  engine::SceneManager::LoadScene("Scenes_Town");
  ASSERT_TRUE(Frames([&] { return lm->IsInGame(); }, 10));
  SDKManager::Instance().ClearCalls();
  engine::Engine::Get().SendApplicationPause(true);
  SDKManager::PostLogout();
  Frames([] { return false; }, 5);
  EXPECT_TRUE(SDKManager::isLogoutSucc);
  EXPECT_FALSE(Has(SDKManager::Instance().Calls(), "Initialize"));
  EXPECT_FALSE(lm->IsReturning());
  engine::Engine::Get().SendApplicationPause(false);
  ASSERT_TRUE(FramesOverLoopback([&] { return SentLogoutRequest(); }));
  EXPECT_TRUE(Has(SDKManager::Instance().Calls(), "Initialize"));
}

TEST_F(SdkOnTheClient, AResumeAfterTenMinutesAwayGoesBackToTheUpdateCheck) {
  EnterTheGame();
  if (HasFatalFailure()) return;
  engine::ManualClock clock(0.0, 1'767'225'600'000);
  engine::ScopedClock scoped(clock);
  // 599.9 s away: nothing.
  SDKManager::Instance().ClearCalls();
  engine::Engine::Get().SendApplicationPause(true);
  clock.Advance(599.9);
  engine::Engine::Get().SendApplicationPause(false);
  Frames([] { return false; }, 3);
  EXPECT_FALSE(log.Contains("==========> LoginManager.Instance.JumpToCheckUpdate()"));
  EXPECT_TRUE(SDKManager::Instance().Calls().empty());
  // 600 s: the platform is signed out without a reply, back to the launcher.
  engine::Engine::Get().SendApplicationPause(true);
  clock.Advance(600.0);
  engine::Engine::Get().SendApplicationPause(false);
  EXPECT_TRUE(log.Contains("==========> LoginManager.Instance.JumpToCheckUpdate()"));
  const Lines calls = SDKManager::Instance().Calls();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0], "LogoutDoNotNeedRep");
  EXPECT_TRUE(Frames(AtLauncher));
  // The platform's answer to that sign-out does not log anybody out again.
  EXPECT_FALSE(SDKManager::isLogoutSucc);
  // At the launcher a long pause changes nothing.
  log.Clear();
  engine::Engine::Get().SendApplicationPause(true);
  clock.Advance(3600.0);
  engine::Engine::Get().SendApplicationPause(false);
  EXPECT_FALSE(log.Contains("==========> LoginManager.Instance.JumpToCheckUpdate()"));
}

// The player's syncs from the server reach the SDK through the player
// record: a rise of the level from a level is reported, the first level not.
TEST_F(SdkOnTheClient, TheServersLevelSyncsBecomeLevelUpReports) {
  JoinGameServer();
  if (HasFatalFailure()) return;
  server->SetSilent(true);
  SDKManager::Instance().OnRoleCreate(31, "hero", 1234);
  Packet::PlayerBaseInfoSync base;
  base.set_id(31);
  base.set_nickname("hero");
  base.set_createtime(1234);
  ASSERT_TRUE(server->Push(102, base));
  for (std::int64_t level : {3, 4}) {
    Packet::PlayerValuesSync values;
    auto* v = values.add_values();
    v->set_key(SDKManager::kLevelValueId);
    v->set_value(level);
    ASSERT_TRUE(server->Push(103, values));
  }
  ASSERT_TRUE(FramesOverLoopback([] {
    const Lines calls = SDKManager::Instance().Calls();
    return std::any_of(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("Upload RoleLevelUp", 0) == 0; });
  }));
  Lines ups;
  for (const auto& c : SDKManager::Instance().Calls())
    if (c.rfind("Upload RoleLevelUp", 0) == 0) ups.push_back(c.substr(0, c.find("roleLUT:")));
  EXPECT_EQ(ups, (Lines{"Upload RoleLevelUp roleId:31roleLevel:4roleName:heroroleCT:1234"}));
  EXPECT_TRUE(Has(SDKManager::Instance().Calls(), "OnPlyerLogin 1234"));
}

TEST_F(SdkOnTheClient, ScriptsSignInAndDriveTheStandInPlatform) {
  DoString(
      "local sdk = SDKManager.Instance\n"
      "SDKStandIn.ClearCalls()\n"
      "sdk:SetLoginFailedListener(function() Debug.Log('[SDK] failed') end)\n"
      "sdk:Login(function() Debug.Log('[SDK] signed in, info ' .. tostring(SDKManager.loginSDKCBInfo ~= nil)) end)\n"
      "SDKManager.hasCallSDKLogin = true\n"
      "SDKStandIn.SetPlatformData('channel_id', '7')\n"
      "Debug.Log('[SDK] channel ' .. SDKManager.ChannelId .. ' create ' .. SDKManager.UploadType.CreateRole ..\n"
      "          ' pay ' .. SDKManager.UploadType.PaySuccess)\n");
  Frames([] { return false; }, 2);
  DoString("SDKStandIn.PostLoginFailure()\nSDKStandIn.PostLoginSuccess('lua-info')\n");
  Frames([] { return false; }, 2);
  // The channel-id slot has no source: whatever the SDK says, the channel is 0.
  EXPECT_TRUE(log.Contains("[SDK] channel 0 create 0 pay 5"));
  EXPECT_EQ(log.Count("[SDK] failed"), 1);
  EXPECT_EQ(log.Count("[SDK] signed in, info true"), 1);
  EXPECT_EQ(SDKManager::loginSDKCBInfo, R"({"id":"lua-info","token":"lua-info","data":"","version":""})");
  EXPECT_TRUE(SDKManager::hasCallSDKLogin);
  DoString(
      "local calls = SDKStandIn.Calls()\n"
      "Debug.Log('[SDK] calls ' .. table.concat(calls, ','))\n"
      "SDKStandIn.PostSwitchAccount()\n");
  // The login screen signed in when it opened, so the platform is initialised already.
  EXPECT_TRUE(log.Contains("[SDK] calls SetLoginFailedListener,Login,platform.login"));
  Frames([] { return false; }, 2);
  EXPECT_TRUE(SDKManager::hasReceiveRelogin);
  // Wrong arguments are script errors.
  DoString(
      "local ok = pcall(function() SDKManager.Instance:OnRoleCreate('x', 'n', 1) end)\n"
      "Debug.Log('[SDK] bad call ' .. tostring(ok))\n");
  EXPECT_TRUE(log.Contains("[SDK] bad call false"));
}

}  // namespace
