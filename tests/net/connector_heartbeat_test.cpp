// Connection attempts and the heartbeat on a fake clock: the clock moves
// only between frames, and only while no connect is pending on the
// loopback, so the schedules below are exact.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio.hpp>
#include <cmath>

#include "net/net.h"
#include "net/packet_handler.h"
#include "net/tcp_client_connector.h"
#include "net_test_support.h"
#include "role.pb.h"
#include "support/refused_port.h"

namespace {

using nettest::PollUntil;

std::vector<double> Millis(const std::vector<double>& seconds) {
  std::vector<double> ms;
  for (double s : seconds) ms.push_back(std::round(s * 1000.0));
  return ms;
}

class ConnectorTest : public ::testing::Test {
 protected:
  static constexpr double kFrame = 0.125;  // exact in binary
  // Runs the attempts frame by frame on the engine (the first frame is the
  // routine's start); before_frame runs ahead of each frame. Returns the
  // fake time (ms) at which the routine ended.
  double Run(net::TcpClientConnector& c, const std::function<void()>& before_frame = {}) {
    engine::RoutineRunner runner("ConnectorTest");
    engine::RoutineHandle routine;
    double ended = -1;
    EXPECT_TRUE(PollUntil(
        [&] {
          if (before_frame) before_frame();
          if (!routine)
            routine = runner.Start(c.Connect());
          else
            engine::Engine::Get().Step(0.0f);
          if (!routine.running()) {
            ended = std::round(clock.Monotonic() * 1000.0);
            return true;
          }
          if (!c.AwaitingConnect() || pendingForever) clock.Advance(kFrame);
          return false;
        },
        std::chrono::seconds(10)));
    return ended;
  }
  engine::ManualClock clock;
  engine::ScopedClock scoped{clock};
  nettest::SafeLog log;
  bool pendingForever = false;
};

TEST_F(ConnectorTest, AServerThatAcceptsAtOnceTakesOneAttempt) {
  devtools::GameServer server(nettest::QuietServer());
  ASSERT_TRUE(server.Start());
  auto client = std::make_shared<net::TcpClient>("127.0.0.1", server.port(), true);
  net::TcpClientConnector c(client);
  EXPECT_EQ(Run(c), 0);
  EXPECT_TRUE(c.Connected());
  EXPECT_TRUE(client->Connected());
  EXPECT_EQ(log.Count("次尝试连接..."), 1);
  EXPECT_TRUE(log.Contains("第1次尝试连接..."));
}

TEST_F(ConnectorTest, RefusedAttemptsFollowTheDelaysAlone) {
  test_support::RefusedPort dead;
  ASSERT_NE(dead.port(), 0);
  auto client = std::make_shared<net::TcpClient>("127.0.0.1", dead.port(), true);
  net::TcpClientConnector c(client);
  EXPECT_EQ(Run(c), 15000);
  EXPECT_FALSE(c.Connected());
  EXPECT_EQ(Millis(log.TimesOf("次尝试连接...")), (std::vector<double>{0, 1000, 3000, 7000, 15000}));
}

TEST_F(ConnectorTest, AttemptsThatNeverCompleteTimeOutAfterTwoSeconds) {
  // A listener whose accept queue is full drops new connection requests, so
  // these connects stay pending until the attempt gives up on them.
  asio::io_context io;
  asio::ip::tcp::acceptor full(io, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  full.listen(0);
  const auto ep = full.local_endpoint();
  std::vector<int> fillers;
  for (int i = 0; i < 2; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(ep.port());
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    (void)::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    fillers.push_back(fd);
  }
  auto client = std::make_shared<net::TcpClient>("127.0.0.1", ep.port(), true);
  net::TcpClientConnector c(client);
  pendingForever = true;
  const double ended = Run(c);
  if (log.Count("次尝试连接...") == 5 && c.Connected()) GTEST_SKIP() << "this kernel accepted past a full queue";
  EXPECT_FALSE(c.Connected());
  EXPECT_EQ(Millis(log.TimesOf("次尝试连接...")), (std::vector<double>{0, 3000, 7000, 13000, 23000}));
  EXPECT_EQ(ended, 25000);
  for (int fd : fillers) ::close(fd);
}

TEST_F(ConnectorTest, AServerThatComesUpBeforeTheThirdAttemptIsReached) {
  test_support::RefusedPort dead;
  const int port = dead.port();
  ASSERT_NE(port, 0);
  auto client = std::make_shared<net::TcpClient>("127.0.0.1", port, true);
  net::TcpClientConnector c(client);
  auto options = nettest::QuietServer();
  options.port = port;
  devtools::GameServer late(options);
  bool started = false;
  Run(c, [&] {
    if (!started && c.attempt() == 3 && !c.AwaitingConnect()) {  // in the delay before the third
      dead.Release();
      started = late.Start();
    }
  });
  EXPECT_TRUE(c.Connected());
  EXPECT_EQ(Millis(log.TimesOf("次尝试连接...")), (std::vector<double>{0, 1000, 3000}));
}

// The session closed, or its connection dropped, while its connect is under
// way ends the attempts there: none follows, and none opens a connection to
// a server that comes up meanwhile.
TEST_F(ConnectorTest, ASessionClosedOrDisconnectedWhileConnectingMakesNoMoreAttempts) {
  const struct {
    bool close;  // else disconnected
    bool list;   // opened from a server list of two entries, else from one address
  } cases[] = {{true, false}, {false, false}, {true, true}, {false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.close ? "closed" : "disconnected") + (c.list ? ", from a list" : ""));
    test_support::RefusedPort dead;
    const int port = dead.port();
    ASSERT_NE(port, 0);
    auto options = nettest::QuietServer();
    options.port = port;
    devtools::GameServer late(options);
    net::Net session(test_support::ShippedNetConfig());
    log.Clear();
    engine::RoutineRunner runner("ConnectorTest");
    std::vector<std::string> list(2, "127.0.0.1:" + std::to_string(port));
    const engine::RoutineHandle routine =
        runner.Start(c.list ? session.Open(list) : session.Open("127.0.0.1", port));
    ASSERT_TRUE(routine.running());
    ASSERT_EQ(log.Count("次尝试连接..."), 1);  // the first attempt is out
    if (c.close)
      session.Close();
    else
      session.Disconnect();
    dead.Release();
    ASSERT_TRUE(late.Start());
    const double start = clock.Monotonic();
    EXPECT_TRUE(PollUntil(
        [&] {
          engine::Engine::Get().Step(0.0f);
          if (!routine.running()) return true;
          clock.Advance(kFrame);
          return clock.Monotonic() - start > 30.0;
        },
        std::chrono::seconds(10)));
    EXPECT_FALSE(routine.running());
    EXPECT_LE(clock.Monotonic() - start, 2 * kFrame) << "the attempts went on after the session was left";
    EXPECT_EQ(log.Count("次尝试连接..."), 1);
    EXPECT_FALSE(session.Connected());
    EXPECT_FALSE(session.tcpClient() && session.tcpClient()->Connected());
    EXPECT_FALSE(late.WaitForAccepted(1, std::chrono::milliseconds(200)))
        << late.AcceptedConnections() << " connection(s) opened after the session was left";
  }
}

// --- heartbeat ------------------------------------------------------------

class HeartBeatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    net::PacketHandlerFactory::Clear();
    ASSERT_TRUE(server.Start());
    auto r = session.Open("127.0.0.1", server.port());
    ASSERT_TRUE(nettest::RunRoutine(std::move(r)));
    ASSERT_TRUE(session.Connected());
    ASSERT_TRUE(server.WaitForAccepted(1));
    session.AddDisconnectHandler([this] { ++disconnects; });
  }
  void TearDown() override { net::PacketHandlerFactory::Clear(); }
  // One frame: the session front's update, then the engine's routines (the heartbeat).
  void Update() {
    session.Update();
    engine::Engine::Get().Step(0.0f);
  }
  void Frame() {
    clock.Advance(0.125);
    Update();
  }
  int Pings() {
    int n = 0;
    for (const auto& r : server.ReceivedPackets()) n += r.id == 1;
    return n;
  }
  double NowMs() const { return std::round(clock.Monotonic() * 1000.0); }

  engine::ManualClock clock;
  engine::ScopedClock scoped{clock};
  nettest::SafeLog log;
  devtools::GameServer server{nettest::QuietServer()};
  net::Net session{test_support::ShippedNetConfig()};
  int disconnects = 0;
};

