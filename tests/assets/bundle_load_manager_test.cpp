// The start-up sequence and the patch download with its accounting.
#include "assets/bundle_load_manager.h"

#include <gtest/gtest.h>

#include <thread>

#include "assets/asset_load.h"
#include "assets/file_util.h"
#include "assets/module_fixture.h"
#include "assets/upper_layers.h"
#include "devtools/fileserver.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/resources/resources.h"
#include "engine/objects/transform.h"

using namespace assets;
using assets_test::ModuleFixture;

// The launcher's bundle source: packaged reads, the patch address `url`.
struct TestSource final : NoBundleSourceLayer {
  std::function<std::string()> url;
  std::string PatchUrl() override { return url ? url() : NoBundleSourceLayer::PatchUrl(); }
};

// A resource update whose answers each case sets; it records what the
// start-up sequence shows and asks of it.
struct TestUpdate final : NoResourceUpdateLayer {
  ClientVersionNewType version = ClientVersionNewType::None;
  DataLoadModeEnum mode = DataLoadModeEnum::None;
  bool cannotFind = false, mini = false, resetting = false;
  std::vector<std::string> patch;
  std::map<std::string, std::int32_t> sizes;
  std::int32_t total = 0;
  std::vector<int> states;
  std::vector<std::string> texts, verified;
  int diffs = 0, fileTxt = 0, copies = 0;
  bool miniCleared = false;

  ClientVersionNewType ClientVersionType() override { return version; }
  DataLoadModeEnum DataLoadMode() override { return mode; }
  std::vector<std::string> CannotFindABFileList() override {
    return cannotFind ? std::vector<std::string>{"x"} : std::vector<std::string>{};
  }
  bool IsMiniClient() override { return mini; }
  void SetMiniClient(bool v) override { miniCleared = !v; }
  void TryDownloadFileTxt(bool) override { ++fileTxt; }
  bool CheckFileTxtMD5Ok() override { return true; }
  void CopyFilsTextToFilesTextVerity(bool, bool) override { ++copies; }
  void ChangeUIState(int s) override { states.push_back(s); }
  void SetUIText(const std::string& a, const std::string& b, const std::string&) override {
    texts.push_back(a + "|" + b);
  }
  bool IsContinueDownloadABFile() override { return true; }
  void CheckPatchABFileDiff() override { ++diffs; }
  std::vector<std::string> PatchABFileDiffList() override { return patch; }
  std::int32_t ABFileSize(const std::string& n) override { return sizes.count(n) ? sizes[n] : 0; }
  std::int32_t NeedDownLoadAllSize() override { return total; }
  void AddToFileTxtVerify(const std::string& n) override { verified.push_back(n); }
  bool IsResetting() override { return resetting; }
};

class BundleLoadManagerTest : public ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();  // the world reset
    GetUpperLayers().bundleSource = &source_;  // a resource update runs
    GetUpperLayers().resourceUpdate = &update_;
  }

  // Frames: the fake clock moves 0.3 s per frame so that the accounting
  // samples, and each frame naps 10 ms on the network. The downloader takes
  // ten seconds of that clock without a byte for a stall and asks again, so
  // the clock may not run too far ahead of the real one: with 1 ms naps a
  // file server slowed 40 ms by a loaded machine looked stalled, and its
  // bundles were fetched twice.
  template <class F>
  bool Frames(F done, int max = 5000) {
    for (int i = 0; i < max && !done(); ++i) {
      StepAssetsFrame();
      clock_.Advance(0.3);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }
  // The game's reset of the bundles under way (the cache cleared), and five
  // frames of it.
  void ResetBundles() {
    update_.resetting = true;
    AssetBundleModule::GetInst()->AssetBundleModuleReset();
    for (int i = 0; i < 5; ++i) StepAssetsFrame();
  }
  // The update started over once the reset is done, against `server`: the
  // times its own sequence called back, by its first call and ten frames on
  // (0 when it never called back).
  int StartOver(devtools::FileServer& server) {
    update_.resetting = false;
    source_.url = [&server] { return server.BaseUrl(); };
    int called = 0;
    BundleLoadManager::GetInst()->ABLoadMgrInit([&called] { ++called; });
    if (!Frames([&called] { return called > 0; })) return 0;
    for (int i = 0; i < 10; ++i) StepAssetsFrame();
    return called;
  }
  TestSource source_;
  TestUpdate update_;
  std::vector<int>& states_ = update_.states;
  std::vector<std::string>& texts_ = update_.texts;
  int& diffs_ = update_.diffs;
};

