// The development file server read over a real socket by a peer that never
// ends what it sends: a request line, a header line, header lines, a body
// declared or chunked. The server keeps a bounded part of each and ends the
// connection, and goes on serving the next peer.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <string>
#include <thread>
#include <vector>

#include "devtools/fileserver.h"
#include "support/temp_dir.h"

namespace {

constexpr std::size_t kSendAtMost = 64u << 20;  // far past any limit of a request

int Connect(int port) {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(s);
    return -1;
  }
  // A server that neither reads nor closes fails the test in place of
  // holding it.
  timeval tv{20, 0};
  ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  return s;
}

// Sends `head` and then `filler` again and again; how much went before the
// server ended the connection (kSendAtMost and more when it never did).
std::size_t SendUntilRefused(int s, const std::string& head, const std::string& filler, int& lastErrno) {
  std::size_t sent = 0;
  lastErrno = 0;
  const std::string* part = &head;
  while (sent < kSendAtMost) {
    const ssize_t n = ::send(s, part->data(), part->size(), MSG_NOSIGNAL);
    if (n < 0) {
      lastErrno = errno;
      return sent;
    }
    sent += static_cast<std::size_t>(n);
    part = &filler;
  }
  return sent;
}

std::string Get(int port, const std::string& path) {
  const int s = Connect(port);
  if (s < 0) return "";
  const std::string req = "GET /" + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  ::send(s, req.data(), req.size(), MSG_NOSIGNAL);
  std::string reply;
  char buf[4096];
  for (ssize_t n; (n = ::recv(s, buf, sizeof buf, 0)) > 0;) reply.append(buf, static_cast<std::size_t>(n));
  ::close(s);
  return reply;
}

struct EndlessRequest {
  const char* what;
  std::string head;
  std::string filler;
};

std::string Chunk() { return "10000\r\n" + std::string(0x10000, 'b') + "\r\n"; }