TEST_F(HeartBeatTest, ASilentServerIsPingedAfterTenSecondsAndDroppedFiveLater) {
  server.SetSilent(true);
  session.StartHeartBeat();
  Update();
  EXPECT_TRUE(log.Contains("心跳检测开始"));
  double ping_at = -1;
  while (NowMs() < 20000 && disconnects == 0) {
    Frame();
    // The device clock jumps back an hour and then a day ahead: the
    // heartbeat measures on the monotonic clock and does not notice.
    if (NowMs() == 3000) clock.SetWallMillis(clock.WallMillis() - 3600 * 1000);
    if (NowMs() == 12000) clock.SetWallMillis(clock.WallMillis() + 86400 * 1000);
    if (ping_at < 0 && session.heartBeat()->state() == net::TcpClientHeartBeat::HeartBeatState::PING_REPLY_WAIT)
      ping_at = NowMs();
  }
  EXPECT_EQ(ping_at, 10125);
  ASSERT_TRUE(server.WaitForReceived(1));
  EXPECT_EQ(server.ReceivedPackets()[0].id, 1);
  EXPECT_TRUE(server.ReceivedPackets()[0].body.empty());
  EXPECT_EQ(disconnects, 1);
  EXPECT_EQ(NowMs(), 15375);  // disconnected at 15250, reported the frame after
  EXPECT_TRUE(log.Contains("心跳检测结束"));
  EXPECT_EQ(session.DisconnectHandlerCount(), 1u);  // only the test's own
}

