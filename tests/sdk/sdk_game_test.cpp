// The platform SDK's events on the booted client: the game manager follows
// a platform sign-out and an account switch by logging the player out of the
// game (only in the game, only while not paused), a resume after ten minutes
// away goes back to the update check, and scripts drive the SDK manager but
// never reach the stand-in platform.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "client/wiring.h"
#include "config/client_config.h"
#include "core/game_manager.h"
#include "devtools/publisher/publisher_server.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/objects/scene.h"
#include "login/login_manager.h"
#include "net/net_test_support.h"
#include "sdk/platform/native_sdk_stand_in.h"
#include "sdk/platform/vask_sdk_mgr.h"
#include "sdk/platform/vask_base_data.h"
#include "sdk/publisher/qnsdk_conector.h"
#include "sdk/publisher/store_payments.h"
#include "sdk/sdk_manager.h"
#include "state/player.h"
#include "sync.pb.h"
#include "support/booted_client.h"
#include "support/message_box.h"

namespace {

using Lines = std::vector<std::string>;
using sdk::NativeSdkStandIn;
using sdk::SDKManager;

// The platform taking the player out of the game: by a sign-out, or by
// switching the account and signing the new one in.
struct TakeOut {
  const char* what;
  void (*post)();
};
const TakeOut kTakeOuts[] = {
    {"sign-out", [] { NativeSdkStandIn::SendLogout(); }},
    {"account switch", [] {
       NativeSdkStandIn::SendRelogin();
       NativeSdkStandIn::SendLoginSuccess("other-account");
     }},
};

class SdkOnTheClient : public test_support::BootedClient {
 protected:
  void SetUp() override {
    BootedClient::SetUp();
    if (HasFatalFailure()) return;
    lm = login::LoginManager::Instance();
    ASSERT_NE(lm, nullptr);
  }
  // The scripts take the player from the login scene into the game as the
  // role's entry does: their scene flow goes to the town, and once the town
  // stands the login scene is gone.
  void GoToTheTown() {
    // The scripts are up again after a return to the launcher only once the
    // login scene has shown its screen.
    ASSERT_TRUE(Frames([] { return core::GameManager::initialize; }));
    ASSERT_FALSE(lm->IsInGame());
    DoString("SceneFlow.Goto(SceneFlow.TOWN)");
    ASSERT_TRUE(Frames([&] { return lm->IsInGame(); }));
    EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Scenes_Town");
    EXPECT_FALSE(engine::SceneManager::GetSceneByName("Scenes_Login").isLoaded());
  }
  void EnterTheGame() {
    JoinGameServer();
    if (HasFatalFailure()) return;
    GoToTheTown();
  }
  bool SentLogoutRequest() {
    if (!server) return false;
    for (const auto& r : server->ReceivedPackets())
      if (r.id == login::LoginManager::kLogoutRequestId) return true;
    return false;
  }
  static bool AtLauncher() { return engine::SceneManager::GetActiveScene().name() == "Scenes_Launcher"; }
  // A payment of the scripts, as the demo's sdk_pay probe makes it: the pay
  // callback address its record carried to the platform.
  std::string PaidCallbackAddress() {
    const std::size_t before = NativeSdkStandIn::CallCount("PayItem");
    DoString(
        R"(ClientFramework.LuaHelper.PayItem('{"pay_type":"1","id":"gem60","item_local_id":"60","amount":"6",)"
        R"("desc":"60 gems","ratio":"10","type":"1","count":"60","name":"Gems","cp_order":"bill-7"}', )"
        R"(function(code) end))");
    if (NativeSdkStandIn::CallCount("PayItem") != before + 1) return "<not sent>";
    sdk::VaskBaseData sent;
    sent.StringToData(NativeSdkStandIn::LastSent("PayItem"));
    return sent.GetData("cp_callback_url");
  }

  login::LoginManager* lm = nullptr;
  nettest::SafeLog log;
};

TEST_F(SdkOnTheClient, APlatformSignOutOrAccountSwitchLogsThePlayerOutOfTheGame) {
  for (const TakeOut& c : kTakeOuts) {
    SCOPED_TRACE(c.what);
    EnterTheGame();
    if (HasFatalFailure()) return;
    SDKManager::hasCallInitialize = false;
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
    EXPECT_EQ(SDKManager::hasCallInitialize, signOut);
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
  SDKManager::hasCallInitialize = false;
  NativeSdkStandIn::SendLogout();
  Frames([] { return false; }, 3);
  EXPECT_TRUE(SDKManager::hasCallInitialize);
  EXPECT_FALSE(SDKManager::isLogoutSucc);
  EXPECT_FALSE(lm->IsReturning());

  // In the game but paused: the flag waits for the resume.
  GoToTheTown();
  if (HasFatalFailure()) return;
  SDKManager::hasCallInitialize = false;
  engine::Engine::Get().SendApplicationPause(true);
  NativeSdkStandIn::SendLogout();
  Frames([] { return false; }, 5);
  EXPECT_TRUE(SDKManager::isLogoutSucc);
  EXPECT_FALSE(SDKManager::hasCallInitialize);
  EXPECT_FALSE(lm->IsReturning());
  engine::Engine::Get().SendApplicationPause(false);
  ASSERT_TRUE(FramesOverLoopback([&] { return SentLogoutRequest(); }));
  EXPECT_TRUE(SDKManager::hasCallInitialize);
  EXPECT_FALSE(SDKManager::isLogoutSucc);
}

// A return to the launcher that begins while the login scene's screen is
// still loading (a resume after ten minutes away in the frame the login
// scene came) leaves the player outside the game: the screen that arrives
// on the way back is not taken for the login screen, so that the launcher
// is not counted as the game nor the back key there asks to exit, and the
// next login scene shows its screen.
TEST_F(SdkOnTheClient, AReturnBegunWhileTheLoginScreenLoadsLeavesThePlayerOutsideTheGame) {
  lm->JumpToCheckUpdate();
  ASSERT_TRUE(Frames(AtLauncher));
  ASSERT_TRUE(Frames([&] {
    return engine::SceneManager::GetActiveScene().name() == "Scenes_Login" && !lm->loginPanel();
  }));
  engine::ManualClock clock(0.0, 1'767'225'600'000);
  engine::ScopedClock scoped(clock);
  engine::Engine::Get().SendApplicationPause(true);
  clock.Advance(600.0);
  engine::Engine::Get().SendApplicationPause(false);
  ASSERT_TRUE(lm->IsReturning());
  ASSERT_TRUE(Frames(AtLauncher));
  EXPECT_FALSE(lm->loginScreenOpened());
  EXPECT_FALSE(lm->IsInGame());
  EXPECT_EQ(lm->loginPanel(), nullptr);
  // The back key at the launcher asks nothing (the exit question belongs
  // to the login screen and the game).
  log.Clear();
  engine::Input::InjectKeyDown(engine::KeyCode::Escape);
  engine::Engine::Get().Step(1.0f / 60);
  engine::Input::InjectKeyUp(engine::KeyCode::Escape);
  EXPECT_FALSE(log.Contains("ExitGame--->"));
  ASSERT_TRUE(Frames([&] { return lm->loginPanel() != nullptr; }));
  EXPECT_TRUE(lm->loginScreenOpened());
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), "Scenes_Login");
}

