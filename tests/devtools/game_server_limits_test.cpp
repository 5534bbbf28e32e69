// The development game server spoken to over a real socket by a peer that
// sends requests and never reads their answers: the answers waiting for it
// have a limit, past which the server ends the connection, and it serves
// the next peer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <vector>

#include "devtools/gameserver/game_server.h"
#include "net/frame_codec.h"
#include "net/packet.h"
#include "packet_id.pb.h"
#include "support/shipped_session_key.h"
#include "support/wire_client.h"
#include "sync.pb.h"

namespace {

constexpr std::size_t kSendAtMost = 32u << 20;  // far past the answers any client leaves unread

TEST(GameServerLimits, APeerThatNeverReadsItsAnswersIsCutOffAndTheServerServesOn) {
  devtools::GameServerOptions o;
  o.logPackets = false;
  o.sessionKey = test_support::ShippedSessionKey();
  devtools::GameServer server(o);
  ASSERT_TRUE(server.Start());

  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  // A small window, so that what the server sends waits on its side.
  int small = 4096;
  ::setsockopt(s, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(server.gamePort()));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  // A server that neither reads nor closes fails the test in place of
  // holding it.
  timeval tv{20, 0};
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);

  // Pings, each answered, a batch per send.
  net::FrameCodec codec(false);
  codec.SetKey(test_support::ShippedSessionKey());
  std::uint16_t seq = 0;
  std::size_t sent = 0;
  int err = 0;
  std::vector<std::uint8_t> batch, frame;
  while (sent < kSendAtMost) {
    batch.clear();
    for (int i = 0; i < 4096; ++i) {
      net::PacketData p(net::PacketHead(Packet::CLIENT_PING, ++seq, 0), {});
      frame.clear();
      ASSERT_TRUE(codec.Pack(p.ToArray(), frame, nullptr));
      batch.insert(batch.end(), frame.begin(), frame.end());
    }
    std::size_t at = 0;
    while (at < batch.size()) {
      const ssize_t n = ::send(s, batch.data() + at, batch.size() - at, MSG_NOSIGNAL);
      if (n < 0) break;
      at += static_cast<std::size_t>(n);
    }
    sent += at;
    if (at < batch.size()) {
      err = errno;
      break;
    }
  }
  ::close(s);
  EXPECT_LT(sent, kSendAtMost) << "the server kept every answer the peer left unread";
  EXPECT_TRUE(err == EPIPE || err == ECONNRESET) << "the send ended with errno " << err;

  test_support::WireClient c(server.gamePort());
  ASSERT_TRUE(c.Connect());
  c.Send(Packet::CLIENT_PING, Packet::ClientPing());
  EXPECT_EQ(c.IdsUntil(Packet::CLIENT_PING), (std::vector<std::uint16_t>{Packet::CLIENT_PING}));
}

}  // namespace
