#pragma once
// One request of the publisher SDK to the publisher's server: an HTTP GET
// (or a POST of a form body, where a request carries a password digest)
// on a libcurl transfer that runs on a thread of its own and that a routine
// looks at once per frame, so that no frame ever waits for the network or
// spends its time on the TLS handshake. Each request has a fresh handle (no
// cookies from an earlier one), the content type
// "application/x-www-form-urlencoded", the server certificate checked
// against the settings' certificate (else the system's authorities) with
// its name, and a time-out on engine::Clock's monotonic time. A failure
// (transport, certificate, a status outside 2xx, the time-out) is an error
// with its text, told apart from an empty reply, and so is a body larger
// than the limit of its kind. Nothing here logs.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/routine.h"
#include "util/http_limits.h"

namespace sdk {

struct PageReply {
  bool ok = false;    // the reply arrived with a 2xx status
  long status = 0;    // the HTTP status; 0 when none arrived
  std::string body;   // the reply's body (kept also with an error status)
  std::string error;  // what went wrong; empty when ok
};

class PageRequest {
 public:
  // Starts the request; a POST when formBody is given. The time-out is the
  // settings' unless one is given (seconds above 0). A body past maxBodyBytes
  // ends the transfer as an error that names the limit.
  static std::unique_ptr<PageRequest> Start(const std::string& url, std::optional<std::string> formBody = {},
                                            double timeoutSeconds = 0,
                                            std::size_t maxBodyBytes = util::kApiReplyMaxBytes);
  ~PageRequest();
  PageRequest(const PageRequest&) = delete;
  PageRequest& operator=(const PageRequest&) = delete;

  // Whether the transfer has ended, without waiting for it (reply() is then
  // final); the reply comes in the frame after the transfer ends at the
  // earliest.
  bool Poll();
  bool done() const { return done_; }
  const PageReply& reply() const { return reply_; }

 private:
  PageRequest() = default;
  struct Transfer;
  std::unique_ptr<Transfer> transfer_;
  double deadline_ = 0;
  bool done_ = false;
  PageReply reply_;
};

// A routine that runs one request to its end and leaves the outcome in
// `out` (which must outlive it): `co_await FetchPage(url, reply);`.
engine::Routine FetchPage(std::string url, PageReply& out, std::optional<std::string> formBody = {},
                          std::size_t maxBodyBytes = util::kApiReplyMaxBytes);

}  // namespace sdk