TEST_F(BundleLoadManagerTest, StartUpDecisionTable) {
  Pack({{"lua", {}, {{"Main.lua.bytes", "text"}}}});
  struct Case {
    ClientVersionNewType version;
    DataLoadModeEnum mode;
    bool cannotFind, mini, download;
  } cases[] = {
      {ClientVersionNewType::None, DataLoadModeEnum::None, false, false, false},
      {ClientVersionNewType::SPathNew, DataLoadModeEnum::SPathABMode, false, false, false},
      {ClientVersionNewType::DPathNew, DataLoadModeEnum::ZipMode, true, false, false},  // not SPath mode
      {ClientVersionNewType::DPathNew, DataLoadModeEnum::SPathABMode, true, false, true},
      {ClientVersionNewType::ServerNew_SPath, DataLoadModeEnum::None, false, false, true},
      {ClientVersionNewType::ServerNew_DPath, DataLoadModeEnum::None, false, false, true},
      {ClientVersionNewType::None, DataLoadModeEnum::None, false, true, true},
  };
  for (const auto& c : cases) {
    BundleLoadManager::DestroyInst();
    states_.clear();
    diffs_ = 0;
    int& fileTxt = update_.fileTxt;
    int& copies = update_.copies;
    bool& miniCleared = update_.miniCleared;
    fileTxt = copies = 0;
    miniCleared = false;
    update_.version = c.version;
    update_.mode = c.mode;
    update_.cannotFind = c.cannotFind;
    update_.mini = c.mini;
    source_.url = [this] { return dir_.str("data"); };
    int ok = 0;
    BundleLoadManager::GetInst()->ABLoadMgrInit([&] {
      EXPECT_FALSE(BundleLoadManager::IsBundleInitOk());  // the callback runs first
      ++ok;
    });
    ASSERT_TRUE(Frames([&] { return ok > 0; }, 100)) << static_cast<int>(c.version);
    EXPECT_TRUE(BundleLoadManager::IsBundleInitOk());
    EXPECT_EQ(diffs_, c.download ? 1 : 0) << static_cast<int>(c.version);
    EXPECT_EQ(states_.front(), c.download ? kUIStateResUpdating : kUIStateLoadResource);
    EXPECT_EQ(states_.back(), kUIStateLoadResource);
    bool serverNew = c.version == ClientVersionNewType::ServerNew_SPath || c.version == ClientVersionNewType::ServerNew_DPath;
    EXPECT_EQ(fileTxt, (serverNew || c.mini) ? 1 : 0);
    EXPECT_EQ(copies, c.version == ClientVersionNewType::SPathNew ? 0 : 1);
    EXPECT_TRUE(miniCleared);
    EXPECT_EQ(*AssetBundleModule::GetInst()->LoadLua("Main"), "content of Main.lua.bytes");
  }
  EXPECT_EQ(texts_.back(), "Loading...|");
}

TEST_F(BundleLoadManagerTest, PatchDownloadKeepsTenInFlightAndCountsEveryBundleOnce) {
  devtools::FileServer server(dir_.path() / "server");
  std::vector<std::string> names;
  std::map<std::string, std::int32_t> sizes;
  std::int32_t total = 0;
  for (int i = 0; i < 12; ++i) {
    std::string n = "patch" + std::to_string(i);
    BundleWriter w(n);
    w.AddAsset("a", "text", std::string(30000 + i, 'a' + i));
    ASSERT_TRUE(w.Write(dir_.str("server/Android/" + n)));
    names.push_back(n);
    sizes[n] = static_cast<std::int32_t>(std::filesystem::file_size(dir_.path() / ("server/Android/" + n)));
    total += sizes[n];
  }
  names.push_back(names[0]);  // listed twice: fetched and counted once
  ASSERT_GT(server.Start(), 0);
  Pack({{"lua", {}, {}}}, true);
  std::vector<std::string>& verified = update_.verified;
  std::size_t maxInFlight = 0;
  update_.version = ClientVersionNewType::ServerNew_DPath;
  source_.url = [&] { return server.BaseUrl(); };
  update_.patch = names;
  update_.sizes = sizes;
  update_.total = total;
  // The manifest comes from the packaged folder (the resource update's main manifest).
  int ok = 0;
  BundleLoadManager::GetInst()->ABLoadMgrInit([&] { ++ok; });
  std::int32_t lastShown = 0;
  bool monotone = true;
  ASSERT_TRUE(Frames([&] {
    maxInFlight = std::max(maxInFlight, AssetBundleModule::GetInst() ? AssetBundleModule::GetInst()->downloadTasks() : 0);
    auto* b = BundleLoadManager::GetInst();
    if (BundleLoadManager::PatchABCount() > 0) {  // until the closing reset
      monotone = monotone && b->showLoadedSize() >= lastShown && b->showLoadedSize() <= total;
      lastShown = b->showLoadedSize();
    }
    return ok > 0;
  }));
  EXPECT_EQ(maxInFlight, 10u);
  EXPECT_TRUE(monotone);
  EXPECT_EQ(verified.size(), 12u);
  for (int i = 0; i < 12; ++i)
    EXPECT_TRUE(std::filesystem::exists(dir_.path() / ("persist/Android/patch" + std::to_string(i))));
  EXPECT_EQ(server.RequestCount("Android/patch0"), 1u);
  EXPECT_EQ(states_.front(), kUIStateResUpdating);
  EXPECT_EQ(states_.back(), kUIStateLoadResource);
}

