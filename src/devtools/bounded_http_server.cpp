#include "devtools/bounded_http_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <cerrno>
#include <chrono>

namespace devtools {

namespace {

bool WaitFor(int sock, short events, time_t sec, time_t usec) {
  pollfd p{sock, events, 0};
  const long long ms = static_cast<long long>(sec) * 1000 + usec / 1000;
  for (;;) {
    const int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(ms, 1 << 30)));
    if (r < 0 && errno == EINTR) continue;
    return r > 0;
  }
}

// The same wait cut short at `due`; false at once when `due` has passed.
bool WaitForBefore(int sock, short events, time_t sec, time_t usec, std::chrono::steady_clock::time_point due) {
  const auto left = std::chrono::duration_cast<std::chrono::microseconds>(due - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  const long long us = std::min<long long>(static_cast<long long>(sec) * 1000000 + usec, left.count());
  return WaitFor(sock, events, static_cast<time_t>(us / 1000000), static_cast<time_t>(us % 1000000));
}

void Address(int sock, bool local, std::string& ip, int& port) {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  const int r = local ? ::getsockname(sock, reinterpret_cast<sockaddr*>(&a), &len)
                      : ::getpeername(sock, reinterpret_cast<sockaddr*>(&a), &len);
  if (r != 0) return;
  char text[INET6_ADDRSTRLEN] = {};
  if (a.ss_family == AF_INET) {
    const auto& v4 = reinterpret_cast<const sockaddr_in&>(a);
    ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
    port = ntohs(v4.sin_port);
  } else if (a.ss_family == AF_INET6) {
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(a);
    ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
    port = ntohs(v6.sin6_port);
  }
  ip = text;
}

// A connection's stream that hands the library at most the request's
// budget: the head's until the library has read the headers, then the
// body's. Reading past it fails, as a broken connection would.
class BoundedStream final : public httplib::Stream {
 public:
  // With `ssl` the connection's bytes go through its TLS session.
  BoundedStream(int sock, SSL* ssl, time_t readSec, time_t readUsec, time_t writeSec, time_t writeUsec)
      : sock_(sock), ssl_(ssl), readSec_(readSec), readUsec_(readUsec), writeSec_(writeSec), writeUsec_(writeUsec) {}

  void StartRequest(std::size_t headBytes, std::chrono::milliseconds headTime) {
    left_ = headBytes;
    overrun_ = false;
    due_ = std::chrono::steady_clock::now() + headTime;
    bodyDue_ = false;
  }
  // The body's time runs from its first read: the server may take its
  // time over the head (an answer held back) before it reads on.
  void StartBody(std::size_t bodyBytes, std::chrono::milliseconds bodyTime) {
    left_ = bodyBytes;
    bodyTime_ = bodyTime;
    bodyDue_ = true;
  }
  bool overrun() const { return overrun_; }
  bool Buffered() const { return off_ < size_ || (ssl_ && ::SSL_pending(ssl_) > 0); }

  // Waits for bytes within the read time and what is left of the part's
  // time.
  bool is_readable() const override { return Buffered() || WaitInPart(); }
  bool WaitInPart() const {
    if (bodyDue_) {
      due_ = std::chrono::steady_clock::now() + bodyTime_;
      bodyDue_ = false;
    }
    return WaitForBefore(sock_, POLLIN, readSec_, readUsec_, due_);
  }
  bool is_writable() const override { return WaitFor(sock_, POLLOUT, writeSec_, writeUsec_); }

  ssize_t read(char* ptr, std::size_t size) override {
    if (size == 0) return 0;
    if (left_ == 0) {
      overrun_ = true;
      return -1;
    }
    size = std::min(size, left_);
    if (off_ == size_) {
      if (!is_readable()) {
        // Past the part's time the connection ends, as past its bytes.
        if (std::chrono::steady_clock::now() >= due_) overrun_ = true;
        return -1;
      }
      ssize_t n;
      if (ssl_) {
        // The socket does not block: a record comes whole within the
        // part's time, however its bytes trickle in.
        while ((n = ::SSL_read(ssl_, buf_, sizeof buf_)) <= 0) {
          const int e = ::SSL_get_error(ssl_, static_cast<int>(n));
          if (e == SSL_ERROR_WANT_READ && WaitInPart()) continue;
          if (e == SSL_ERROR_WANT_WRITE && WaitFor(sock_, POLLOUT, writeSec_, writeUsec_)) continue;
          if (std::chrono::steady_clock::now() >= due_) overrun_ = true;
          return -1;
        }
      } else {
        do n = ::recv(sock_, buf_, sizeof buf_, 0);
        while (n < 0 && errno == EINTR);
        if (n <= 0) return n;
      }
      off_ = 0;
      size_ = static_cast<std::size_t>(n);
    }
    const std::size_t n = std::min(size, size_ - off_);
    std::copy_n(buf_ + off_, n, ptr);
    off_ += n;
    left_ -= n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, std::size_t size) override {
    if (!is_writable()) return -1;
    if (ssl_) {
      // Each wait within the write time (or the read time, for what the
      // session must read first); a retry hands the same bytes again.
      const int len = static_cast<int>(std::min<std::size_t>(size, 1 << 30));
      int n;
      while ((n = ::SSL_write(ssl_, ptr, len)) <= 0) {
        const int e = ::SSL_get_error(ssl_, n);
        if (e == SSL_ERROR_WANT_WRITE && WaitFor(sock_, POLLOUT, writeSec_, writeUsec_)) continue;
        if (e == SSL_ERROR_WANT_READ && WaitFor(sock_, POLLIN, readSec_, readUsec_)) continue;
        return -1;
      }
      return n;
    }
    ssize_t n;
    do n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(sock_, false, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { Address(sock_, true, ip, port); }
  socket_t socket() const override { return sock_; }

 private:
  int sock_;
  SSL* ssl_;
  time_t readSec_, readUsec_, writeSec_, writeUsec_;
  std::size_t left_ = 0;
  bool overrun_ = false;
  mutable std::chrono::steady_clock::time_point due_{};
  // The body's time, set going by the body's first wait.
  std::chrono::milliseconds bodyTime_{0};
  mutable bool bodyDue_ = false;
  char buf_[4096];
  std::size_t off_ = 0, size_ = 0;
};

// Serves a connection's requests as the library keeps a connection: up to
// its count of requests, each next one awaited for the keep-alive time, all
// ending with a stop; each request read within the limits.
template <class Process>
bool ServeConnection(BoundedStream& strm, const RequestLimits& limits, std::size_t keepAliveCount,
                     time_t keepAliveSec, const std::atomic<socket_t>& listening, Process process) {
  bool ret = false;
  for (std::size_t count = keepAliveCount; count > 0 && listening != INVALID_SOCKET; --count) {
    if (!strm.Buffered()) {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(keepAliveSec);
      bool readable = false;
      while (listening != INVALID_SOCKET && !(readable = WaitFor(strm.socket(), POLLIN, 0, 10000)) &&
             std::chrono::steady_clock::now() < end) {
      }
      if (!readable) break;
    }
    strm.StartRequest(limits.headBytes, limits.headTime);
    bool closed = false;
    ret = process(count == 1, closed,
                  [&strm, &limits](httplib::Request&) { strm.StartBody(limits.bodyBytes, limits.bodyTime); });
    if (!ret || closed || strm.overrun()) break;
  }
  return ret;
}

// The server's side of the handshake, all of it within `time` and each wait
// for the peer within the read or write time: the socket's own times hold
// only between two bytes, and a peer sending its hello a byte now and then
// held the worker for as long as it liked. The socket does not block.
bool Handshake(SSL* ssl, int sock, std::chrono::milliseconds time, const timeval& readTime,
               const timeval& writeTime) {
  const auto due = std::chrono::steady_clock::now() + time;
  for (;;) {
    const int r = ::SSL_accept(ssl);
    if (r == 1) return true;
    const int e = ::SSL_get_error(ssl, r);
    if (e != SSL_ERROR_WANT_READ && e != SSL_ERROR_WANT_WRITE) break;
    const timeval& t = e == SSL_ERROR_WANT_READ ? readTime : writeTime;
    if (!WaitForBefore(sock, e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, t.tv_sec, t.tv_usec, due)) break;
  }
  return false;
}

void CloseSocket(int sock) {
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
}

}  // namespace

BoundedHttpServer::BoundedHttpServer(RequestLimits limits) : limits_(limits) {
  set_payload_max_length(limits_.bodyBytes);
}

bool BoundedHttpServer::process_and_close_socket(socket_t sock) {
  BoundedStream strm(sock, nullptr, read_timeout_sec_, read_timeout_usec_, write_timeout_sec_, write_timeout_usec_);
  const bool ret = ServeConnection(strm, limits_, keep_alive_max_count_, keep_alive_timeout_sec_, svr_sock_,
                                   [&](bool last, bool& closed, const std::function<void(httplib::Request&)>& head) {
                                     return process_request(strm, last, closed, head);
                                   });
  CloseSocket(sock);
  return ret;
}

BoundedHttpsServer::BoundedHttpsServer(const char* certFile, const char* keyFile, RequestLimits limits)
    : httplib::SSLServer(certFile, keyFile), limits_(limits) {
  set_payload_max_length(limits_.bodyBytes);
}

bool BoundedHttpsServer::process_and_close_socket(socket_t sock) {
  // The handshake within its time and every wait of the session within the
  // server's read and write times: the session's calls never block, and
  // wait for the socket themselves. The closing alert is sent blocking,
  // within the socket's own times.
  timeval rt{read_timeout_sec_, static_cast<suseconds_t>(read_timeout_usec_)};
  timeval wt{write_timeout_sec_, static_cast<suseconds_t>(write_timeout_usec_)};
  ::setsockopt(sock, SOL_SOCKET, SO_RCVTIMEO, &rt, sizeof rt);
  ::setsockopt(sock, SOL_SOCKET, SO_SNDTIMEO, &wt, sizeof wt);
  bool ret = false;
  const int flags = ::fcntl(sock, F_GETFL, 0);
  const bool nonBlocking = flags >= 0 && ::fcntl(sock, F_SETFL, flags | O_NONBLOCK) == 0;
  SSL* ssl = nonBlocking ? ::SSL_new(ssl_context()) : nullptr;
  if (ssl && ::SSL_set_fd(ssl, sock) == 1 && Handshake(ssl, sock, limits_.handshakeTime, rt, wt)) {
    BoundedStream strm(sock, ssl, read_timeout_sec_, read_timeout_usec_, write_timeout_sec_, write_timeout_usec_);
    ret = ServeConnection(strm, limits_, keep_alive_max_count_, keep_alive_timeout_sec_, svr_sock_,
                          [&](bool last, bool& closed, const std::function<void(httplib::Request&)>& head) {
                            return process_request(strm, last, closed, head);
                          });
    ::fcntl(sock, F_SETFL, flags);
    ::SSL_shutdown(ssl);
  }
  if (ssl) ::SSL_free(ssl);
  CloseSocket(sock);
  return ret;
}

}  // namespace devtools
