// A scenario of native callbacks played through the engine's message queue:
// its file form, its frame delays, and a whole SDK session run headless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/native_messages.h"
#include "engine/core/resets.h"
#include "sdk/platform/native_sdk_stand_in.h"
#include "sdk/platform/sdk_scenario.h"
#include "sdk/sdk_manager.h"
#include "support/temp_dir.h"

namespace {

using sdk::SdkScenario;
using sdk::SDKManager;

class Scenario : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
  static void Frame() { engine::Engine::Get().Step(1.0f / 60); }
};

TEST_F(Scenario, TheFileFormAndItsErrors) {
  std::vector<SdkScenario::Entry> e;
  std::string error;
  ASSERT_TRUE(SdkScenario::Parse(
      R"([{"name":"NotifyLogin","text":{"result_code":100,"user_id":"u"},"delay":3},
          {"name":"CallbackPush_SUC","text":"tok","object":"GameManager"}])",
      e, error))
      << error;
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].object, "sdk_receiver");
  EXPECT_EQ(e[0].text, R"({"result_code":100,"user_id":"u"})");
  EXPECT_EQ(e[0].delay, 3);
  EXPECT_EQ(e[1].object, "GameManager");
  EXPECT_EQ(e[1].text, "tok");
  struct Bad {
    const char* json;
    const char* error;
  } bad[] = {{"{}", "a JSON array"},
             {"[{\"text\":\"x\"}]", "callback 1 has no \"name\""},
             {"[{\"name\":\"A\",\"delay\":-1}]", "\"delay\" is a count of frames"},
             {"[{\"name\":\"A\",\"after\":\"\"}]", "\"after\" names a method"},
             {"[{\"name\":\"A\",\"after\":3}]", "\"after\" names a method"},
             {"[oops", "a JSON array"}};
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.json);
    EXPECT_FALSE(SdkScenario::Parse(b.json, e, error));
    EXPECT_NE(error.find(b.error), std::string::npos) << error;
  }
  EXPECT_FALSE(SdkScenario::Read("/nonexistent/s.json", e, error));
}

// A callback's text given as JSON is written back as its text one call
// deeper per level: a file whose text nests a hundred thousand arrays ran
// the stack out as the client read it. It is refused with its reason, as the
// native side's callbacks are, and a text with nested values still reads.
TEST_F(Scenario, AFileWhoseTextNestsTooDeepIsRefusedWithItsReason) {
  test_support::TempDir tmp;
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  tmp.Write("deep.json", R"([{"name":"NotifyPayResult","text":{"result_code":100}},{"name":"NotifyLogin","text":)" +
                             deep + "}]");
  std::vector<SdkScenario::Entry> e;
  std::string error;
  EXPECT_FALSE(SdkScenario::Read(tmp.str("deep.json"), e, error));
  EXPECT_EQ(error, tmp.str("deep.json") + ": a callback's text nests deeper than 64 levels");
  tmp.Write("flat.json", R"([{"name":"NotifyLogin","text":{"result_code":100,"extra":[[1,[2]]]}}])");
  ASSERT_TRUE(SdkScenario::Read(tmp.str("flat.json"), e, error)) << error;
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0].text, R"({"result_code":100,"extra":[[1,[2]]]})");
}