// A patch past 2 GiB by the list's sizes (each bundle 800 MB by its line,
// its body served a few KB): the bytes counted as stored, from which the room
// the rest of the patch needs is told, grow with every bundle and never wrap
// past the 32 bits of the progress, nor does any size the progress shows.
TEST_F(BundleLoadManagerTest, APatchPastTwoGigabytesCountsWhatItStoredWithoutWrapping) {
  devtools::FileServer server(dir_.path() / "server");
  std::vector<std::string> names;
  std::map<std::string, std::int32_t> sizes;
  for (int i = 0; i < 4; ++i) {
    std::string n = "movie" + std::to_string(i);
    BundleWriter w(n);
    w.AddAsset("a", "text", std::string(20000, 'a' + i));
    ASSERT_TRUE(w.Write(dir_.str("server/Android/" + n)));
    names.push_back(n);
    sizes[n] = 800000000;
  }
  ASSERT_GT(server.Start(), 0);
  Pack({{"lua", {}, {}}}, true);
  update_.version = ClientVersionNewType::ServerNew_DPath;
  source_.url = [&] { return server.BaseUrl(); };
  update_.patch = names;
  update_.sizes = sizes;
  update_.total = INT32_MAX;  // the progress's bounded total, as the update gives it
  int ok = 0;
  BundleLoadManager::GetInst()->ABLoadMgrInit([&] { ++ok; });
  std::int32_t lastStored = 0, lastShown = 0;
  bool grows = true;
  ASSERT_TRUE(Frames([&] {
    auto* b = BundleLoadManager::GetInst();
    if (BundleLoadManager::PatchABCount() > 0) {  // until the closing reset
      grows = grows && b->loadedSize() >= lastStored && b->showLoadedSize() >= lastShown;
      lastStored = b->loadedSize();
      lastShown = b->showLoadedSize();
    }
    return ok > 0;
  }));
  EXPECT_TRUE(grows) << "stored " << lastStored << ", shown " << lastShown;
  EXPECT_EQ(lastStored, INT32_MAX);  // 3.2 GB stored, as far as 32 bits count
  EXPECT_EQ(lastShown, INT32_MAX);
  EXPECT_EQ(update_.verified.size(), 4u);
}

TEST_F(BundleLoadManagerTest, ResettingDuringTheDownloadEndsWithoutCallback) {
  Pack({{"lua", {}, {}}});
  bool& resetting = update_.resetting;
  update_.version = ClientVersionNewType::ServerNew_DPath;
  source_.url = [] { return "http://127.0.0.1:1/"; };
  update_.patch = {"never"};
  int ok = 0;
  BundleLoadManager::GetInst()->ABLoadMgrInit([&] { ++ok; });
  for (int i = 0; i < 5; ++i) StepAssetsFrame();
  resetting = true;
  for (int i = 0; i < 5; ++i) StepAssetsFrame();
  EXPECT_EQ(ok, 0);
  EXPECT_FALSE(BundleLoadManager::GetInst()->routineRunning());
  EXPECT_EQ(texts_.back(), "Connecting...|");
}

// The cache is cleared while a patch of twelve bundles downloads, ten of
// them under way (the most in flight) and the download routine waiting for
// a slot; the game's reset drops the bundle downloads. That update's
// sequence ends there without its callback; the update that starts over runs
// a sequence of its own, which alone goes through the closing steps and
// calls back, each bundle fetched once.
TEST_F(BundleLoadManagerTest, ResettingWhileTheDownloadsFillEverySlotEndsTheSequenceWithoutCallback) {
  devtools::FileServer server(dir_.path() / "server");
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) {
    std::string n = "patch" + std::to_string(i);
    BundleWriter w(n);
    w.AddAsset("a", "text", std::string(1000, 'a' + i));
    ASSERT_TRUE(w.Write(dir_.str("server/Android/" + n)));
    names.push_back(n);
  }
  ASSERT_GT(server.Start(), 0);
  Pack({{"lua", {}, {}}}, true);
  update_.version = ClientVersionNewType::ServerNew_DPath;
  update_.patch = names;
  // The first update finds no file server: its downloads stay unfinished.
  source_.url = [] { return std::string("http://127.0.0.1:1/"); };
  int first = 0;
  BundleLoadManager::GetInst()->ABLoadMgrInit([&] { ++first; });
  ASSERT_TRUE(Frames([] { return BundleLoadManager::DownLoadABList().size() >= 10u; }, 200));
  ResetBundles();
  EXPECT_FALSE(BundleLoadManager::GetInst()->routineRunning());
  EXPECT_EQ(texts_.empty() ? std::string() : texts_.back(), "Connecting...|");
  EXPECT_EQ(StartOver(server), 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(update_.copies, 1);
  EXPECT_FALSE(BundleLoadManager::GetInst()->routineRunning());
  for (const auto& n : names) EXPECT_EQ(server.RequestCount("Android/" + n), 1u) << n;
}

