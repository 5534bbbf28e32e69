// How the FTP tool closes an upload's data connection, on a real loopback
// connection whose other side reads late and sends something after the
// upload is done (as a busy server sends its TLS session tickets late).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "util/ftp/ftp_data_relay.h"

namespace {

using util::FtpDataRelay;

// A connected pair on the loopback address: the writer and the side that reads.
struct Pair {
  int writer = -1, reader = -1;
  Pair() {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length) != 0)
      std::abort();
    writer = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(writer, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::abort();
    reader = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
  }
  ~Pair() {
    if (reader >= 0) ::close(reader);
  }
};

// Writes without blocking until the connection takes no more: the other
// side reads nothing yet, so the last of it waits in the writer's queue.
std::size_t Fill(int fd) {
  std::vector<char> chunk(65536, 'z');
  std::size_t written = 0;
  for (;;) {
    const ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  return written;
}

// The other side: after a while it sends a few bytes, then reads to the end.
struct LateReader {
  std::size_t received = 0;
  bool endedCleanly = false;
  std::thread thread;
  explicit LateReader(int fd) {
    thread = std::thread([this, fd] {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const char late[300] = {};
      (void)::send(fd, late, sizeof late, MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      char buf[65536];
      for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) {
          received += static_cast<std::size_t>(n);
          continue;
        }
        endedCleanly = n == 0;
        break;
      }
    });
  }
  void Join() { thread.join(); }
};

TEST(FtpDataConnectionClose, EveryByteWrittenArrivesThoughThePeerSendsAfterTheEnd) {
  Pair p;
  const std::size_t written = Fill(p.writer);
  ASSERT_GT(written, 0u);
  LateReader reader(p.reader);
  const auto start = std::chrono::steady_clock::now();
  FtpDataRelay::CloseWhenSent(p.writer, 10);
  reader.Join();
  EXPECT_EQ(reader.received, written);
  EXPECT_TRUE(reader.endedCleanly);
  // It waited for the reader, not for its whole wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(FtpDataConnectionClose, AGivenUpTransferIsLetGoAtOnceAndAQuietPeerAtTheWait) {
  for (const bool givenUp : {true, false}) {
    SCOPED_TRACE(givenUp ? "given up" : "quiet peer");
    Pair p;
    ASSERT_GT(Fill(p.writer), 0u);
    std::atomic<bool> abandoned{givenUp};
    const auto start = std::chrono::steady_clock::now();
    FtpDataRelay::CloseWhenSent(p.writer, 1, &abandoned);
    const auto took = std::chrono::steady_clock::now() - start;
    if (givenUp) {
      EXPECT_LT(took, std::chrono::milliseconds(200));
    } else {
      EXPECT_GE(took, std::chrono::milliseconds(900));
      EXPECT_LT(took, std::chrono::seconds(3));
    }
  }
}

}  // namespace
