#pragma once
// Fetches one file at a time over HTTP from a list of mirrors, into memory
// (lists, small texts) or streamed to a file (bundles). Each mirror gets five
// attempts after waits of 0, 1, 2, 4 and 8 seconds; an attempt whose transfer
// makes no progress for more than 10 seconds is given up. A download to a
// file runs each attempt's transfer on a thread of its own at the speed of
// the wire; the routine, stepped once per frame, only looks at how far it has
// come, so no frame waits on the network, the disk or the hashing. A small
// download into memory advances on libcurl's multi interface in the frames
// that step it (a bounded amount each).
//
// A download to a file writes the body to a temporary name beside the target
// as it arrives, hashing it on the way (MD5), so its memory is one receive
// buffer whatever the size. Once the body is whole the caller's verdict
// (size and digest) decides: a kept file is flushed, renamed into place and
// its folder flushed before the routine reports it; a refused one is removed.
//
// A write that fails for want of space ends the download at once (noSpace):
// another attempt or mirror would only fail the same way.
//
// Waits and the stall limit are measured on engine::Clock's monotonic time:
// real time in the client, a ManualClock in tests. An HTTP status outside
// 2xx is a failed attempt: an error page is never handed over as the file.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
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
  // Seconds without progress after which an attempt is given up (the time
  // the app spends in the background does not count).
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

  // What a download to a file must be to be kept: "" keeps it, any other
  // text is the reason it is refused. Runs on the transfer's thread once the
  // body is whole, so it may only read what it holds itself.
  using Verdict = std::function<std::string(std::uint64_t size, const std::string& md5)>;
  // The same download streamed to `path` (folders made as needed). On
  // success the file is in place and durable, fileSize() and fileMd5()
  // describe it; a refused body leaves `rejected()` set and nothing on disk.
  // `expectedBytes` (0: not known) is the size the caller expects the body
  // to have: the progress of a body whose length the server does not
  // declare (sent in chunks) is measured against it.
  std::unique_ptr<DownloadRoutine> DownloadToFile(std::string subPath, std::uint64_t maxBytes, std::string path,
                                                  Verdict verdict = {}, std::uint64_t expectedBytes = 0);

  // The body of the most recent successful download into memory (kept
  // across failures).
  const std::string& bytes() const { return bytes_; }
  // Size and MD5 of the most recent file a download to a file kept.
  std::uint64_t fileSize() const { return fileSize_; }
  const std::string& fileMd5() const { return fileMd5_; }
  // Why the verdict refused the last whole body ("" when it did not).
  const std::string& rejected() const { return rejected_; }
  // Empty after success; the last attempt's error text after failure.
  const std::string& error() const { return error_; }
  // The last attempt failed because nothing answered at the address (no
  // server listening, or a name that does not resolve).
  bool unreachable() const { return unreachable_; }
  // A download to a file stopped because its folder's disk is full (or the
  // user's quota spent): no attempt is made again and no other mirror tried,
  // since none would find room; nothing is logged, the caller says it once.
  bool noSpace() const { return noSpace_; }
  bool isDone() const { return isDone_; }
  // Highest fraction of the body received in the current attempt (0..1):
  // of its declared length, else of the size the caller expects; 0 until the
  // body is whole when neither is known.
  float progress() const { return progress_; }
  // The mirror queue; its head is the mirror in use.
  const std::deque<std::string>& urlQueue() const { return urlQueue_; }

 private:
  friend class DownloadRoutine;
  std::deque<std::string> urlQueue_;
  double waitStart_ = 0;
  int attemptIndex_ = 0;
  double lastRise_ = 0;  // monotonic time (less the time away) of the last rise of received bytes
  bool isTimeout_ = false;
  bool unreachable_ = false;
  bool noSpace_ = false;
  std::string bytes_;
  std::uint64_t fileSize_ = 0;
  std::string fileMd5_;
  std::string rejected_;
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
  DownloadRoutine(HttpDownloader& owner, std::string subPath, std::uint64_t maxBytes, std::string path,
                  HttpDownloader::Verdict verdict, std::uint64_t expectedBytes);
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
  std::uint64_t expectedBytes_;  // 0: not known
  std::string path_;  // empty: into memory
  HttpDownloader::Verdict verdict_;
  struct Transfer;
  std::unique_ptr<Transfer> transfer_;
};


}  // namespace assets
