// The launcher core on its own: the singleton, the debug file path, the
// atomic write into the data folder, the request stamp; the launcher scene;
// the resource update module's read folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "assets/asset_bundle_module.h"
#include "config/date_time.h"
#include "config/string_const.h"
#include "config/typed_prefs.h"
#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/resources/prefs.h"
#include "engine/core/resets.h"
#include "engine/objects/scene.h"
#include "launch/launch_manager.h"
#include "launch/resource_update_module.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using launch::LaunchManager;

// Binary mode keeps the bytes as written. A file that cannot be opened also reads as "", so this
// alone cannot tell an empty file from an absent one.
std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// The instance is shared by the whole process, so the test resets it first and does not depend on
// what ran before.
TEST(LaunchManagerCore, OneFreshObjectWhoseDebugPathNeedsALocatedGroup) {
  LaunchManager::ResetForTests();
  LaunchManager& lm = LaunchManager::Instance();
  EXPECT_EQ(&lm, &LaunchManager::Instance());
  EXPECT_FALSE(lm.IsGetGroupOk);
  EXPECT_FALSE(lm.IsShowCloseServerNotice());
  // Caught by hand because the message is compared as well as the type; FAIL() ends the test if
  // nothing is thrown.
  try {
    (void)lm.DebugFilePath();
    FAIL() << "no error before a group is located";
  } catch (const launch::LaunchFilesNotLoaded& e) {
    EXPECT_STREQ(e.what(), "启动文件未加载，当前可能是测试环境。");
  }
}

TEST(LaunchManagerCore, WriteFileMakesFoldersAndReplacesTheWholeFileAtomically) {
  test_support::TempDir tmp;
  // The test creates neither "data" nor "g1", so the first write has to make both.
  const std::string data = tmp.str("data") + "/";
  LaunchManager::WriteFile(data, "g1/notice.json", "a long first content");
  EXPECT_EQ(ReadAll(tmp.path() / "data/g1/notice.json"), "a long first content");
  // Shorter on purpose: writing over the old bytes without truncating would leave "shortg first
  // content".
  LaunchManager::WriteFile(data, "g1/notice.json", "short");
  EXPECT_EQ(ReadAll(tmp.path() / "data/g1/notice.json"), "short");
  LaunchManager::WriteFile(data, "empty.json", "");
  // Empty content must still produce a file, which ReadAll could not show.
  EXPECT_TRUE(fs::is_regular_file(tmp.path() / "data/empty.json"));
  EXPECT_EQ(fs::file_size(tmp.path() / "data/empty.json"), 0u);
  // Only the files themselves are left: no temporary copies.
  int files = 0;
  // Two files for three writes, as "g1/notice.json" was written twice.
  for (const auto& e : fs::recursive_directory_iterator(tmp.path() / "data"))
    if (e.is_regular_file()) ++files;
  EXPECT_EQ(files, 2);
}

// A path is judged by where it ends up, not by whether it contains dots: "a/../b.json" stays
// inside and is accepted, while "g1/../../outside.json" climbs one level too far.
TEST(LaunchManagerCore, WriteFileNeverLeavesTheDataFolder) {
  test_support::TempDir tmp;
  const std::string data = tmp.str("data") + "/";
  fs::create_directories(tmp.path() / "data");
  // The file both escaping paths point at; its text is compared at the end to show that no refused
  // write reached it.
  std::ofstream(tmp.path() / "outside.json") << "kept";
  struct Case {
    const char* relative;
    bool allowed;
  } cases[] = {
      {"../outside.json", false},     {"g1/../../outside.json", false}, {"..", false},
      {"g1/", false},                 {"", false},                      {"/server_list.json", true},
      {"g1/./debug.json", true},      {"a/../b.json", true},
  };
  // "g1/" and "" name no file and are refused. A leading slash does not mean the file system root:
  // "/server_list.json" lands in the data folder, as checked below.
  for (const Case& c : cases) {
    if (c.allowed) {
      EXPECT_NO_THROW(LaunchManager::WriteFile(data, c.relative, "x")) << c.relative;
    } else {
      EXPECT_THROW(LaunchManager::WriteFile(data, c.relative, "x"), std::runtime_error) << c.relative;
    }
  }
  // Nor through a folder link already in the data folder.
  fs::create_directories(tmp.path() / "elsewhere");
  // "g2/notice.json" has no dots, so only a look at the real folders can refuse it. In the second
  // path "deeper" does not exist yet; creating folders before the check would leave it in
  // "elsewhere", which must stay empty.
  fs::create_symlink(tmp.path() / "elsewhere", tmp.path() / "data/g2");
  EXPECT_THROW(LaunchManager::WriteFile(data, "g2/notice.json", "x"), std::runtime_error);
  EXPECT_THROW(LaunchManager::WriteFile(data, "g2/deeper/notice.json", "x"), std::runtime_error);
  EXPECT_TRUE(fs::is_empty(tmp.path() / "elsewhere"));
  EXPECT_EQ(ReadAll(tmp.path() / "outside.json"), "kept");
  EXPECT_EQ(ReadAll(tmp.path() / "data/server_list.json"), "x");
  EXPECT_EQ(ReadAll(tmp.path() / "data/b.json"), "x");
}

