// The TCP client against the development game server over loopback.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iterator>
#include <random>
#include <thread>

#include "net/frame_codec.h"
#include "net/net_config.h"
#include "net/packet.h"
#include "net/tcp_client.h"
#include "net_test_support.h"
#include "support/refused_port.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using nettest::PollUntil;

Bytes Packet(std::uint16_t id, std::size_t body_len, bool random = false) {
  Bytes p(net::PacketHead::Length + body_len);
  net::PacketHead(id, 1, 0).WriteTo(p.data());
  std::mt19937 rng(static_cast<unsigned>(body_len));
  for (std::size_t i = net::PacketHead::Length; i < p.size(); ++i)
    p[i] = random ? static_cast<std::uint8_t>(rng()) : static_cast<std::uint8_t>('a' + i % 3);
  return p;
}

class TcpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.Start());
    Reconnect(true);
  }
  void Reconnect(bool zip) {
    client = std::make_unique<net::TcpClient>("127.0.0.1", server.port(), zip);
    client->SetKey(test_support::ShippedSessionKey());
    ASSERT_TRUE(client->Connect());
    ASSERT_TRUE(server.WaitForAccepted(++opened));
  }
  // The next packet the client gets, waiting for it over the loopback.
  Bytes Next() {
    Bytes out;
    EXPECT_TRUE(PollUntil([&] { return client->DequeuePacket(out); }));
    return out;
  }
  // Sends a packet and returns the server's view of it.
  devtools::GameServer::Received SendAndSee(const Bytes& p) {
    const std::size_t before = server.ReceivedCount();
    client->Send(p);
    EXPECT_TRUE(server.WaitForReceived(before + 1));
    return server.ReceivedPackets().back();
  }

  nettest::SafeLog log;
  devtools::GameServer server{nettest::QuietServer()};
  std::unique_ptr<net::TcpClient> client;
  int opened = 0;
};

TEST_F(TcpClientTest, CompressesPacketsOver128BytesEvenWhenThatMakesThemLonger) {
  struct Case {
    std::size_t length;
    bool random;
    bool zipped;
  } cases[] = {{6, false, false}, {128, false, false}, {129, false, true}, {129, true, true}, {4096, false, true}};
  for (const auto& c : cases) {
    const Bytes p = Packet(300, c.length - net::PacketHead::Length, c.random);
    const auto r = SendAndSee(p);
    EXPECT_EQ((r.frameWord & net::FrameCodec::PACKET_ZIP) != 0, c.zipped) << c.length;
    EXPECT_EQ(r.frameWord & ~(net::FrameCodec::PACKET_ZIP | net::FrameCodec::PACKET_MASK), 0u);
    if (!c.zipped) {
      EXPECT_EQ(r.frameWord & net::FrameCodec::PACKET_MASK, c.length);
    }
    if (c.random) {  // longer, still compressed
      EXPECT_GT(r.frameWord & net::FrameCodec::PACKET_MASK, c.length);
    }
    if (c.length == 4096) {
      EXPECT_LT(r.frameWord & net::FrameCodec::PACKET_MASK, 200u);
    }
    EXPECT_EQ(r.body, Bytes(p.begin() + 6, p.end())) << c.length;
  }
}

// Bodies on both sides of the size from which the codec compresses with
// libdeflate instead of zlib: the server's reader gets every one back whole.
TEST_F(TcpClientTest, CompressedBodiesOfEverySizeReachTheServerWhole) {
  const std::size_t min = net::FrameCodec::kLibdeflateMin;
  for (const bool random : {false, true}) {
    for (const std::size_t length : {std::size_t{129}, min - 1, min, min + 1, std::size_t{4096},
                                     std::size_t{60 * 1024}}) {
      const Bytes p = Packet(301, length - net::PacketHead::Length, random);
      const auto r = SendAndSee(p);
      EXPECT_NE(r.frameWord & net::FrameCodec::PACKET_ZIP, 0u) << length;
      EXPECT_EQ(r.body, Bytes(p.begin() + 6, p.end())) << length << (random ? " random" : "");
    }
  }
}

