#include "util/ftp/ftp_data_relay.h"

#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

namespace util {

namespace {

// Bytes held in each direction before the relay stops reading that side.
constexpr std::size_t kBufferCap = 256 * 1024;

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The same address and port (the accepted peer is libcurl's own socket).
bool SameEndpoint(const sockaddr_storage& a, const sockaddr_storage& b) {
  if (a.ss_family != b.ss_family) return false;
  if (a.ss_family == AF_INET) {
    const auto& x = reinterpret_cast<const sockaddr_in&>(a);
    const auto& y = reinterpret_cast<const sockaddr_in&>(b);
    return x.sin_port == y.sin_port && x.sin_addr.s_addr == y.sin_addr.s_addr;
  }
  if (a.ss_family == AF_INET6) {
    const auto& x = reinterpret_cast<const sockaddr_in6&>(a);
    const auto& y = reinterpret_cast<const sockaddr_in6&>(b);
    return x.sin6_port == y.sin6_port && std::memcmp(&x.sin6_addr, &y.sin6_addr, sizeof x.sin6_addr) == 0;
  }
  return false;
}

// Reads what the socket has into `into`; false at its end or on an error.
bool ReadInto(int fd, std::string& into) {
  char buf[16384];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      into.append(buf, static_cast<std::size_t>(n));
      if (into.size() >= kBufferCap) return true;
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
}

// Writes what it can of `from`; false on an error.
bool WriteFrom(int fd, std::string& from) {
  while (!from.empty()) {
    const ssize_t n = ::send(fd, from.data(), from.size(), MSG_NOSIGNAL);
    if (n > 0) {
      from.erase(0, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n < 0 && errno == EINTR) continue;
    return false;
  }
  return true;
}

}  // namespace

FtpDataRelay::FtpDataRelay(long waitSeconds) : waitSeconds_(waitSeconds) {
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
}

FtpDataRelay::~FtpDataRelay() {
  stopping_ = true;
  Wake();
  if (thread_.joinable()) thread_.join();
  CloseFd(listener_);
  CloseFd(wake_[0]);
  CloseFd(wake_[1]);
}

void FtpDataRelay::ExpectDataConnection() {
  std::lock_guard<std::mutex> lock(mu_);
  expectData_ = true;
}

void FtpDataRelay::Release() {
  if (released_.exchange(true)) return;
  Wake();
}

void FtpDataRelay::Abandon() { abandoned_ = true; }

void FtpDataRelay::CloseWhenSent(int fd, long waitSeconds, const std::atomic<bool>* abandoned) {
  if (fd < 0) return;
  // The end goes after the bytes queued; from then on the socket is only
  // read, until the other side has taken everything (nothing is left
  // unacknowledged) or has ended.
  ::shutdown(fd, SHUT_WR);
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(waitSeconds);
  char buf[4096];
  for (;;) {
    int queued = 0;
    if (::ioctl(fd, SIOCOUTQ, &queued) != 0 || queued <= 0) break;
    if (abandoned && *abandoned) break;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    // In short steps, so that a transfer given up is let go at once.
    pollfd p{fd, POLLIN, 0};
    const int n = ::poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 20)));
    if (n < 0 && errno != EINTR) break;
    if (n > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t got = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) break;
    }
  }
  ::close(fd);
}

int FtpDataRelay::CloseSocket(void* data, curl_socket_t fd) {
  auto* relay = static_cast<FtpDataRelay*>(data);
  bool isData = false;
  if (relay) {
    std::lock_guard<std::mutex> lock(relay->mu_);
    isData = fd == relay->curlSide_;
    if (isData) relay->curlSide_ = -1;
  }
  if (isData) {
    CloseWhenSent(fd, relay->waitSeconds_, &relay->abandoned_);
  } else {
    ::close(fd);
  }
  return 0;
}

bool FtpDataRelay::Wake() const {
  if (wake_[1] < 0) return false;
  const char c = 1;
  return ::write(wake_[1], &c, 1) == 1;
}

curl_socket_t FtpDataRelay::OpenSocket(void* data, curlsocktype purpose, struct curl_sockaddr* address) {
  auto* relay = static_cast<FtpDataRelay*>(data);
  bool isData = false;
  if (relay && purpose == CURLSOCKTYPE_IPCXN) {
    std::lock_guard<std::mutex> lock(relay->mu_);
    isData = relay->expectData_;
    relay->expectData_ = false;
  }
  if (isData) return relay->OpenData(address);
  return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

curl_socket_t FtpDataRelay::OpenData(struct curl_sockaddr* address) {
  const bool v4 = address->family == AF_INET;
  if ((!v4 && address->family != AF_INET6) || wake_[0] < 0 || address->addrlen > sizeof server_)
    return CURL_SOCKET_BAD;
  // A second data connection (libcurl's fallback from EPSV to PASV) takes
  // the place of the first.
  if (thread_.joinable()) {
    stopping_ = true;
    Wake();
    thread_.join();
    stopping_ = false;
    CloseFd(listener_);
  }
  sockaddr_storage local{};
  socklen_t length = v4 ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  if (v4) {
    auto& in = reinterpret_cast<sockaddr_in&>(local);
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  } else {
    auto& in6 = reinterpret_cast<sockaddr_in6&>(local);
    in6.sin6_family = AF_INET6;
    in6.sin6_addr = in6addr_loopback;
  }
  listener_ = ::socket(address->family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&local), length) != 0 ||
      ::listen(listener_, 1) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
    CloseFd(listener_);
    return CURL_SOCKET_BAD;
  }
  std::memcpy(&server_, &address->addr, address->addrlen);
  serverLength_ = address->addrlen;
  const int curlSide = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (curlSide < 0) {
    CloseFd(listener_);
    return CURL_SOCKET_BAD;
  }
  {
    std::lock_guard<std::mutex> lock(mu_);
    curlSide_ = curlSide;
  }
  std::memcpy(&address->addr, &local, length);
  address->addrlen = length;
  thread_ = std::thread([this, curlSide] { Run(curlSide); });
  return curlSide;
}

