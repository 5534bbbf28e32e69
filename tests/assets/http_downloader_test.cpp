// HttpDownloader against a real HTTP server on 127.0.0.1.
#include "assets/http_downloader.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <fstream>
#include <mutex>
#include <thread>

#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/routine.h"
#include "engine/objects/gameobject.h"
#include "support/local_http_server.h"
#include "util/md5.h"

using assets::DownloadRoutine;
using assets::HttpDownloader;

namespace {

// A file server whose routes misbehave on purpose.
class TestServer {
 public:
  TestServer() {
    svr_.Get("/ok.bin", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(5000, 'x'), "application/octet-stream");
    });
    svr_.Get("/flaky.bin", [this](const httplib::Request&, httplib::Response& res) {
      if (flakyCalls_++ == 0) {
        res.status = 500;
        res.set_content("<html>server error</html>", "text/html");
        return;
      }
      res.set_content("good body", "application/octet-stream");
    });
    svr_.Get("/always500.bin", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard<std::mutex> lk(timesMu_);
      times_.push_back(engine::Clock::Get().Monotonic());
      res.status = 500;
      res.set_content("error page", "text/html");
    });
    // A file of no bytes at all.
    svr_.Get("/empty.bin", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(), "application/octet-stream");
    });
    // 100000 bytes without a declared length.
    svr_.Get("/chunked.bin", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("application/octet-stream", [](std::size_t offset, httplib::DataSink& sink) {
        if (offset >= 100000) {
          sink.done();
          return true;
        }
        const std::string part(10000, 'c');
        sink.write(part.data(), part.size());
        return true;
      });
    });
    // Declares 1000 bytes, sends 10 and closes the connection.
    svr_.Get("/truncated.bin", [](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000, "application/octet-stream",
                               [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset > 0) return false;
                                 sink.write("0123456789", 10);
                                 return true;
                               });
    });
    // Sends 10 of 1000 bytes, then stalls until released.
    svr_.Get("/stall.bin", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(1000, "application/octet-stream",
                               [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 if (offset == 0) {
                                   sink.write("0123456789", 10);
                                   return true;
                                 }
                                 std::unique_lock<std::mutex> lk(mu_);
                                 cv_.wait(lk, [this] { return released_; });
                                 return false;
                               });
    });
    // kPieces pieces of kPiece bytes; piece k is sent only once the test
    // has opened the gate past k (Open), so that the test knows how much
    // can have arrived by each frame.
    svr_.Get("/gated.bin", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(kPieces * kPiece, "application/octet-stream",
                               [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 const std::size_t k = offset / kPiece;
                                 {
                                   std::unique_lock<std::mutex> lk(mu_);
                                   cv_.wait(lk, [this, k] { return released_ || gate_ > k; });
                                   if (released_) return false;
                                 }
                                 const std::string piece = GatedPiece(k);
                                 sink.write(piece.data(), piece.size());
                                 return true;
                               });
    });
    port_ = test_support::ServeOnAnyPort(svr_, thread_);
  }
  static constexpr std::size_t kPieces = 8;
  static constexpr std::size_t kPiece = std::size_t{1} << 20;
  static std::string GatedPiece(std::size_t k) { return std::string(kPiece, static_cast<char>('a' + k)); }
  // Lets the server send the pieces below `pieces`.
  void Open(std::size_t pieces) {
    {
      std::lock_guard<std::mutex> lk(mu_);
      gate_ = pieces;
    }
    cv_.notify_all();
  }
  ~TestServer() {
    {
      std::lock_guard<std::mutex> lk(mu_);
      released_ = true;
    }
    cv_.notify_all();
    test_support::StopServing(svr_, thread_);
  }
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // When each request to /always500.bin came, by the test's clock. The
  // server's threads add to it while the test reads it.
  std::vector<double> Times() {
    std::lock_guard<std::mutex> lk(timesMu_);
    return times_;
  }
  std::size_t Attempts() { return Times().size(); }
  std::atomic<int> flakyCalls_{0};

 private:
  httplib::Server svr_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mu_;
  std::condition_variable cv_;
  bool released_ = false;
  std::size_t gate_ = 0;
  std::mutex timesMu_;
  std::vector<double> times_;
};

