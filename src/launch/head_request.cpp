#include "launch/head_request.h"

#include <curl/curl.h>

#include <mutex>
#include <thread>

namespace launch {

namespace {
void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}
}  // namespace

std::shared_ptr<HeadResult> StartHeadRequest(const std::string& url, long timeoutSeconds) {
  GlobalInit();
  auto r = std::make_shared<HeadResult>();
  // The worker keeps the result alive; the routine may have gone by the end.
  std::thread([r, url, timeoutSeconds] {
    CURL* c = curl_easy_init();
    if (!c) {
      r->error = "curl_easy_init failed";
      r->done = true;
      return;
    }
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, timeoutSeconds);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, timeoutSeconds);
    // Only the web schemes: a checked address never reaches other protocols.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    CURLcode res = curl_easy_perform(c);
    // A status that arrived before a transport failure still counts.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r->responseCode);
    if (res == CURLE_OK) {
      r->transferOk = true;
    } else {
      r->error = curl_easy_strerror(res);
      if (r->error.empty()) r->error = "transfer failed";
    }
    curl_easy_cleanup(c);
    r->done = true;
  }).detach();
  return r;
}

}  // namespace launch
