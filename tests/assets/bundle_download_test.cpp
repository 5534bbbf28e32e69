// Bundle downloads through the module against the local file server.
#include <gtest/gtest.h>

#include <thread>

#include <unistd.h>

#include "assets/asset_bundle_module.h"
#include "assets/asset_load.h"
#include "assets/bundle.h"
#include "assets/file_util.h"
#include "assets/module_fixture.h"
#include "assets/ui_layer.h"
#include "assets/upper_layers.h"
#include "devtools/fileserver.h"
#include "util/md5.h"

using namespace assets;
using assets_test::ModuleFixture;

// A local file server offers one bundle, "patch", and the module is pointed at it. The tests start
// a download, step frames with RunUntil, then compare the file under saved() with patchBytes_ and
// count the requests the server got.
class BundleDownloadTest : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    server_ = std::make_unique<devtools::FileServer>(dir_.path() / "server");
    BundleWriter w("patch");
    w.AddAsset("p", "text", std::string(20000, 'p'));
    ASSERT_TRUE(w.Write(dir_.str("server/Android/patch")));
    // These bytes are the reference for the whole fixture: saved files are compared with them, and
    // the listed sizes and MD5s are computed from them.
    patchBytes_ = *ReadFileBytes(dir_.str("server/Android/patch"));
    ASSERT_GT(server_->Start(), 0);
    Pack({{"patch", {}, {}}}, false);
    Init();
    AssetBundleModule::SetSourceAssetBundleURL(server_->BaseUrl());
  }
  void TearDown() override {
    server_->Stop();
    ModuleFixture::TearDown();
  }
  // Frames until the condition holds: waits on the network (1 ms naps),
  // moves the fake clock only while a download waits before an attempt.
  template <class F>
  bool RunUntil(F cond, int maxFrames = 5000) {
    // The reference is taken once for the whole loop, so neither the condition nor a frame may
    // destroy the module while this runs.
    auto& m = *AssetBundleModule::GetInst();
    for (int i = 0; i < maxFrames; ++i) {
      if (cond()) return true;
      m.Update();
      bool waiting = false;
      // One waiting task is enough to move the clock a second for all of them. With none waiting
      // the fake clock stands still, so a slow answer uses up real time only.
      for (auto& [n, t] : m.downloadTaskTable()) waiting = waiting || t->Waiting();
      if (waiting) clock_.Advance(1.0);
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The loop tests the condition before each frame, so this last look is what counts a condition
    // that came true in the final Update.
    return cond();
  }
  std::string saved() const { return dir_.str("persist/Android/patch"); }

  std::unique_ptr<devtools::FileServer> server_;
  std::string patchBytes_;
};

