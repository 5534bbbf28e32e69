#pragma once
// A real FTP server with explicit TLS on 127.0.0.1 for a test: Debian's
// pyftpdlib (tests/util/ftp/ftps_server.py) serving a folder of the test's
// own to one account, on a port the OS picks, with a certificate made at
// start. Stopped when the object goes.
#include <cstdlib>
#include <memory>
#include <string>

#include "support/process.h"
#include "support/temp_dir.h"

namespace test_support {

class FtpsServer {
 public:
  FtpsServer(std::string user, std::string password) : user_(std::move(user)), password_(std::move(password)) {
    dir_.Write("root/.keep", "");
    std::filesystem::remove(dir_.path() / "root/.keep");
    std::filesystem::create_directories(dir_.path() / "cert");
    process_ = std::make_unique<Process>(std::vector<std::string>{
        "/usr/bin/python3", std::string(ZQ_SOURCE_DIR) + "/tests/util/ftp/ftps_server.py", dir_.str("root"),
        dir_.str("cert"), user_, password_});
    // The server prints its port once it listens.
    port_ = std::atoi(process_->Line().c_str());
  }

  bool running() const { return port_ > 0; }
  int port() const { return port_; }
  // "ftp://127.0.0.1:PORT/name".
  std::string Url(const std::string& name) const { return "ftp://127.0.0.1:" + std::to_string(port_) + "/" + name; }
  // The folder the account sees, and the server's certificate (PEM).
  std::filesystem::path root() const { return dir_.path() / "root"; }
  std::string certificate() const { return dir_.str("cert/cert.pem"); }
  // What the server wrote to its standard error (read once it is stopped).
  std::string Stop() {
    if (!process_) return {};
    kill(process_->pid(), SIGTERM);
    process_->Wait();
    std::string err = process_->Errors();
    process_.reset();
    return err;
  }

 private:
  TempDir dir_{"zq_ftps_"};
  std::string user_, password_;
  std::unique_ptr<Process> process_;
  int port_ = 0;
};

}  // namespace test_support
