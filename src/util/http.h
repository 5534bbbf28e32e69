#pragma once
// The libcurl set-up every HTTP client of the client shares: the process-wide
// initialisation (once, whichever thread comes first), an easy handle made
// with the options the callers have in common, a reply body kept in memory up
// to the limit of its kind, and one transfer stepped on a multi handle of its
// own so that a routine can advance it once per frame without blocking.
#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/server_wait.h"
#include "util/http_limits.h"

namespace util {

// Initialises libcurl for the whole process exactly once, safely from any
// thread; later calls return the first call's outcome. NewHttpRequest calls
// it, so a caller needs it only before using libcurl in some other way.
// It sets OpenSSL up first, as KeepTlsLibraryToTheEnd does.
bool CurlGlobalInit();

// Sets OpenSSL up without its clean-up at exit. Transfers run on threads of
// their own (a page request's, a HEAD request's, a download's), and one may
// be inside a TLS exchange as the process ends; OpenSSL's own exit handler
// would free its locks and tables under that thread, which then dies of it,
// and the process with it. The process's end gives back what the library
// holds. Only the first set-up counts (any use of OpenSSL sets it up with
// the handler), so the client calls this first thing.
void KeepTlsLibraryToTheEnd();

struct CurlEasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;

// A reply body kept in memory with the limit of its kind. A body that grows
// past the limit, or declares a length past it, ends the transfer: the text
// is dropped (no part of a refused reply is read) and overLimit is set.
struct HttpBody {
  explicit HttpBody(std::size_t limit) : maxBytes(limit) {}
  std::string text;
  std::size_t maxBytes;
  bool overLimit = false;
};

struct HttpOptions {
  // The schemes the address may use ("http,https", "http,https,file" ...).
  const char* protocols = "http,https";
  // Whether redirects are followed; when they are, how many at most (-1:
  // libcurl's own limit) and to which schemes.
  bool followRedirects = false;
  long maxRedirects = -1;
  const char* redirectProtocols = "http,https";
  // A status of 400 or above ends the transfer as an error, body discarded.
  bool failOnHttpError = false;
  // Limits in seconds on the whole transfer and on connecting; 0: none.
  long timeoutSeconds = 0;
  long connectTimeoutSeconds = 0;
  // A HEAD request: the status and headers only.
  bool headOnly = false;
  // Where the response body is kept, up to its limit; when null the caller
  // sets its own write function.
  HttpBody* body = nullptr;
  // A buffer of CURL_ERROR_SIZE bytes for libcurl's error text, or null.
  char* errorBuffer = nullptr;
  // The receive buffer size in bytes; 0: libcurl's default.
  long receiveBufferSize = 0;
  // A PEM file of the certificate authorities to trust in place of the
  // system's; null: the system's.
  const char* caFile = nullptr;
};

// The parts of an absolute address that a caller checks before it sends
// anything there: the scheme and host in lower case, and the path.
struct UrlParts {
  std::string scheme;
  std::string host;
  std::string path;
  // As the address gives it ("8443"); empty when it gives none.
  std::string port;
};
// The parts of `url` as libcurl reads it (the reading that a request to it
// would use); none when it is no absolute address of a scheme libcurl knows.
std::optional<UrlParts> SplitUrl(const std::string& url);
// The address as it may be logged: scheme, host, port and path (no user,
// password or query, which may carry secrets); `unreadable` when it is no
// address SplitUrl reads.
std::string ShownUrl(const std::string& url, std::string_view unreadable);

// A new easy handle for `url` with the options set. Signals are never used
// (the handles run on worker threads and under multi handles). Null when
// libcurl cannot make a handle.
CurlEasy NewHttpRequest(const std::string& url, const HttpOptions& options);

// A libcurl write function appending to the HttpBody given as write data, up
// to its limit; past it, the body is dropped and the transfer ends.
std::size_t AppendToString(char* data, std::size_t size, std::size_t count, void* body);

// The one text of a failed transfer: the body's limit when the reply passed
// it, else libcurl's error text (errorBuffer, may be null or empty), else the
// text of the code.
std::string TransferError(CURLcode result, const char* errorBuffer, const HttpBody* body);

// One transfer on a multi handle of its own. Nothing blocks except Wait;
// destroying the object aborts a transfer still running. The game counts as
// waiting for a server (engine::ServerWait) until the transfer has ended.
class MultiTransfer {
 public:
  explicit MultiTransfer(CurlEasy easy);
  ~MultiTransfer();
  MultiTransfer(const MultiTransfer&) = delete;
  MultiTransfer& operator=(const MultiTransfer&) = delete;

  CURL* easy() const { return easy_.get(); }
  // Blocks up to `ms` milliseconds until there is network activity or a
  // Wakeup.
  void Wait(int ms);
  // Ends a Wait early; the one call that is safe from another thread.
  void Wakeup();
  // Advances the transfer as far as it can go now; true while it runs.
  bool Perform();
  // True once the transfer has ended; result() is then its outcome.
  bool Finished();
  CURLcode result() const { return result_; }

 private:
  CURLM* multi_ = nullptr;
  CurlEasy easy_;
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
  engine::ServerWait wait_;
};

}  // namespace util
