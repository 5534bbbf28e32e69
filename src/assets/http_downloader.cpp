#include "assets/http_downloader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <vector>
#include <thread>

#include "assets/file_util.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/resources/fd_io.h"
#include "util/http.h"
#include "util/md5.h"

namespace assets {

namespace fs = std::filesystem;

namespace {

double Now() { return engine::Clock::Get().Monotonic(); }
// The clock of the stall limit stands still while the app is away: on a
// phone the transfer's thread is held with the rest of the app, and what
// came meanwhile is read only once the app is back, so the time away is no
// stall of the server's.
double StallNow() { return Now() - engine::Time::backgroundSecondsAsDouble(); }

std::string OverLimitError(std::uint64_t maxBytes) {
  return "HttpDownloader body larger than " + std::to_string(maxBytes) + " bytes";
}

}  // namespace

// One attempt's transfer. A download to a file runs on a thread of its own:
// what the thread writes is read by the routine only once `done` is seen (or
// the thread is joined); the counters are read while it runs. A download
// into memory is pumped by the routine itself.
struct DownloadRoutine::Transfer {
  // Fixed before the thread starts.
  std::uint64_t maxBytes = 0;
  bool isFile = false;  // a file: address, which has no HTTP status
  std::string path;     // the target of a download to a file; empty: memory
  std::string tmpPath;
  HttpDownloader::Verdict verdict;
  std::unique_ptr<util::MultiTransfer> run;
  char errbuf[CURL_ERROR_SIZE] = {0};

  // The thread's results.
  std::string body;
  int fd = -1;
  util::Md5 md5;
  // The digest is taken on a thread of its own, reading back what the
  // transfer has written (from the page cache), so that hashing runs beside
  // the wire instead of between its reads; it also asks the kernel to start
  // writing each hashed stretch out, so that the flush at the end has
  // little left to do.
  std::thread hasher;
  std::atomic<bool> received_all{false};  // the transfer wrote its last byte (or gave up)
  std::string hashError;
  bool overLimit = false;
  std::string writeError;
  bool noSpace = false;  // a write, the creation or a flush found the disk full
  CURLcode result = CURLE_OK;
  long status = 0;
  bool flushed = false;  // the whole body reached the disk before the verdict
  bool kept = false;
  std::string digest, rejected;

  // Shared while it runs.
  std::atomic<std::uint64_t> received{0};
  std::atomic<curl_off_t> total{-1};
  std::atomic<bool> cancel{false};
  std::atomic<bool> done{false};
  std::mutex mu;
  std::condition_variable cv;
  std::thread thread;
  std::uint64_t lastReceived = 0;  // the routine's own: the count at its last look

  ~Transfer() {
    if (thread.joinable()) {
      cancel.store(true);
      run->Wakeup();
      thread.join();
    }
    StopHasher();
    Discard();
  }

  // Hashes what the transfer writes, as it is written; ends once the
  // transfer has ended and everything written is hashed.
  void Hash() {
    constexpr std::uint64_t kStep = std::uint64_t{1} << 20;
    constexpr std::uint64_t kWriteOutEvery = std::uint64_t{1} << 20;
    std::vector<char> buf(kStep);
    std::uint64_t hashed = 0, writtenOut = 0;
    for (;;) {
      std::uint64_t have = received.load(std::memory_order_acquire);
      if (have == hashed) {
        if (received_all.load(std::memory_order_acquire)) {
          have = received.load(std::memory_order_acquire);
          if (have == hashed) return;
        } else {
          std::unique_lock<std::mutex> lock(mu);
          cv.wait_for(lock, std::chrono::milliseconds(50), [&] {
            return received.load(std::memory_order_acquire) != hashed || received_all.load(std::memory_order_acquire);
          });
          continue;
        }
      }
      const std::size_t n = static_cast<std::size_t>(std::min(have - hashed, kStep));
      const ssize_t got = ::pread(fd, buf.data(), n, static_cast<off_t>(hashed));
      if (got <= 0) {
        if (got < 0 && errno == EINTR) continue;
        hashError = "cannot read back:" + tmpPath + " (" + (got < 0 ? std::strerror(errno) : "short file") + ")";
        return;
      }
      md5.Update(buf.data(), static_cast<std::size_t>(got));
      hashed += static_cast<std::uint64_t>(got);
#if defined(__linux__)
      if (hashed - writtenOut >= kWriteOutEvery) {
        ::sync_file_range(fd, static_cast<off_t>(writtenOut), static_cast<off_t>(hashed - writtenOut),
                          SYNC_FILE_RANGE_WRITE);
        writtenOut = hashed;
      }
#endif
    }
  }

  void StopHasher() {
    if (!hasher.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mu);
      received_all.store(true, std::memory_order_release);
    }
    cv.notify_all();
    hasher.join();
  }