// The stamp runs year, minute, day, hour on a 12-hour dial, minute, second. For 21 March, 15:07:09
// that is 2026 07 21 03 07 09; the month appears nowhere.
TEST(LaunchManagerCore, RequestStampPutsTheMinuteWhereTheMonthWouldBe) {
  struct Case {
    int month, day, hour, minute, second;
    const char* stamp;
  } cases[] = {
      {3, 21, 15, 7, 9, "20260721030709"},   // 3:07:09 pm
      {11, 2, 0, 45, 30, "20264502124530"},  // midnight hour reads 12
      {6, 30, 12, 0, 1, "20260030120001"},   // noon reads 12
      {1, 5, 9, 59, 59, "20265905095959"},
  };
  for (const Case& c : cases) {
    const config::DateTime local = config::DateTime::FromParts(2026, c.month, c.day, c.hour, c.minute, c.second);
    // Local time is UTC + 2 h on this fake clock.
    const std::int64_t ms = (local.ticks - config::DateTime::kUnixEpochTicks) / config::DateTime::kTicksPerMillisecond -
                            2 * 3600 * 1000;
    engine::ManualClock clock(0.0, ms, 2 * 3600);
    engine::ScopedClock scoped(clock);
    EXPECT_EQ(LaunchManager::RequestStamp(), c.stamp);
  }
}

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
    // Each row starts from a reset world: if the "German" saved in row three survived, row four
    // could not show the fallback for an unknown device language.
    engine::ResetWorld();
    engine::Application::SetDataPath(std::string(ZQ_SOURCE_DIR) + "/data");
    engine::Application::SetSystemLanguage(c.device);
    if (c.saved)
      config::TypedPrefs::Set("GameSetting", std::string(R"({"LanguageType":")") + c.saved + "\"}");
    config::StringConst::Reset();
    config::SavedLanguage::Reset();
    launch::RegisterLauncherScene();
    // Capturing starts before the scene loads, because the expected text is looked for in the log.
    engine::LogCapture log;
    engine::SceneManager::LoadScene(launch::kLauncherScene);
    engine::Engine::Get().Step(1.0f / 60);
    engine::Engine::Get().Step(1.0f / 60);
    EXPECT_TRUE(log.Contains(c.expected)) << c.device << (c.saved ? c.saved : "");
  }
  engine::ResetWorld();
}

// The choice is made per bundle: "lua" is in the download folder, while "shaders" is in neither
// folder and still resolves to the package's.
TEST(ResourceUpdateModuleTest, ReadsABundleFromTheDownloadFolderWhenItHoldsIt) {
  test_support::TempDir dir;
  engine::Application::SetPlatform(engine::RuntimePlatform::Android);
  engine::Application::SetPersistentDataPath(dir.str("persist"));
  launch::ResourceUpdateModule::SetPackagedFolder(dir.str("packed"));
  // Asked for only after the platform is set, since the folder name depends on it.
  const std::string platform = assets::AssetBundleModule::GetPlatformName();
  dir.Write("persist/" + platform + "/lua", "x");
  // The result is the base folder with a trailing slash, without the platform folder or bundle
  // name.
  EXPECT_EQ(launch::ResourceUpdateModule::GetDataReadPath("lua"), dir.str("persist") + "/");
  EXPECT_EQ(launch::ResourceUpdateModule::GetDataReadPath("shaders"), dir.str("packed") + "/");
  EXPECT_EQ(launch::ResourceUpdateModule::Url(), dir.str("packed") + "/");
  // The packaged folder and platform are process-wide and would otherwise reach later tests,
  // pointing into a deleted temporary folder.
  launch::ResourceUpdateModule::ResetForTests();
  engine::Application::ResetForTests();
}

}  // namespace