// Steps the routine, waiting for network activity but never for time: while
// the routine waits before an attempt the fake clock is moved on instead.
void Drive(DownloadRoutine& r, engine::ManualClock& clock, double stepSeconds = 0.5) {
  for (int i = 0; i < 100000 && r.MoveNext(5); ++i)
    if (r.waiting()) clock.Advance(stepSeconds);
}

// A port that refuses connections: bind one, remember it, close it.
int ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

}  // namespace

class HttpDownloaderTest : public ::testing::Test {
 protected:
  engine::ManualClock clock_{100.0};
  engine::ScopedClock scoped_{clock_};
  engine::LogCapture log_;
  TestServer server_;
};

TEST_F(HttpDownloaderTest, DownloadsAFileOnTheFirstAttempt) {
  HttpDownloader d({server_.base()});
  auto r = d.Download("ok.bin");
  Drive(*r, clock_);
  EXPECT_TRUE(d.isDone());
  EXPECT_EQ(d.error(), "");
  EXPECT_EQ(d.bytes(), std::string(5000, 'x'));
  EXPECT_FLOAT_EQ(d.progress(), 1.0f);
  EXPECT_EQ(log_.Count(engine::LogType::Warning), 0u);
}

TEST_F(HttpDownloaderTest, MissingFileFailsFiveTimesAndNeverKeepsTheErrorPage) {
  HttpDownloader d({server_.base()});
  auto r = d.Download("missing.bin");
  Drive(*r, clock_);
  EXPECT_TRUE(d.isDone());
  EXPECT_NE(d.error().find("404"), std::string::npos) << d.error();
  EXPECT_EQ(d.bytes(), "");
  for (int i = 1; i <= 5; ++i)
    EXPECT_TRUE(log_.Contains(engine::LogType::Warning,
                              "[HttpDownloader]" + server_.base() + "missing.bin,error:" + d.error() +
                                  ",retry:" + std::to_string(i)));
  EXPECT_EQ(log_.Count(engine::LogType::Warning), 5u);
}

TEST_F(HttpDownloaderTest, ServerErrorOnceThenSuccessOnTheSecondAttempt) {
  HttpDownloader d({server_.base()});
  auto r = d.Download("flaky.bin");
  Drive(*r, clock_);
  EXPECT_EQ(d.error(), "");
  EXPECT_EQ(d.bytes(), "good body");
  EXPECT_EQ(server_.flakyCalls_.load(), 2);
  EXPECT_TRUE(log_.Contains(engine::LogType::Warning, ",retry:1"));
  EXPECT_EQ(log_.Count(engine::LogType::Warning), 1u);
}

TEST_F(HttpDownloaderTest, BackOffScheduleIsZeroOneTwoFourEightSeconds) {
  HttpDownloader d({server_.base()});
  auto r = d.Download("always500.bin");
  Drive(*r, clock_, 0.25);
  const std::vector<double> times = server_.Times();
  ASSERT_EQ(times.size(), 5u);
  const double expected[] = {0, 1, 3, 7, 15};  // cumulative waits
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(times[i] - 100.0, expected[i]) << i;
  EXPECT_NE(d.error().find("500"), std::string::npos);
}

