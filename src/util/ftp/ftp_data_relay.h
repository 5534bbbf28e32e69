#pragma once
// The data connection of one FTP transfer, opened when libcurl asks for it
// but kept quiet until the server has answered the transfer command: libcurl
// starts the data connection's TLS handshake the moment the connection is
// up, while servers such as pyftpdlib take bytes that come before the
// transfer command for a broken connection and close it. The connection
// goes through a relay on the loopback address that connects to the
// server's data address at once and passes the client's bytes on only after
// Release, as a client that starts TLS after the server's 1xx reply would.
#include <curl/curl.h>

#include <sys/socket.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace util {

class FtpDataRelay {
 public:
  // `waitSeconds` bounds each wait of the relay (curl's connection to it,
  // its own connection to the server, and a quiet stream).
  explicit FtpDataRelay(long waitSeconds);
  ~FtpDataRelay();
  FtpDataRelay(const FtpDataRelay&) = delete;
  FtpDataRelay& operator=(const FtpDataRelay&) = delete;

  // The server has announced its data address (a 227 or 229 reply): the
  // next socket libcurl opens is the data connection.
  void ExpectDataConnection();
  // Lets the client's bytes go to the server (its 1xx reply has come).
  void Release();

  // The transfer is given up: a data connection being closed is let go at
  // once.
  void Abandon();

  // libcurl's open-socket function, with the relay as its data: the control
  // connection is opened as asked; the data connection is pointed at the
  // relay instead of the server's address.
  static curl_socket_t OpenSocket(void* relay, curlsocktype purpose, struct curl_sockaddr* address);
  // libcurl's close-socket function, with the relay as its data: the data
  // connection is closed by CloseWhenSent, the others at once.
  static int CloseSocket(void* relay, curl_socket_t socket);

  // Closes a connected socket once every byte written to it has reached the
  // other side, reading and dropping what comes in meanwhile, for at most
  // `waitSeconds` or until `abandoned` is raised. libcurl closes a finished
  // upload's socket while the last of it may still be queued there, and
  // anything the server sends from then on (its TLS session tickets come
  // late from a busy server) makes the closed socket answer with a reset,
  // which drops what was still queued: the server got part of the file.
  static void CloseWhenSent(int socket, long waitSeconds, const std::atomic<bool>* abandoned = nullptr);

 private:
  curl_socket_t OpenData(struct curl_sockaddr* address);
  void Run(int curlSide);
  bool Wake() const;

  long waitSeconds_;
  std::mutex mu_;
  bool expectData_ = false;
  std::atomic<bool> released_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> abandoned_{false};
  int listener_ = -1;
  int curlSide_ = -1;  // the socket handed to libcurl, until libcurl closes it (mu_)
  int wake_[2] = {-1, -1};
  sockaddr_storage server_{};
  socklen_t serverLength_ = 0;
  std::thread thread_;
};

}  // namespace util
