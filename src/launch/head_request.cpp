#include "launch/head_request.h"

#include <thread>

#include "engine/core/server_wait.h"
#include "util/http.h"

namespace launch {

std::shared_ptr<HeadResult> StartHeadRequest(const std::string& url, long timeoutSeconds) {
  util::CurlGlobalInit();
  auto r = std::make_shared<HeadResult>();
  // The worker keeps the result alive; the routine may have gone by the end.
  // The game waits for the server until the worker is done.
  std::thread([r, url, timeoutSeconds, wait = engine::ServerWait()]() mutable {
    util::HttpOptions o;
    o.headOnly = true;
    o.connectTimeoutSeconds = timeoutSeconds;
    o.timeoutSeconds = timeoutSeconds;
    // Only the web schemes: a checked address never reaches other protocols.
    o.protocols = "http,https";
    util::CurlEasy easy = util::NewHttpRequest(url, o);
    CURL* c = easy.get();
    if (!c) {
      r->error = "curl_easy_init failed";
      wait.Release();
      r->done = true;
      return;
    }
    CURLcode res = curl_easy_perform(c);
    // A status that arrived before a transport failure still counts.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r->responseCode);
    if (res == CURLE_OK) {
      r->transferOk = true;
    } else {
      r->error = curl_easy_strerror(res);
      if (r->error.empty()) r->error = "transfer failed";
    }
    easy.reset();
    wait.Release();
    r->done = true;
  }).detach();
  return r;
}

}  // namespace launch