TEST_F(TcpClientTest, WithCompressionOffNoFrameIsFlagged) {
  Reconnect(false);
  const Bytes p = Packet(300, 3000);
  const auto r = SendAndSee(p);
  EXPECT_EQ(r.frameWord, 3006u);
  EXPECT_EQ(r.body.size(), 3000u);
}

TEST_F(TcpClientTest, AssemblesFramesThatArriveOneToThreeBytesAtATime) {
  server.SetWriteInPieces(true);
  const Bytes small = Packet(40, 10), big = Packet(41, 500), empty = Packet(42, 0);
  ASSERT_TRUE(server.PushPacket(small));
  ASSERT_TRUE(server.PushPacket(big));
  ASSERT_TRUE(server.PushPacket(empty));
  EXPECT_EQ(Next(), small);
  EXPECT_EQ(Next(), big);
  EXPECT_EQ(Next(), empty);
}

TEST_F(TcpClientTest, AnEmptyBodyIsAnEmptyPacketAndHighWordBitsAreIgnored) {
  ASSERT_TRUE(server.PushFrame(0, {}));
  EXPECT_TRUE(Next().empty());
  const Bytes p = Packet(43, 4);
  ASSERT_TRUE(server.PushFrame(0x80000000u | 0x003F0000u | static_cast<std::uint32_t>(p.size()), p));
  EXPECT_EQ(Next(), p);
  // Passed on, but counted as a frame no peer of this key writes.
  EXPECT_EQ(client->UnreadableFrames(), 1u);
  EXPECT_EQ(client->UndecodableFrames(), 0u);
}

TEST_F(TcpClientTest, BodiesThatDoNotInflateAreDroppedAndTheStreamStaysInStep) {
  const Bytes after = Packet(44, 200);
  ASSERT_TRUE(server.PushMalformed(devtools::GameServer::Malformed::BadZlibBody));
  ASSERT_TRUE(server.PushMalformed(devtools::GameServer::Malformed::OversizedInflate));
  ASSERT_TRUE(server.PushPacket(after));
  EXPECT_EQ(Next(), after);
  EXPECT_EQ(client->QueuedPackets(), 0u);
  EXPECT_EQ(log.Count("Frame dropped"), 2);
  EXPECT_EQ(client->UnreadableFrames(), 2u);
  EXPECT_TRUE(log.Contains("exceeds 16777216 bytes"));
  EXPECT_TRUE(client->Connected());
}

// The peer closing inside a frame is its close, as between frames.
TEST_F(TcpClientTest, AReadErrorInsideAFrameClosesTheConnection) {
  ASSERT_TRUE(server.PushMalformed(devtools::GameServer::Malformed::TruncatedFrame));
  EXPECT_TRUE(PollUntil([&] { return !client->Connected(); }));
  EXPECT_EQ(client->QueuedPackets(), 0u);
  EXPECT_TRUE(PollUntil([&] { return log.Contains("Close Socket"); }));
  EXPECT_FALSE(log.Contains("SelectError"));
  EXPECT_FALSE(log.Contains("Frame body read failed"));
}

TEST_F(TcpClientTest, ThePeerClosingIsSeenAsNotConnected) {
  server.DropConnections();
  EXPECT_TRUE(PollUntil([&] { return !client->Connected(); }));
  EXPECT_TRUE(PollUntil([&] { return log.Contains("Close Socket"); }));
  client->Send(Packet(45, 1));  // no socket: dropped without a fuss
}

TEST_F(TcpClientTest, APacketTooLargeForAFrameIsRefusedAndTheNextOneStillArrives) {
  Reconnect(false);
  client->Send(Packet(46, 70000));
  EXPECT_TRUE(log.Contains("Packet not sent"));
  const Bytes ok = Packet(47, 20);
  const auto r = SendAndSee(ok);
  EXPECT_EQ(r.id, 47);
  EXPECT_EQ(r.body, Bytes(ok.begin() + 6, ok.end()));
}

TEST_F(TcpClientTest, CloseReturnsWhileAReadIsPendingAndTwiceIsHarmless) {
  client->Close();  // the connection's read is pending on an idle socket
  EXPECT_FALSE(client->Connected());
  EXPECT_TRUE(server.WaitForOpenConnections(0));
  client->Close();
  EXPECT_FALSE(client->DequeuePacket().has_value());
  net::TcpClient never("127.0.0.1", 1, true);
  never.Close();
  EXPECT_FALSE(never.Connected());
}

