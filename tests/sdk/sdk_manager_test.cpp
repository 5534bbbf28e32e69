// The SDK manager over its stand-in platform: the sign-in with its kept
// callbacks, the sign-out kinds, the account switch, the role reports as
// the native side receives them, events posted from another thread and
// delivered on the main thread by the hidden receiver object.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/native_messages.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/objects/scene.h"
#include "login/upper_layers.h"
#include "sdk/login_layer.h"
#include "sdk/platform/native_sdk_stand_in.h"
#include "sdk/platform/vask_base_data.h"
#include "sdk/sdk_manager.h"
#include "state/player.h"
#include "sync.pb.h"
#include "engine/core/clock.h"

namespace {

using Lines = std::vector<std::string>;
using sdk::NativeSdkStandIn;
using sdk::SDKManager;

// A record the native side received last with the method, by its keys.
sdk::VaskBaseData Sent(const char* method) {
  sdk::VaskBaseData d;
  d.StringToData(NativeSdkStandIn::LastSent(method));
  return d;
}

// The login information that a sign-in of the stand-in's account `ticket`
// leaves: user id and session token are the ticket, channel and version empty.
std::string Info(const std::string& ticket) {
  return "{\"id\":\"" + ticket + "\",\"token\":\"" + ticket + "\",\"data\":\"\",\"version\":\"\"}";
}

class SDKManagerTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
  static void Frame() { engine::Engine::Get().Step(1.0f / 60); }
  static SDKManager& M() { return SDKManager::Instance(); }
};

TEST_F(SDKManagerTest, InitializeClearsTheSignInStateAndTheReceiverOutlivesSceneLoads) {
  engine::SceneManager::RegisterScene("Scenes_Other", [] {});
  auto& m = M();
  EXPECT_EQ(&m, &SDKManager::Instance());
  ASSERT_NE(engine::GameObject::Find("sdk_receiver"), nullptr);
  NativeSdkStandIn::SendLoginSuccess("info");
  NativeSdkStandIn::SendRelogin();
  SDKManager::hasCallSDKLogin = true;
  SDKManager::isShouldRelogin = true;
  Frame();
  EXPECT_EQ(SDKManager::loginSDKCBInfo, Info("info"));
  EXPECT_TRUE(SDKManager::isSwitchAcc);
  EXPECT_TRUE(SDKManager::hasReceiveRelogin);
  EXPECT_FALSE(m.IsInitialized());
  m.Initialize();
  EXPECT_TRUE(m.IsInitialized());
  EXPECT_TRUE(SDKManager::hasCallInitialize);
  for (bool flag : {SDKManager::isLogoutSucc, SDKManager::isSwitchAcc, SDKManager::hasReceiveRelogin,
                    SDKManager::isShouldRelogin, SDKManager::hasCallSDKLogin, SDKManager::logoutDoNotNeedRep})
    EXPECT_FALSE(flag);
  EXPECT_EQ(SDKManager::loginSDKCBInfo, std::nullopt);
  engine::SceneManager::LoadScene("Scenes_Other");
  Frame();
  EXPECT_NE(engine::GameObject::Find("sdk_receiver"), nullptr);
}