TEST_F(Scenario, AWholeSessionRunsHeadlessAtItsFrames) {
  SDKManager& m = SDKManager::Instance();
  int loggedIn = 0;
  int failed = 0;
  m.SetLoginFailedListener([&] { ++failed; });
  std::vector<SdkScenario::Entry> e;
  std::string error;
  ASSERT_TRUE(SdkScenario::Parse(R"([
      {"name":"NotifyInitFinish","text":{"result_code":100,"app_id":"7"},"delay":2},
      {"name":"NotifyLogin","text":{"result_code":100,"user_id":"u-5","session_id":"s-5"},"delay":1},
      {"name":"NotifyRelogin","text":{"result_code":100},"delay":0},
      {"name":"NotifyLogout","text":"{\"result_code\":100}","delay":4}])",
                                 e, error));
  SdkScenario::Play(std::move(e));
  m.Login([&] { ++loggedIn; });  // the scenario answers: no auto answer
  EXPECT_TRUE(SDKManager::isInitRetry);
  Frame();  // delay 2: frame 1 waits
  Frame();  // frame 2 waits
  EXPECT_FALSE(SDKManager::isInitSucc);
  Frame();  // sent now, delivered at the next frame's start
  EXPECT_FALSE(SDKManager::isInitSucc);
  Frame();
  EXPECT_TRUE(SDKManager::isInitSucc);
  EXPECT_EQ(SDKManager::platformConfig.GetData("app_id"), "7");
  Frame();  // the login and the relogin are sent
  Frame();
  EXPECT_EQ(loggedIn, 1);
  EXPECT_EQ(SDKManager::loginSDKCBInfo, R"({"id":"u-5","token":"s-5","data":"","version":""})");
  EXPECT_TRUE(SDKManager::isSwitchAcc);
  for (int i = 0; i < 6; ++i) Frame();
  EXPECT_EQ(SdkScenario::Remaining(), 0u);
  EXPECT_TRUE(SDKManager::isLogoutSucc);
  EXPECT_FALSE(SDKManager::loginSDKCBInfo.has_value());
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(loggedIn, 1);
}

// An entry "after" a method waits for the game's call of it, however long,
// then for its delay; each call is answered once.
TEST_F(Scenario, AnAnswerWaitsForTheCallItAnswers) {
  SDKManager& m = SDKManager::Instance();
  int loggedIn = 0;
  std::vector<SdkScenario::Entry> e;
  std::string error;
  ASSERT_TRUE(SdkScenario::Parse(R"([
      {"name":"NotifyInitFinish","after":"InitSDK","delay":1,"text":{"result_code":100}},
      {"name":"NotifyLogin","after":"Login","delay":2,"text":{"result_code":100,"user_id":"u","session_id":"s"}},
      {"name":"NotifyLogin","after":"Login","text":{"result_code":100,"user_id":"v","session_id":"t"}}])",
                                 e, error))
      << error;
  EXPECT_EQ(e[0].after, "InitSDK");
  SdkScenario::Play(std::move(e));
  for (int i = 0; i < 20; ++i) Frame();
  EXPECT_EQ(SdkScenario::Remaining(), 3u);  // nobody asked
  m.Login([&] { ++loggedIn; });  // asks for the initialisation first
  Frame();                       // the call is heard; its delay of one frame
  Frame();                       // sent
  EXPECT_FALSE(SDKManager::isInitSucc);
  Frame();  // delivered: the sign-in goes to the platform, heard at once
  EXPECT_TRUE(SDKManager::isInitSucc);
  EXPECT_EQ(sdk::NativeSdkStandIn::CallCount("Login"), 1u);
  Frame();  // the second frame of its delay
  Frame();  // sent
  EXPECT_EQ(loggedIn, 0);
  Frame();
  EXPECT_EQ(loggedIn, 1);
  EXPECT_EQ(SDKManager::loginSDKCBInfo, R"({"id":"u","token":"s","data":"","version":""})");
  // The third answers the next sign-in only.
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_EQ(SdkScenario::Remaining(), 1u);
  m.Login(nullptr);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(SdkScenario::Remaining(), 0u);
  EXPECT_EQ(SDKManager::loginSDKCBInfo, R"({"id":"v","token":"t","data":"","version":""})");
}

TEST_F(Scenario, TheQueueDeliversInOrderOnTheMainThreadAndDropsWhatHasNoReceiver) {
  SDKManager::Instance();
  engine::NativeMessages::Send("nobody", "NotifyLogin", "{}");
  engine::NativeMessages::Send("sdk_receiver", "NotifyRelogin", R"({"result_code":100})");
  engine::NativeMessages::Send("sdk_receiver", "NotifyLogout", R"({"result_code":100})");
  EXPECT_EQ(engine::NativeMessages::Pending(), 3u);
  EXPECT_EQ(engine::NativeMessages::Deliver(), 3u);
  EXPECT_TRUE(SDKManager::isSwitchAcc);
  EXPECT_TRUE(SDKManager::isLogoutSucc);
  EXPECT_EQ(engine::NativeMessages::Pending(), 0u);
}

}  // namespace