// A close right behind sends (a logout request is written and the
// connection dropped at once) still puts every frame on the wire, in order.
TEST_F(TcpClientTest, FramesSentJustBeforeACloseStillReachTheServerInOrder) {
  const std::vector<std::uint16_t> ids{50, 51, 52, 53, 54};
  for (int round = 0; round < 20; ++round) {
    SCOPED_TRACE(round);
    const std::size_t before = server.ReceivedCount();
    for (std::uint16_t id : ids) client->Send(Packet(id, id % 2 ? 4 : 300));  // plain and compressed
    client->Close();
    ASSERT_TRUE(server.WaitForReceived(before + ids.size())) << "got " << server.ReceivedCount() - before;
    const auto got = server.ReceivedPackets();
    std::vector<std::uint16_t> seen;
    for (auto it = got.end() - static_cast<std::ptrdiff_t>(ids.size()); it != got.end(); ++it) seen.push_back(it->id);
    EXPECT_EQ(seen, ids);
    Reconnect(true);
  }
}

TEST(TcpClientDecodeTest, FramesThatDoNotDecodeAreLoggedClearlyAtALimitedRate) {
  engine::ManualClock clock(50.0);
  engine::ScopedClock scoped(clock);
  nettest::SafeLog log;
  devtools::GameServer server(nettest::QuietServer());
  ASSERT_TRUE(server.Start());
  net::TcpClient client("127.0.0.1", server.port(), true);
  client.SetKey(test_support::ShippedSessionKey());
  ASSERT_TRUE(client.Connect());
  ASSERT_TRUE(server.WaitForAccepted(1));
  for (int i = 0; i < 20; ++i) ASSERT_TRUE(server.PushMalformed(devtools::GameServer::Malformed::BadZlibBody));
  ASSERT_TRUE(PollUntil([&] { return client.UndecodableFrames() == 20u; }));
  EXPECT_EQ(log.Count("Frame dropped: it does not decode"), net::TcpClient::kDropReportsPerSecond);
  EXPECT_TRUE(log.Contains("cipher or compression may not match"));
  // A second later the next one is logged with the count of those in between.
  clock.Advance(1.0);
  const Bytes after = Packet(48, 300);
  ASSERT_TRUE(server.PushMalformed(devtools::GameServer::Malformed::BadZlibBody));
  ASSERT_TRUE(server.PushPacket(after));
  Bytes out;
  ASSERT_TRUE(PollUntil([&] { return client.DequeuePacket(out); }));
  EXPECT_EQ(out, after);  // the stream stays in step
  EXPECT_EQ(client.UndecodableFrames(), 21u);
  EXPECT_EQ(log.Count("Frame dropped: it does not decode"), net::TcpClient::kDropReportsPerSecond + 1);
  EXPECT_TRUE(log.Contains("; 15 more dropped unlogged before it"));
}

TEST(TcpClientDecodeTest, AServerWithAnotherKeyGivesAClearErrorNotSilence) {
  engine::ManualClock clock(50.0);
  engine::ScopedClock scoped(clock);
  nettest::SafeLog log;
  devtools::GameServerOptions o = nettest::QuietServer();
  o.sessionKey = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_NE(o.sessionKey, test_support::ShippedSessionKey());
  devtools::GameServer server(o);
  ASSERT_TRUE(server.Start());
  net::TcpClient client("127.0.0.1", server.port(), true);
  client.SetKey(test_support::ShippedSessionKey());
  ASSERT_TRUE(client.Connect());
  ASSERT_TRUE(server.WaitForAccepted(1));
  for (int i = 0; i < 100; ++i) ASSERT_TRUE(server.PushPacket(Packet(49, 2000, true)));
  ASSERT_TRUE(PollUntil([&] { return client.UndecodableFrames() > 0; }));
  EXPECT_TRUE(log.Contains("Frame dropped: it does not decode"));
  EXPECT_LE(log.Count("Frame dropped"), net::TcpClient::kDropReportsPerSecond);
}