TEST_F(SdkOnTheClient, AResumeAfterTenMinutesAwayGoesBackToTheUpdateCheck) {
  EnterTheGame();
  if (HasFatalFailure()) return;
  engine::ManualClock clock(0.0, 1'767'225'600'000);
  engine::ScopedClock scoped(clock);
  // 599.9 s away: nothing.
  NativeSdkStandIn::ClearCalls();
  engine::Engine::Get().SendApplicationPause(true);
  clock.Advance(599.9);
  engine::Engine::Get().SendApplicationPause(false);
  Frames([] { return false; }, 3);
  EXPECT_FALSE(log.Contains("==========> LoginManager.Instance.JumpToCheckUpdate()"));
  EXPECT_TRUE(NativeSdkStandIn::ActivityCalls().empty());
  // 600 s: the platform is signed out without a reply, back to the launcher.
  engine::Engine::Get().SendApplicationPause(true);
  clock.Advance(600.0);
  engine::Engine::Get().SendApplicationPause(false);
  EXPECT_TRUE(log.Contains("==========> LoginManager.Instance.JumpToCheckUpdate()"));
  // The platform is asked to sign out, and its answer is the client's own.
  EXPECT_EQ(NativeSdkStandIn::ActivityCalls(), Lines{"Logout"});
  EXPECT_TRUE(SDKManager::logoutDoNotNeedRep);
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

// The client's own sign-out on the way back to the update check wants no
// answer. When the native side cannot take it (its activity cannot be read,
// or its sign-out call fails), the player still goes back to the launcher,
// a line says the sign-out could not be asked for, and since no answer will
// come, the platform's next sign-out is not taken for the client's own.
TEST_F(SdkOnTheClient, AReturnToTheUpdateCheckTheSdkCannotSignOutStillReachesTheLauncher) {
  EnterTheGame();
  if (HasFatalFailure()) return;
  engine::ManualClock clock(0.0, 1'767'225'600'000);
  engine::ScopedClock scoped(clock);
  sdk::VaskSDKMgr::ResetForTests();
  NativeSdkStandIn::ActivityReady = false;
  NativeSdkStandIn::ClearCalls();
  engine::LogCapture capture;
  engine::Engine::Get().SendApplicationPause(true);
  clock.Advance(600.0);
  engine::Engine::Get().SendApplicationPause(false);
  EXPECT_FALSE(SDKManager::logoutDoNotNeedRep) << "no answer will come to a sign-out that was not asked";
  const bool back = Frames(AtLauncher);
  NativeSdkStandIn::ActivityReady = true;
  EXPECT_TRUE(back) << "the player was left in the game";
  EXPECT_TRUE(capture.Contains("==========> LoginManager.Instance.JumpToCheckUpdate()"));
  EXPECT_TRUE(capture.Contains(engine::LogType::Error, "[SDK] the sign-out could not be asked for"));
  EXPECT_TRUE(NativeSdkStandIn::ActivityCalls().empty());
  ASSERT_TRUE(Frames([] { return engine::SceneManager::GetActiveScene().name() == "Scenes_Login"; }));
}

// The boxes that sign the player out (a forced sign-out, an account switch)
// ask the platform for it from their OK. A platform that cannot be asked
// (its activity not readable) sends no answer: the tap still ends as a tap
// does, and the player leaves the game for the login screen as after a
// sign-out.
TEST_F(SdkOnTheClient, ASignOutBoxWhosePlatformCannotBeAskedStillTakesThePlayerOut) {
  struct Case {
    const char* what;
    void (login::LoginManager::*box)();
  } cases[] = {
      {"forced sign-out", &login::LoginManager::ForceLogOut},
      {"account switch", &login::LoginManager::SwitchAccount},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnterTheGame();
    if (HasFatalFailure()) return;
    (lm->*c.box)();
    ASSERT_TRUE(Frames([] { return test_support::BoxText() != "<no box>"; }, 10));
    ui::UI_MessageBox_Update* box = test_support::Box();
    ASSERT_NE(box, nullptr);
    engine::GameObject* ok = box->Resolve(box->btn_ok);
    ASSERT_NE(ok, nullptr);
    sdk::VaskSDKMgr::ResetForTests();
    NativeSdkStandIn::ActivityReady = false;
    NativeSdkStandIn::ClearCalls();
    engine::LogCapture capture;
    ASSERT_TRUE(engine::Input::InjectTapOn(ok));
    const bool out = Frames([&] { return lm->IsReturning(); }, 10);
    NativeSdkStandIn::ActivityReady = true;
    EXPECT_TRUE(out) << "the player was left in the game";
    EXPECT_TRUE(capture.Contains(engine::LogType::Error, "[SDK] the sign-out could not be asked for"));
    EXPECT_FALSE(capture.Contains(engine::LogType::Error, "Exception in"));
    EXPECT_FALSE(SDKManager::isLogoutSucc);
    ASSERT_TRUE(Frames([] { return engine::SceneManager::GetActiveScene().name() == "Scenes_Login"; }));
    server->Stop();
    server.reset();
  }
}

// The player's syncs from the server reach the SDK through the player
// record: a rise of the level from a level is reported, the first level not.
TEST_F(SdkOnTheClient, TheServersLevelSyncsBecomeLevelUpReports) {
  JoinGameServer();
  if (HasFatalFailure()) return;
  server->SetSilent(true);
  SDKManager::Instance().OnRoleCreate(31, "hero", 1234);
  NativeSdkStandIn::ClearCalls();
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
  // The level rises as the native SDK receives them (data type 3).
  auto ups = [] {
    Lines out;
    for (const std::string& call : NativeSdkStandIn::ActivityCalls()) {
      if (call.rfind("SubmitGameData ", 0) != 0) continue;
      sdk::VaskBaseData d;
      d.StringToData(call.substr(15));
      if (d.GetData("data_type") == "3")
        out.push_back("role " + d.GetData("role_id") + " " + d.GetData("role_name") + " level " +
                      d.GetData("role_level") + " created " + d.GetData("role_create_time"));
    }
    return out;
  };
  ASSERT_TRUE(FramesOverLoopback([&] { return !ups().empty(); }));
  Frames([] { return false; }, 5);
  EXPECT_EQ(ups(), (Lines{"role 31 hero level 4 created 1234"}));
  ASSERT_TRUE(SDKManager::Instance().roleAttribute());
  EXPECT_EQ(SDKManager::Instance().roleAttribute()->roleCT, "1234");
}

// A level-up report is the SDK's business: one the native side cannot take
// (its activity cannot be read) is logged and dropped, and the entries of
// the values sync after the level are still the player's.
TEST_F(SdkOnTheClient, ALevelUpReportTheSdkCannotTakeLosesNoValueOfItsSync) {
  JoinGameServer();
  if (HasFatalFailure()) return;
  server->SetSilent(true);
  SDKManager::Instance().OnRoleCreate(31, "hero", 1234);
  Packet::PlayerBaseInfoSync base;
  base.set_id(31);
  base.set_nickname("hero");
  base.set_createtime(1234);
  ASSERT_TRUE(server->Push(102, base));
  state::ValueTable<state::Player>& values = state::Player::Self().GetValues();
  {
    Packet::PlayerValuesSync sync;
    auto* v = sync.add_values();
    v->set_key(SDKManager::kLevelValueId);
    v->set_value(3);
    ASSERT_TRUE(server->Push(103, sync));
  }
  ASSERT_TRUE(FramesOverLoopback([&] { return values.GetValue(SDKManager::kLevelValueId) == 3; }));
  // The native side stops answering: the activity can no longer be read.
  sdk::VaskSDKMgr::ResetForTests();
  NativeSdkStandIn::ActivityReady = false;
  NativeSdkStandIn::ClearCalls();
  engine::LogCapture capture;
  {
    Packet::PlayerValuesSync sync;
    for (auto [key, value] : {std::pair<std::uint32_t, std::int64_t>{SDKManager::kLevelValueId, 4},
                              {SDKManager::kBalanceValueId, 777},
                              {SDKManager::kVipValueId, 3}}) {
      auto* v = sync.add_values();
      v->set_key(key);
      v->set_value(value);
    }
    ASSERT_TRUE(server->Push(103, sync));
  }
  const bool applied = FramesOverLoopback([&] { return values.GetValue(SDKManager::kVipValueId) == 3; });
  NativeSdkStandIn::ActivityReady = true;
  EXPECT_TRUE(applied);
  EXPECT_EQ(values.GetValue(SDKManager::kLevelValueId), 4);
  EXPECT_EQ(values.GetValue(SDKManager::kBalanceValueId), 777);
  EXPECT_TRUE(capture.Contains(engine::LogType::Error, "[SDK] the report of data type 3 did not reach the SDK"));
  EXPECT_FALSE(capture.Contains("消息处理失败"));
  EXPECT_TRUE(NativeSdkStandIn::ActivityCalls().empty());
  // The next report goes out once the native side answers again.
  SDKManager::Instance().OnTutorialComplete();
  ASSERT_EQ(NativeSdkStandIn::ActivityCalls().size(), 1u);
  EXPECT_EQ(NativeSdkStandIn::ActivityCalls()[0].rfind("SubmitGameData ", 0), 0u);
}

// The scripts sign in through the SDK manager; what the platform answers is
// the platform's: no script reaches its stand-in or posts its callbacks.
TEST_F(SdkOnTheClient, ScriptsSignInThroughTheManagerAndNeverReachThePlatformsStandIn) {
  NativeSdkStandIn::ClearCalls();
  DoString(
      "local sdk = SDKManager.Instance\n"
      "sdk:SetLoginFailedListener(function() Debug.Log('[SDK] failed') end)\n"
      "sdk:Login(function() Debug.Log('[SDK] signed in, info ' .. tostring(SDKManager.loginSDKCBInfo ~= nil)) end)\n"
      "SDKManager.hasCallSDKLogin = true\n"
      "Debug.Log('[SDK] channel ' .. SDKManager.ChannelId .. ' create ' .. SDKManager.UploadType.CreateRole ..\n"
      "          ' pay ' .. SDKManager.UploadType.PaySuccess)\n"
      "Debug.Log('[SDK] stand-in ' .. tostring(SDKStandIn) .. ' ' .. tostring(rawget(_G, 'SDKStandIn')))\n"
      "Debug.Log('[SDK] store stand-in ' .. tostring(StorePayments and StorePayments.LoadStandInScript))\n");
  // The login screen signed in when it opened, so the platform is initialised already.
  EXPECT_EQ(NativeSdkStandIn::ActivityCalls(), Lines{"Login"});
  EXPECT_TRUE(log.Contains("[SDK] stand-in nil nil"));
  EXPECT_TRUE(log.Contains("[SDK] store stand-in nil"));
  SDKManager::platformConfig.SetData("channel_id", "7");
  NativeSdkStandIn::SendLoginFailure();
  NativeSdkStandIn::SendLoginSuccess("lua-info");
  Frames([] { return false; }, 2);
  // The channel-id slot has no source: whatever the SDK says, the channel is 0.
  EXPECT_TRUE(log.Contains("[SDK] channel 0 create 0 pay 5"));
  EXPECT_EQ(log.Count("[SDK] failed"), 1);
  EXPECT_EQ(log.Count("[SDK] signed in, info true"), 1);
  EXPECT_EQ(SDKManager::loginSDKCBInfo, R"({"id":"lua-info","token":"lua-info","data":"","version":""})");
  EXPECT_TRUE(SDKManager::hasCallSDKLogin);
  NativeSdkStandIn::SendRelogin();
  Frames([] { return false; }, 2);
  EXPECT_TRUE(SDKManager::hasReceiveRelogin);
  // Wrong arguments are script errors.
  DoString(
      "local ok = pcall(function() SDKManager.Instance:OnRoleCreate('x', 'n', 1) end)\n"
      "Debug.Log('[SDK] bad call ' .. tostring(ok))\n");
  EXPECT_TRUE(log.Contains("[SDK] bad call false"));
}

// A role's numbers that a script gives the SDK manager past what they hold
// reach the platform's report held to their ends: an identifier or a time of
// 2^64 or more is the largest there is, not 2^63 - 1. A negative one still
// gives its two's complement, and one of no number 0.
TEST_F(SdkOnTheClient, AScriptsRoleNumbersPastTheirRangeReachTheReportHeldToTheirEnds) {
  struct Row {
    const char* id;
    const char* created;
    const char* wantId;
    const char* wantCreated;
  } rows[] = {
      {"2^64", "1e300", "18446744073709551615", "18446744073709551615"},
      {"1/0", "2^63", "18446744073709551615", "9223372036854775808"},
      {"2^53", "-1", "9007199254740992", "18446744073709551615"},
      {"0/0", "42.9", "0", "42"},
  };
  DoString("SDKManager.Instance:OnSDKLoginGame('u1', 'name', 'tok')");
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.id) + ", " + r.created);
    NativeSdkStandIn::ClearCalls();
    DoString(std::string("SDKManager.Instance:OnRoleCreate(") + r.id + ", 'hero', " + r.created + ")");
    const std::string sent = NativeSdkStandIn::LastSent("SubmitGameData");
    ASSERT_FALSE(sent.empty());
    sdk::VaskBaseData d;
    d.StringToData(sent);
    EXPECT_EQ(d.GetData("role_id"), r.wantId);
    EXPECT_EQ(d.GetData("role_create_time"), r.wantCreated);
  }
}

