#pragma once
// Fetches one file at a time over HTTP into memory from a list of mirrors.
// Each mirror gets five attempts after waits of 0, 1, 2, 4 and 8 seconds; an
// attempt whose transfer makes no progress for more than 10 seconds is given
// up. The transfer runs on libcurl's multi interface and advances each time
// the routine is stepped (once per frame), so nothing blocks the main thread.
//
// Waits and the stall limit are measured on engine::Clock's monotonic time:
// real time in the client, a ManualClock in tests. An HTTP status outside
// 2xx is a failed attempt: an error page is never handed over as the file.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "assets/loaded_ab_type.h"

namespace assets {

class LoadedAB;
class DownloadRoutine;

class HttpDownloader {
 public:
  // Attempts per mirror and the wait in seconds before each.
  static constexpr std::array<std::uint64_t, 5> kRetryWaits{0, 1, 2, 4, 8};
  // Seconds without progress after which an attempt is given up.
  static constexpr double kStallSeconds = 10.0;
  // The body limit of a download whose caller expects no particular size.
  static constexpr std::uint64_t kDefaultMaxBytes = std::uint64_t{256} << 20;

  explicit HttpDownloader(std::vector<std::string> baseUrls);
  ~HttpDownloader();
  HttpDownloader(const HttpDownloader&) = delete;
  HttpDownloader& operator=(const HttpDownloader&) = delete;

  // A new routine for mirror + subPath (plain concatenation). Nothing happens
  // until it is stepped. One object runs one download at a time. A body
  // longer than maxBytes fails the attempt as soon as it is known to be
  // (from its declared length, or once that much has arrived), so a server
  // cannot make the client buffer without bound.
  std::unique_ptr<DownloadRoutine> Download(std::string subPath, std::uint64_t maxBytes = kDefaultMaxBytes);

  // The body of the most recent successful download (kept across failures).
  const std::string& bytes() const { return bytes_; }
  // Empty after success; the last attempt's error text after failure.
  const std::string& error() const { return error_; }
  // The last attempt failed because nothing answered at the address (no
  // server listening, or a name that does not resolve).
  bool unreachable() const { return unreachable_; }
  bool isDone() const { return isDone_; }
  // Highest fraction of the body received in the current attempt (0..1).
  float progress() const { return progress_; }
  // The mirror queue; its head is the mirror in use.
  const std::deque<std::string>& urlQueue() const { return urlQueue_; }

 private:
  friend class DownloadRoutine;
  std::deque<std::string> urlQueue_;
  double waitStart_ = 0;
  int attemptIndex_ = 0;
  double lastRise_ = 0;  // monotonic time of the last rise of received bytes
  bool isTimeout_ = false;
  bool unreachable_ = false;
  std::string bytes_;
  std::string error_;
  bool isDone_ = false;
  float progress_ = 0;
};

// The resumable routine of one download. Step it once per frame with
// MoveNext; it returns false once the download has ended. Destroying a
// running routine aborts its transfer.
class DownloadRoutine {
 public:
  ~DownloadRoutine();
  DownloadRoutine(const DownloadRoutine&) = delete;
  DownloadRoutine& operator=(const DownloadRoutine&) = delete;

  // Advances the routine; `ioWaitMs` > 0 lets a caller (tests, tools) block
  // up to that long for network activity before advancing. Returns true
  // while the download is still running.
  bool MoveNext(int ioWaitMs = 0);
  bool finished() const { return step_ == Step::End; }
  // True while the routine waits before an attempt (no transfer running).
  bool waiting() const { return step_ == Step::Wait; }
  const std::string& fullUrl() const { return fullUrl_; }

 private:
  friend class HttpDownloader;
  enum class Step { Begin, TakeMirror, Wait, Transfer, End };
  DownloadRoutine(HttpDownloader& owner, std::string subPath, std::uint64_t maxBytes);
  void StartAttempt();
  void EndAttempt();
  bool PollTransfer(int ioWaitMs);  // true when the attempt has ended
  void Evaluate();

  HttpDownloader& owner_;
  Step step_ = Step::Begin;
  int mirrorsTried_ = 0;
  std::string currentBaseUrl_;
  std::string subPath_;
  std::string fullUrl_;
  double waitSeconds_ = 0;
  std::uint64_t maxBytes_;
  struct Transfer;
  std::unique_ptr<Transfer> transfer_;
};


}  // namespace assets