TEST(GameServerRecordTest, KeepsABoundedRecordOfTheNewestPacketsAndCountsThemAll) {
  const struct {
    std::size_t limit, bytes, body;
    std::size_t kept;
  } cases[] = {
      {50, std::size_t{8} << 20, 10, 50},  // bounded by count
      {4096, 10000, 1000, 10},             // bounded by bytes of bodies
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.limit);
    devtools::GameServerOptions o = nettest::QuietServer();
    o.recordLimit = c.limit;
    o.recordBytes = c.bytes;
    o.zipEnabled = false;
    devtools::GameServer server(o);
    ASSERT_TRUE(server.Start());
    net::TcpClient client("127.0.0.1", server.port(), false);
    client.SetKey(test_support::ShippedSessionKey());
    ASSERT_TRUE(client.Connect());
    constexpr std::size_t kSent = 200;
    for (std::size_t i = 0; i < kSent; ++i) {
      Bytes p = Packet(60, c.body);
      net::PacketHead(60, static_cast<std::uint16_t>(i), 0).WriteTo(p.data());
      client.Send(p);
    }
    ASSERT_TRUE(server.WaitForReceived(kSent));
    EXPECT_EQ(server.ReceivedCount(), kSent);
    const auto kept = server.ReceivedPackets();
    ASSERT_EQ(kept.size(), c.kept);
    for (std::size_t k = 0; k < kept.size(); ++k) EXPECT_EQ(kept[k].seq, kSent - c.kept + k);
  }
}

// A burst of frames of every size, sent faster than the wire takes them:
// the queue grows past its first room and is drained while Send goes on
// adding to it, and the rooms of written frames serve the next frames.
// Every packet reaches the server whole, in the order it was sent.
TEST(TcpClientBurstTest, ABurstOfFramesOfEverySizeArrivesWholeAndInOrder) {
  devtools::GameServerOptions o = nettest::QuietServer();
  o.recordLimit = 1000;
  o.recordBytes = std::size_t{64} << 20;
  devtools::GameServer server(o);
  ASSERT_TRUE(server.Start());
  net::TcpClient client("127.0.0.1", server.port(), true);
  client.SetKey(test_support::ShippedSessionKey());
  ASSERT_TRUE(client.Connect());
  const std::size_t sizes[] = {0, 4, 300, 5000, 20000, 60000};
  std::vector<Bytes> sent;
  for (std::size_t i = 0; i < 600; ++i) {
    Bytes p = Packet(61, sizes[i % std::size(sizes)], /*random=*/i % 2 == 1);
    net::PacketHead(61, static_cast<std::uint16_t>(i), 0).WriteTo(p.data());
    client.Send(p);
    sent.push_back(std::move(p));
  }
  ASSERT_TRUE(server.WaitForReceived(sent.size(), std::chrono::seconds(20))) << "got " << server.ReceivedCount();
  const auto got = server.ReceivedPackets();
  ASSERT_EQ(got.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].seq, static_cast<std::uint16_t>(i));
    ASSERT_EQ(got[i].body.size(), sent[i].size() - net::PacketHead::Length);
    EXPECT_TRUE(std::equal(got[i].body.begin(), got[i].body.end(), sent[i].begin() + net::PacketHead::Length));
  }
}

// A listening socket on 127.0.0.1 at a port the OS picks (0 when it could
// not be made). The kernel completes connections to it whether or not
// anyone accepts them.
int LoopbackListener(int backlog, int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, backlog) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
    port = 0;
    return fd;
  }
  port = ntohs(a.sin_port);
  return fd;
}