// The shipped client pays with the demo's pay callback address, its
// publisher server's notification address (an https address on this
// machine); a client given the publisher server on the command line pays
// with that server's, as its requests go to it.
TEST_F(SdkOnTheClient, APaymentCarriesTheShippedPayCallbackAddress) {
  const std::string shipped = config::Client::Config().PayCallbackUrl;
  EXPECT_EQ(shipped.rfind("https://127.0.0.1:", 0), 0u) << shipped;
  EXPECT_EQ(PaidCallbackAddress(), shipped);
}

// The platform's initialisation names the outside payment's address, whose
// query may carry a key or a token of the application: its line shows the
// address with each value of its query written "***", while the game still
// reads the address whole.
TEST_F(SdkOnTheClient, TheInitialisationsPaymentAddressReachesTheLogWithItsQueryMasked) {
  struct Row {
    const char* address;
    const char* logged;  // the address as the callback's line shows it
  } rows[] = {
      {"https://pay.example/check?app=a1&key=key-SECRET", "https://pay.example/check?app=***&key=***"},
      {"https://pay.example/check?t=key-SECRET#top", "https://pay.example/check?t=***#top"},
      {"https://pay.example/check?key-SECRET&&x=", "https://pay.example/check?***&&x=***"},
      {"https://pay.example/check", "https://pay.example/check"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.address);
    engine::LogCapture log;
    const nlohmann::ordered_json init{
        {"result_code", 100}, {"app_id", "a1"}, {"channel_id", "c1"}, {"extra_params", r.address}};
    NativeSdkStandIn::Send("NotifyInitFinish", init.dump());
    ASSERT_TRUE(Frames([&] { return log.Contains("eventType:Init"); }, 10));
    EXPECT_TRUE(log.Contains(std::string(R"("extra_params":")") + r.logged + "\"")) << r.logged;
    EXPECT_EQ(SDKManager::platformConfig.GetData("extra_params"), r.address);
    for (const auto& l : log.lines()) EXPECT_EQ(l.text.find("key-SECRET"), std::string::npos) << l.text;
  }
}

