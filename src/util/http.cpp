#include "util/http.h"

#include <openssl/crypto.h>

#include <mutex>

#include "util/strings.h"

namespace util {

void KeepTlsLibraryToTheEnd() { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }

bool CurlGlobalInit() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    KeepTlsLibraryToTheEnd();
    ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  });
  return ok;
}

CurlEasy NewHttpRequest(const std::string& url, const HttpOptions& o) {
  CurlGlobalInit();
  CurlEasy easy(curl_easy_init());
  if (!easy) return easy;
  CURL* c = easy.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, o.protocols);
  if (o.followRedirects) {
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    if (o.maxRedirects >= 0) curl_easy_setopt(c, CURLOPT_MAXREDIRS, o.maxRedirects);
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, o.redirectProtocols);
  }
  if (o.failOnHttpError) curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
  if (o.timeoutSeconds > 0) curl_easy_setopt(c, CURLOPT_TIMEOUT, o.timeoutSeconds);
  if (o.connectTimeoutSeconds > 0) curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, o.connectTimeoutSeconds);
  if (o.headOnly) curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
  if (o.body) {
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &AppendToString);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, o.body);
    // A declared length past the limit fails before any body is read.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.body->maxBytes));
  }
  if (o.errorBuffer) {
    o.errorBuffer[0] = '\0';
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, o.errorBuffer);
  }
  if (o.receiveBufferSize > 0) curl_easy_setopt(c, CURLOPT_BUFFERSIZE, o.receiveBufferSize);
  if (o.caFile) curl_easy_setopt(c, CURLOPT_CAINFO, o.caFile);
  return easy;
}

std::optional<UrlParts> SplitUrl(const std::string& url) {
  CurlGlobalInit();
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  auto part = [&](CURLUPart which) -> std::optional<std::string> {
    char* text = nullptr;
    if (curl_url_get(handle.get(), which, &text, 0) != CURLUE_OK || !text) return std::nullopt;
    std::string out(text);
    curl_free(text);
    return out;
  };
  const auto scheme = part(CURLUPART_SCHEME);
  const auto host = part(CURLUPART_HOST);
  if (!scheme || !host || host->empty()) return std::nullopt;
  UrlParts parts{ToLowerAscii(*scheme), ToLowerAscii(*host), part(CURLUPART_PATH).value_or("/"),
                 part(CURLUPART_PORT).value_or("")};
  return parts;
}

std::string ShownUrl(const std::string& url, std::string_view unreadable) {
  const auto parts = SplitUrl(url);
  if (!parts) return std::string(unreadable);
  return parts->scheme + "://" + parts->host + (parts->port.empty() ? "" : ":" + parts->port) + parts->path;
}

std::size_t AppendToString(char* data, std::size_t size, std::size_t count, void* body) {
  auto* b = static_cast<HttpBody*>(body);
  const std::size_t n = size * count;
  if (b->overLimit) return 0;
  if (n > b->maxBytes - b->text.size()) {
    b->overLimit = true;
    std::string().swap(b->text);
    return 0;
  }
  b->text.append(data, n);
  return n;
}

std::string TransferError(CURLcode result, const char* errorBuffer, const HttpBody* body) {
  if (body && (body->overLimit || result == CURLE_FILESIZE_EXCEEDED))
    return "the reply is larger than " + std::to_string(body->maxBytes) + " bytes, the limit of its kind";
  if (errorBuffer && errorBuffer[0]) return errorBuffer;
  return curl_easy_strerror(result);
}

MultiTransfer::MultiTransfer(CurlEasy easy) : multi_(curl_multi_init()), easy_(std::move(easy)) {
  if (multi_ && easy_) curl_multi_add_handle(multi_, easy_.get());
}

MultiTransfer::~MultiTransfer() {
  if (multi_ && easy_) curl_multi_remove_handle(multi_, easy_.get());
  easy_.reset();
  if (multi_) curl_multi_cleanup(multi_);
}

void MultiTransfer::Wait(int ms) {
  if (multi_ && !done_ && ms > 0) curl_multi_poll(multi_, nullptr, 0, ms, nullptr);
}

void MultiTransfer::Wakeup() {
  if (multi_) curl_multi_wakeup(multi_);
}

bool MultiTransfer::Perform() {
  if (!multi_ || !easy_) return false;
  int running = 0;
  curl_multi_perform(multi_, &running);
  return running > 0;
}

bool MultiTransfer::Finished() {
  if (!multi_ || !easy_) {
    // Without handles there is no transfer: it has ended as a failure.
    done_ = true;
    result_ = CURLE_FAILED_INIT;
    wait_.Release();
    return true;
  }
  int left = 0;
  while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
    if (m->msg == CURLMSG_DONE) {
      done_ = true;
      result_ = m->data.result;
    }
  }
  if (done_) wait_.Release();
  return done_;
}

}  // namespace util
