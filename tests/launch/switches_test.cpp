// The remote switch checks against the real file server: the application's
// file under "packages/" and the located group's feature files under
// "<group name>/switch/", asked with HEAD requests; and the game manager's
// script checks that reach them through InstallLauncher.
#include <cstdio>
#include <utility>

#include "core/game_manager.h"
#include "core/services.h"
#include "launch/install_launcher.h"
#include "launch_fixture.h"

namespace launch_test {
namespace {

using launch::LaunchManager;

class Switches : public LaunchTest {
 protected:
  int Requests(const std::string& logPrefix) const {
    int n = 0;
    for (const auto& l : log.lines())
      if (l.text.rfind(logPrefix, 0) == 0) ++n;
    return n;
  }
  // Runs the application check to its end; the number of callbacks.
  int RunAppCheck(bool withCallback = true) {
    int calls = 0;
    LaunchManager::WebRespFinish cb;
    if (withCallback) cb = [&calls] { ++calls; };
    EXPECT_TRUE(RunToEnd(LaunchManager::Instance().CheckAppState(cb)));
    return calls;
  }
  std::optional<bool> RunFunctionCheck(const std::string& name) {
    std::optional<bool> answer;
    int calls = 0;
    EXPECT_TRUE(RunToEnd(LaunchManager::Instance().CheckFunctionState(name, [&](bool on) {
      answer = on;
      ++calls;
    })));
    EXPECT_EQ(calls, 1) << name;
    return answer;
  }
};

TEST_F(Switches, TheApplicationIsOfflineOnlyFor404OrThreeFailedTransfers) {
  struct Case {
    const char* name;
    int status;  // 200: the file is there; 404: it is not; other: the server answers that
    bool serverUp;
    int onlineState;
    int requests;
  } cases[] = {
      {"file present", 200, true, 1, 1},
      {"file missing", 404, true, 2, 1},
      {"server error", 500, true, 1, 1},
      {"moved", 302, true, 1, 1},
      {"server down", 0, false, 2, 3},
  };
  for (const Case& c : cases) {
    Fresh();
    config::Client::OnlineState = 0;
    if (c.status == 200) tmp.Write("server/packages/com.zq.test", "");
    if (c.status != 200 && c.status != 404) {
      tmp.Write("server/packages/com.zq.test", "");
      server.FailNext("packages/com.zq.test", c.status);
    }
    if (!c.serverUp) SetClient("http://127.0.0.1:1/", "1.5.0");
    EXPECT_EQ(RunAppCheck(), 1) << c.name;
    EXPECT_EQ(config::Client::OnlineState, c.onlineState) << c.name;
    EXPECT_EQ(Requests("[CheckAppState responseCode:]"), c.requests) << c.name;
    if (c.serverUp) {
      EXPECT_TRUE(log.Contains(std::string("[CheckAppState responseCode:]") + std::to_string(c.status))) << c.name;
    }
    std::remove(tmp.str("server/packages/com.zq.test").c_str());
  }
}

TEST_F(Switches, ATransferFailureFollowedByAnAnswerIsOnline) {
  tmp.Write("server/packages/com.zq.test", "");
  SetClient("http://127.0.0.1:1/", "1.5.0");
  int calls = 0;
  engine::RoutineHandle h = host->StartRoutine(LaunchManager::Instance().CheckAppState([&calls] { ++calls; }));
  // The address is read again for every request: the second one reaches the server.
  ASSERT_TRUE(FramesUntil([this] { return Requests("[CheckAppState responseCode:]") == 1; }));
  SetClient(server.BaseUrl(), "1.5.0");
  ASSERT_TRUE(FramesUntil([h] { return !h.running(); }));
  EXPECT_EQ(Requests("[CheckAppState responseCode:]"), 2);
  EXPECT_EQ(config::Client::OnlineState, 1);
  EXPECT_EQ(calls, 1);
}

TEST_F(Switches, AnAddressThatIsNoWebAddressIsNeitherAskedNorAnswered) {
  // Only the scheme counts: an address of another scheme that mentions
  // "http" further on is no web address either.
  for (const char* url : {"ftp://127.0.0.1/", "file:///etc/", "127.0.0.1/", "ftp://127.0.0.1/http/"}) {
    Fresh();
    config::Client::OnlineState = 7;
    SetClient(url, "1.5.0");
    EXPECT_EQ(RunAppCheck(), 0) << url;
    EXPECT_EQ(config::Client::OnlineState, 7) << url;
    EXPECT_TRUE(log.Contains(engine::LogType::Error,
                             std::string("[CheckAppState Error:url is invalid ]") + url + "packages/com.zq.test"));
    EXPECT_EQ(Requests("[CheckAppState responseCode:]"), 0) << url;
  }
}

TEST_F(Switches, WithoutACallbackTheOnlineStateIsStillSet) {
  config::Client::OnlineState = 1;
  EXPECT_EQ(RunAppCheck(false), 0);
  EXPECT_EQ(config::Client::OnlineState, 2);
}

TEST_F(Switches, AFeatureIsOnOnlyWhenItsFileInTheGroupsNamedFolderAnswers200) {
  Serve(LaunchFiles{});
  ASSERT_TRUE(Connect());
  tmp.Write("server/grp1/switch/pay", "");
  EXPECT_EQ(RunFunctionCheck("pay"), true);
  EXPECT_TRUE(log.Contains("[CheckFunctionState requseturl:]" + server.BaseUrl() + "grp1/switch/pay"));
  EXPECT_EQ(server.RequestCount("grp1/switch/pay"), 1u);
  // The folder field of the group is not the switch path.
  tmp.Write("server/g1/switch/chat", "");
  EXPECT_EQ(RunFunctionCheck("chat"), false);
  EXPECT_EQ(server.RequestCount("grp1/switch/chat"), 1u);
  // Any other answer is off at once.
  server.FailNext("grp1/switch/pay", 500);
  EXPECT_EQ(RunFunctionCheck("pay"), false);
  EXPECT_EQ(server.RequestCount("grp1/switch/pay"), 2u);
}

TEST_F(Switches, AFeatureCheckRetriesFailedTransfersThreeTimes) {
  Serve(LaunchFiles{});
  ASSERT_TRUE(Connect());
  SetClient("http://127.0.0.1:1/", "1.5.0");
  EXPECT_EQ(RunFunctionCheck("pay"), false);
  EXPECT_EQ(Requests("[CheckFunctionState responseCode:]"), 3);
}

TEST_F(Switches, AFeatureCheckWithoutALocatedGroupIsOffAtOnce) {
  std::optional<bool> answer;
  host->StartRoutine(LaunchManager::Instance().CheckFunctionState("pay", [&](bool on) { answer = on; }));
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(*answer);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Current group is invalid"));
  EXPECT_EQ(Requests("[CheckFunctionState"), 0);
}

TEST_F(Switches, AFeatureCheckOfANamelessGroupLogsItsAddressAndIsOffWithoutAsking) {
  LaunchFiles f;
  f.group = R"([{"id":1,"name":"","version":"9.9","group":"g1","channels":[{"id":50000,"urls":[]}]}])";
  Serve(f);
  ASSERT_TRUE(Connect());
  EXPECT_EQ(RunFunctionCheck("pay"), false);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Current group is invalid"));
  EXPECT_TRUE(log.Contains("[CheckFunctionState requseturl:]" + server.BaseUrl() + "/switch/pay"));
  EXPECT_EQ(Requests("[CheckFunctionState responseCode:]"), 0) << "no request goes out";
}

TEST_F(Switches, AFeatureAddressOfAnotherSchemeIsAskedAndFails) {
  Serve(LaunchFiles{});
  ASSERT_TRUE(Connect());
  SetClient("ftp://127.0.0.1/", "1.5.0");
  EXPECT_EQ(RunFunctionCheck("pay"), false);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[CheckFunctionState Error:url is invalid ]ftp://127.0.0.1/grp1/switch/pay"));
  EXPECT_EQ(Requests("[CheckFunctionState responseCode:]"), 3);
}

TEST_F(Switches, AMirrorListIsAskedMirrorByMirror) {
  // The file server text may list mirrors: each request asks one of them,
  // the next after a failed transfer, never the whole text.
  struct Case {
    std::string text;  // "<s>" the live server, "<dead>" an address nobody answers at
    bool appFile;      // the application's file is on the live server
    int onlineState;
    int appRequests;
    int featureRequests;
  } cases[] = {
      {"<dead>;<s>", true, 1, 2, 2},
      {"<s>;<dead>", true, 1, 1, 1},
      {"<s>;<dead>", false, 2, 1, 1},
      {";<dead>;;<s>;", true, 1, 2, 2},
  };
  for (const Case& c : cases) {
    Fresh();
    Serve(LaunchFiles{});
    std::string text = c.text;
    for (auto [from, to] : {std::pair<std::string, std::string>{"<s>", server.BaseUrl()},
                            std::pair<std::string, std::string>{"<dead>", "http://127.0.0.1:1/"}})
      if (auto at = text.find(from); at != std::string::npos) text.replace(at, from.size(), to);
    ASSERT_TRUE(Connect()) << c.text;
    SetClient(text, "1.5.0");
    tmp.Write("server/grp1/switch/pay", "");
    if (c.appFile) tmp.Write("server/packages/com.zq.test", "");
    config::Client::OnlineState = 0;
    EXPECT_EQ(RunAppCheck(), 1) << c.text;
    EXPECT_EQ(config::Client::OnlineState, c.onlineState) << c.text;
    EXPECT_EQ(Requests("[CheckAppState responseCode:]"), c.appRequests) << c.text;
    const auto asked = server.RequestCount("grp1/switch/pay");  // the server counts over the whole table
    EXPECT_EQ(RunFunctionCheck("pay"), true) << c.text;
    EXPECT_EQ(Requests("[CheckFunctionState responseCode:]"), c.featureRequests) << c.text;
    EXPECT_EQ(server.RequestCount("grp1/switch/pay"), asked + 1) << c.text;
    std::remove(tmp.str("server/packages/com.zq.test").c_str());
  }
}

TEST_F(Switches, TheGameManagersScriptChecksRunTheLaunchersOnce) {
  Serve(LaunchFiles{});
  ASSERT_TRUE(Connect());
  tmp.Write("server/grp1/switch/pay", "");
  launch::InstallLauncher();
  auto* gm = engine::GameObject::Create("GameManager")->AddComponent<core::GameManager>();
  int online = 0;
  std::optional<bool> pay;
  gm->CheckIAPConn([&online] { ++online; });
  gm->CheckFunctionState("pay", [&pay](bool on) { pay = on; });
  ASSERT_TRUE(FramesUntil([&] { return online == 1 && pay.has_value(); }));
  EXPECT_EQ(config::Client::OnlineState, 2);  // no "packages/com.zq.test" on this server
  EXPECT_EQ(pay, true);
  core::ResetServices();
}

}  // namespace
}  // namespace launch_test