// The platform's texts are its own: a callback's text holding a line break
// stays on its "OnVaskSDKEvent--->" line, escaped, and a text of megabytes
// is quoted there by its first bytes only, while the game reads it whole.
TEST_F(SdkOnTheClient, APlatformCallbacksTextStaysOnItsLineAndIsQuotedWithinABound) {
  const std::string big(1 << 20, 'a');
  struct Row {
    const char* method;
    std::string text;
    std::string logged;  // what its line shows
  } rows[] = {
      {"NotifyExitGame", "{\"result_code\":100}\n[Error:0][sdk]forged",
       "eventType:ExitGameeventStr:{\"result_code\":100}\\n[Error:0][sdk]forged"},
      {"NotifyVipInfo", "{\"result_code\":100,\r\n\"vip\":\"[Error:0][sdk]forged\"}",
       "eventType:VipInfoeventStr:{\"result_code\":100,\\r\\n\"vip\":\"[Error:0][sdk]forged\"}"},
      {"NotifyPayResult", "{\"result_code\":-1,\"bill_number\":\"b-1\n[Error:0][sdk]forged\"}",
       "eventType:PayeventStr:{\"result_code\":-1,\"bill_number\":\"b-1\\n[Error:0][sdk]forged\"}"},
      {"NotifyInitFinish", "{\"result_code\":100,\"app_id\":\"" + big + "\"}",
       "eventType:IniteventStr:{\"result_code\":100,\"app_id\":\"aaaa"},
      // One that names a secret is written masked, and bounded the same.
      {"NotifyRelogin", "{\"result_code\":100,\"token\":\"tok-SECRET\",\"note\":\"" + big + "\"}",
       "eventType:RelogineventStr:{\"result_code\":100,\"token\":\"***\",\"note\":\"aaaa"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.method);
    engine::LogCapture log;
    NativeSdkStandIn::Send(r.method, r.text);
    ASSERT_TRUE(Frames([&] { return log.Contains("OnVaskSDKEvent--->"); }, 10));
    EXPECT_TRUE(log.Contains(r.logged));
    for (const auto& l : log.lines()) {
      EXPECT_EQ(l.text.find_first_of("\r\n"), std::string::npos) << l.text.substr(0, 200);
      EXPECT_NE(l.text.rfind("[Error:0][sdk]forged", 0), 0u) << l.text;
      EXPECT_EQ(l.text.find("-SECRET"), std::string::npos) << l.text.substr(0, 200);
      EXPECT_LT(l.text.size(), 64u * 1024) << l.text.substr(0, 200);
    }
  }
  // The game took the long one whole.
  EXPECT_EQ(SDKManager::platformConfig.GetData("app_id"), big);
}