// A server on 127.0.0.1 that floods the first client it accepts with
// `count` compressed frames as fast as the socket takes them: packet i has
// seq i and a 60,000-byte body (a few hundred bytes on the wire) naming i.
// The frames are packed before the server listens, so that the flood runs at
// the socket's pace and not at the pace of deflate on a loaded machine.
class FloodServer {
 public:
  static constexpr std::size_t kBody = 60000;
  explicit FloodServer(int count) : count_(count) {
    net::FrameCodec codec(true);
    codec.SetKey(test_support::ShippedSessionKey());
    frames_.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
      if (!codec.Pack(PacketOf(i), frames_[static_cast<std::size_t>(i)], nullptr)) frames_.resize(i);
    listener_ = LoopbackListener(1, port_);
    thread_ = std::thread([this] { Run(); });
  }
  ~FloodServer() {
    ::shutdown(listener_, SHUT_RDWR);
    if (conn_.load() >= 0) ::shutdown(conn_.load(), SHUT_RDWR);
    thread_.join();
    if (conn_.load() >= 0) ::close(conn_.load());
    ::close(listener_);
  }
  int port() const { return port_; }
  int sent() const { return sent_.load(); }
  static Bytes PacketOf(int i) {
    Bytes p(net::PacketHead::Length + kBody);
    net::PacketHead(500, static_cast<std::uint16_t>(i), 0).WriteTo(p.data());
    const std::string tag = "frame " + std::to_string(i) + ";";
    for (std::size_t k = net::PacketHead::Length; k < p.size(); ++k)
      p[k] = static_cast<std::uint8_t>(tag[k % tag.size()]);
    return p;
  }

 private:
  void Run() {
    conn_.store(::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC));
    if (conn_.load() < 0) return;
    for (int i = 0; i < count_; ++i) {
      if (static_cast<std::size_t>(i) >= frames_.size()) return;
      const Bytes& frame = frames_[static_cast<std::size_t>(i)];
      for (std::size_t off = 0; off < frame.size();) {
        const ssize_t n = ::send(conn_.load(), frame.data() + off, frame.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return;
        off += static_cast<std::size_t>(n);
      }
      sent_.store(i + 1);
    }
  }
  int count_;
  std::vector<Bytes> frames_;
  int listener_ = -1;
  std::atomic<int> conn_{-1};
  int port_ = 0;
  std::atomic<int> sent_{0};
  std::thread thread_;
};

TEST(TcpClientFloodTest, AStalledClientStopsReadingAtItsBoundAndLosesNoFrame) {
  constexpr int kFrames = 2000;  // about 120 MB once inflated
  constexpr std::size_t kBound = 1u << 20;
  const std::size_t packet = FloodServer::PacketOf(0).size();
  FloodServer server(kFrames);
  net::TcpClient client("127.0.0.1", server.port(), true);
  client.SetKey(test_support::ShippedSessionKey());
  EXPECT_EQ(client.MaxQueuedBytes(), net::TcpClient::kDefaultMaxQueuedBytes);
  client.SetMaxQueuedBytes(kBound);
  ASSERT_TRUE(client.Connect());

  // The main loop stalls: nothing is dequeued. The client fills its queue
  // to the bound and stops reading; the rest waits in the kernel.
  ASSERT_TRUE(PollUntil([&] { return client.ReadPaused(); }, std::chrono::seconds(10)));
  EXPECT_TRUE(PollUntil([&] { return server.sent() == kFrames; }, std::chrono::seconds(10)))
      << "sent " << server.sent();
  EXPECT_TRUE(client.ReadPaused());
  EXPECT_GE(client.QueuedBytes(), kBound);
  EXPECT_LE(client.QueuedBytes(), kBound + packet);
  EXPECT_LT(client.QueuedPackets(), static_cast<std::size_t>(kFrames) / 10);

  // The loop resumes: every frame arrives, once and in order, and the queue
  // never holds more than the bound plus the packet that filled it.
  int next = 0;
  Bytes out;
  const bool all = PollUntil(
      [&] {
        EXPECT_LE(client.QueuedBytes(), kBound + packet);
        while (client.DequeuePacket(out)) {
          EXPECT_EQ(out, FloodServer::PacketOf(next)) << "frame " << next;
          ++next;
        }
        return next >= kFrames;
      },
      std::chrono::seconds(30));
  EXPECT_TRUE(all) << "got " << next;
  EXPECT_EQ(next, kFrames);
  EXPECT_FALSE(client.DequeuePacket(out));
  EXPECT_FALSE(client.ReadPaused());
  EXPECT_TRUE(client.Connected());
  client.Close();
}

