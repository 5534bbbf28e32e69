// The development publisher server read over a real TLS connection by a peer
// that never ends what it sends: a request line, a header line, header
// lines, a body declared or chunked. The server keeps a bounded part of
// each and ends the connection, and goes on serving the next peer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "devtools/publisher/publisher_server.h"

namespace {

constexpr std::size_t kSendAtMost = 64u << 20;  // far past any limit of a request

// A TLS connection to the server that trusts any certificate (the test
// reads how the server reads, not who it is).
class TlsPeer {
 public:
  explicit TlsPeer(int port) : ctx_(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free) {
    sock_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(sock_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
    // A server that neither reads nor closes fails the test in place of
    // holding it.
    timeval tv{20, 0};
    ::setsockopt(sock_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    ::setsockopt(sock_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ssl_ = SSL_new(ctx_.get());
    SSL_set_fd(ssl_, sock_);
    ok_ = SSL_connect(ssl_) == 1;
  }
  ~TlsPeer() {
    if (ssl_) SSL_free(ssl_);
    if (sock_ >= 0) ::close(sock_);
  }
  TlsPeer(const TlsPeer&) = delete;
  TlsPeer& operator=(const TlsPeer&) = delete;

  bool ok() const { return ok_; }
  bool Send(const std::string& bytes) {
    return SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(bytes.size());
  }
  std::string ReadAll() {
    std::string out;
    char buf[4096];
    for (int n; (n = SSL_read(ssl_, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
    return out;
  }

 private:
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx_;
  int sock_ = -1;
  SSL* ssl_ = nullptr;
  bool ok_ = false;
};

struct EndlessRequest {
  const char* what;
  std::string head;
  std::string filler;
};

std::string Chunk() { return "10000\r\n" + std::string(0x10000, 'b') + "\r\n"; }

TEST(PublisherServerLimits, AnEndlessPartOfARequestEndsTheConnectionAndTheServerServesOn) {
  // A peer that writes into a connection the server has ended must not end
  // the test's process.
  ::signal(SIGPIPE, SIG_IGN);
  devtools::PublisherOptions o;
  o.appId = "test-app";
  o.appKey = "test-signing-key";
  devtools::PublisherServer server(o);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  const std::string as(1 << 16, 'a');
  const EndlessRequest cases[] = {
      {"a request line", "GET /", as},
      {"a header line", "GET /init HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: ", as},
      {"header lines", "GET /init HTTP/1.1\r\nHost: 127.0.0.1\r\n", "X-Many: v\r\n"},
      {"a declared body",
       "POST /user/signin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1099511627776\r\n\r\n", as},
      {"a chunked body",
       "POST /user/signin HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n", Chunk()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TlsPeer peer(server.port());
    ASSERT_TRUE(peer.ok());
    std::size_t sent = 0;
    for (const std::string* part = &c.head; sent < kSendAtMost && peer.Send(*part); part = &c.filler)
      sent += part->size();
    EXPECT_LT(sent, kSendAtMost) << "the server read on without end";

    TlsPeer next(server.port());
    ASSERT_TRUE(next.ok());
    ASSERT_TRUE(next.Send("GET /nothing HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    const std::string reply = next.ReadAll();
    EXPECT_EQ(reply.rfind("HTTP/1.1 404", 0), 0u) << reply.substr(0, 80);
  }
}

// The server's log and its record of request lines keep the newest of what
// came, within their limits, however many requests come.
TEST(PublisherServerLimits, ItsLogAndItsRequestLinesKeepTheNewestWithinTheirLimits) {
  devtools::PublisherOptions o;
  o.appId = "test-app";
  o.appKey = "test-signing-key";
  devtools::PublisherServer server(o);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  constexpr int kRequests = 700;  // some 5 MiB of request lines
  std::string last;
  for (int i = 0; i < kRequests; ++i) {
    last = "/nothing?n=" + std::to_string(i) + "&pad=" + std::string(7500, 'q');
    TlsPeer peer(server.port());
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(peer.Send("GET " + last + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
    const std::string reply = peer.ReadAll();
    ASSERT_EQ(reply.rfind("HTTP/1.1 404", 0), 0u) << reply.substr(0, 80);
  }
  auto bytes = [](const std::vector<std::string>& lines) {
    std::size_t n = 0;
    for (const auto& l : lines) n += l.size();
    return n;
  };
  const auto lines = server.RequestLines();
  const auto log = server.Log();
  ASSERT_FALSE(lines.empty());
  ASSERT_FALSE(log.empty());
  EXPECT_LE(bytes(lines), std::size_t{2} << 20);
  EXPECT_LE(bytes(log), std::size_t{2} << 20);
  EXPECT_LT(lines.size(), static_cast<std::size_t>(kRequests));
  EXPECT_EQ(lines.back(), "GET " + last);
  EXPECT_EQ(log.back(), "GET " + last + " -> 404");
}

// A peer that sends its bytes a byte at a time, each byte well within the
// read time, never finishing them: the start of its handshake, or after a
// whole handshake one sealed record of a request.
struct TricklingPeer {
  const char* what;
  bool handshakeFirst;
  std::string bytes;
};

// The connection's first bytes, as the peer trickles them: `bytes` as they
// are, or after a handshake on the socket the record that seals them.
bool StartTrickling(int port, const TricklingPeer& c, int& sock, std::string& toSend) {
  sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(sock, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
  if (!c.handshakeFirst) {
    toSend = c.bytes;
    return true;
  }
  timeval tv{20, 0};
  ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
  std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), &SSL_free);
  SSL_set_fd(ssl.get(), sock);
  if (SSL_connect(ssl.get()) != 1) return false;
  // The record goes into memory, for the peer to send as it likes.
  BIO* sealed = BIO_new(BIO_s_mem());
  SSL_set0_wbio(ssl.get(), sealed);
  if (SSL_write(ssl.get(), c.bytes.data(), static_cast<int>(c.bytes.size())) != static_cast<int>(c.bytes.size()))
    return false;
  char* data = nullptr;
  const long n = BIO_get_mem_data(sealed, &data);
  toSend.assign(data, static_cast<std::size_t>(n));
  return !toSend.empty();
}

// Peers trickling their TLS handshake or a request, as many as the server
// has workers or more, hold none of those workers for good: a peer that
// comes after them is answered, and each trickling connection is ended
// while it still trickles.
TEST(PublisherServerLimits, PeersTricklingTheirHandshakeOrRequestHoldNoWorkerForGood) {
  ::signal(SIGPIPE, SIG_IGN);
  devtools::PublisherOptions o;
  o.appId = "test-app";
  o.appKey = "test-signing-key";
  devtools::PublisherServer server(o);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  const TricklingPeer cases[] = {
      // A handshake record's header that declares 512 bytes to come.
      {"a trickling hello", false, std::string("\x16\x03\x01\x02\x00", 5)},
      // A whole request in one record: the server has none of it until the
      // record's last byte.
      {"a request trickling within one record", true,
       "GET /nothing HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pad: " + std::string(1000, 'p') +
           "\r\nConnection: close\r\n\r\n"},
  };
  const std::size_t workers = static_cast<std::size_t>(CPPHTTPLIB_THREAD_POOL_COUNT);
  // Longer than the later peer waits for its answer.
  constexpr auto kTrickleFor = std::chrono::seconds(30);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Without a handshake, twice the workers, so that the later peer comes
    // after a full set of them whatever order the connections are taken
    // in; after one, each peer holds its worker before the next comes.
    const std::size_t peers = c.handshakeFirst ? workers : 2 * workers;
    std::vector<int> socks;
    std::vector<std::string> toSend(peers);
    for (std::size_t i = 0; i < peers; ++i) {
      int s = -1;
      const bool started = StartTrickling(server.port(), c, s, toSend[i]);
      socks.push_back(s);
      ASSERT_TRUE(started) << "peer " << i;
    }
    std::atomic<std::size_t> ended{0};
    std::thread trickle([&] {
      std::vector<std::size_t> at(socks.size(), 0);
      std::vector<bool> open(socks.size(), true);
      const auto until = std::chrono::steady_clock::now() + kTrickleFor;
      while (std::chrono::steady_clock::now() < until && ended < socks.size()) {
        for (std::size_t i = 0; i < socks.size(); ++i) {
          if (!open[i]) continue;
          // The server's end (what it sends before, a ticket or an alert,
          // is read past) ends the peer's part.
          char b[4096];
          ssize_t got;
          while ((got = ::recv(socks[i], b, sizeof b, MSG_DONTWAIT)) > 0) {
          }
          const bool serverEnded = got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
          const char next = at[i] < toSend[i].size() ? toSend[i][at[i]] : '\x01';
          if (serverEnded || ::send(socks[i], &next, 1, MSG_NOSIGNAL) != 1) {
            open[i] = false;
            ++ended;
            continue;
          }
          ++at[i];
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    {
      TlsPeer next(server.port());
      EXPECT_TRUE(next.ok()) << "the later peer's handshake was not taken";
      if (next.ok()) {
        ASSERT_TRUE(next.Send("GET /nothing HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n"));
        const std::string reply = next.ReadAll();
        EXPECT_EQ(reply.rfind("HTTP/1.1 404", 0), 0u) << "the later peer had: " << reply.substr(0, 80);
      }
    }
    trickle.join();
    EXPECT_EQ(ended.load(), peers) << "connections still held after " << kTrickleFor.count() << " s";
    for (int s : socks) ::close(s);
  }
}

// A server that answers late (one that waits before each answer longer
// than a body has to come in) still reads the body its peer sent at once
// with the head: the body's time runs from when the server reads it.
TEST(PublisherServerLimits, ABodySentWithItsHeadIsReadAfterTheServersWait) {
  devtools::PublisherOptions o;
  o.appId = "test-app";
  o.appKey = "test-signing-key";
  o.answerDelaySeconds = 6;
  devtools::PublisherServer server(o);
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;
  TlsPeer peer(server.port());
  ASSERT_TRUE(peer.ok());
  // Past what the server takes in one read, and in records of its own.
  const std::string form = "account=player&password=pw&token=no-such-token&pad=" + std::string(6000, 'p');
  ASSERT_TRUE(peer.Send("POST /user/signin HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                        std::to_string(form.size()) + "\r\n\r\n"));
  ASSERT_TRUE(peer.Send(form));
  const std::string reply = peer.ReadAll();
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply.substr(0, 80);
  EXPECT_NE(reply.find("unknown token"), std::string::npos) << reply.substr(0, 400);
}

}  // namespace