TEST_F(SDKManagerTest, ASignInInitialisesThePlatformFirstAndRunsItsCallbackOnce) {
  int succeeded = 0, failed = 0;
  SDKManager::hasReceiveRelogin = true;
  SDKManager::isShouldRelogin = true;
  M().SetLoginFailedListener([&] { ++failed; });
  M().Login([&] {
    // The information is stored before the callback runs.
    EXPECT_EQ(SDKManager::loginSDKCBInfo, Info("signed-in"));
    ++succeeded;
  });
  EXPECT_FALSE(SDKManager::hasReceiveRelogin);
  EXPECT_FALSE(SDKManager::isShouldRelogin);
  EXPECT_EQ(NativeSdkStandIn::ActivityCalls(), Lines{"InitSDK"});
  Frame();  // the initialisation succeeds: the sign-in goes to the platform
  EXPECT_TRUE(M().PlatformReady());
  EXPECT_EQ(NativeSdkStandIn::ActivityCalls(), (Lines{"InitSDK", "Login"}));
  EXPECT_EQ(succeeded, 0);
  // A failure calls the listener once and keeps the success callback.
  NativeSdkStandIn::SendLoginFailure();
  NativeSdkStandIn::SendLoginFailure();
  Frame();
  EXPECT_EQ(failed, 1);
  NativeSdkStandIn::SendLoginSuccess("signed-in");
  NativeSdkStandIn::SendLoginSuccess("again");
  Frame();
  EXPECT_EQ(succeeded, 1);
  EXPECT_EQ(SDKManager::loginSDKCBInfo, Info("again"));
  // An empty callback keeps the one kept before; an initialised platform
  // signs in at once.
  M().Login([&] { succeeded += 10; });
  M().Login(nullptr);
  EXPECT_EQ(NativeSdkStandIn::CallCount("Login"), 3u);
  NativeSdkStandIn::SendLoginSuccess("third");
  Frame();
  EXPECT_EQ(succeeded, 11);
}

TEST_F(SDKManagerTest, AFailedInitialisationThatASignInWaitedForIsAFailedSignIn) {
  NativeSdkStandIn::AutoInitSucceeds = false;
  int failed = 0, succeeded = 0;
  M().SetLoginFailedListener([&] { ++failed; });
  M().Login([&] { ++succeeded; });
  Frame();
  EXPECT_EQ(failed, 1);
  EXPECT_FALSE(M().PlatformReady());
  EXPECT_EQ(NativeSdkStandIn::ActivityCalls(), Lines{"InitSDK"});
  // The next sign-in tries the initialisation again.
  NativeSdkStandIn::AutoInitSucceeds = true;
  NativeSdkStandIn::AutoLoginInfo = "auto";
  M().Login(nullptr);
  Frame();
  Frame();
  EXPECT_EQ(succeeded, 1);
  EXPECT_EQ(SDKManager::loginSDKCBInfo, Info("auto"));
}

// A screen that closed before the platform answered: its callbacks are
// dropped, the platform's state is still taken.
TEST_F(SDKManagerTest, ACallbackWhoseScreenHasClosedIsDropped) {
  engine::GameObject* screen = engine::GameObject::Create("UI_Login_Panel");
  int succeeded = 0, failed = 0;
  login::ISdkLayer& layer = sdk::LoginLayer();
  layer.SetLoginFailedListener([&] { ++failed; }, screen);
  layer.Login([&] { ++succeeded; }, screen);
  Frame();
  engine::Object::Destroy(screen);
  Frame();  // gone at the end of the frame
  engine::LogCapture log;
  NativeSdkStandIn::SendLoginFailure();
  NativeSdkStandIn::SendLoginSuccess("late");
  Frame();
  EXPECT_EQ(succeeded, 0);
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(layer.LoginSDKCBInfo(), Info("late"));
  EXPECT_TRUE(log.Contains("the sign-in's failure came after its owner is gone: dropped"));
  EXPECT_TRUE(log.Contains("the sign-in's success came after its owner is gone: dropped"));
  // A callback without an owner always runs.
  layer.Login([&] { ++succeeded; });
  NativeSdkStandIn::SendLoginSuccess("now");
  Frame();
  EXPECT_EQ(succeeded, 1);
}

TEST_F(SDKManagerTest, EventsPostedOnAnotherThreadArriveOnTheMainThread) {
  const std::thread::id main = std::this_thread::get_id();
  std::thread::id ranOn;
  M().Login([&] { ranOn = std::this_thread::get_id(); });
  Frame();
  std::thread platform([] {
    NativeSdkStandIn::SendLoginSuccess("from-thread");
    NativeSdkStandIn::SendRelogin();
  });
  platform.join();
  EXPECT_EQ(engine::NativeMessages::Pending(), 2u);
  EXPECT_EQ(SDKManager::loginSDKCBInfo, std::nullopt);  // nothing before the frame
  Frame();
  EXPECT_EQ(ranOn, main);
  EXPECT_EQ(SDKManager::loginSDKCBInfo, Info("from-thread"));
  EXPECT_TRUE(SDKManager::isSwitchAcc);
  EXPECT_EQ(engine::NativeMessages::Pending(), 0u);
}