TEST(FileServerLimits, AnEndlessPartOfARequestEndsTheConnectionAndTheServerServesOn) {
  test_support::TempDir dir;
  dir.Write("a.txt", "hello");
  devtools::FileServer server(dir.path());
  const int port = server.Start();
  ASSERT_GT(port, 0);
  const std::string as(1 << 16, 'a');
  const EndlessRequest cases[] = {
      {"a request line", "GET /", as},
      {"a header line", "GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Long: ", as},
      {"header lines", "GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\n", "X-Many: v\r\n"},
      {"a declared body",
       "POST /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 1099511627776\r\n\r\n", as},
      {"a chunked body", "POST /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n",
       Chunk()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int s = Connect(port);
    ASSERT_GE(s, 0);
    int err = 0;
    const std::size_t sent = SendUntilRefused(s, c.head, c.filler, err);
    ::close(s);
    EXPECT_LT(sent, kSendAtMost) << "the server read on without end";
    EXPECT_TRUE(err == EPIPE || err == ECONNRESET) << "the send ended with errno " << err;
    const std::string reply = Get(port, "a.txt");
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply.substr(0, 80);
    EXPECT_NE(reply.find("\r\n\r\nhello"), std::string::npos);
  }
}

// What a peer may send stays taken: a long path and header within the
// usual limits, many headers, and a second request on the connection of a first.
TEST(FileServerLimits, RequestsWithinTheLimitsAreServed) {
  test_support::TempDir dir;
  const std::string longName = std::string(200, 'n') + ".txt";
  dir.Write(longName, "long");
  devtools::FileServer server(dir.path());
  const int port = server.Start();
  ASSERT_GT(port, 0);
  std::string headers;
  for (int i = 0; i < 100; ++i) headers += "X-H" + std::to_string(i) + ": " + std::string(60, 'v') + "\r\n";
  headers += "X-Long: " + std::string(6000, 'l') + "\r\n";
  const int s = Connect(port);
  ASSERT_GE(s, 0);
  const std::string req = "GET /" + longName + "?" + std::string(6000, 'q') +
                          " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + headers + "\r\n";
  ASSERT_EQ(::send(s, req.data(), req.size(), MSG_NOSIGNAL), static_cast<ssize_t>(req.size()));
  std::string reply;
  char buf[4096];
  for (ssize_t n; (n = ::recv(s, buf, sizeof buf, 0)) > 0;) reply.append(buf, static_cast<std::size_t>(n));
  ::close(s);
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply.substr(0, 80);
  EXPECT_NE(reply.find("\r\n\r\nlong"), std::string::npos);

  // Two requests on one connection, the second sent after the first's answer.
  const int k = Connect(port);
  ASSERT_GE(k, 0);
  const std::string first = "GET /missing HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_EQ(::send(k, first.data(), first.size(), MSG_NOSIGNAL), static_cast<ssize_t>(first.size()));
  reply.clear();
  for (ssize_t n; reply.find("not found") == std::string::npos && (n = ::recv(k, buf, sizeof buf, 0)) > 0;)
    reply.append(buf, static_cast<std::size_t>(n));
  EXPECT_EQ(reply.rfind("HTTP/1.1 404", 0), 0u) << reply.substr(0, 80);
  const std::string second = "GET /" + longName + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  ASSERT_EQ(::send(k, second.data(), second.size(), MSG_NOSIGNAL), static_cast<ssize_t>(second.size()));
  reply.clear();
  for (ssize_t n; (n = ::recv(k, buf, sizeof buf, 0)) > 0;) reply.append(buf, static_cast<std::size_t>(n));
  ::close(k);
  EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << reply.substr(0, 80);
  EXPECT_NE(reply.find("\r\n\r\nlong"), std::string::npos);
}

// A peer that sends its request a byte at a time, each byte well within the
// read time, never finishing it.
struct TricklingRequest {
  const char* what;
  std::string head;
};

// Peers trickling their requests, more of them than the server has workers,
// hold none of those workers for good: a peer that comes after them is
// answered, and each trickling connection is ended while it still trickles.
TEST(FileServerLimits, PeersTricklingTheirRequestsHoldNoWorkerForGood) {
  test_support::TempDir dir;
  dir.Write("a.txt", "hello");
  devtools::FileServer server(dir.path());
  const int port = server.Start();
  ASSERT_GT(port, 0);
  const TricklingRequest cases[] = {
      {"a trickling head", "GET /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "},
      {"a trickling body", "POST /a.txt HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 60000\r\n\r\n"},
  };
  // Twice the workers, so that the later peer comes after a full set of
  // them whatever order the connections are taken in.
  const std::size_t peers = 2 * static_cast<std::size_t>(CPPHTTPLIB_THREAD_POOL_COUNT);
  // Longer than the later peer waits for its answer.
  constexpr auto kTrickleFor = std::chrono::seconds(30);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> socks;
    for (std::size_t i = 0; i < peers; ++i) {
      const int s = Connect(port);
      ASSERT_GE(s, 0);
      ASSERT_EQ(::send(s, c.head.data(), c.head.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.head.size()));
      socks.push_back(s);
    }
    std::atomic<bool> done{false};
    std::atomic<std::size_t> ended{0};
    std::thread trickle([&] {
      std::vector<bool> open(socks.size(), true);
      const auto until = std::chrono::steady_clock::now() + kTrickleFor;
      while (!done && std::chrono::steady_clock::now() < until && ended < socks.size()) {
        for (std::size_t i = 0; i < socks.size(); ++i) {
          if (!open[i]) continue;
          char b = 'x';
          // An answer or an end from the server ends the peer's part.
          const ssize_t got = ::recv(socks[i], &b, 1, MSG_DONTWAIT);
          const bool serverSpoke = got >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
          if (serverSpoke || ::send(socks[i], "x", 1, MSG_NOSIGNAL) != 1) {
            open[i] = false;
            ++ended;
          }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
      }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string reply = Get(port, "a.txt");
    EXPECT_EQ(reply.rfind("HTTP/1.1 200", 0), 0u) << "the later peer had: " << reply.substr(0, 80);
    EXPECT_NE(reply.find("\r\n\r\nhello"), std::string::npos);
    trickle.join();
    EXPECT_EQ(ended.load(), peers) << "connections still held after " << kTrickleFor.count() << " s";
    done = true;
    for (int s : socks) ::close(s);
  }
}

}  // namespace
