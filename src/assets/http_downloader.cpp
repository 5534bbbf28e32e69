#include "assets/http_downloader.h"

#include <limits>

#include "assets/file_util.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "util/http.h"

namespace assets {

namespace {

double Now() { return engine::Clock::Get().Monotonic(); }

std::string OverLimitError(std::uint64_t maxBytes) {
  return "HttpDownloader body larger than " + std::to_string(maxBytes) + " bytes";
}

}  // namespace

struct DownloadRoutine::Transfer {
  std::string body;
  std::uint64_t maxBytes = 0;
  bool overLimit = false;
  char errbuf[CURL_ERROR_SIZE] = {0};
  std::size_t lastReceived = 0;
  bool done = false;
  CURLcode result = CURLE_OK;
  std::unique_ptr<util::MultiTransfer> run;

  // Appends the body up to the limit; past it the transfer ends with a
  // write error and the attempt fails.
  static std::size_t AppendWithinLimit(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->body.size() + n > t->maxBytes) {
      t->overLimit = true;
      return 0;
    }
    t->body.append(data, n);
    return n;
  }
};

HttpDownloader::HttpDownloader(std::vector<std::string> baseUrls) {
  for (auto& u : baseUrls) urlQueue_.push_back(std::move(u));
}

HttpDownloader::~HttpDownloader() = default;

std::unique_ptr<DownloadRoutine> HttpDownloader::Download(std::string subPath, std::uint64_t maxBytes) {
  return std::unique_ptr<DownloadRoutine>(new DownloadRoutine(*this, std::move(subPath), maxBytes));
}

DownloadRoutine::DownloadRoutine(HttpDownloader& owner, std::string subPath, std::uint64_t maxBytes)
    : owner_(owner), subPath_(std::move(subPath)), maxBytes_(maxBytes) {}


DownloadRoutine::~DownloadRoutine() = default;

bool DownloadRoutine::MoveNext(int ioWaitMs) {
  for (;;) {
    switch (step_) {
      case Step::Begin:
        mirrorsTried_ = 0;
        if (owner_.urlQueue_.empty()) {
          owner_.error_ = "HttpDownloader no mirror";
          owner_.isDone_ = true;
          step_ = Step::End;
          return false;
        }
        step_ = Step::TakeMirror;
        continue;
      case Step::TakeMirror:
        owner_.attemptIndex_ = 0;
        currentBaseUrl_ = owner_.urlQueue_.front();
        fullUrl_ = currentBaseUrl_ + subPath_;
        [[fallthrough]];
      case Step::Wait:
        if (step_ != Step::Wait) {
          int i = owner_.attemptIndex_++;
          waitSeconds_ = static_cast<double>(HttpDownloader::kRetryWaits[static_cast<std::size_t>(i)]);
          owner_.waitStart_ = Now();
          step_ = Step::Wait;
        }
        if (Now() < owner_.waitStart_ + waitSeconds_) return true;
        StartAttempt();
        step_ = Step::Transfer;
        [[fallthrough]];
      case Step::Transfer:
        if (!PollTransfer(ioWaitMs)) return true;
        Evaluate();
        EndAttempt();
        if (owner_.attemptIndex_ < static_cast<int>(HttpDownloader::kRetryWaits.size()) &&
            !owner_.error_.empty()) {
          int i = owner_.attemptIndex_++;
          waitSeconds_ = static_cast<double>(HttpDownloader::kRetryWaits[static_cast<std::size_t>(i)]);
          owner_.waitStart_ = Now();
          step_ = Step::Wait;
          ioWaitMs = 0;
          continue;
        }
        if (owner_.error_.empty()) {
          owner_.isDone_ = true;
          step_ = Step::End;
          return false;
        }
        // Five failures on this mirror: move it to the tail and try the next.
        owner_.urlQueue_.pop_front();
        owner_.urlQueue_.push_back(currentBaseUrl_);
        ++mirrorsTried_;
        if (mirrorsTried_ >= static_cast<int>(owner_.urlQueue_.size())) {
          owner_.isDone_ = true;
          step_ = Step::End;
          return false;
        }
        step_ = Step::TakeMirror;
        ioWaitMs = 0;
        continue;
      case Step::End:
        return false;
    }
  }
}

