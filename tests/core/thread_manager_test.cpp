// The thread manager's jobs and downloads against a local HTTP server.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core_fixture.h"
#include "core/names.h"
#include "core/startup_command.h"
#include "core/thread_manager.h"
#include "engine/core/clock.h"
#include "support/local_http_server.h"

namespace core::testing {
namespace {

namespace fs = std::filesystem;

class Threads : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    dir = fs::temp_directory_path() / ("zq_core_thread_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    server.Get("/file.bin", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(body, "application/octet-stream");
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    port = test_support::ServeOnAnyPort(server, serverThread);
    engine::GameObject::Create("GameManager");
    view = engine::GameObject::Create("GlobalGenerator")->AddComponent<AppView>();
    tm = AppFacade::Instance().AddManager<ThreadManager>(ManagerName::Thread);
    Frames(1);  // Start: the worker runs
  }
  void TearDown() override {
    tm->Shutdown();
    test_support::StopServing(server, serverThread);
    fs::remove_all(dir);
    CoreTest::TearDown();
  }
  std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
  // Waits for a report name (the work runs on other threads).
  bool WaitFor(const std::string& name, int count = 1) {
    for (int i = 0; i < 5000; ++i) {
      {
        std::lock_guard<std::mutex> l(lock);
        if (std::count(names.begin(), names.end(), name) >= count) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  ThreadManager::ReportCallback Recorder() {
    return [this](const NotiData& d) {
      std::lock_guard<std::mutex> l(lock);
      names.push_back(d.evName);
      params.push_back(BodyToString(d.evParam));
    };
  }

  fs::path dir;
  std::string body = std::string(200000, 'z');
  httplib::Server server;
  int port = 0;
  std::thread serverThread;
  AppView* view = nullptr;
  ThreadManager* tm = nullptr;
  std::mutex lock;
  std::vector<std::string> names, params;
};

TEST_F(Threads, DownloadReportsProgressThenTheFinishedFile) {
  const std::string file = (dir / "file.bin").string();
  tm->AddEvent({"UpdateDownload", {Url("/file.bin"), file}}, Recorder());
  ASSERT_TRUE(WaitFor("UpdateDownload"));
  std::lock_guard<std::mutex> l(lock);
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names.front(), "UpdateProgress");
  EXPECT_NE(params.front().find(" kb/s"), std::string::npos);
  EXPECT_EQ(params.back(), file);
  std::ifstream in(file, std::ios::binary);
  std::string got((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(got, body);
  EXPECT_FALSE(fs::exists(file + ".download"));
  EXPECT_EQ(view->UpdateDownloadText(), file);  // the facade message reached the view
}

// The view is destroyed on the main thread while the download's reports go
// on arriving on its own thread: none reaches the destroyed view (a report
// that has read the view's entry before the destruction is let finish
// first), and the download still lands.
TEST_F(Threads, AViewDestroyedWhileADownloadReportsIsNoLongerCalled) {
  server.Get("/slow.bin", [](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider("application/octet-stream", [](std::size_t, httplib::DataSink& sink) {
      const std::string chunk(4096, 's');
      for (int i = 0; i < 100; ++i) {
        if (!sink.write(chunk.data(), chunk.size())) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
      }
      sink.done();
      return true;
    });
  });
  const std::string file = (dir / "slow.bin").string();
  tm->AddEvent({"UpdateDownload", {Url("/slow.bin"), file}}, Recorder());
  ASSERT_TRUE(WaitFor("UpdateProgress", 3));
  engine::Object::Destroy(view->gameObject());
  view = nullptr;
  Frames(1);  // the view goes while the reports are still arriving
  for (int i = 0; i < 60; ++i) {
    view = engine::GameObject::Create("GlobalGenerator")->AddComponent<AppView>();
    Frames(1);
    engine::Object::Destroy(view->gameObject());
    Frames(1);
  }
  view = engine::GameObject::Create("GlobalGenerator")->AddComponent<AppView>();
  Frames(1);
  ASSERT_TRUE(WaitFor("UpdateDownload"));
  EXPECT_EQ(fs::file_size(file), 409600u);
  EXPECT_EQ(view->UpdateDownloadText(), file);  // the view made afterwards hears it
}

TEST_F(Threads, AFailedDownloadIsNotReportedAsFinished) {
  engine::LogCapture log;
  const std::string file = (dir / "missing.bin").string();
  tm->AddEvent({"UpdateDownload", {Url("/missing"), file}}, Recorder());
  // An extract job queued after it reports once the worker has got to it.
  tm->AddEvent({"UpdateExtract", {1, 2}}, Recorder());
  ASSERT_TRUE(WaitFor("UpdateDownload"));
  for (int i = 0; i < 5000 && tm->ActiveDownloads() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  std::lock_guard<std::mutex> l(lock);
  EXPECT_EQ(std::count(names.begin(), names.end(), "UpdateDownload"), 1);  // the extract job's report only
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(file + ".download"));
}

// A server whose address sends the download back to itself: the download
// gives up after a few hops (it followed the loop for as long as the server
// answered) and nothing is reported as finished.
TEST_F(Threads, ADownloadSentRoundARedirectLoopGivesUp) {
  engine::LogCapture log;
  std::atomic<int> hops{0};
  server.Get("/loop", [&hops](const httplib::Request&, httplib::Response& res) {
    ++hops;
    res.set_redirect("/loop");
  });
  const std::string file = (dir / "loop.bin").string();
  tm->AddEvent({"UpdateDownload", {Url("/loop"), file}}, Recorder());
  for (int i = 0; i < 5000 && (tm->ActiveDownloads() > 0 || hops.load() == 0); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(tm->ActiveDownloads(), 0) << "still following after " << hops.load() << " hops";
  EXPECT_LE(hops.load(), 6);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "ThreadManager download failed"));
  std::lock_guard<std::mutex> l(lock);
  EXPECT_EQ(std::count(names.begin(), names.end(), "UpdateDownload"), 0);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_FALSE(fs::exists(file + ".download"));
}

TEST_F(Threads, UnsafeJobsAreRefused) {
  engine::LogCapture log;
  tm->AddEvent({"UpdateDownload", {std::string("file:///etc/passwd"), (dir / "x").string()}}, Recorder());
  tm->AddEvent({"UpdateDownload", {Url("/file.bin"), (dir / ".." / "escape.bin").string()}}, Recorder());
  tm->AddEvent({"UpdateExtract", {}}, Recorder());
  ASSERT_TRUE(WaitFor("UpdateDownload"));
  EXPECT_EQ(tm->ActiveDownloads(), 0);
  EXPECT_FALSE(fs::exists(dir.parent_path() / "escape.bin"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "not a web address"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "unsafe destination"));
}

TEST_F(Threads, EachDownloadMeasuresItsSpeedFromItsOwnStart) {
  engine::ManualClock clock;
  engine::ScopedClock scoped(clock);
  const std::string a = (dir / "a.bin").string(), b = (dir / "b.bin").string();
  tm->AddEvent({"UpdateDownload", {Url("/file.bin"), a}}, Recorder());
  ASSERT_TRUE(WaitFor("UpdateDownload"));
  clock.Advance(1000.0);  // a long pause between two downloads
  {
    std::lock_guard<std::mutex> l(lock);
    names.clear();
    params.clear();
  }
  tm->AddEvent({"UpdateDownload", {Url("/file.bin"), b}}, Recorder());
  ASSERT_TRUE(WaitFor("UpdateDownload"));
  std::lock_guard<std::mutex> l(lock);
  // The clock did not move during the second download: no elapsed time,
  // so no speed, rather than bytes over the 1000 s since the first.
  for (std::size_t i = 0; i + 1 < params.size(); ++i) EXPECT_EQ(params[i], "0.00 kb/s");
}

}  // namespace
}  // namespace core::testing