TEST_F(BundleDownloadTest, DownloadsAndSavesUnderTheRealNameOnlyWhenComplete) {
  auto& m = *AssetBundleModule::GetInst();
  // True here means that no task for the name is under way: it holds before the request, turns
  // false while the task exists, and holds again once the task has finished and gone.
  EXPECT_TRUE(m.IsInDownLoadList("patch"));
  m.DownLoadAssetBundle("patch", {});
  m.DownLoadAssetBundle("patch", {});  // joins the running task
  EXPECT_EQ(m.downloadTasks(), 1u);
  EXPECT_FALSE(m.IsInDownLoadList("patch"));
  ASSERT_TRUE(RunUntil([&] { return m.IsInDownLoadList("patch"); }));
  EXPECT_EQ(*ReadFileBytes(saved()), patchBytes_);
  EXPECT_EQ(server_->RequestCount("Android/patch"), 1u);
  // With the task gone there is no progress left to report, so the answer is 0 and not 1.
  EXPECT_EQ(m.GetDownLoadFileInfo("patch"), 0.0f);
  // No temporary file is left beside it.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_.path() / "persist/Android")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

// A bundle whose file name takes all the length a file name may have is
// streamed to its temporary file and saved under its name like any other.
TEST_F(BundleDownloadTest, ABundleNamedAsLongAsAFileNameMayBeIsSaved) {
  // The limit depends on the file system holding the test folder, so it is asked for. Where it is
  // 255, the name has 255 letters, and a temporary name made by adding even one character to it
  // could not be created.
  const auto longest = static_cast<std::size_t>(::pathconf(dir_.str().c_str(), _PC_NAME_MAX));
  ASSERT_GE(longest, 64u);
  const std::string name(longest, 'l');
  // The paths below use the name as it is, which holds only if the module adds nothing to it and
  // does not change it.
  ASSERT_EQ(AssetBundleModule::BundleFileName(name), name);
  BundleWriter w(name);
  w.AddAsset("l", "text", std::string(30000, 'l'));
  ASSERT_TRUE(w.Write(dir_.str("server/Android/long")));
  // The bundle is written under a short name and then renamed, so only the download has to cope
  // with the full length.
  std::filesystem::rename(dir_.path() / "server/Android/long", dir_.path() / "server/Android" / name);
  const std::string bytes = *ReadFileBytes(dir_.str("server/Android/" + name));
  auto& m = *AssetBundleModule::GetInst();
  // Clearing the log here makes the error count below speak of this download alone.
  log_.Clear();
  m.DownLoadAssetBundle(name, {});
  ASSERT_TRUE(RunUntil([&] { return m.IsInDownLoadList(name); }));
  const std::optional<std::string> saved = ReadFileBytes(dir_.str("persist/Android/" + name));
  ASSERT_TRUE(saved.has_value());
  EXPECT_EQ(log_.Count(engine::LogType::Error), 0u);
  EXPECT_EQ(*saved, bytes);
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir_.path() / "persist/Android")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(BundleDownloadTest, ServerErrorOnceIsRetriedWithinTheRun) {
  auto& m = *AssetBundleModule::GetInst();
  server_->FailNext("Android/patch", 500);
  m.DownLoadAssetBundle("patch", {});
  ASSERT_TRUE(RunUntil([&] { return m.IsInDownLoadList("patch"); }));
  // One request got the 500 and the second got the bundle, with a single call to
  // DownLoadAssetBundle and no player asked.
  EXPECT_EQ(server_->RequestCount("Android/patch"), 2u);
  EXPECT_EQ(*ReadFileBytes(saved()), patchBytes_);
  EXPECT_FALSE(m.downloadFailed());
}

// Each case spoils the server's answers, waits for the retry box, checks that nothing was saved,
// then mends the server and presses OK. The same failed task must then finish with the right file.
TEST_F(BundleDownloadTest, CheckMismatchAndTruncationFailNeverSaveAndRetryOnRequest) {
  struct Case {
    const char* what;
    std::function<void(devtools::FileServer&)> spoil;
    // Stays null for the cases that do not look for a particular warning.
    const char* logged = nullptr;
  } cases[] = {
      {"md5", [](devtools::FileServer& s) { s.Override("Android/patch", "an error page, status 200"); }},
      // The listed size with one byte changed: only the digest tells.
      {"md5 of a body of the listed size",
       [this](devtools::FileServer& s) {
         std::string spoilt = patchBytes_;
         // Flipping the lowest bit is certain to change the byte, whatever it was (0x70 becomes
         // 0x71), and leaves the length alone.
         spoilt[spoilt.size() / 2] = static_cast<char>(spoilt[spoilt.size() / 2] ^ 0x01);
         s.Override("Android/patch", spoilt);
       }},
      {"truncated", [](devtools::FileServer& s) { s.Truncate("Android/patch", 100); }},
      {"missing", [](devtools::FileServer& s) { s.FailNext("Android/patch", 404, 5); }},
      // A body past the file list's size fails the attempt while it arrives.
      {"larger than the file list says",
       [this](devtools::FileServer& s) { s.Override("Android/patch", patchBytes_ + std::string(300000, 'j')); },
       "HttpDownloader body larger than"},
  };
  // The UI's retry box: counts the boxes and keeps the OK action.
  struct RetryBox : assets::IUiLayer {
    int boxes = 0;
    std::function<void()> ok;
    void ShowWaiting() override {}
    void HideWaiting() override {}
    void AskRetry(const std::string&, std::function<void()>, std::function<void()>) override {}
    void ShowRetryBox(const std::string& text, std::function<void()> f) override {
      EXPECT_EQ(text, "Can't update, try again please?");
      ++boxes;
      // The action is kept and not run, so the test can look at the failed state before it presses
      // OK.
      ok = std::move(f);
    }
    void CloseMessageBox() override {}
  } box;
  assets::SetUiLayer(&box);
  // The server's file list: it gives the patch bundle's size and MD5 only.
  struct PatchList : NoResourceUpdateLayer {
    std::optional<AssetBundleModule::ExpectedFile> patch;
    // With the base layer's answer replaced by true, downloads are held against ExpectedFile.
    bool ChecksDownloads() override { return true; }
    std::optional<AssetBundleModule::ExpectedFile> ExpectedFile(const std::string& n) override {
      return n == "patch" ? patch : std::nullopt;
    }
  } list;
  std::string md5 = util::Md5Hex(patchBytes_);
  for (const auto& c : cases) {
    // The case before saved a good file under this name; left there, it would break the check that
    // a failed download saves nothing. On the first pass there is nothing to remove, which is no
    // error.
    std::filesystem::remove(saved());
    int& boxes = box.boxes;
    boxes = 0;
    std::function<void()>& ok = box.ok;
    list.patch = AssetBundleModule::ExpectedFile{patchBytes_.size(), md5};
    GetUpperLayers().resourceUpdate = &list;
    auto& m = *AssetBundleModule::GetInst();
    c.spoil(*server_);
    // A fresh capture for each case keeps a warning from an earlier one from satisfying this one.
    engine::LogCapture log;
    m.DownLoadAssetBundle("patch", {});
    ASSERT_TRUE(RunUntil([&] { return boxes > 0; })) << c.what;
    if (c.logged) {
      EXPECT_TRUE(log.Contains(engine::LogType::Warning, c.logged)) << c.what;
    }
    EXPECT_TRUE(m.downloadFailed()) << c.what;
    EXPECT_FALSE(std::filesystem::exists(saved())) << c.what;
    EXPECT_FALSE(m.IsInDownLoadList("patch"));  // the failed task stays
    // This has to come before OK: an overridden body would otherwise be served to the retry as
    // well, and it would fail again.
    server_->ClearMisbehaviour();
    ok();  // the player presses OK
    ASSERT_TRUE(RunUntil([&] { return m.IsInDownLoadList("patch"); })) << c.what;
    EXPECT_EQ(*ReadFileBytes(saved()), patchBytes_) << c.what;
    EXPECT_FALSE(m.downloadFailed());
  }
  GetUpperLayers().resourceUpdate = nullptr;  // `list` goes with this test
}

// A bundle whose body the resource update already holds (it fetched it for
// its own use) is not fetched again: the held body goes through the same
// check and is saved. A held body that fails the check is a failed download
// whose retry fetches the bundle.
TEST_F(BundleDownloadTest, ABodyTheUpdateAlreadyHoldsIsTakenInsteadOfAFetch) {
  struct RetryBox : assets::IUiLayer {
    int boxes = 0;
    std::function<void()> ok;
    void ShowWaiting() override {}
    void HideWaiting() override {}
    void AskRetry(const std::string&, std::function<void()>, std::function<void()>) override {}
    void ShowRetryBox(const std::string&, std::function<void()> f) override {
      ++boxes;
      ok = std::move(f);
    }
    void CloseMessageBox() override {}
  } box;
  assets::SetUiLayer(&box);
  struct HeldBody : NoResourceUpdateLayer {
    std::optional<AssetBundleModule::ExpectedFile> patch;
    std::optional<std::string> held;
    int taken = 0;
    bool ChecksDownloads() override { return true; }
    std::optional<AssetBundleModule::ExpectedFile> ExpectedFile(const std::string& n) override {
      return n == "patch" ? patch : std::nullopt;
    }
    std::optional<std::string> TakeFetchedBundle(const std::string& n) override {
      if (n != "patch" || !held) return std::nullopt;
      ++taken;
      std::optional<std::string> out = std::move(held);
      // Moving from an optional leaves it engaged with a moved-from string. Without the reset a
      // second call would hand that out as a body instead of answering that nothing is held.
      held.reset();
      return out;
    }
  } layer;
  struct Case {
    const char* what;
    bool spoilt;
    std::size_t requests;
  } cases[] = {{"the bundle itself", false, 0}, {"a body that fails the check", true, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(saved());
    box.boxes = 0;
    layer.patch = AssetBundleModule::ExpectedFile{patchBytes_.size(), util::Md5Hex(patchBytes_)};
    // The spoilt body has exactly the listed size, so the size cannot give it away and the MD5 has
    // to.
    layer.held = c.spoilt ? std::string(patchBytes_.size(), 'x') : patchBytes_;
    layer.taken = 0;
    GetUpperLayers().resourceUpdate = &layer;
    // The server's count runs on from case to case, so each case measures its requests from here.
    const std::size_t before = server_->RequestCount("Android/patch");
    auto& m = *AssetBundleModule::GetInst();
    m.DownLoadAssetBundle("patch", {});
    if (c.spoilt) {
      ASSERT_TRUE(RunUntil([&] { return box.boxes > 0; }));
      EXPECT_FALSE(std::filesystem::exists(saved()));
      // The count has not moved, so the failure came from the held body and not from a fetch.
      EXPECT_EQ(server_->RequestCount("Android/patch"), before);
      box.ok();
    }
    ASSERT_TRUE(RunUntil([&] { return m.IsInDownLoadList("patch"); }));
    EXPECT_EQ(*ReadFileBytes(saved()), patchBytes_);
    // Also 1 in the spoilt case: the first attempt used up the held body, so the retry found none
    // and made the one request the table expects.
    EXPECT_EQ(layer.taken, 1);
    EXPECT_EQ(server_->RequestCount("Android/patch") - before, c.requests);
    EXPECT_FALSE(m.downloadFailed());
  }
  GetUpperLayers().resourceUpdate = nullptr;  // `layer` goes with this test
  assets::SetUiLayer(nullptr);
}

TEST_F(BundleDownloadTest, UnsafeNamesAreRefusedAndNothingIsWrittenOutside) {
  auto& m = *AssetBundleModule::GetInst();
  // The names cover a step to the parent, an absolute path, a drive letter, backslashes as
  // separators, and a path that goes down one folder but up two.
  for (const char* bad : {"../evil", "/etc/x", "C:\\x", "a\\..\\b", "a/../../b"}) {
    log_.Clear();
    m.DownLoadAssetBundle(bad, {});
    // No task was made for the refused name, so it does not count as being under way.
    EXPECT_TRUE(m.IsInDownLoadList(bad)) << bad;
    EXPECT_TRUE(log_.Contains(engine::LogType::Error, "[DownLoadAssetBundle]refuse unsafe bundle name:")) << bad;
  }
  EXPECT_EQ(m.downloadTasks(), 0u);
  // Saving refuses such a name by itself too, without relying on the check made when a download is
  // asked for.
  EXPECT_FALSE(ResourceUpdate().SaveBytesToFile("../evil", "x"));
  EXPECT_FALSE(std::filesystem::exists(dir_.path() / "persist/evil"));
}

TEST_F(BundleDownloadTest, MissingManifestIsDownloadedSavedAndLoaded) {
  // The server holds the manifest bundle; the packaged folder has none.
  std::filesystem::copy_file(dir_.path() / "data/Android/Android",
                             dir_.path() / "server/Android/Android");
  std::filesystem::remove(dir_.path() / "data/Android/Android");
  // The module set up by the fixture started while the package still held the manifest, so a new
  // one has to start without it.
  AssetBundleModule::Destroy();
  AssetBundleModule::SetSourceAssetBundleURL(server_->BaseUrl());
  AssetBundleModule::Initialize();
  auto& m = *AssetBundleModule::GetInst();
  EXPECT_FALSE(m.AssetBundleManifestObject());
  // The manifest arrives over several frames after Initialize; the wait also covers any bundle
  // load still under way.
  ASSERT_TRUE(RunUntil([&] { return m.AssetBundleManifestObject() != nullptr && !m.IsLoadingAB(); }));
  EXPECT_TRUE(m.AssetBundleManifestObject()->Contains("patch"));
  // The server's file is called "Android", but the downloaded copy is saved as "AndroidNew".
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "persist/Android/AndroidNew"));
  EXPECT_FALSE(log_.Contains("[AssetBundleLoad]no AssetBundleManifestObject"));
}

TEST(SourceUrlTest, FilePathsAndSlashes) {
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  AssetBundleModule::SetSourceAssetBundleURL("/data/app/");
  EXPECT_EQ(AssetBundleModule::BaseDownloadingURL(), "file:///data/app/Android/");
  AssetBundleModule::SetSourceAssetBundleURL("http://h/res");
  EXPECT_EQ(AssetBundleModule::BaseDownloadingURL(), "http://h/res/Android/");
}