TEST_F(HttpDownloaderTest, NoAttemptStartsBeforeItsWaitIsOver) {
  HttpDownloader d({server_.base()});
  auto r = d.Download("always500.bin");
  while (server_.Attempts() < 2) {
    ASSERT_TRUE(r->MoveNext(5));
    if (r->waiting() && server_.Attempts() < 2) clock_.Advance(0.5);
  }
  // Third attempt is due 2 s after the second: 1.9 s on is not enough.
  while (!r->waiting()) r->MoveNext(5);
  clock_.Advance(1.9);
  for (int i = 0; i < 20; ++i) r->MoveNext(1);
  EXPECT_EQ(server_.Attempts(), 2u);
  clock_.Advance(0.1);
  while (server_.Attempts() < 3) r->MoveNext(5);
  EXPECT_EQ(server_.Attempts(), 3u);
}

TEST_F(HttpDownloaderTest, ABodyPastItsExpectedSizeIsAFailedAttempt) {
  const struct {
    const char* path;
    std::uint64_t maxBytes;
    std::size_t size;  // of the body when it is within the limit, else 0
  } cases[] = {
      {"ok.bin", 4999, 0},         // declared length past the limit
      {"chunked.bin", 25000, 0},   // no declared length: stops once past it
      {"ok.bin", 5000, 5000},      // exactly the expected size
      {"chunked.bin", 100000, 100000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " " + std::to_string(c.maxBytes));
    engine::LogCapture log;
    HttpDownloader d({server_.base()});
    auto r = d.Download(c.path, c.maxBytes);
    Drive(*r, clock_);
    EXPECT_TRUE(d.isDone());
    if (c.size == 0) {
      EXPECT_EQ(d.error(), "HttpDownloader body larger than " + std::to_string(c.maxBytes) + " bytes");
      EXPECT_EQ(d.bytes(), "");
      EXPECT_EQ(log.Count(engine::LogType::Warning), 5u);
    } else {
      EXPECT_EQ(d.error(), "");
      EXPECT_EQ(d.bytes().size(), c.size);
    }
  }
}

TEST_F(HttpDownloaderTest, TruncatedBodyIsAFailedAttempt) {
  HttpDownloader d({server_.base()});
  auto r = d.Download("truncated.bin");
  Drive(*r, clock_);
  EXPECT_TRUE(d.isDone());
  EXPECT_FALSE(d.error().empty());
  EXPECT_EQ(d.bytes(), "");
  EXPECT_EQ(log_.Count(engine::LogType::Warning), 5u);
}

TEST_F(HttpDownloaderTest, StalledTransferTimesOutAfterTenSecondsWithoutProgress) {
  HttpDownloader d({server_.base()});
  auto r = d.Download("stall.bin");
  // Wait (on the network, not on time) for the first ten bytes.
  while (d.progress() <= 0.0f) ASSERT_TRUE(r->MoveNext(5));
  EXPECT_NEAR(d.progress(), 0.01f, 1e-6);
  clock_.Advance(10.0);  // exactly the limit: not yet over
  r->MoveNext(1);
  EXPECT_FALSE(r->waiting());
  EXPECT_FALSE(log_.Contains("HttpDownloader timeout"));
  clock_.Advance(0.5);
  r->MoveNext(1);
  EXPECT_TRUE(log_.Contains(engine::LogType::Warning, ",error:HttpDownloader timeout,retry:1"));
  EXPECT_TRUE(r->waiting());
  EXPECT_EQ(d.error(), "HttpDownloader timeout");
}

namespace {
// Steps a download once a frame, as the resource update does.
engine::Routine FetchEachFrame(HttpDownloader& d, std::string path, bool& ended) {
  std::unique_ptr<DownloadRoutine> fetch = d.Download(std::move(path));
  while (fetch->MoveNext()) co_await engine::NextFrame{};
  ended = true;
}
struct FetchHost : engine::Behaviour {};
}  // namespace

