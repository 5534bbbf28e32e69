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
    if (res == CURLE_OK) {
      r->transferOk = true;
      curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r->responseCode);
    } else {
      r->error = curl_easy_strerror(res);
    }
    curl_easy_cleanup(c);
    r->done = true;
  }).detach();
  return r;
}

engine::Routine HeadWithRetries(std::string url, int attempts, std::shared_ptr<std::shared_ptr<HeadResult>> out) {
  for (int i = 0; i < attempts; ++i) {
    if (i > 0) co_await engine::WaitForSecondsRealtime{1.0f};
    auto r = StartHeadRequest(url);
    *out = r;
    // Named first: a capturing lambda written inside co_await would be
    // destroyed twice by GCC 12, releasing the shared result once too often.
    auto finished = [r] { return r->done.load(); };
    co_await engine::WaitUntil{std::move(finished)};
    if (r->transferOk) co_return;
  }
}

}  // namespace launch