// A callback the game cannot apply (its result code no number) is reported
// on one error line that quotes what it could not read within the same
// bound: a line break in the text writes no line of its own.
TEST_F(SdkOnTheClient, ACallbackThatIsNotAppliedIsReportedOnOneLineWithinABound) {
  const std::string big(1 << 20, '7');
  struct Row {
    const char* method;
    std::string text;
  } rows[] = {
      {"NotifyExitGame", "{\"result_code\":\"1\\n[Error:0][sdk]forged\"}"},
      {"NotifyVipInfo", "{\"result_code\":\"1\\r\\n[Error:0][sdk]forged\"}"},
      {"NotifyPayResult", "{\"result_code\":\"x" + big + "\"}"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.method);
    engine::LogCapture log;
    NativeSdkStandIn::Send(r.method, r.text);
    ASSERT_TRUE(Frames([&] { return log.Contains(std::string(r.method) + " was not applied: "); }, 10));
    for (const auto& l : log.lines()) {
      EXPECT_EQ(l.text.find_first_of("\r\n"), std::string::npos) << l.text.substr(0, 200);
      EXPECT_NE(l.text.rfind("[Error:0][sdk]forged", 0), 0u) << l.text;
      EXPECT_LT(l.text.size(), 64u * 1024) << l.text.substr(0, 200);
    }
  }
}