// A ping out when the app went to the background: on a phone the session's
// reader is held with the rest of the app, and an answer that came meanwhile
// is read only after the first frames back. The ping's five seconds are of
// the foreground: a minute away does not end the session at once, and a
// server that stays silent is dropped five seconds after the return.
TEST_F(HeartBeatTest, APingOutWhenTheAppWentAwayHasItsFiveSecondsOnceBack) {
  server.SetSilent(true);
  session.StartHeartBeat();
  Update();
  while (NowMs() < 11000 &&
         session.heartBeat()->state() != net::TcpClientHeartBeat::HeartBeatState::PING_REPLY_WAIT)
    Frame();
  ASSERT_EQ(NowMs(), 10125);
  engine::Engine::Get().SendApplicationPause(true);
  clock.Advance(60.0);
  engine::Engine::Get().SendApplicationPause(false);
  Update();
  while (NowMs() < 80000 && disconnects == 0) {
    Frame();
    if (NowMs() <= 75125) { EXPECT_EQ(disconnects, 0) << NowMs(); }
  }
  EXPECT_EQ(disconnects, 1);
  EXPECT_EQ(NowMs(), 75375);  // five seconds after the return, as without the trip
}

TEST_F(HeartBeatTest, SteadyTrafficNeverPings) {
  session.StartHeartBeat();
  Update();
  Packet::ScriptCallNtf call;
  call.set_buff("x");
  for (int second = 1; second <= 30; ++second) {
    for (int f = 0; f < 8; ++f) Frame();
    const std::size_t before = server.ReceivedCount();
    session.Send(101, call, false);  // the server echoes it
    ASSERT_TRUE(server.WaitForReceived(before + 1));
    ASSERT_TRUE(PollUntil([&] { return session.tcpClient()->QueuedPackets() > 0; }));
  }
  EXPECT_EQ(Pings(), 0);
  EXPECT_EQ(disconnects, 0);
}

TEST_F(HeartBeatTest, InboundTrafficAloneStillPingsAfterTenSecondsOfOwnSilence) {
  session.StartHeartBeat();
  Update();
  std::vector<double> sends;
  std::uint64_t last_send = session.heartBeat()->lastSendTime();
  for (int second = 1; second <= 25; ++second) {
    ASSERT_TRUE(server.Push(201, Packet::ClientPing()));
    ASSERT_TRUE(PollUntil([&] { return session.tcpClient()->QueuedPackets() > 0; }));
    for (int f = 0; f < 8; ++f) {
      Frame();
      if (session.heartBeat()->lastSendTime() != last_send) {
        last_send = session.heartBeat()->lastSendTime();
        sends.push_back(NowMs());
      }
    }
  }
  // Each ping is answered by the next inbound packet; none ends the session.
  EXPECT_EQ(sends, (std::vector<double>{10125, 20250}));
  EXPECT_TRUE(server.WaitForReceived(2));
  EXPECT_EQ(Pings(), 2);
  EXPECT_EQ(disconnects, 0);
}

TEST_F(HeartBeatTest, ClosedBeforeItsFirstStepAndRestartedHeartbeats) {
  session.StartHeartBeat();
  session.CloseHeartBeat();
  Update();
  EXPECT_EQ(log.Count("心跳检测开始"), 1);
  EXPECT_EQ(log.Count("心跳检测结束"), 1);
  EXPECT_EQ(session.DisconnectHandlerCount(), 1u);

  // A new heartbeat closes the one before; pings are not doubled.
  server.SetSilent(true);
  session.StartHeartBeat();
  session.StartHeartBeat();
  Update();
  EXPECT_EQ(log.Count("心跳检测结束"), 2);
  for (int f = 0; f < 82; ++f) Frame();
  EXPECT_TRUE(server.WaitForReceived(1));
  EXPECT_EQ(Pings(), 1);
  EXPECT_EQ(session.DisconnectHandlerCount(), 2u);
}

}  // namespace