void FtpDataRelay::Run(int curlSide) {
  const int waitMs = static_cast<int>(waitSeconds_ * 1000);
  auto drainWake = [this] {
    char buf[64];
    while (::read(wake_[0], buf, sizeof buf) > 0) {
    }
  };
  // libcurl's connection, and no other: a program that found the port is
  // turned away.
  int client = -1;
  while (client < 0) {
    pollfd p[2] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    if (::poll(p, 2, waitMs) <= 0 || stopping_) return;
    if (p[1].revents) drainWake();
    if (stopping_) return;
    if (!(p[0].revents & POLLIN)) continue;
    sockaddr_storage peer{}, expected{};
    socklen_t peerLength = sizeof peer, expectedLength = sizeof expected;
    const int c = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (c < 0) continue;
    if (::getsockname(curlSide, reinterpret_cast<sockaddr*>(&expected), &expectedLength) == 0 &&
        SameEndpoint(peer, expected)) {
      client = c;
    } else {
      ::close(c);
    }
  }
  CloseFd(listener_);
  int server = ::socket(server_.ss_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  bool ok = server >= 0;
  if (ok && ::connect(server, reinterpret_cast<const sockaddr*>(&server_), serverLength_) != 0) {
    ok = errno == EINPROGRESS;
    // A data address that never takes the connection (its packets dropped)
    // waits out the whole wait unless the transfer ends first: the stop
    // wakes this wait as it wakes the others.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    bool connected = false;
    while (ok && !connected) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
      pollfd p[2] = {{server, POLLOUT, 0}, {wake_[0], POLLIN, 0}};
      const int n = left > 0 ? ::poll(p, 2, static_cast<int>(left)) : 0;
      if (n < 0 && errno == EINTR) continue;
      if (p[1].revents) drainWake();
      ok = n > 0 && !stopping_;
      connected = ok && p[0].revents != 0;
    }
    if (ok) {
      int error = 0;
      socklen_t errorLength = sizeof error;
      ok = ::getsockopt(server, SOL_SOCKET, SO_ERROR, &error, &errorLength) == 0 && error == 0;
    }
  }
  std::string up, down;  // to the server, to libcurl
  bool clientEnded = false, serverEnded = false, upShut = false, downShut = false;
  while (ok && !stopping_ && !(upShut && downShut)) {
    const bool released = released_;
    const short clientEvents =
        static_cast<short>((down.empty() ? 0 : POLLOUT) | (!clientEnded && up.size() < kBufferCap ? POLLIN : 0));
    const short serverEvents = static_cast<short>((released && !up.empty() ? POLLOUT : 0) |
                                                  (!serverEnded && down.size() < kBufferCap ? POLLIN : 0));
    // A side with nothing to wait for is left out (an ended socket would
    // report its hang-up at every poll).
    pollfd p[3] = {{clientEvents ? client : -1, clientEvents, 0},
                   {serverEvents ? server : -1, serverEvents, 0},
                   {wake_[0], POLLIN, 0}};
    const int n = ::poll(p, 3, waitMs);
    if (n <= 0) break;  // quiet for the whole wait: the transfer is dead
    if (p[2].revents) drainWake();
    if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) && !clientEnded) clientEnded = !ReadInto(client, up);
    if ((p[1].revents & (POLLIN | POLLHUP | POLLERR)) && !serverEnded) serverEnded = !ReadInto(server, down);
    if (released_ && !WriteFrom(server, up)) break;
    if (!downShut && !WriteFrom(client, down)) {
      // libcurl's side is gone: what it sent before still goes on to the
      // server, and what the server sends from now on is dropped.
      clientEnded = downShut = true;
    }
    if (downShut) down.clear();
    // An end is passed on once what came before it has gone through.
    if (clientEnded && up.empty() && released_ && !upShut) {
      ::shutdown(server, SHUT_WR);
      upShut = true;
    }
    if (serverEnded && down.empty() && !downShut) {
      ::shutdown(client, SHUT_WR);
      downShut = true;
    }
    // libcurl gave up before the server answered: nothing is left to relay.
    if (clientEnded && !released_ && serverEnded) break;
  }
  if (server >= 0) ::close(server);
  ::close(client);
}

}  // namespace util