// A callback's text may carry the application's key, an account's token or
// another secret under a name of the platform's own making: in any case,
// with or without an underscore, written with escapes, or inside a text
// of JSON that a member carries. Its line writes each such value "***".
TEST_F(SdkOnTheClient, NoCallbackLineWritesAKeyOrATokenInTheClear) {
  struct Row {
    const char* method;
    const char* text;
    const char* logged;  // what its line shows
  } rows[] = {
      {"NotifyInitFinish", R"({"result_code":100,"app_id":"a1","app_key":"k-SECRET"})",
       R"("app_id":"a1","app_key":"***")"},
      {"NotifyInitFinish", R"({"result_code":100,"appKey":"k-SECRET"})", R"("appKey":"***")"},
      {"NotifyInitFinish", R"({"result_code":100,"APP_KEY":"k-SECRET"})", R"("APP_KEY":"***")"},
      {"NotifyInitFinish", R"({"result_code":100,"api_key":"k-SECRET","apiKey":"k-SECRET"})",
       R"("api_key":"***","apiKey":"***")"},
      {"NotifyInitFinish", R"({"result_code":100,"private_key":"k-SECRET","PrivateKey":"k-SECRET"})",
       R"("private_key":"***","PrivateKey":"***")"},
      {"NotifyInitFinish", R"({"result_code":100,"access_key":"k-SECRET","api_secret":"s-SECRET"})",
       R"("access_key":"***","api_secret":"***")"},
      {"NotifyRelogin", R"({"result_code":100,"access_token":"t-SECRET","refresh_token":"t-SECRET"})",
       R"("access_token":"***","refresh_token":"***")"},
      {"NotifyRelogin", R"({"result_code":100,"\u0074oken":"t-SECRET"})", R"("token":"***")"},
      {"NotifyInitFinish", R"({"result_code":100,"app\u005fkey":"k-SECRET"})", R"("app_key":"***")"},
      {"NotifyVipInfo", R"({"result_code":100,"data":"{\"user\":\"u1\",\"token\":\"t-SECRET\"}"})",
       R"("data":"{\"user\":\"u1\",\"token\":\"***\"}")"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    engine::LogCapture log;
    NativeSdkStandIn::Send(r.method, r.text);
    ASSERT_TRUE(Frames([&] { return log.Contains("OnVaskSDKEvent--->"); }, 10));
    EXPECT_TRUE(log.Contains(r.logged)) << r.logged;
    for (const auto& l : log.lines()) EXPECT_EQ(l.text.find("-SECRET"), std::string::npos) << l.text;
  }
}

