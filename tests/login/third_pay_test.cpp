// The outside payment platform's check after a login: the form it posts, the
// answers it takes as an offer, and an answer that comes after the client
// went back to the launcher.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <thread>

#include "login_fixture.h"
#include "sdk/sdk_manager.h"
#include "support/local_http_server.h"

namespace login_test {
namespace {

class ThirdPay : public LoginFlow {
 protected:
  void SetUp() override {
    LoginFlow::SetUp();
    if (HasFatalFailure()) return;
    http.Post("/check", [this](const httplib::Request& req, httplib::Response& res) {
      form = req.get_param_value("userId") + "|" + req.get_param_value("appId") + "|" +
             req.get_param_value("channelId");
      ++requests;
      for (int i = 0; i < 3000 && hold.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      res.set_content(answer, "application/json");
      ++answered;
    });
    port = test_support::ServeOnAnyPort(http, thread);
    ASSERT_GT(port, 0);
    auto& config = sdk::SDKManager::platformConfig;
    config.SetData("APP_ID", "app-1");
    config.SetData("CHANNEL_ID", "33");
    config.SetData("EXTRA_PARAMS", "http://127.0.0.1:" + std::to_string(port) + "/check");
  }
  void TearDown() override {
    hold = false;
    test_support::StopServing(http, thread);
    LoginFlow::TearDown();
  }
  httplib::Server http;
  std::thread thread;
  int port = 0;
  std::string answer;
  std::string form;
  std::atomic<bool> hold{false};
  std::atomic<int> requests{0};
  std::atomic<int> answered{0};
};

TEST_F(ThirdPay, TheAnswersCodeDecidesTheOffer) {
  const struct {
    const char* answer;
    bool offered;
  } rows[] = {{R"({"code":100000})", true},
              {R"({"code":"100000"})", true},
              {R"({"code":100001})", false},
              {R"({"msg":"no code"})", false},
              {"not json", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.answer);
    answer = row.answer;
    sdk::SDKManager::SupportThirdPay = !row.offered;
    const int before = answered.load();
    lm->CheckIsSupportThirdPay("u-9");
    ASSERT_TRUE(Pump([&] { return answered.load() > before && sdk::SDKManager::SupportThirdPay == row.offered; }));
    EXPECT_EQ(form, "u-9|app-1|33");
  }
  EXPECT_TRUE(log.Contains("get tolvtech thirdpay exception:"));
  // An address that is not one sends nothing and says no at once.
  sdk::SDKManager::platformConfig.SetData("EXTRA_PARAMS", "none");
  sdk::SDKManager::SupportThirdPay = true;
  lm->CheckIsSupportThirdPay("u-9");
  EXPECT_FALSE(sdk::SDKManager::SupportThirdPay);
}

TEST_F(ThirdPay, AnAnswerAfterTheReturnToTheLauncherIsIgnored) {
  answer = R"({"code":100000})";
  sdk::SDKManager::SupportThirdPay = false;
  hold = true;
  lm->CheckIsSupportThirdPay("u-9");
  ASSERT_TRUE(Pump([&] { return requests.load() == 1; }));
  lm->JumpToCheckUpdate();
  hold = false;
  ASSERT_TRUE(Pump([&] { return answered.load() == 1; }));
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_FALSE(sdk::SDKManager::SupportThirdPay);
}

}  // namespace
}  // namespace login_test
