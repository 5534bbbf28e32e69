// The script download service on the engine's routines against the local file server.
#include "assets/download_manager.h"

#include <gtest/gtest.h>

#include <thread>

#include "assets/test_util.h"
#include "assets/ui_layer.h"
#include "devtools/fileserver.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"

using assets::DownloadManager;

// The UI as the download service meets it: counts the overlay and keeps
// the retry box's answers for the test to give.
class DownloadManagerTest : public ::testing::Test, public assets::IUiLayer {
 protected:
  void ShowWaiting() override { ++shown_; }
  void HideWaiting() override { ++hidden_; }
  void AskRetry(const std::string& text, std::function<void()> ok, std::function<void()> cancel) override {
    asked_.push_back(text);
    ok_ = std::move(ok);
    cancel_ = std::move(cancel);
  }
  void ShowRetryBox(const std::string&, std::function<void()>) override {}
  void CloseMessageBox() override {
    if (closeMessageBox_) closeMessageBox_();
  }

  void SetUp() override {
    engine::ResetWorld();
    dir_.Write("srv/notice.txt", "公告 text");
    server_ = std::make_unique<devtools::FileServer>(dir_.path() / "srv");
    ASSERT_GT(server_->Start(), 0);
    DownloadManager::hooks().hintText = [](int id) { return "hint " + std::to_string(id); };
    assets::SetUiLayer(this);
    dm_ = engine::GameObject::Create("DownloadManager")->AddComponent<DownloadManager>();
  }
  void TearDown() override {
    engine::ResetWorld();
    server_->Stop();
  }
  template <class F>
  bool Frames(F done, int max = 5000) {
    for (int i = 0; i < max && !done(); ++i) {
      engine::Engine::Get().Step(0.02f);
      // Moves the downloader's back-off waits along (15 s in all: 150
      // frames) while its stall limit (10 s) stays 100 frames away, far
      // longer than a transfer on loopback even on a loaded machine.
      clock_.Advance(0.1);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  assets_test::TempDir dir_;
  engine::ManualClock clock_{50.0};
  engine::ScopedClock scoped_{clock_};
  engine::LogCapture log_;
  std::unique_ptr<devtools::FileServer> server_;
  DownloadManager* dm_ = nullptr;
  int shown_ = 0, hidden_ = 0;
  std::vector<std::string> asked_;
  std::function<void()> ok_, cancel_;
  std::function<void()> closeMessageBox_;
};

TEST_F(DownloadManagerTest, DeliversTheTextUnderRisingIdsWithTheOverlayAroundIt) {
  std::string a, b;
  EXPECT_EQ(dm_->HttpDownload(server_->BaseUrl(), "notice.txt", [&](const std::string& t) { a = t; }, 7), 1);
  EXPECT_EQ(dm_->HttpDownload(server_->BaseUrl(), "notice.txt", [&](const std::string& t) { b = t; }, 7), 2);
  ASSERT_TRUE(Frames([&] { return hidden_ == 2; }));
  EXPECT_EQ(a, "公告 text");
  EXPECT_EQ(b, "公告 text");
  EXPECT_EQ(shown_, 2);
  EXPECT_EQ(dm_->pending(), 0u);
  dm_->CloseCallBack(42);  // not registered: nothing happens
}

TEST_F(DownloadManagerTest, FailureAsksAndOkStartsAFreshRunWhileCancelDropsTheRequest) {
  std::string got;
  server_->FailNext("notice.txt", 500, 5);  // the whole first run fails
  dm_->HttpDownload(server_->BaseUrl(), "notice.txt", [&](const std::string& t) { got = t; }, 12);
  ASSERT_TRUE(Frames([&] { return !asked_.empty(); }));
  EXPECT_EQ(asked_[0], "hint 12");
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[DownloadManager]"));
  EXPECT_EQ(hidden_, 0);  // the overlay stays up while the player decides
  ok_();
  ASSERT_TRUE(Frames([&] { return hidden_ == 1; }));
  EXPECT_EQ(got, "公告 text");
  EXPECT_EQ(server_->RequestCount("notice.txt"), 6u);

  asked_.clear();
  got.clear();
  server_->FailNext("notice.txt", 404, 5);
  dm_->HttpDownload(server_->BaseUrl(), "notice.txt", [&](const std::string& t) { got = t; }, 12);
  ASSERT_TRUE(Frames([&] { return !asked_.empty(); }));
  cancel_();
  ASSERT_TRUE(Frames([&] { return hidden_ == 2; }));
  EXPECT_EQ(got, "");
  EXPECT_EQ(dm_->pending(), 0u);
}

TEST_F(DownloadManagerTest, AnsweringTheRetryBoxAfterTheManagerIsGoneTouchesNothing) {
  int closed = 0;
  closeMessageBox_ = [&] { ++closed; };
  server_->FailNext("notice.txt", 500, 5);
  dm_->HttpDownload(server_->BaseUrl(), "notice.txt", [](const std::string&) {}, 12);
  ASSERT_TRUE(Frames([&] { return !asked_.empty(); }));
  // The box stays on screen while its routine's owner goes away.
  engine::Object::DestroyImmediate(dm_->gameObject());
  engine::Engine::Get().Step(0.02f);
  cancel_();
  ok_();
  EXPECT_EQ(closed, 2);
  engine::Engine::Get().Step(0.02f);
}
