// The gameserver executable as a developer starts it: its first line, its
// key option, its packet log and its stop on SIGTERM.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "login.pb.h"
#include "net/net_config.h"
#include "net/packet.h"
#include "net/packet_serializer.h"
#include "net/tcp_client.h"
#include "support/process.h"

namespace {

using test_support::Process;

const std::string kExe = std::string(ZQ_BINARY_DIR) + "/src/devtools/gameserver";

TEST(GameServerExecutable, ListensOnAnOsPortWithTheGivenKeyAndLogsEachPacket) {
  Process server({kExe, "--port", "0", "--key", "0102030405060708"});
  const std::string first = server.Line();
  const std::string second = server.Line();
  const std::string prefix = "listening on 127.0.0.1:";
  ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
  ASSERT_EQ(second.rfind(prefix, 0), 0u) << second;
  const int gamePort = std::stoi(first.substr(prefix.size()));
  const int port = std::stoi(second.substr(prefix.size()));
  ASSERT_GT(gamePort, 0);
  ASSERT_GT(port, 0);
  EXPECT_NE(port, gamePort);
  EXPECT_EQ(first, prefix + std::to_string(gamePort) + " (game)");
  EXPECT_EQ(second, prefix + std::to_string(port) + " (login)");

  net::TcpClient client("127.0.0.1", port, true);
  client.SetKey(*net::NetConfig::ParseSessionKey("0102030405060708"));
  ASSERT_TRUE(client.Connect());
  Packet::LoginReq req;
  req.set_account("dev");
  net::PacketData packet(net::PacketHead(3, 1, 0), *net::PacketSerializer::Serialize(req));
  client.Send(packet.ToArray());

  EXPECT_EQ(server.Line().rfind("[GameServer] recv id=3 seq=1 ack=0 len=", 0), 0u);
  std::vector<std::uint8_t> reply;
  for (int i = 0; i < 3000 && !client.DequeuePacket(reply); ++i) usleep(1000);
  ASSERT_GE(reply.size(), 6u);
  net::PacketData rep(reply);
  EXPECT_EQ(rep._head._id, 4);
  EXPECT_EQ(rep._head._ack, 1);
  auto login = net::PacketSerializer::Deserialize<Packet::LoginRep>(rep._body);
  ASSERT_TRUE(login);
  EXPECT_EQ(login->errcode(), Packet::LoginRep::SUCCESS);
  EXPECT_EQ(login->token().accname(), "dev");

  client.Close();
  EXPECT_EQ(server.Stop(SIGTERM), 0);
}

TEST(GameServerExecutable, RefusesAMalformedKey) {
  for (const char* bad : {"0102", "zz02030405060708"}) {
    Process server({kExe, "--key", bad});
    EXPECT_EQ(server.Wait(), 2) << bad;
  }
}

}  // namespace
