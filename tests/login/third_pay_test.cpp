// The outside payment platform's check after a login: the form it posts, the
// answers it takes as an offer, the addresses it posts to (https to a listed
// host only), and an answer that comes after the client went back to the
// launcher.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/client_config.h"
#include "config/debug_config.h"
#include "config/utility_help.h"
#include "login_fixture.h"
#include "sdk/sdk_manager.h"
#include "support/local_http_server.h"
#include "support/local_https_server.h"

namespace login_test {
namespace {

class ThirdPay : public LoginFlow {
 protected:
  void SetUp() override {
    LoginFlow::SetUp();
    if (HasFatalFailure()) return;
    auto check = [this](const httplib::Request& req, httplib::Response& res) {
      form = req.get_param_value("userId") + "|" + req.get_param_value("appId") + "|" +
             req.get_param_value("channelId");
      ++requests;
      for (int i = 0; i < 3000 && hold.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      res.set_content(answer, "application/json");
      ++answered;
    };
    https.server().Post("/check", check);
    // Per account: the held account's check waits until let go, and only
    // the offered account is offered the outside payment.
    https.server().Post("/account", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string user = req.get_param_value("userId");
      {
        std::lock_guard<std::mutex> l(accountsLock);
        asked.push_back(user);
      }
      for (int i = 0; i < 3000 && heldUser.load() && user == offeredUser; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      res.set_content(user == offeredUser ? R"({"code":100000})" : R"({"code":1})", "application/json");
      std::lock_guard<std::mutex> l(accountsLock);
      answeredFor.push_back(user);
    });
    port = https.Start();
    ASSERT_GT(port, 0);
    // A plain server beside it: what would reach it over http is counted too.
    http.Post("/check", check);
    httpPort = test_support::ServeOnAnyPort(http, thread);
    ASSERT_GT(httpPort, 0);
    // The check trusts the test's own certificate, and posts to this host only.
    config::PostRoutine::SetCaFile(https.CertificateFile());
    config::Client::Config().ThirdPayHosts = {"127.0.0.1"};
    auto& config = sdk::SDKManager::platformConfig;
    config.SetData("app_id", "app-1");
    config.SetData("channel_id", "33");
    config.SetData("extra_params", "https://127.0.0.1:" + std::to_string(port) + "/check");
  }
  void TearDown() override {
    hold = false;
    heldUser = false;
    https.Stop();
    test_support::StopServing(http, thread);
    LoginFlow::TearDown();
  }
  test_support::LocalHttpsServer https;
  httplib::Server http;
  std::thread thread;
  int port = 0;
  int httpPort = 0;
  std::string answer;
  std::string form;
  std::atomic<bool> hold{false};
  std::atomic<int> requests{0};
  std::atomic<int> answered{0};
  std::string offeredUser;  // set before the server is asked
  std::atomic<bool> heldUser{false};
  std::mutex accountsLock;
  std::vector<std::string> asked, answeredFor;
  bool AnsweredFor(const std::string& user) {
    std::lock_guard<std::mutex> l(accountsLock);
    return std::find(answeredFor.begin(), answeredFor.end(), user) != answeredFor.end();
  }
  std::size_t Asked() {
    std::lock_guard<std::mutex> l(accountsLock);
    return asked.size();
  }
};

TEST_F(ThirdPay, TheAnswersCodeDecidesTheOffer) {
  const struct {
    const char* answer;
    bool offered;
  } rows[] = {{R"({"code":100000})", true},
              {R"({"code":"100000"})", true},
              {R"({"code":" 100000 "})", true},
              {R"({"code":100001})", false},
              // Past 32 bits, or text after the number: no code at all.
              {R"({"code":4295067296})", false},
              {R"({"code":-4294867296})", false},
              {R"({"code":"4295067296"})", false},
              {R"({"code":"100000 and more"})", false},
              {R"({"code":"100000.5"})", false},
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
  sdk::SDKManager::platformConfig.SetData("extra_params", "none");
  sdk::SDKManager::SupportThirdPay = true;
  lm->CheckIsSupportThirdPay("u-9");
  EXPECT_FALSE(sdk::SDKManager::SupportThirdPay);
}

TEST_F(ThirdPay, TheCheckIsPostedOverHttpsToAListedHostOnly) {
  answer = R"({"code":100000})";
  const std::string at = "127.0.0.1:" + std::to_string(port);
  const std::string plain = "127.0.0.1:" + std::to_string(httpPort);
  const std::vector<std::string> listed = {"127.0.0.1"};
  const struct {
    std::string address;
    std::vector<std::string> hosts;  // the ThirdPayHosts setting
    bool posted;
    const char* why;  // the refusal's reason, for an address that is not posted
  } rows[] = {
      {"https://" + at + "/check", listed, true, ""},
      {"https://" + at + "/check?userId=u-9&ticket=tk-secret", listed, true, ""},
      {"HTTPS://" + at + "/check", listed, true, ""},
      {"https://" + at + "/check", {"pay.example.com", "127.0.0.1"}, true, ""},
      {"http://" + plain + "/check?ticket=tk-secret", listed, false, "http://127.0.0.1 is not https"},
      {"https://" + at + "/check?ticket=tk-secret", {}, false, "the host of https://127.0.0.1 is not in ThirdPayHosts"},
      // The certificate is good for localhost too: only the list stops it.
      {"https://localhost:" + std::to_string(port) + "/check?ticket=tk-secret", listed, false,
       "the host of https://localhost is not in ThirdPayHosts"},
      {"https://127.0.0.1.evil.test/check?ticket=tk-secret", listed, false,
       "the host of https://127.0.0.1.evil.test is not in ThirdPayHosts"},
      {"https://evil.test/?ticket=tk-secret&next=https://127.0.0.1/", listed, false,
       "the host of https://evil.test is not in ThirdPayHosts"},
      {"ftp://127.0.0.1/check?ticket=tk-secret", listed, false, "ftp://127.0.0.1 is not https"},
      {"see http://127.0.0.1/check?ticket=tk-secret", listed, false, "it is no absolute address"},
      {"none", listed, false, "it is no absolute address"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.address);
    config::Client::Config().ThirdPayHosts = row.hosts;
    sdk::SDKManager::platformConfig.SetData("extra_params", row.address);
    sdk::SDKManager::SupportThirdPay = !row.posted;
    log.Clear();
    const int before = requests.load();
    lm->CheckIsSupportThirdPay("u-9");
    if (row.posted) {
      ASSERT_TRUE(Pump([&] { return answered.load() > before && sdk::SDKManager::SupportThirdPay; }));
      EXPECT_EQ(form, "u-9|app-1|33");
      EXPECT_FALSE(log.Contains("[Login] the outside payment check is not sent"));
      continue;
    }
    EXPECT_FALSE(sdk::SDKManager::SupportThirdPay);  // at once
    EXPECT_TRUE(log.Contains(std::string("[Login] the outside payment check is not sent: ") + row.why));
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(requests.load(), before);
    for (const auto& l : log.Lines()) EXPECT_EQ(l.text.find("tk-secret"), std::string::npos) << l.text;
  }
  // No address at all: the platform offers no outside payment, quietly.
  sdk::SDKManager::platformConfig.SetData("extra_params", "");
  sdk::SDKManager::SupportThirdPay = true;
  log.Clear();
  lm->CheckIsSupportThirdPay("u-9");
  EXPECT_FALSE(sdk::SDKManager::SupportThirdPay);
  EXPECT_FALSE(log.Contains("[Login]"));
}

// The answer is the server's text: one holding a line break stays on its
// "request result :" line, escaped, and an answer of most of a megabyte is
// quoted there by its first bytes only, while the check reads it whole.
TEST_F(ThirdPay, TheAnswerStaysOnItsLogLineAndIsQuotedWithinABound) {
  const struct {
    std::string answer;
    std::string logged;  // what the answer's line shows
  } rows[] = {
      {"{\"code\":100000}\n[Error:0][pay]forged", "request result :{\"code\":100000}\\n[Error:0][pay]forged"},
      {"{\"code\":100000,\r\n\"note\":\"" + std::string(900 * 1024, 'n') + "\"}",
       "request result :{\"code\":100000,\\r\\n\"note\":\"nnnn"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.logged);
    answer = row.answer;
    sdk::SDKManager::SupportThirdPay = false;
    log.Clear();
    const int before = answered.load();
    lm->CheckIsSupportThirdPay("u-9");
    ASSERT_TRUE(Pump([&] { return answered.load() > before && log.Contains("request result :"); }));
    EXPECT_TRUE(log.Contains(row.logged));
    for (const auto& l : log.Lines()) {
      EXPECT_EQ(l.text.find_first_of("\r\n"), std::string::npos) << l.text.substr(0, 200);
      EXPECT_NE(l.text.rfind("[Error:0][pay]forged", 0), 0u) << l.text;
      EXPECT_LT(l.text.size(), 64u * 1024) << l.text.substr(0, 200);
    }
  }
  // The long answer read whole: its code offers the outside payment.
  EXPECT_TRUE(sdk::SDKManager::SupportThirdPay);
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

// The player leaves the login queue by its button while the check of the
// account still waits for its answer, and logs in as another account on the
// same login screen: the first account's late answer is not the second's.
TEST_F(ThirdPay, TheAnswerForAnAccountLeftByTheQueuesButtonIsNotTheNextAccounts) {
  ASSERT_TRUE(config::DebugConfig::Instance().LoadBytes(R"({"tolvtechpay":1})", "debug.json"));
  sdk::SDKManager::platformConfig.SetData("extra_params", "https://127.0.0.1:" + std::to_string(port) + "/account");
  server.SetQueueLength(3);
  const std::string bob = std::to_string(server.AddAccount("bob", kPassword));
  offeredUser = std::to_string(server.AddAccount("alice", kPassword));
  heldUser = true;
  sdk::SDKManager::SupportThirdPay = false;
  lm->Login();
  ASSERT_TRUE(Pump([&] { return Asked() == 1; }));
  ASSERT_TRUE(Pump([] { return RecordingQueueView::Find() != nullptr; }));
  RecordingQueueView::Find()->Press();
  ASSERT_TRUE(Pump([&] { return !Got(Packet::LOGOUT_REQ).empty(); }));
  ASSERT_TRUE(Pump([] { return RecordingQueueView::Find() == nullptr; }));

  lm->SetAccount(std::string("bob"));
  lm->Login();
  ASSERT_TRUE(Pump([&] { return Asked() == 2; }));
  ASSERT_TRUE(Pump([] { return RecordingQueueView::Find() != nullptr; }));
  ASSERT_TRUE(Pump([&] { return AnsweredFor(bob); }));
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_FALSE(sdk::SDKManager::SupportThirdPay);
  // Alice's answer, an offer, comes last.
  heldUser = false;
  ASSERT_TRUE(Pump([&] { return AnsweredFor(offeredUser); }));
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_FALSE(sdk::SDKManager::SupportThirdPay) << "bob is offered what only alice was";
}

}  // namespace
}  // namespace login_test