// The app sent to the background in the middle of a transfer: on a phone the
// transfer's thread is held with the rest of the app, and what the server
// sent meanwhile is read only after the first frames back. The minute away
// is no stall: the attempt goes on and the file arrives whole, first time.
TEST_F(HttpDownloaderTest, AMinuteInTheBackgroundIsNoStall) {
  engine::ResetWorld();
  auto* host = engine::GameObject::Create("fetch")->AddComponent<FetchHost>();
  HttpDownloader d({server_.base()});
  bool ended = false;
  // The routine goes with the world before the downloader it steps.
  struct WorldReset {
    ~WorldReset() { engine::ResetWorld(); }
  } worldReset;
  server_.Open(1);
  host->StartRoutine(FetchEachFrame(d, "gated.bin", ended));
  auto frames = [this](const std::function<bool()>& done) {
    for (int i = 0; i < 5000 && !done(); ++i) {
      engine::Engine::Get().Step(0.02f);
      clock_.Advance(0.001);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  };
  ASSERT_TRUE(frames([&d] { return d.progress() > 0.0f; }));
  engine::Engine::Get().SendApplicationPause(true);
  clock_.Advance(60.0);
  engine::Engine::Get().SendApplicationPause(false);
  engine::Engine::Get().Step(60.0f);
  for (int i = 0; i < 3; ++i) engine::Engine::Get().Step(0.02f);
  EXPECT_FALSE(log_.Contains("HttpDownloader timeout"));
  server_.Open(TestServer::kPieces);
  EXPECT_TRUE(frames([&ended] { return ended; }));
  EXPECT_EQ(d.error(), "");
  EXPECT_EQ(d.bytes().size(), TestServer::kPieces * TestServer::kPiece);
  EXPECT_EQ(log_.Count(engine::LogType::Warning), 0u);
}

TEST_F(HttpDownloaderTest, FailedMirrorMovesToTheTailAndTheNextOneAnswers) {
  std::string dead = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
  std::string third = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
  HttpDownloader d({dead, server_.base(), third});
  auto r = d.Download("ok.bin");
  Drive(*r, clock_);
  EXPECT_EQ(d.error(), "");
  EXPECT_EQ(d.bytes().size(), 5000u);
  EXPECT_EQ(log_.Count(engine::LogType::Warning), 5u);
  std::deque<std::string> expected{server_.base(), third, dead};
  EXPECT_EQ(d.urlQueue(), expected);
}

TEST_F(HttpDownloaderTest, AllMirrorsFailingLeavesTheQueueInItsOrderAndKeepsOldBytes) {
  HttpDownloader d({server_.base()});
  auto ok = d.Download("ok.bin");
  Drive(*ok, clock_);
  std::string a = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/";
  HttpDownloader two({a, server_.base()});
  auto r = two.Download("missing.bin");
  Drive(*r, clock_);
  EXPECT_TRUE(two.isDone());
  EXPECT_NE(two.error().find("404"), std::string::npos);
  std::deque<std::string> expected{a, server_.base()};
  EXPECT_EQ(two.urlQueue(), expected);
  // The first object's earlier body stays after a later failure.
  auto miss = d.Download("missing.bin");
  Drive(*miss, clock_);
  EXPECT_FALSE(d.error().empty());
  EXPECT_EQ(d.bytes().size(), 5000u);
}

namespace {

// A large body streamed to a file arrives over many frames: each frame's
// step only looks at the transfer, so the progress rises frame after frame
// while the server sends piece after piece; the file is whole, hashed on the
// way, and nothing stands under its name before the verdict has kept it.
TEST_F(HttpDownloaderTest, ALargeTransferToAFileSpreadsOverManyFrames) {
  const std::string dir = ::testing::TempDir() + "zq_http_gated_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  const std::string path = dir + "/sub/gated.bin";
  std::string whole;
  for (std::size_t k = 0; k < TestServer::kPieces; ++k) whole += TestServer::GatedPiece(k);
  const std::string md5 = util::Md5Hex(whole);
  std::uint64_t judgedSize = 0;
  HttpDownloader d({server_.base()});
  auto r = d.DownloadToFile("gated.bin", whole.size(), path, [&judgedSize, md5](std::uint64_t size, const std::string& got) {
    judgedSize = size;
    return got == md5 ? std::string() : std::string("md5 mismatch");
  });
  std::size_t opened = 1;
  server_.Open(opened);
  int frames = 0, rising = 0;
  float last = 0;
  while (r->MoveNext(5)) {
    ASSERT_LT(++frames, 100000);
    // Before the server may send the last piece, nothing stands under the name.
    if (opened < TestServer::kPieces) {
      EXPECT_FALSE(std::filesystem::exists(path));
    }
    // Once a piece has been seen the next one may come.
    if (d.progress() > last) {
      last = d.progress();
      ++rising;
      const auto seen = static_cast<std::size_t>(d.progress() * TestServer::kPieces + 0.001f);
      if (seen >= opened && opened < TestServer::kPieces) server_.Open(++opened);
    }
  }
  EXPECT_GE(rising, static_cast<int>(TestServer::kPieces) - 1);
  EXPECT_GE(frames, rising);
  EXPECT_EQ(d.error(), "");
  EXPECT_EQ(d.rejected(), "");
  EXPECT_EQ(judgedSize, whole.size());
  EXPECT_EQ(d.fileSize(), whole.size());
  EXPECT_EQ(d.fileMd5(), md5);
  EXPECT_EQ(d.bytes(), "");  // nothing of it was held in memory
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == whole);
  // Only the file itself: its temporary copy went with the rename.
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir + "/sub")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
  std::filesystem::remove_all(dir);
}

