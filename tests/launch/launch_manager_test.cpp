// The launcher's remote checks against a local HTTP server, run as engine
// routines; and the resource update's choice of read folder.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "assets/asset_bundle_module.h"
#include "config/client_config.h"
#include "config/string_const.h"
#include "config/typed_prefs.h"
#include "engine/prefs.h"
#include "engine/scene.h"
#include "engine/application.h"
#include "engine/debug.h"
#include "engine/engine.h"
#include "engine/gameobject.h"
#include "launch/launch_manager.h"
#include "launch/resource_update_module.h"

namespace {

class Host : public engine::Behaviour {};

class LaunchChecks : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Engine::Reset();
    server.Get("/grp/switch/open", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    server.Get("/grp/switch/closed", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server.Get("/online", [this](const httplib::Request&, httplib::Response& res) {
      ++onlineHits;
      res.status = onlineStatus;
    });
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    base = "http://127.0.0.1:" + std::to_string(port) + "/";
    host = engine::GameObject::Create("Host")->AddComponent<Host>();
    auto& lm = launch::LaunchManager::Instance();
    lm.SetFileServerUrl(base);
    lm.SetCurrentGroupName(std::string("grp"));
    lm.SetCheckOnlineUrl(base + "online");
  }
  void TearDown() override {
    server.stop();
    thread.join();
    auto& lm = launch::LaunchManager::Instance();
    lm.SetFileServerUrl(std::nullopt);
    lm.SetCurrentGroupName(std::nullopt);
    lm.SetCheckOnlineUrl(std::nullopt);
    config::Client::OnlineState = 1;
    engine::Engine::Reset();
  }
  // Steps frames until done() (the requests finish on worker threads).
  template <class F>
  bool StepUntil(F done, float dt = 0.02f) {
    for (int i = 0; i < 3000 && !done(); ++i) {
      engine::Engine::Get().Step(dt);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  httplib::Server server;
  std::thread thread;
  int port = 0;
  std::string base;
  Host* host = nullptr;
  int onlineHits = 0;
  int onlineStatus = 200;
};

TEST_F(LaunchChecks, FunctionStateIsTrueOnlyForA200) {
  struct Case {
    std::string name;
    bool expected;
  };
  for (const Case& c : {Case{"open", true}, Case{"closed", false}}) {
    std::optional<bool> got;
    host->StartRoutine(launch::LaunchManager::Instance().CheckFunctionState(c.name, [&](bool ok) { got = ok; }));
    ASSERT_TRUE(StepUntil([&] { return got.has_value(); })) << c.name;
    EXPECT_EQ(*got, c.expected) << c.name;
  }
}

TEST_F(LaunchChecks, FunctionStateWithoutAGroupIsFalseAtOnce) {
  launch::LaunchManager::Instance().SetCurrentGroupName(std::nullopt);
  engine::LogCapture log;
  std::optional<bool> got;
  host->StartRoutine(launch::LaunchManager::Instance().CheckFunctionState("open", [&](bool ok) { got = ok; }));
  ASSERT_TRUE(got.has_value());
  EXPECT_FALSE(*got);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Current group is invalid"));
}

TEST_F(LaunchChecks, FunctionStateRetriesAnUnreachableServerThenSaysFalse) {
  launch::LaunchManager::Instance().SetFileServerUrl("http://127.0.0.1:1/");
  std::optional<bool> got;
  host->StartRoutine(launch::LaunchManager::Instance().CheckFunctionState("open", [&](bool ok) { got = ok; }));
  // Frames of 0.5 s carry the routine over its waits between attempts.
  ASSERT_TRUE(StepUntil([&] { return got.has_value(); }, 0.5f));
  EXPECT_FALSE(*got);
}

TEST_F(LaunchChecks, AppStateSetsTheOnlineStateFromTheReply) {
  for (int status : {503, 200}) {
    onlineStatus = status;
    bool done = false;
    host->StartRoutine(launch::LaunchManager::Instance().CheckAppState([&] { done = true; }));
    ASSERT_TRUE(StepUntil([&] { return done; }));
    EXPECT_EQ(config::Client::OnlineState, status == 200 ? 1 : 0);
  }
  EXPECT_EQ(onlineHits, 2);  // an answer is no failure: no retry
}

TEST_F(LaunchChecks, AppStateRefusesAnAddressThatIsNotAWebAddress) {
  for (const char* url : {"ftp://127.0.0.1/online", "file:///etc/passwd", "127.0.0.1/online"}) {
    launch::LaunchManager::Instance().SetCheckOnlineUrl(std::string(url));
    engine::LogCapture log;
    bool done = false;
    host->StartRoutine(launch::LaunchManager::Instance().CheckAppState([&] { done = true; }));
    for (int i = 0; i < 5; ++i) engine::Engine::Get().Step(0.02f);
    EXPECT_FALSE(done) << url;
    EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string("[CheckAppState Error:url is invalid ]") + url));
  }
  EXPECT_EQ(onlineHits, 0);
}

TEST(ResourceUpdateModuleTest, ReadsABundleFromTheDownloadFolderWhenItHoldsIt) {
  namespace fs = std::filesystem;
  std::random_device rd;
  fs::path dir = fs::temp_directory_path() / ("zq_launch_" + std::to_string(rd()));
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  engine::Application::SetPersistentDataPath((dir / "persist").string());
  launch::ResourceUpdateModule::SetPackagedFolder((dir / "packed").string());
  const std::string platform = assets::AssetBundleModule::GetPlatformName();
  fs::create_directories(dir / "persist" / platform);
  std::ofstream(dir / "persist" / platform / "lua.kyrel3d") << "x";
  EXPECT_EQ(launch::ResourceUpdateModule::GetDataReadPath("lua"), (dir / "persist").string() + "/");
  EXPECT_EQ(launch::ResourceUpdateModule::GetDataReadPath("shaders"), (dir / "packed").string() + "/");
  EXPECT_EQ(launch::ResourceUpdateModule::Url(), (dir / "packed").string() + "/");
  launch::ResourceUpdateModule::ResetForTests();
  engine::Application::ResetForTests();
  fs::remove_all(dir);
}

}  // namespace

