#include "core/thread_manager.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>

#include "core/facade.h"
#include "core/names.h"
#include "engine/core/clock.h"
#include "engine/core/server_wait.h"
#include "engine/core/debug.h"
#include "util/http.h"

namespace core {

namespace {

std::string ParamText(const std::vector<std::any>& params, std::size_t i) {
  if (i >= params.size()) return {};
  return BodyToString(params[i]) == "null" ? std::string() : BodyToString(params[i]);
}

// Only web addresses are fetched.
bool IsWebAddress(const std::string& url) {
  return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
}

// The destination must be a plain absolute file path: no parent steps that
// could lead a queued job's path out of the folder it names.
bool IsSafeDestination(const std::string& file) {
  if (file.empty()) return false;
  std::filesystem::path p(file);
  if (!p.is_absolute() || !p.has_filename()) return false;
  for (const auto& part : p) {
    if (part == "..") return false;
  }
  return true;
}

struct Transfer {
  ThreadManager* owner;
  std::function<void(curl_off_t)> onProgress;
  const std::atomic<bool>* stopping;
};

int OnXfer(void* user, curl_off_t /*dltotal*/, curl_off_t dlnow, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  if (t->stopping->load()) return 1;  // aborts the transfer
  if (dlnow > 0) t->onProgress(dlnow);
  return 0;
}

std::size_t OnWrite(char* data, std::size_t size, std::size_t n, void* user) {
  return std::fwrite(data, size, n, static_cast<std::FILE*>(user)) * size;
}

}  // namespace

std::mutex& ThreadManager::JobLock() {
  static std::mutex m;
  return m;
}

std::deque<ThreadEvent>& ThreadManager::Jobs() {
  static std::deque<ThreadEvent> q;
  return q;
}

ThreadManager::ThreadManager() = default;

ThreadManager::~ThreadManager() { Shutdown(); }

void ThreadManager::Awake() {
  CachedFacade();  // filled here, on the main thread, before any report
  reportSink_ = [this](const NotiData& d) { Report(d); };
}

void ThreadManager::Start() {
  if (started_) return;
  started_ = true;
  stopping_ = false;
  worker_ = std::thread([this] { WorkerLoop(); });
}

void ThreadManager::OnDestroy() { Shutdown(); }

void ThreadManager::PostToMain(std::function<void()> work) {
  if (!work) return;
  std::lock_guard<std::mutex> l(mainLock_);
  mainQueue_.push_back(std::move(work));
}

void ThreadManager::Update() {
  {
    std::lock_guard<std::mutex> l(mainLock_);
    if (mainQueue_.empty()) return;
    mainRunning_.swap(mainQueue_);
  }
  for (auto& w : mainRunning_) w();
  mainRunning_.clear();
}

void ThreadManager::Shutdown() {
  stopping_ = true;
  if (worker_.joinable()) worker_.join();
  std::vector<std::thread> running;
  {
    std::lock_guard<std::mutex> l(downloadsLock_);
    running.swap(downloads_);
  }
  for (auto& t : running) {
    if (t.joinable()) t.join();
  }
}

void ThreadManager::AddEvent(ThreadEvent job, ReportCallback callback) {
  std::lock_guard<std::mutex> l(JobLock());
  {
    std::lock_guard<std::mutex> c(callbackLock_);
    reportCallback_ = callback ? std::make_shared<const ReportCallback>(std::move(callback)) : nullptr;
  }
  Jobs().push_back(std::move(job));
}

void ThreadManager::WorkerLoop() {
  bool first = true;
  while (!stopping_.load()) {
    if (!first) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    first = false;
    std::lock_guard<std::mutex> l(JobLock());
    if (Jobs().empty()) continue;
    ThreadEvent job = std::move(Jobs().front());
    Jobs().pop_front();
    try {
      Handle(job);
    } catch (const std::exception& e) {
      engine::Debug::LogError(e.what());
    }
  }
}

void ThreadManager::Handle(ThreadEvent& job) {
  static const std::map<std::string, int> jobKinds = {{"UpdateExtract", 0}, {"UpdateDownload", 1}};
  auto it = jobKinds.find(job.Key);
  if (it == jobKinds.end()) return;
  if (it->second == 0) {
    ExtractJob(job);
  } else {
    DownloadJob(job);
  }
}

void ThreadManager::ExtractJob(const ThreadEvent& job) {
  engine::Debug::LogWarning("Thread evParams: >>" + std::to_string(job.evParams.size()));
  Report(NotiData(std::string(NotiConst::UPDATE_DOWNLOAD), std::any()));
}

void ThreadManager::DownloadJob(const ThreadEvent& job) {
  std::string url = ParamText(job.evParams, 0);
  std::string file = ParamText(job.evParams, 1);
  if (!IsWebAddress(url)) {
    engine::Debug::LogError("ThreadManager download refused, not a web address: " + url);
    return;
  }
  if (!IsSafeDestination(file)) {
    engine::Debug::LogError("ThreadManager download refused, unsafe destination: " + file);
    return;
  }
  ++activeDownloads_;
  std::lock_guard<std::mutex> l(downloadsLock_);
  downloads_.emplace_back([this, url = std::move(url), file = std::move(file)]() mutable {
    RunDownload(std::move(url), std::move(file));
    --activeDownloads_;
  });
}

void ThreadManager::RunDownload(std::string url, std::string file) {
  // The game waits for the server until this download has ended.
  const engine::ServerWait wait;
  // Each download measures its own speed from its own start.
  const double started = engine::Clock::Get().Monotonic();
  const std::string temp = file + ".download";
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) {
    engine::Debug::LogError("ThreadManager download cannot write " + temp);
    return;
  }
  util::HttpOptions o;
  o.protocols = "http,https";
  o.followRedirects = true;
  // A few hops, as the update's own downloads take: this libcurl follows a
  // server that sends the download round a loop for as long as it answers.
  o.maxRedirects = 5;
  o.redirectProtocols = "http,https";
  o.failOnHttpError = true;
  util::CurlEasy easy = util::NewHttpRequest(url, o);
  CURL* curl = easy.get();
  if (!curl) {
    std::fclose(out);
    std::remove(temp.c_str());
    engine::Debug::LogError("ThreadManager download: no web client");
    return;
  }
  Transfer t{this,
             [this, started](curl_off_t bytes) {
               const double elapsed = engine::Clock::Get().Monotonic() - started;
               const double speed = elapsed > 0.0 ? static_cast<double>(bytes) * (1.0 / 1024.0) / elapsed : 0.0;
               char buf[64];
               std::snprintf(buf, sizeof buf, "%.2f kb/s", speed);
               Report(NotiData(std::string(NotiConst::UPDATE_PROGRESS), std::string(buf)));
             },
             &stopping_};
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnWrite);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnXfer);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);
  const CURLcode rc = curl_easy_perform(curl);
  curl_off_t received = 0, expected = -1;
  curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &received);
  curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &expected);
  easy.reset();
  const bool closed = std::fclose(out) == 0;
  const bool complete = rc == CURLE_OK && closed && (expected < 0 || received == expected);
  if (!complete) {
    std::remove(temp.c_str());
    engine::Debug::LogError("ThreadManager download failed: " + url + " (" +
                            (rc == CURLE_OK ? std::string("incomplete") : std::string(curl_easy_strerror(rc))) + ")");
    return;
  }
  std::error_code ec;
  std::filesystem::rename(temp, file, ec);
  if (ec) {
    std::remove(temp.c_str());
    engine::Debug::LogError("ThreadManager download cannot replace " + file + ": " + ec.message());
    return;
  }
  // Completion is reported only once the whole file is in place.
  Report(NotiData(std::string(NotiConst::UPDATE_DOWNLOAD), file));
}

void ThreadManager::Report(const NotiData& data) {
  std::shared_ptr<const ReportCallback> cb;
  {
    std::lock_guard<std::mutex> c(callbackLock_);
    cb = reportCallback_;
  }
  if (cb) (*cb)(data);
  CachedFacade().SendMessageCommand(data.evName, data.evParam);
  // A callback that AddEvent replaced while this report ran may be held by
  // this report alone now. What it holds was made on the main thread (a
  // script's function, a reference into the script state), and goes there:
  // the copies are let go under the lock, so the last one knows it is.
  std::lock_guard<std::mutex> c(callbackLock_);
  if (cb && cb.use_count() == 1) {
    PostToMain([replaced = std::move(cb)] {});
  } else {
    cb.reset();
  }
}

}  // namespace core
