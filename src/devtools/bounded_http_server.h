#pragma once
// The development HTTP servers' cpp-httplib server with limits on what a
// peer sends: each request's line and headers together, and its body, are
// read within their bounds, and a peer that sends past one has its
// connection ended (after the library's 400 or 413 where it gives one).
// The library on its own keeps a request or header line until it ends, and
// a chunked body whole, so a peer that never ended either took the server's
// memory. Each is also read within its time, all of it: the read time holds
// only between two bytes, so a peer sending a byte now and then held one of
// the server's few workers for as long as it liked, and a handful of such
// peers held them all.
#include <httplib.h>

#include <chrono>
#include <cstddef>

namespace devtools {

struct RequestLimits {
  // The request line and every header line with their line ends.
  std::size_t headBytes = 64u << 10;
  // The body as it comes (a chunked one with its chunk lines).
  std::size_t bodyBytes = 64u << 10;
  // The whole head, from the request's first awaited byte.
  std::chrono::milliseconds headTime{5000};
  // The whole body, from when the server first waits for it.
  std::chrono::milliseconds bodyTime{5000};
  // Over TLS, the whole handshake, from the connection's start.
  std::chrono::milliseconds handshakeTime{5000};
};

class BoundedHttpServer : public httplib::Server {
 public:
  explicit BoundedHttpServer(RequestLimits limits = {});

 private:
  bool process_and_close_socket(socket_t sock) override;

  RequestLimits limits_;
};

#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
// The same over TLS: the handshake within its time, all of it, and each
// read and write of the session within the server's read and write times.
class BoundedHttpsServer : public httplib::SSLServer {
 public:
  BoundedHttpsServer(const char* certFile, const char* keyFile, RequestLimits limits = {});

 private:
  bool process_and_close_socket(socket_t sock) override;

  RequestLimits limits_;
};
#endif

}  // namespace devtools