namespace {

TEST(LaunchManagerTest, DebugFilePathNeedsTheLaunchGroup) {
  auto& lm = launch::LaunchManager::Instance();
  lm.SetGroupFolder(std::nullopt);
  EXPECT_THROW(lm.DebugFilePath(), std::logic_error);
  lm.SetGroupFolder(std::string("/srv/group1"));
  EXPECT_EQ(lm.DebugFilePath(), "/srv/group1/debug.json");
  lm.SetGroupFolder(std::nullopt);
}

}  // namespace

namespace {

// The launch screen's first line comes from the built-in tables in the
// language that the launcher settles: the saved choice, else the device's,
// else the first offered language.
TEST(LauncherEntryTest, ShowsTheLoadingTextInTheSettledLanguage) {
  struct Case {
    const char* device;
    const char* saved;  // the "LanguageType" of the "GameSetting" preference, or nullptr
    const char* expected;
  } cases[] = {
      {"English", nullptr, "[Launcher] Loading..."},
      {"Korean", nullptr, "[Launcher] 리소스 로딩 중..."},
      {"English", "German", "[Launcher] Laden..."},
      {"Klingon", nullptr, "[Launcher] 加载资源中..."},
  };
  for (const auto& c : cases) {
    engine::Engine::Reset();
    engine::Application::ResetForTests();
    engine::PlayerPrefs::Close();
    engine::Application::SetDataPath(std::string(ZQ_SOURCE_DIR) + "/data");
    engine::Application::SetSystemLanguage(c.device);
    if (c.saved)
      config::TypedPrefs::Set("GameSetting", std::string(R"({"LanguageType":")") + c.saved + "\"}");
    config::StringConst::Reset();
    config::SavedLanguage::Reset();
    launch::RegisterLauncherScene();
    engine::LogCapture log;
    engine::SceneManager::LoadScene(launch::kLauncherScene);
    engine::Engine::Get().Step(1.0f / 60);
    engine::Engine::Get().Step(1.0f / 60);
    EXPECT_TRUE(log.Contains(c.expected)) << c.device << (c.saved ? c.saved : "");
  }
  config::StringConst::Reset();
  config::SavedLanguage::Reset();
  engine::PlayerPrefs::Close();
  engine::Application::ResetForTests();
  engine::Engine::Reset();
}

}  // namespace
