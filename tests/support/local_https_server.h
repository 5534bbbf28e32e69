#pragma once
// A test's HTTPS server on 127.0.0.1: cpp-httplib's TLS server with a
// certificate made when it is created (devtools::MakeLocalCertificate),
// written with its key into a folder of the test's. A client trusts it
// through CertificateFile(). The including file is compiled with
// CPPHTTPLIB_OPENSSL_SUPPORT (httplib's TLS classes).
#include <httplib.h>

#include <string>

#include "devtools/publisher/local_certificate.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

#ifndef CPPHTTPLIB_OPENSSL_SUPPORT
#error "local_https_server.h needs CPPHTTPLIB_OPENSSL_SUPPORT on its file"
#endif

namespace test_support {

class LocalHttpsServer {
 public:
  LocalHttpsServer()
      : made_(devtools::MakeLocalCertificate(dir_.str("cert.pem"), dir_.str("key.pem"))),
        server_(dir_.str("cert.pem").c_str(), dir_.str("key.pem").c_str()) {
    // One request per connection: a stop never waits for an idle client's
    // next request (a TLS read is not cut short by the listener's close).
    server_.set_keep_alive_max_count(1);
  }
  ~LocalHttpsServer() { Stop(); }

  // Routes are added here before Start.
  httplib::Server& server() { return server_; }
  // Serves at a port the OS picks; the port, or 0 or less when the
  // certificate or the listening socket could not be made.
  int Start() { return made_ && server_.is_valid() ? ServeOnAnyPort(server_, thread_) : 0; }
  void Stop() { StopServing(server_, thread_); }
  // The certificate, a client's only authority for this server.
  std::string CertificateFile() const { return dir_.str("cert.pem"); }

 private:
  TempDir dir_{"zq_https_"};
  bool made_;
  httplib::SSLServer server_;
  std::thread thread_;
};

}  // namespace test_support