// A whole body the verdict refuses is removed: nothing under its name or
// beside it, the reason kept, and no failed attempt (the caller decides).
TEST_F(HttpDownloaderTest, ABodyTheVerdictRefusesLeavesNothingOnDisk) {
  const std::string dir = ::testing::TempDir() + "zq_http_refused_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  HttpDownloader d({server_.base()});
  auto r = d.DownloadToFile("ok.bin", 10000, dir + "/ok.bin",
                            [](std::uint64_t size, const std::string&) { return "size " + std::to_string(size); });
  Drive(*r, clock_);
  EXPECT_EQ(d.error(), "");
  EXPECT_EQ(d.rejected(), "size 5000");
  EXPECT_FALSE(std::filesystem::exists(dir + "/ok.bin"));
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

// A file of no bytes, expected so by its caller (a limit of 0 bytes), is a
// whole body: kept under its name, empty, with the MD5 of nothing, and the
// download at its end.
TEST_F(HttpDownloaderTest, AnEmptyFileIsKeptWithTheDigestOfNothing) {
  const std::string dir = ::testing::TempDir() + "zq_http_empty_" + std::to_string(::getpid());
  std::filesystem::remove_all(dir);
  const std::string nothing = util::Md5Hex(std::string());
  HttpDownloader d({server_.base()});
  std::uint64_t judged = 1;
  std::string judgedMd5;
  auto r = d.DownloadToFile("empty.bin", 0, dir + "/empty.bin", [&](std::uint64_t size, const std::string& md5) {
    judged = size;
    judgedMd5 = md5;
    return std::string();
  });
  Drive(*r, clock_);
  EXPECT_EQ(d.error(), "");
  EXPECT_EQ(d.rejected(), "");
  EXPECT_TRUE(d.isDone());
  EXPECT_EQ(d.progress(), 1.0f);
  EXPECT_EQ(judged, 0u);
  EXPECT_EQ(judgedMd5, nothing);
  EXPECT_EQ(d.fileSize(), 0u);
  EXPECT_EQ(d.fileMd5(), nothing);
  ASSERT_TRUE(std::filesystem::is_regular_file(dir + "/empty.bin"));
  EXPECT_EQ(std::filesystem::file_size(dir + "/empty.bin"), 0u);
  EXPECT_EQ(util::Md5OfFile(dir + "/empty.bin").value_or(""), nothing);
  std::filesystem::remove_all(dir);
}

}  // namespace