// The cache is cleared while the platform manifest, which the package does
// not hold, is still being fetched; the game's reset drops that download.
// The update that starts over fetches the manifest in a sequence of its
// own: only that one goes on with it and calls back.
TEST_F(BundleLoadManagerTest, ResettingWhileTheManifestIsFetchedLeavesTheNextSequenceAlone) {
  devtools::FileServer server(dir_.path() / "server");
  ASSERT_GT(server.Start(), 0);
  Pack({{"lua", {}, {{"Main.lua.bytes", "text"}}}});
  std::filesystem::create_directories(dir_.path() / "server/Android");
  std::filesystem::rename(dir_.path() / "data/Android/Android", dir_.path() / "server/Android/Android");
  update_.version = ClientVersionNewType::ServerNew_DPath;
  // The first update finds no file server: its manifest never comes.
  source_.url = [] { return std::string("http://127.0.0.1:1/"); };
  int first = 0;
  BundleLoadManager::GetInst()->ABLoadMgrInit([&] { ++first; });
  ASSERT_TRUE(Frames([] { return AssetBundleModule::GetInst() && AssetBundleModule::GetInst()->downloadTasks() > 0; },
                     50));
  ResetBundles();

  EXPECT_EQ(StartOver(server), 1);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(diffs_, 1);
  EXPECT_EQ(update_.copies, 1);
  EXPECT_FALSE(BundleLoadManager::GetInst()->routineRunning());
  EXPECT_EQ(*AssetBundleModule::GetInst()->LoadLua("Main"), "content of Main.lua.bytes");
}

TEST(BundleLoadManagerTextTest, SpeedSizeAndNameTexts) {
  struct {
    float speed;
    const char* text;
  } speeds[] = {{1048576.0f, "1024.00 K/s"}, {1048577.0f, "1.00 M/s"}, {1024.0f, "1024 B/s"},
                {1536.0f, "1.50 K/s"},       {0.0f, "0 B/s"}};
  for (const auto& s : speeds) EXPECT_EQ(BundleLoadManager::SpeedText(s.speed), s.text);
  EXPECT_EQ(BundleLoadManager::SizeText(1048576, 3145728), "1.00M/3.00M");
  EXPECT_EQ(BundleLoadManager::FullABNameToShortABName("ui/panel/login.kyrel3d"), "login");
  EXPECT_EQ(BundleLoadManager::FullABNameToShortABName("UIPrefab/UI_Logo_Panel"), "UI_Logo_Panel");
  EXPECT_EQ(BundleLoadManager::FullABNameToShortABName("plain.kyrel3d"), "plain");
  EXPECT_EQ(BundleLoadManager::FullAssetNameToShortAssetName("assets/ui/icon.png"), "icon");
  EXPECT_EQ(BundleLoadManager::FullAssetNameToShortAssetName("icon.big.png"), "icon.big");
  BundleLoadManager::DestroyInst();
  BundleLoadManager::UpdateLoadedProcess();
  EXPECT_EQ(BundleLoadManager::LoadedProcess(), -1.0f);
}

TEST(BundleLoadManagerCloneTest, InstantiateObjectPlacesACleanCloneUnderTheParent) {
  engine::Engine::Reset();
  auto tpl = engine::Template::Parse(R"({"name":"Logo","position":[5,6,7],"scale":[2,2,2]})");
  ASSERT_TRUE(tpl);
  engine::TemplateAsset asset("Logo", *tpl);
  engine::GameObject* parent = engine::GameObject::Create("Parent");
  engine::GameObject* go = BundleLoadManager::InstantiateObject(&asset, "MyLogo", parent->transform());
  ASSERT_NE(go, nullptr);
  EXPECT_EQ(go->name(), "MyLogo");
  EXPECT_EQ(go->transform()->parent(), parent->transform());
  EXPECT_EQ(go->transform()->localScale(), engine::Vector3(1, 1, 1));
  EXPECT_EQ(go->transform()->localPosition(), engine::Vector3(0, 0, 0));
  EXPECT_EQ(BundleLoadManager::InstantiateObject(nullptr, "x", nullptr), nullptr);
  engine::Engine::Reset();
}