TEST_F(SDKManagerTest, SignOutsAndTheirReports) {
  struct Case {
    const char* what;
    std::function<void()> ask;
    bool logoutSucc;  // what the game manager will follow
  } cases[] = {
      {"the player's sign-out", [] { M().Logout(); }, true},
      // The client's own return to the update check: no second logout.
      {"the client's own", [] { M().LogoutDoNotNeedRep(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NativeSdkStandIn::SendLoginSuccess("info");
    Frame();
    NativeSdkStandIn::ClearCalls();
    SDKManager::hasCallInitialize = false;
    c.ask();
    EXPECT_EQ(NativeSdkStandIn::ActivityCalls(), Lines{"Logout"});
    Frame();
    EXPECT_EQ(SDKManager::isLogoutSucc, c.logoutSucc);
    EXPECT_EQ(SDKManager::loginSDKCBInfo, std::nullopt);
    // The client's own sign-out sets the SDK up again when it is answered.
    EXPECT_EQ(SDKManager::hasCallInitialize, !c.logoutSucc);
    M().Initialize();
  }
  // A sign-out the player made on the platform's own menu.
  NativeSdkStandIn::SendLogout();
  Frame();
  EXPECT_TRUE(SDKManager::isLogoutSucc);
  // Logout clears both flags before it asks again.
  SDKManager::logoutDoNotNeedRep = true;
  NativeSdkStandIn::AutoAnswerLogout = false;
  M().Logout();
  EXPECT_FALSE(SDKManager::isLogoutSucc);
  EXPECT_FALSE(SDKManager::logoutDoNotNeedRep);
  // The exit hands back to the login manager's own.
  int exits = 0;
  M().ExitGame([&] { ++exits; });
  EXPECT_EQ(exits, 1);
}

// The player record as the syncs leave it (source -1: nobody is told).
void SetPlayer(std::uint64_t id, std::string nickname, std::int64_t level) {
  state::Player& p = state::Player::Self();
  p.Id = id;
  p.NickName = std::move(nickname);
  Packet::PlayerValuesSync sync;
  sync.set_source(-1);
  auto* v = sync.add_values();
  v->set_key(SDKManager::kLevelValueId);
  v->set_value(level);
  p.GetValues().OnValuesSync(sync);
}

TEST_F(SDKManagerTest, RoleReportsKeepOneRoleRecordAndHideTheUserToken) {
  engine::LogCapture log;
  M().OnSDKLoginGame("u1", "name", "tok-secret");
  EXPECT_EQ(M().userId(), "u1");
  EXPECT_EQ(M().userName(), "name");
  EXPECT_EQ(M().userToken(), "tok-secret");
  EXPECT_FALSE(SDKManager::SupportThirdPay);  // the debug switch is off: no check, no offer
  M().OnPlyerLogin(1700000000000ull);
  M().OnRoleCreate(18446744073709551615ull, "hero", 42);
  SetPlayer(77, "hero", 12);
  M().OnRoleLogin();
  ASSERT_TRUE(M().roleAttribute());
  EXPECT_EQ(M().roleAttribute()->ToString(), "roleId:77roleLevel:12roleName:heroroleCT:42roleLUT:");
  // The native side received the two reports, each of the role as it stood.
  const Lines& calls = NativeSdkStandIn::ActivityCalls();
  ASSERT_EQ(calls.size(), 2u);
  struct Report {
    const char* type;
    const char* id;
    const char* level;
  } reports[] = {{"2", "18446744073709551615", "1"}, {"1", "77", "12"}};
  for (std::size_t i = 0; i < 2; ++i) {
    ASSERT_EQ(calls[i].rfind("SubmitGameData ", 0), 0u) << calls[i];
    sdk::VaskBaseData d;
    d.StringToData(calls[i].substr(15));
    EXPECT_EQ(d.GetData("data_type"), reports[i].type);
    EXPECT_EQ(d.GetData("role_id"), reports[i].id);
    EXPECT_EQ(d.GetData("role_level"), reports[i].level);
    EXPECT_EQ(d.GetData("role_name"), "hero");
    EXPECT_EQ(d.GetData("role_create_time"), "42");
    EXPECT_EQ(d.GetData("role_levelup_time"), "");
    EXPECT_EQ(d.GetData("user_id"), "u1");
  }
  // The token is the SDK's: it goes to the SDK and nowhere else.
  EXPECT_FALSE(log.Contains("tok-secret"));
}

TEST_F(SDKManagerTest, OnlyARiseOfTheLevelFromALevelIsALevelUp) {
  engine::ManualClock clock(0.0, 1'767'225'600'250);
  engine::ScopedClock scoped(clock);
  M().OnRoleCreate(9, "hero", 42);
  struct Row {
    std::uint32_t key;
    std::int64_t delta;
    std::int64_t level;  // the stored level when told
    bool reported;
  } rows[] = {
      {5, 1, 4, true},    // 3 -> 4
      {5, 3, 4, true},    // 1 -> 4
      {5, 4, 4, false},   // 0 -> 4: the first level
      {5, 0, 4, false},
      {5, -1, 3, false},  // a fall
      {6, 1, 4, false},   // another value
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.key) + " " + std::to_string(r.delta) + " " + std::to_string(r.level));
    SetPlayer(9, "hero", r.level);
    NativeSdkStandIn::ClearCalls();
    M().OnValueChanged(r.key, r.delta, 0);
    if (r.reported) {
      ASSERT_EQ(NativeSdkStandIn::ActivityCalls().size(), 1u);
      const sdk::VaskBaseData d = Sent("SubmitGameData");
      EXPECT_EQ(d.GetData("data_type"), "3");
      EXPECT_EQ(d.GetData("role_id"), "9");
      EXPECT_EQ(d.GetData("role_level"), "4");
      EXPECT_EQ(d.GetData("role_name"), "hero");
      EXPECT_EQ(d.GetData("role_create_time"), "42");
      EXPECT_EQ(d.GetData("role_levelup_time"), "1767225600");
    } else {
      EXPECT_TRUE(NativeSdkStandIn::ActivityCalls().empty());
    }
  }
}

TEST_F(SDKManagerTest, ThePlatformConfigurationAndItsChannel) {
  login::ISdkLayer& layer = sdk::LoginLayer();
  EXPECT_EQ(layer.GetPlatformData(login::SdkAttrName::APP_ID), "");
  EXPECT_EQ(layer.ChannelId(), 0);
  SDKManager::platformConfig.SetData(login::SdkAttrName::APP_ID, "app");
  SDKManager::platformConfig.SetData(login::SdkAttrName::CHANNEL_ID, "50300");
  EXPECT_EQ(layer.GetPlatformData(login::SdkAttrName::APP_ID), "app");
  EXPECT_EQ(layer.GetPlatformData(login::SdkAttrName::CHANNEL_ID), "50300");
  // The channel-id slot has no source: whatever the SDK says, the channel is 0.
  EXPECT_EQ(layer.ChannelId(), 0);
  EXPECT_EQ(SDKManager::GetGroupChannel(), 50000);
  for (const char* bad : {"", "12x", "99999999999", "-"}) {
    SDKManager::platformConfig.SetData(login::SdkAttrName::CHANNEL_ID, bad);
    EXPECT_EQ(layer.ChannelId(), 0) << bad;
  }
  layer.SetSupportThirdPay(true);
  EXPECT_TRUE(layer.SupportThirdPay());
  layer.SetHasCallSDKLogin(true);
  EXPECT_TRUE(SDKManager::hasCallSDKLogin);
  layer.SetHasCallInitialize(true);
  EXPECT_TRUE(layer.HasCallInitialize());
}

}  // namespace