  void Discard() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (!tmpPath.empty() && !kept) ::unlink(tmpPath.c_str());
  }

  // Takes the body up to the limit: into the file (hashed on the way) or
  // into memory. Past the limit, or once cancelled, the transfer ends with
  // a write error and the attempt fails.
  static std::size_t Receive(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->cancel.load(std::memory_order_relaxed)) return 0;
    const std::uint64_t before = t->received.load(std::memory_order_relaxed);
    if (before + n > t->maxBytes) {
      t->overLimit = true;
      return 0;
    }
    if (t->fd >= 0) {
      if (!engine::WriteAllFd(t->fd, data, n)) {
        t->NoteWriteError("cannot write:" + t->tmpPath);
        return 0;
      }
    } else {
      t->body.append(data, n);
    }
    if (t->total.load(std::memory_order_relaxed) < 0) {
      curl_off_t length = -1;
      curl_easy_getinfo(t->run->easy(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
      t->total.store(length, std::memory_order_relaxed);
    }
    t->received.store(before + n, std::memory_order_release);
    t->cv.notify_all();
    return n;
  }

  // A failed file step, with the platform's reason from errno; a full disk
  // or a spent quota is noted as such.
  void NoteWriteError(const std::string& what) {
    const int e = errno;
    noSpace = noSpace || e == ENOSPC || e == EDQUOT;
    writeError = what + " (" + std::strerror(e) + ")";
  }

  // The thread of a download to a file: the whole transfer, then the keep.
  void Run() {
    std::error_code ec;
    const fs::path target(path);
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    fd = ::open(tmpPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) NoteWriteError("cannot create:" + tmpPath);
    if (writeError.empty()) {
      hasher = std::thread([this] { Hash(); });
      while (!cancel.load(std::memory_order_relaxed) && run->Perform()) run->Wait(1000);
      // A whole body is flushed while the hash catches up with it; a body
      // the verdict then refuses is discarded all the same.
      if (writeError.empty() && run->Finished() && run->result() == CURLE_OK && !cancel.load()) {
        flushed = ::fsync(fd) == 0;
        if (!flushed) NoteWriteError("cannot flush:" + tmpPath);
      }
    }
    StopHasher();
    if (!writeError.empty() && fd < 0) result = CURLE_WRITE_ERROR;
    else if (run->Finished()) result = run->result();
    else result = CURLE_ABORTED_BY_CALLBACK;
    if (run->easy()) curl_easy_getinfo(run->easy(), CURLINFO_RESPONSE_CODE, &status);
    Keep();
    {
      std::lock_guard<std::mutex> lock(mu);
      done.store(true, std::memory_order_release);
    }
    cv.notify_all();
  }

  // A download into memory (a list, a small text) advances in the frame
  // that steps it: it waits up to `ioWaitMs` for the network, then reads
  // on while data is waiting, so that its speed does not depend on the
  // frame rate (bounded).
  void Pump(int ioWaitMs) {
    run->Wait(ioWaitMs);
    for (int i = 0; i < 64; ++i) {
      const std::uint64_t before = received.load(std::memory_order_relaxed);
      if (!run->Perform() || received.load(std::memory_order_relaxed) == before) break;
    }
    if (run->Finished()) {
      result = run->result();
      if (run->easy()) curl_easy_getinfo(run->easy(), CURLINFO_RESPONSE_CODE, &status);
      done.store(true, std::memory_order_release);
    }
  }

  // A whole body the verdict accepts is flushed, renamed into place and its
  // folder flushed: once the routine reports it, it survives a crash.
  void Keep() {
    if (writeError.empty() && !hashError.empty()) writeError = hashError;
    const bool whole = result == CURLE_OK && writeError.empty() && !cancel.load() &&
                       (isFile || (status >= 200 && status <= 299));
    if (whole) {
      digest = md5.HexDigest();
      rejected = verdict ? verdict(received.load(), digest) : std::string();
      if (rejected.empty()) {
        bool ok = flushed || ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        fd = -1;
        ok = ok && ::rename(tmpPath.c_str(), path.c_str()) == 0;
        if (ok) {
          kept = true;
          const fs::path target(path);
          SyncFolder(target.has_parent_path() ? target.parent_path() : fs::path("."));
        } else {
          NoteWriteError("cannot write:" + path);
        }
      }
    }
    Discard();
  }
};

HttpDownloader::HttpDownloader(std::vector<std::string> baseUrls) {
  for (auto& u : baseUrls) urlQueue_.push_back(std::move(u));
}

HttpDownloader::~HttpDownloader() = default;

std::unique_ptr<DownloadRoutine> HttpDownloader::Download(std::string subPath, std::uint64_t maxBytes) {
  return std::unique_ptr<DownloadRoutine>(new DownloadRoutine(*this, std::move(subPath), maxBytes, {}, {}, 0));
}

std::unique_ptr<DownloadRoutine> HttpDownloader::DownloadToFile(std::string subPath, std::uint64_t maxBytes,
                                                                std::string path, Verdict verdict,
                                                                std::uint64_t expectedBytes) {
  return std::unique_ptr<DownloadRoutine>(new DownloadRoutine(*this, std::move(subPath), maxBytes, std::move(path),
                                                              std::move(verdict), expectedBytes));
}

