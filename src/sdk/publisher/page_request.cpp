/*
 * Runs one HTTP request on a worker thread while its owner polls for the outcome. Start builds the
 * curl handle and launches the worker, Poll turns the ended transfer or a passed deadline into the
 * final reply, and FetchPage wraps both in a routine. The worker and the polling thread meet
 * through two atomic flags: ended hands the results over, cancel asks the worker to stop.
 */
#include "sdk/publisher/page_request.h"

#include <curl/curl.h>

#include <atomic>
#include <thread>

#include "engine/core/clock.h"
#include "sdk/publisher/publisher_settings.h"
#include "util/http.h"

namespace sdk {

// The transfer runs on a thread of its own from start to end (the TLS
// handshake's key exchange and the certificate's check cost a few
// milliseconds each step, and a peer may be slow); the frame only looks
// whether it has ended.
struct PageRequest::Transfer {
  explicit Transfer(std::size_t maxBodyBytes) : body(maxBodyBytes) {}
  util::HttpBody body;
  // libcurl keeps bare pointers to this buffer, the form and the header list, so they must live as
  // long as the transfer.
  char errbuf[CURL_ERROR_SIZE] = {0};
  std::string form;
  curl_slist* headers = nullptr;
  std::unique_ptr<util::MultiTransfer> run;
  std::thread worker;
  std::atomic<bool> cancel{false};
  std::atomic<bool> ended{false};  // the worker is done with the transfer

  void Start() {
    worker = std::thread([this] {
      while (!cancel.load(std::memory_order_relaxed) && run->Perform()) run->Wait(1000);
      run->Finished();
      // Set last, with release order, so that a Poll that sees it also sees the body and error
      // text the worker wrote.
      ended.store(true, std::memory_order_release);
    });
  }
  ~Transfer() {
    // Without a started worker, run may still be null, as when no handle could be made.
    if (worker.joinable()) {
      cancel.store(true, std::memory_order_relaxed);
      run->Wakeup();
      worker.join();
    }
    // The handle goes before the header list it points to.
    run.reset();
    if (headers) curl_slist_free_all(headers);
  }
};

std::unique_ptr<PageRequest> PageRequest::Start(const std::string& url, std::optional<std::string> formBody,
                                                double timeoutSeconds, std::size_t maxBodyBytes) {
  std::unique_ptr<PageRequest> r(new PageRequest());
  const PublisherSettings& settings = PublisherSettings::Current();
  const double timeout = timeoutSeconds > 0 ? timeoutSeconds : settings.requestTimeoutSeconds;
  r->deadline_ = engine::Clock::Get().Monotonic() + timeout;
  // A refused address yields a finished request with an error, not a null pointer, so callers can
  // poll it like the others.
  if (!util::SplitUrl(url)) {
    r->done_ = true;
    r->reply_.error = "not an http or https address";
    return r;
  }
  r->transfer_ = std::make_unique<Transfer>(maxBodyBytes);
  Transfer& t = *r->transfer_;
  util::HttpOptions o;
  o.body = &t.body;
  o.errorBuffer = t.errbuf;
  o.protocols = "http,https";
  if (!settings.certificateFile.empty()) o.caFile = settings.certificateFile.c_str();
  util::CurlEasy easy = util::NewHttpRequest(url, o);
  if (!easy) {
    r->done_ = true;
    r->reply_.error = "cannot make an HTTP request";
    r->transfer_.reset();
    return r;
  }
  t.headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
  curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, t.headers);
  curl_easy_setopt(easy.get(), CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy.get(), CURLOPT_SSL_VERIFYHOST, 2L);
  if (formBody) {
    // Moved into the Transfer first because CURLOPT_POSTFIELDS does not copy the data.
    t.form = std::move(*formBody);
    curl_easy_setopt(easy.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDS, t.form.c_str());
    curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(t.form.size()));
  }
  t.run = std::make_unique<util::MultiTransfer>(std::move(easy));
  t.Start();
  return r;
}

// Defined here because deleting the Transfer needs its full type.
PageRequest::~PageRequest() = default;

bool PageRequest::Poll() {
  if (done_) return true;
  Transfer& t = *transfer_;
  // Tested before the deadline, so a transfer that has already ended counts even if the poll comes
  // late.
  if (t.ended.load(std::memory_order_acquire) && t.run->Finished()) {
    const CURLcode rc = t.run->result();
    long status = 0;
    curl_easy_getinfo(t.run->easy(), CURLINFO_RESPONSE_CODE, &status);
    reply_.status = status;
    reply_.body = std::move(t.body.text);
    if (rc != CURLE_OK) {
      reply_.error = util::TransferError(rc, t.errbuf, &t.body);
    } else if (status < 200 || status > 299) {
      reply_.error = "the server answered with status " + std::to_string(status);
    } else {
      reply_.ok = true;
    }
    done_ = true;
  } else if (engine::Clock::Get().Monotonic() >= deadline_) {
    reply_.error = "no reply before the time-out";
    done_ = true;
  }
  // Destroying the transfer also cancels and joins a worker still running after a time-out.
  if (done_) transfer_.reset();
  return done_;
}

engine::Routine FetchPage(std::string url, PageReply& out, std::optional<std::string> formBody,
                          std::size_t maxBodyBytes) {
  // The request lives in the routine's frame, so dropping the routine midway stops the transfer
  // and leaves out untouched.
  auto request = PageRequest::Start(url, std::move(formBody), 0, maxBodyBytes);
  while (!request->Poll()) co_await engine::NextFrame{};
  out = request->reply();
}

}  // namespace sdk