// Open descriptors of this process (the shared I/O thread holds an epoll, an
// event and a timer descriptor for the process's life; each attempt holds
// its socket until it is let go).
std::size_t OpenDescriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

TEST(TcpClientCloseTest, AttemptsThatEndedOnTheirOwnLeaveNothingOpenAfterClose) {
  test_support::RefusedPort dead;
  const int dead_port = dead.port();
  ASSERT_NE(dead_port, 0);
  {
    // The first attempt opens what the I/O thread keeps for good.
    net::TcpClient first("127.0.0.1", dead_port, true);
    EXPECT_FALSE(first.Connect());
  }
  const std::size_t before = OpenDescriptors();
  for (int i = 0; i < 5; ++i) {
    net::TcpClient refused("127.0.0.1", dead_port, true);
    EXPECT_FALSE(refused.Connect());  // its attempt has ended by now
    refused.Close();
  }
  EXPECT_EQ(OpenDescriptors(), before);
}

std::size_t ThreadsOfThisProcess() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

// Every connection is served by the process's one I/O thread: opening
// several at once, closing them and connecting again starts no thread
// beyond that one (the listener below has no threads: the kernel completes
// the connections).
TEST(TcpClientThreadTest, ConnectionsAndReconnectsShareOneIoThread) {
  int port = 0;
  const int listener = LoopbackListener(64, port);
  ASSERT_NE(port, 0);

  const std::size_t before = ThreadsOfThisProcess();
  std::vector<std::unique_ptr<net::TcpClient>> clients;
  for (int i = 0; i < 4; ++i) {
    clients.push_back(std::make_unique<net::TcpClient>("127.0.0.1", port, false));
    clients.back()->SetKey(test_support::ShippedSessionKey());
    ASSERT_TRUE(clients.back()->Connect());
  }
  const std::size_t open = ThreadsOfThisProcess();
  EXPECT_LE(open, before + 1);  // the I/O thread, if no earlier test started it
  for (int round = 0; round < 3; ++round) {
    for (auto& c : clients) {
      c->Close();
      ASSERT_TRUE(c->Connect());
      EXPECT_TRUE(c->Connected());
    }
    EXPECT_EQ(ThreadsOfThisProcess(), open);
  }
  clients.clear();
  EXPECT_EQ(ThreadsOfThisProcess(), open);
  ::close(listener);
}

// A close never waits for a peer that stopped reading: what its socket does
// not take at once goes with the connection.
TEST(TcpClientCloseTest, APeerThatNeverReadsCannotHoldTheCloseUp) {
  int port = 0;
  const int listener = LoopbackListener(1, port);
  ASSERT_NE(port, 0);
  // The kernel completes the connection; nobody accepts it or reads from it.
  net::TcpClient client("127.0.0.1", port, false);
  client.SetKey(test_support::ShippedSessionKey());
  ASSERT_TRUE(client.Connect());
  const Bytes big = Packet(60, 60000, true);
  for (int i = 0; i < 400; ++i) client.Send(big);  // 24 MB, far beyond the socket buffers
  client.Close();
  EXPECT_FALSE(client.Connected());
  ::close(listener);
}

}  // namespace

namespace {

// A connect to a name closed while the name is being looked up: the lookup
// that ends after the close connects nothing, so no connection is left open
// to the server, however the close and the lookup fall.
TEST(TcpClientCloseTest, ACloseDuringTheNameLookupLeavesNoConnectionOpen) {
  devtools::GameServer server{nettest::QuietServer()};
  ASSERT_TRUE(server.Start());
  {
    net::TcpClient warm("localhost", server.port(), true);  // the I/O thread and the lookups' own
    ASSERT_TRUE(warm.Connect());
  }
  ASSERT_TRUE(server.WaitForOpenConnections(0));
  for (int i = 0; i < 200; ++i) {
    net::TcpClient client("localhost", server.port(), true);
    ASSERT_NE(client.ConnectAsync(), nullptr);
    client.Close();
    EXPECT_FALSE(client.Connected());
  }
  // Give a late connect time to land, then count what stayed.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(server.WaitForOpenConnections(0, std::chrono::seconds(1)))
      << server.OpenConnections() << " open of " << server.AcceptedConnections() << " accepted";
}

}  // namespace
