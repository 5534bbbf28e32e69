/*
 * Checks the client's configuration record through the static accessors of Client: reading the
 * packaged JSON, falling back to initial values, taking values from the update, moving the pay
 * callback and deriving channel numbers. The record outlives a single call, so the fixture resets
 * the engine world around each test. The first accessor call loads the record, which is why the
 * sources are put in place before it.
 */
#include "config/client_config.h"

#include <gtest/gtest.h>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "test_support.h"

namespace config {
namespace {

// The sources are scoped inside the test bodies, so they start after SetUp's reset and are gone
// before TearDown's.
class ClientTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
  testing::TempFolder dir_;
};

TEST_F(ClientTest, FirstReadLoadsThePackagedRecord) {
  dir_.Write("Resources/ClientConfig.json",
             R"({"Version":"2.3.4.5","FileServerUrl":"http://127.0.0.1:1/","AnalyticsAppID":"td","Sdkid":9,)"
             R"("GameID":"g","LoadingGroupID":3,"LogoID":-1,"ThirdPayHosts":["Pay.Example.COM","127.0.0.1"],)"
             R"("PayCallbackUrl":"https://pay.example.com/notify","LoadingJumpUrl1":"https://social.example/zq",)"
             R"("LoadingJumpUrl2":"https://zq.example/dl"})");
  testing::ScopedSources sources(dir_.path());
  EXPECT_EQ(Client::Version(), "2.3.4.5");
  EXPECT_EQ(Client::Config().LoadingJumpUrl1, "https://social.example/zq");
  EXPECT_EQ(Client::Config().LoadingJumpUrl2, "https://zq.example/dl");
  EXPECT_EQ(Client::PayCallbackUrl(), "https://pay.example.com/notify");
  EXPECT_EQ(Client::sdkid(), 9);
  // Host names compare in lower case, made so once on reading.
  EXPECT_EQ(Client::ThirdPayHosts(), (std::vector<std::string>{"pay.example.com", "127.0.0.1"}));
  // The summary leaves out the payment hosts, the callback and the jump links, though this record
  // sets them all.
  EXPECT_EQ(Client::Config().ToString(),
            "ver[2.3.4.5],url[http://127.0.0.1:1/],tdappid[td],sdkid[9],gameid[g],LoadingGroupID[3],LogoID[-1]");
}

TEST_F(ClientTest, MissingRecordKeepsTheInitialValuesWithALog) {
  testing::ScopedSources sources(dir_.path());
  engine::LogCapture log;
  EXPECT_EQ(Client::Version(), "1.0.0.1");
  EXPECT_EQ(Client::GameID(), "default");
  EXPECT_EQ(Client::LoadingGroupID(), 1);
  EXPECT_TRUE(Client::ThirdPayHosts().empty());  // no host takes the payment check
  EXPECT_TRUE(Client::PayCallbackUrl().empty());
  EXPECT_TRUE(Client::Config().LoadingJumpUrl1.empty());  // no default link: the button opens nothing
  EXPECT_TRUE(Client::Config().LoadingJumpUrl2.empty());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "ClientConfig"));
  // The miss is remembered: a second read gives the same initial value and logs nothing, so an
  // absent record costs one error and not one per read.
  log.Clear();
  EXPECT_EQ(Client::Version(), "1.0.0.1");
  EXPECT_TRUE(log.lines().empty());
}

TEST_F(ClientTest, ValuesSetByTheUpdateReadBackUnchanged) {
  testing::ScopedSources sources(dir_.path());
  engine::Application::SetIdentifier("com.example.zq");
  // Empty strings and zeros are stored as given and don't mean "keep the old value": GameID goes
  // from "default" to "" and LoadingGroupID from 1 to 0. The reads that follow must not load the
  // record over them.
  Client::SetClientVersionAndFileServerUrl("3.0.0.0", "", "", 0, "", 0, -5);
  EXPECT_EQ(Client::Version(), "3.0.0.0");
  EXPECT_EQ(Client::FileServerUrl(), "");
  EXPECT_EQ(Client::LogoID(), -5);
  EXPECT_EQ(Client::CheckOnlineUrl(), "packages/com.example.zq");
  Client::SetClientVersionAndFileServerUrl("3.0.0.0", "http://h/", "", 0, "", 0, 0);
  EXPECT_EQ(Client::CheckOnlineUrl(), "http://h/packages/com.example.zq");
  EXPECT_EQ(Client::Config().ToString(), "ver[3.0.0.0],url[http://h/],tdappid[],sdkid[0],gameid[],LoadingGroupID[0],LogoID[0]");
}

// The pay callback address moves to the publisher server the command line
// names, as the file server's does: that server's scheme, host and port in
// place of the configured ones, the configured path and query kept.
TEST_F(ClientTest, ThePayCallbackMovesToThePublisherServerGivenOnTheCommandLine) {
  struct Row {
    const char* configured;
    const char* server;  // what the command line names; "" for nothing
    const char* sent;
  } rows[] = {
      {"https://127.0.0.1:18443/store/notify", "", "https://127.0.0.1:18443/store/notify"},
      {"https://127.0.0.1:18443/store/notify", "https://127.0.0.1:40123", "https://127.0.0.1:40123/store/notify"},
      {"https://127.0.0.1:18443/store/notify", "https://127.0.0.1:40123/", "https://127.0.0.1:40123/store/notify"},
      {"https://pay.example.com/cb?ch=7", "https://127.0.0.1:5", "https://127.0.0.1:5/cb?ch=7"},
      {"https://pay.example.com", "https://127.0.0.1:5", "https://127.0.0.1:5/"},
      // Nothing configured stays nothing: the payment is refused, not sent to the server's root.
      {"", "https://127.0.0.1:5", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.configured) + " on " + r.server);
    // Without this reset the server set by one row would carry over into the next, and the first
    // row's "no server" case would hold only by its place in the table.
    engine::ResetWorld();
    testing::ScopedSources sources(dir_.path());
    // Config() gives the live record, so the write is seen by PayCallbackUrl() below.
    Client::Config().PayCallbackUrl = r.configured;
    Client::SetPayCallbackServer(r.server);
    EXPECT_EQ(Client::PayCallbackUrl(), r.sent);
  }
}

TEST_F(ClientTest, ChannelsFollowTheSdk) {
  EXPECT_EQ(Client::SDKChannel(), 0);
  EXPECT_EQ(Client::Channel(), 50000);
  Client::SetSdkChannelSource([] { return 7; });
  Client::groupSuffix = 2;
  EXPECT_EQ(Client::SDKChannel(), 7);
  // The channel is 50000 plus the SDK's number, 50000 + 7; the goods channel also counts the group
  // suffix in hundreds, 50000 + 2 * 100 + 7 = 50207.
  EXPECT_EQ(Client::Channel(), 50007);
  EXPECT_EQ(Client::ChannelToGetGoodsId(), 50207);
}

}  // namespace
}  // namespace config