// A secret may travel in a text the platform gives as it is: in the query
// of an address under a member of any name, in the fragment of one
// ("#access_token=..."), or in a text of fields ("key=value&token=...").
// Its line writes the address's query values "***" and the value of a field
// that names a secret "***", while the game reads what it reads as it came.
TEST_F(SdkOnTheClient, NoCallbackLineWritesASecretOfAnAddressOrAFieldTextInTheClear) {
  struct Row {
    const char* member;
    const char* value;
    const char* logged;  // the member as its line shows it
  } rows[] = {
      {"pay_url", "https://pay.example/p?order=o1&token=t-SECRET",
       R"("pay_url":"https://pay.example/p?order=***&token=***")"},
      {"pay_url", "HTTP://pay.example/p?sign=s-SECRET#top", R"("pay_url":"HTTP://pay.example/p?sign=***#top")"},
      {"extra_params", "https://pay.example/done#access_token=t-SECRET&state=s1",
       R"("extra_params":"https://pay.example/done#access_token=***&state=s1")"},
      {"note", "key=value&token=t-SECRET", R"("note":"key=value&token=***")"},
      {"note", "order=o1&Session_Id=s-SECRET&n=2", R"("note":"order=o1&Session_Id=***&n=2")"},
      {"note", "pay with your token=t-SECRET", R"("note":"pay with your token=***")"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.value);
    engine::LogCapture log;
    const nlohmann::ordered_json init{{"result_code", 100}, {"app_id", "a1"}, {r.member, r.value}};
    NativeSdkStandIn::Send("NotifyInitFinish", init.dump());
    ASSERT_TRUE(Frames([&] { return log.Contains("eventType:Init"); }, 10));
    EXPECT_TRUE(log.Contains(r.logged)) << r.logged;
    EXPECT_EQ(SDKManager::platformConfig.GetData("app_id"), "a1");
    if (std::string(r.member) == "extra_params") {
      EXPECT_EQ(SDKManager::platformConfig.GetData("extra_params"), r.value);
    }
    for (const auto& l : log.lines()) EXPECT_EQ(l.text.find("-SECRET"), std::string::npos) << l.text;
  }
}

// A payment the platform cannot be asked for (its activity not readable)
// fails to the script that asked, and is no request waiting for a result:
// however many fail so, a payment the platform took earlier still hears
// its result, and a request of its bill made again later does too.
TEST_F(SdkOnTheClient, PaymentsThePlatformCannotBeAskedForLeaveTheOpenPaymentsTheirResults) {
  DoString(
      "sdk8_heard = ''\n"
      "function sdk8_pay(bill)\n"
      "  ClientFramework.LuaHelper.PayItem('{\"pay_type\":\"1\",\"id\":\"gem60\",\"item_local_id\":\"60\",' ..\n"
      "    '\"amount\":\"6\",\"desc\":\"60 gems\",\"ratio\":\"10\",\"type\":\"1\",\"count\":\"60\",' ..\n"
      "    '\"name\":\"Gems\",\"cp_order\":\"' .. bill .. '\"}',\n"
      "    function(code) sdk8_heard = sdk8_heard .. bill .. '=' .. tostring(code) .. ';' end)\n"
      "end\n");
  SDKManager& m = SDKManager::Instance();
  const std::size_t sent = NativeSdkStandIn::CallCount("PayItem");
  DoString("sdk8_pay('taken')");
  ASSERT_EQ(NativeSdkStandIn::CallCount("PayItem"), sent + 1);
  const std::size_t open = m.OpenPayRequests();
  sdk::VaskSDKMgr::ResetForTests();
  NativeSdkStandIn::ActivityReady = false;
  // The bill the platform took, asked again while it cannot be asked, and
  // as many others as the requests kept open.
  DoString("sdk8_pay('taken')");
  for (std::size_t i = 0; i < SDKManager::kMaxOpenPayRequests; ++i)
    DoString("sdk8_pay('unasked-" + std::to_string(i) + "')");
  NativeSdkStandIn::ActivityReady = true;
  EXPECT_EQ(NativeSdkStandIn::CallCount("PayItem"), sent + 1);
  EXPECT_EQ(m.OpenPayRequests(), open);
  NativeSdkStandIn::SendPayResult(sdk::VaskSDKMgr::ResultCode::SUCCESS, "taken");
  NativeSdkStandIn::SendPayResult(sdk::VaskSDKMgr::ResultCode::SUCCESS, "unasked-0");
  lua::State* lua = Lua();
  ASSERT_NE(lua, nullptr);
  EXPECT_TRUE(Frames([&] { return !lua->GetGlobal("sdk8_heard").AsString().empty(); }, 10));
  Frames([] { return false; }, 3);
  EXPECT_EQ(lua->GetGlobal("sdk8_heard").AsString(), "taken=0;");
}

class SdkOnTheClientWithPublisher : public SdkOnTheClient {
 protected:
  void Configure(client::BootSettings& st) override {
    std::ifstream f(test_support::kShippedData + "/Resources/PublisherConfig.json");
    const nlohmann::json cfg = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(f), {}));
    devtools::PublisherOptions o;
    o.appId = cfg.at("AppId").get<std::string>();
    o.appKey = cfg.at("AppKey").get<std::string>();
    publisher = std::make_unique<devtools::PublisherServer>(o);
    std::string error;
    ASSERT_TRUE(publisher->Start(&error)) << error;
    st.publisherUrl = publisher->BaseUrl();
    st.publisherCertificate = publisher->CertificateFile();
  }
  void TearDown() override {
    SdkOnTheClient::TearDown();
    if (publisher) publisher->Stop();
  }
  // The SDK's object, its initialisation done, and the store's stand-in
  // script loaded.
  void ReadyTheStore(sdk::QNSDKConector*& c) {
    c = sdk::QNSDKConector::EnsureSdkObject();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(FramesOverLoopback([] { return sdk::QNSDKConector::sdkInitSuccess; }, std::chrono::seconds(10)));
    dir.Write("store.json", "{}");
    ASSERT_TRUE(sdk::StorePayments::LoadStandInScript(dir.str("store.json")));
  }
  // The requests the publisher server has had of the path so far.
  std::size_t Asked(std::string_view path) const {
    std::size_t n = 0;
    for (const auto& line : publisher->RequestLines()) n += line.find(path) != std::string::npos;
    return n;
  }
  std::unique_ptr<devtools::PublisherServer> publisher;
};

TEST_F(SdkOnTheClientWithPublisher, APaymentCarriesThePublisherServersPayCallbackAddress) {
  ASSERT_NE(publisher, nullptr);
  EXPECT_EQ(PaidCallbackAddress(), publisher->BaseUrl() + "/store/notify");
}

// The store plug-in's texts are its own: a purchase or fulfilment outcome
// holding a line break stays on the line of its entry (the poll's line and
// the unknown outcome's error), where it reads as it came, escaped.
TEST_F(SdkOnTheClientWithPublisher, AStoreOutcomeWithALineBreakStaysOnItsEntrysLine) {
  ASSERT_NE(publisher, nullptr);
  struct Row {
    const char* script;
    const char* polled;  // the poll's line as it shows the outcome
    const char* error;   // the unknown outcome's error
  } rows[] = {
      {R"({"purchase":["Maybe\r\n[Error:0][store]forged"]})", "payResult_Step_1:>>Maybe\\r\\n[Error:0][store]forged",
       "Step_1:应用商店支付未知错误:Maybe\\r\\n[Error:0][store]forged"},
      {R"({"purchase":["Succeeded"],"report":["Odd\n[Error:0][store]forged"]})",
       "ReportResult_Step_2:>>Odd\\n[Error:0][store]forged", "Step_2:应用商店支付未知错误:Odd\\n[Error:0][store]forged"},
  };
  sdk::QNSDKConector* c = sdk::QNSDKConector::EnsureSdkObject();
  ASSERT_NE(c, nullptr);
  ASSERT_TRUE(FramesOverLoopback([] { return sdk::QNSDKConector::sdkInitSuccess; }, std::chrono::seconds(10)));
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.script);
    const std::string script = "store" + std::to_string(n++) + ".json";
    dir.Write(script, r.script);
    ASSERT_TRUE(sdk::StorePayments::LoadStandInScript(dir.str(script)));
    ASSERT_TRUE(FramesOverLoopback([] { return sdk::StorePayments::isBuyEnd; }, std::chrono::seconds(60)));
    engine::LogCapture log;
    c->Payment("gem_60", "store.gem60", true, 1, std::string("probe"), std::string("cb-1"));
    ASSERT_TRUE(FramesOverLoopback([&] { return log.Contains(r.error); }, std::chrono::seconds(60)));
    EXPECT_TRUE(log.Contains(r.polled));
    for (const auto& l : log.lines()) {
      EXPECT_EQ(l.text.find_first_of("\r\n"), std::string::npos) << l.text;
      EXPECT_NE(l.text.rfind("[Error:0][store]forged", 0), 0u) << l.text;
    }
  }
}