DownloadRoutine::DownloadRoutine(HttpDownloader& owner, std::string subPath, std::uint64_t maxBytes,
                                 std::string path, HttpDownloader::Verdict verdict, std::uint64_t expectedBytes)
    : owner_(owner),
      subPath_(std::move(subPath)),
      maxBytes_(maxBytes),
      expectedBytes_(expectedBytes),
      path_(std::move(path)),
      verdict_(std::move(verdict)) {}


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
        // No room: every further attempt would fail the same way.
        if (owner_.noSpace_) {
          owner_.isDone_ = true;
          step_ = Step::End;
          return false;
        }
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
  owner_.rejected_.clear();
  owner_.unreachable_ = false;
  owner_.noSpace_ = false;
  owner_.isDone_ = false;
  transfer_ = std::make_unique<Transfer>();
  Transfer& t = *transfer_;
  t.maxBytes = maxBytes_;
  t.isFile = StartsWith(ToLower(fullUrl_), "file:");
  t.verdict = verdict_;
  if (!path_.empty()) {
    // Named as every atomic writer names its temporary file, so that a start
    // after a kill finds and removes it.
    t.path = path_;
    t.tmpPath = util::TemporaryPathFor(path_).string();
  }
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
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, &Transfer::Receive);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &t);
    // A declared length past the limit fails before any body is read.
    if (maxBytes_ < static_cast<std::uint64_t>(std::numeric_limits<curl_off_t>::max()))
      curl_easy_setopt(easy.get(), CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes_));
  }
  t.run = std::make_unique<util::MultiTransfer>(std::move(easy));
  if (!t.path.empty()) t.thread = std::thread([&t] { t.Run(); });
  owner_.progress_ = 0;
  owner_.lastRise_ = StallNow();
  owner_.isTimeout_ = false;
}

bool DownloadRoutine::PollTransfer(int ioWaitMs) {
  Transfer& t = *transfer_;
  if (t.path.empty() && !t.done.load(std::memory_order_relaxed)) t.Pump(ioWaitMs);
  bool done = t.done.load(std::memory_order_acquire);
  if (!done && ioWaitMs > 0 && !t.path.empty()) {
    std::unique_lock<std::mutex> lock(t.mu);
    const std::uint64_t seen = t.lastReceived;
    t.cv.wait_for(lock, std::chrono::milliseconds(ioWaitMs), [&t, seen] {
      return t.done.load(std::memory_order_acquire) || t.received.load(std::memory_order_acquire) != seen;
    });
    done = t.done.load(std::memory_order_acquire);
  }
  // Progress first, then the stall limit, then completion.
  const std::uint64_t received = t.received.load(std::memory_order_acquire);
  const curl_off_t total = t.total.load(std::memory_order_relaxed);
  if (received > t.lastReceived) {
    t.lastReceived = received;
    owner_.lastRise_ = StallNow();
  }
  float r = 0;
  if (total > 0) r = static_cast<float>(static_cast<double>(received) / static_cast<double>(total));
  else if (done && t.result == CURLE_OK) r = 1;
  else if (expectedBytes_ > 0) r = static_cast<float>(static_cast<double>(received) / static_cast<double>(expectedBytes_));
  if (r > 1) r = 1;
  if (r > owner_.progress_) owner_.progress_ = r;
  if (done) return true;
  if (StallNow() - owner_.lastRise_ > HttpDownloader::kStallSeconds) {
    owner_.isTimeout_ = true;
    return true;
  }
  return false;
}

void DownloadRoutine::Evaluate() {
  Transfer& t = *transfer_;
  std::string err;
  if (owner_.isTimeout_) {
    err = "HttpDownloader timeout";
  } else if (t.overLimit || t.result == CURLE_FILESIZE_EXCEEDED) {
    err = OverLimitError(t.maxBytes);
  } else if (!t.writeError.empty()) {
    err = t.writeError;
    owner_.noSpace_ = t.noSpace;
  } else if (t.result != CURLE_OK) {
    err = t.errbuf[0] ? std::string(t.errbuf) : std::string(curl_easy_strerror(t.result));
    owner_.unreachable_ = t.result == CURLE_COULDNT_CONNECT || t.result == CURLE_COULDNT_RESOLVE_HOST;
  } else if (!t.isFile && (t.status < 200 || t.status > 299)) {
    err = "HTTP status " + std::to_string(t.status);
  }
  if (err.empty()) {
    if (t.path.empty()) {
      owner_.bytes_ = std::move(t.body);
    } else if (t.kept) {
      owner_.fileSize_ = t.received.load();
      owner_.fileMd5_ = t.digest;
    } else {
      owner_.rejected_ = t.rejected;
    }
    owner_.progress_ = 1;
    owner_.isDone_ = true;
  } else {
    owner_.error_ = err;
    if (!owner_.noSpace_)
      engine::Debug::LogWarning("[HttpDownloader]" + fullUrl_ + ",error:" + err +
                                ",retry:" + std::to_string(owner_.attemptIndex_));
  }
}

void DownloadRoutine::EndAttempt() { transfer_.reset(); }

}  // namespace assets