void DownloadRoutine::StartAttempt() {
  owner_.error_.clear();
  owner_.unreachable_ = false;
  owner_.isDone_ = false;
  transfer_ = std::make_unique<Transfer>();
  Transfer& t = *transfer_;
  t.maxBytes = maxBytes_;
  util::HttpOptions o;
  o.errorBuffer = t.errbuf;
  o.receiveBufferSize = 256L * 1024L;
  // A status of 400 or above ends the transfer as an error, body discarded.
  o.failOnHttpError = true;
  o.protocols = "http,https,file";
  o.followRedirects = true;
  o.maxRedirects = 5;
  o.redirectProtocols = "http,https";
  util::CurlEasy easy = util::NewHttpRequest(fullUrl_, o);
  if (easy) {
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Transfer::AppendWithinLimit);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &t);
    // A declared length past the limit fails before any body is read.
    if (maxBytes_ < static_cast<std::uint64_t>(std::numeric_limits<curl_off_t>::max()))
      curl_easy_setopt(easy.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes_));
  }
  t.run = std::make_unique<util::MultiTransfer>(std::move(easy));
  owner_.progress_ = 0;
  owner_.lastRise_ = Now();
  owner_.isTimeout_ = false;
}

bool DownloadRoutine::PollTransfer(int ioWaitMs) {
  Transfer& t = *transfer_;
  if (!t.done) {
    t.run->Wait(ioWaitMs);
    // One step is one frame: keep reading while data is waiting, so that a
    // transfer's speed does not depend on the frame rate (bounded).
    for (int i = 0; i < 64; ++i) {
      std::size_t before = t.body.size();
      if (!t.run->Perform() || t.body.size() == before) break;
    }
    if (t.run->Finished()) {
      t.done = true;
      t.result = t.run->result();
    }
  }
  // Progress first, then the stall limit, then completion.
  curl_off_t total = -1;
  curl_easy_getinfo(t.run->easy(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
  if (t.body.size() > t.lastReceived) {
    t.lastReceived = t.body.size();
    owner_.lastRise_ = Now();
  }
  float r = 0;
  if (total > 0) r = static_cast<float>(static_cast<double>(t.body.size()) / static_cast<double>(total));
  else if (t.done && t.result == CURLE_OK) r = 1;
  if (r > 1) r = 1;
  if (r > owner_.progress_) owner_.progress_ = r;
  if (Now() - owner_.lastRise_ > HttpDownloader::kStallSeconds) {
    owner_.isTimeout_ = true;
    return true;
  }
  return t.done;
}

void DownloadRoutine::Evaluate() {
  Transfer& t = *transfer_;
  std::string err;
  if (owner_.isTimeout_) {
    err = "HttpDownloader timeout";
  } else if (t.overLimit || t.result == CURLE_FILESIZE_EXCEEDED) {
    err = OverLimitError(t.maxBytes);
  } else if (t.result != CURLE_OK) {
    err = t.errbuf[0] ? std::string(t.errbuf) : std::string(curl_easy_strerror(t.result));
    owner_.unreachable_ = t.result == CURLE_COULDNT_CONNECT || t.result == CURLE_COULDNT_RESOLVE_HOST;
  } else {
    long code = 0;
    curl_easy_getinfo(t.run->easy(), CURLINFO_RESPONSE_CODE, &code);
    bool isFile = StartsWith(ToLower(fullUrl_), "file:");
    if (!isFile && (code < 200 || code > 299)) err = "HTTP status " + std::to_string(code);
  }
  if (err.empty()) {
    owner_.bytes_ = std::move(t.body);
    owner_.progress_ = 1;
    owner_.isDone_ = true;
  } else {
    owner_.error_ = err;
    engine::Debug::LogWarning("[HttpDownloader]" + fullUrl_ + ",error:" + err +
                              ",retry:" + std::to_string(owner_.attemptIndex_));
  }
}

void DownloadRoutine::EndAttempt() { transfer_.reset(); }

}  // namespace assets