// A script may take the SDK's object out of play (deactivate it) and bring it
// back: an order request it stopped midway, or one asked for while the
// object was out and so never sent, leaves the app store free. The next
// purchase is fetched, bought and credited.
TEST_F(SdkOnTheClientWithPublisher, AnOrderRequestEndedByTheSdkObjectsDeactivationLeavesTheAppStoreFree) {
  ASSERT_NE(publisher, nullptr);
  struct Row {
    const char* name;
    bool midway;  // deactivated while the store's page is held; else before the purchase
  } rows[] = {{"stopped midway", true}, {"asked for while out of play", false}};
  sdk::QNSDKConector* c = nullptr;
  ASSERT_NO_FATAL_FAILURE(ReadyTheStore(c));
  auto pageAsks = [this] { return Asked("/store/page"); };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(FramesOverLoopback([] { return sdk::StorePayments::isBuyEnd && sdk::QNSDKConector::PendingOrders() == 0; },
                                   std::chrono::seconds(60)));
    const std::size_t asked = pageAsks();
    if (r.midway) {
      publisher->SetRule("/store/page", devtools::Misbehaviour::Stall, 1);
      c->Payment("gem_60", "store.gem60", true, 1, std::string("probe"), std::string("cb-1"));
      ASSERT_TRUE(FramesOverLoopback([&] { return pageAsks() == asked + 1; }, std::chrono::seconds(10)));
      DoString("QNSDK._Instance.gameObject:SetActive(false)");
      publisher->ReleaseStalls();
    } else {
      DoString("QNSDK._Instance.gameObject:SetActive(false)");
      c->Payment("gem_60", "store.gem60", true, 1, std::string("probe"), std::string("cb-1"));
    }
    Frames([] { return false; }, 5);
    DoString("QNSDK._Instance.gameObject:SetActive(true)");
    Frames([] { return false; }, 5);
    const std::size_t reports = publisher->Reports().size();
    const std::size_t before = pageAsks();
    c->Payment("gem_60", "store.gem60", true, 1, std::string("probe"), std::string("cb-1"));
    EXPECT_TRUE(FramesOverLoopback([&] { return publisher->Reports().size() == reports + 1; }, std::chrono::seconds(60)))
        << "the next purchase was never credited";
    EXPECT_EQ(pageAsks(), before + 1);
  }
}

// A purchase report stopped on its way (the SDK's object taken out of play
// by a script while the publisher has not answered) keeps its order, and
// the reports go on with the next purchase: both orders are credited.
TEST_F(SdkOnTheClientWithPublisher, APurchaseReportEndedByTheSdkObjectsDeactivationLeavesLaterReportsToBeSent) {
  ASSERT_NE(publisher, nullptr);
  sdk::QNSDKConector* c = nullptr;
  ASSERT_NO_FATAL_FAILURE(ReadyTheStore(c));
  auto notifies = [this] { return Asked("/store/notify"); };
  const std::size_t reports = publisher->Reports().size();
  publisher->SetRule("/store/notify", devtools::Misbehaviour::Stall, 1);
  c->Payment("gem_60", "store.gem60", true, 1, std::string("probe"), std::string("cb-1"));
  ASSERT_TRUE(FramesOverLoopback([&] { return notifies() == 1; }, std::chrono::seconds(60)));
  DoString("QNSDK._Instance.gameObject:SetActive(false)");
  publisher->ReleaseStalls();
  Frames([] { return false; }, 5);
  DoString("QNSDK._Instance.gameObject:SetActive(true)");
  ASSERT_TRUE(FramesOverLoopback([] { return sdk::StorePayments::isBuyEnd; }, std::chrono::seconds(60)));
  EXPECT_EQ(sdk::QNSDKConector::PendingOrders(), 1u) << "the order whose report was stopped is kept";
  c->Payment("gem_60", "store.gem60", true, 1, std::string("probe"), std::string("cb-1"));
  EXPECT_TRUE(FramesOverLoopback([&] { return publisher->Reports().size() == reports + 2; }, std::chrono::seconds(60)))
      << "reports credited: " << publisher->Reports().size() - reports;
  EXPECT_TRUE(FramesOverLoopback([] { return sdk::QNSDKConector::PendingOrders() == 0; }, std::chrono::seconds(10)));
}



// The pay-method screen is of the session that opened it: its order carries
// that role's callback. Left standing over the login screen after the
// platform signed the player out or switched the account, a press there had
// the next player pay for the goods of the one before. The screen goes with
// the game, its input mask with it, and nothing is ordered.
TEST_F(SdkOnTheClientWithPublisher, APayMethodScreenOfTheGameGoesWhenThePlatformTakesThePlayerOut) {
  ASSERT_NE(publisher, nullptr);
  sdk::QNSDKConector* c = nullptr;
  ASSERT_NO_FATAL_FAILURE(ReadyTheStore(c));
  auto chooser = [] {
    for (const char* name : {"Purchase", "Purchase(Clone)"})
      if (engine::GameObject* g = engine::GameObject::Find(name)) return g;
    return static_cast<engine::GameObject*>(nullptr);
  };
  for (const TakeOut& k : kTakeOuts) {
    SCOPED_TRACE(k.what);
    EnterTheGame();
    if (HasFatalFailure()) return;
    DoString("QNSDKConector._instance:Payment('gem_60', 'store.gem60', false, 1, 'probe', 'role-of-the-first')");
    ASSERT_TRUE(FramesOverLoopback([&] { return chooser() != nullptr; }, std::chrono::seconds(10)));
    const engine::Ref<engine::GameObject> screen(chooser());
    ASSERT_TRUE(sdk::QNSDKConector::UIMasking);
    const std::size_t orders = publisher->Orders().size();
    k.post();
    ASSERT_TRUE(Frames([&] { return lm->IsReturning(); }, 5));
    ASSERT_TRUE(Frames([] { return engine::SceneManager::GetActiveScene().name() == "Scenes_Login"; }));
    Frames([] { return false; }, 3);
    EXPECT_FALSE(screen) << "the pay-method screen of the session left stands over the login screen";
    EXPECT_FALSE(sdk::QNSDKConector::UIMasking);
    EXPECT_EQ(publisher->Orders().size(), orders);
    server->Stop();
    server.reset();
  }
}

}  // namespace

