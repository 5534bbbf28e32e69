#pragma once
// A loopback port that refuses every connection for as long as this object
// holds it: a socket is bound to the port without listening (and without
// SO_REUSEADDR), so a connect gets "refused" and the OS gives the port to no
// other socket meanwhile. The port of a server that was started and stopped
// is no such port: in the parallel run the OS may hand it at once to another
// test's server, which would then take the connection meant to be refused
// (and that test would find a stranger among its clients).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test_support {

class RefusedPort {
 public:
  RefusedPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
      Release();
      return;
    }
    port_ = ntohs(a.sin_port);
  }
  ~RefusedPort() { Release(); }
  RefusedPort(const RefusedPort&) = delete;
  RefusedPort& operator=(const RefusedPort&) = delete;

  // 0 when no port could be bound.
  int port() const { return port_; }
  // Lets the port go, for a server that is to listen on it next.
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace test_support
