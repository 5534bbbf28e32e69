#pragma once
// The thread manager ("ThreadManager"): runs queued jobs on a worker thread
// of its own and downloads files (libcurl) on download threads, reporting
// progress and completion as NotiData records that go both to the callback
// of the most recent job and, as facade messages, to the listening views.
// Reports run on the thread that produced them.
#include <atomic>
#include <any>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/base.h"
#include "core/message.h"

namespace core {

struct ThreadEvent {
  std::string Key;
  std::vector<std::any> evParams;
};

class ThreadManager : public Manager {
 public:
  using ReportCallback = std::function<void(const NotiData&)>;

  ThreadManager();
  ~ThreadManager() override;

  // Queues a job; the callback replaces the earlier one for every later report.
  void AddEvent(ThreadEvent job, ReportCallback callback);

  // Runs the work on the main thread, at the manager's next frame (for
  // report handlers that must not run on a background thread, such as
  // script functions).
  void PostToMain(std::function<void()> work);

  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  // Downloads that have not finished yet.
  int ActiveDownloads() const { return activeDownloads_.load(); }
  // Stops the worker and waits for running downloads (also on destroy).
  void Shutdown();

 private:
  void WorkerLoop();
  void Handle(ThreadEvent& job);
  void ExtractJob(const ThreadEvent& job);
  void DownloadJob(const ThreadEvent& job);
  void RunDownload(std::string url, std::string file);
  void Report(const NotiData& data);

  static std::mutex& JobLock();
  static std::deque<ThreadEvent>& Jobs();

  std::thread worker_;
  std::atomic<bool> stopping_{false};
  bool started_ = false;
  std::mutex callbackLock_;
  // Shared with the reports under way, so that the one that holds a
  // replaced callback last can hand it to the main thread (see Report).
  std::shared_ptr<const ReportCallback> reportCallback_;
  std::mutex downloadsLock_;
  std::vector<std::thread> downloads_;
  std::atomic<int> activeDownloads_{0};
  std::function<void(const NotiData&)> reportSink_;
  std::mutex mainLock_;
  std::vector<std::function<void()>> mainQueue_;
  std::vector<std::function<void()>> mainRunning_;
};

}  // namespace core
