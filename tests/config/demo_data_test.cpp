// The demo data shipped under data/ reads cleanly through the default sources.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "config/client_config.h"
#include "config/json_manager.h"
#include "config/language_service.h"
#include "config/sources.h"
#include "config/string_const.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/resources/resources.h"
#include "test_support.h"

namespace config {
namespace {

class DemoData : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::Application::SetDataPath(ZQ_SOURCE_DIR "/data");
  }
  void TearDown() override { engine::ResetWorld(); }
  testing::ScopedPrefs prefs_;
};

TEST_F(DemoData, TextTablesLoadWithoutErrors) {
  engine::LogCapture log;
  auto& svc = LanguageService::Instance();
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
  EXPECT_EQ(svc.StringsByFile().size(), 9u);
  // The time-unit words: second, minute, hour and day under 16 to 19, as
  // the countdowns and duration texts read them.
  const std::pair<int, const char*> units[] = {{16, "秒"}, {17, "分"}, {18, "小时"}, {19, "天"}};
  for (const auto& [id, word] : units) EXPECT_EQ(svc.GetFromFile(TextType::INTERFACE, id), word) << id;
  // 3,725 s as a countdown with its words: 1 hour, 02 minutes, 05 seconds.
  auto word = [&svc](int id) { return svc.GetFromFile(TextType::INTERFACE, id).value_or("?"); };
  EXPECT_EQ("1" + word(18) + "02" + word(17) + "05" + word(16), "1小时02分05秒");
  EXPECT_EQ(svc.GetFromFileWithParam(TextType::HINT, 4, {Value(3)}), "正在排队，当前排名第3位");
}

TEST_F(DemoData, LanguageTableAndLaunchTexts) {
  std::vector<std::string> names;
  auto bytes = ConfigSources::LoadConfigBytes("ui/LanguageType");
  ASSERT_TRUE(bytes);
  for (ConfigRow& row : JsonManager::ParseConfigRows(std::move(*bytes))) {
    names.push_back(*row.GetString("language_name"));
    if (row.Contains("variant_name")) {
      EXPECT_TRUE(row.GetString("variant_name"));
    }
  }
  EXPECT_EQ(names.size(), 6u);
  engine::Application::SetSystemLanguage("Korean");
  engine::LogCapture log;
  EXPECT_EQ(StringConst::GetNowLanguage(), "Korean");
  EXPECT_EQ(*StringConst::GetText(104), "서버 연결 중...");
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
  EXPECT_EQ(Client::GameID(), "zq");
}

// The settings that ship trust no signing key of the file list, and no
// private key travels with the sources: whoever signs a list for a client
// gives that client the public half (tools/demo_patch.sh does so per run).
TEST_F(DemoData, TheShippedSettingsTrustNoKeyAndNoPrivateKeyShips) {
  EXPECT_EQ(Client::FileListPublicKey(), "");
  namespace fs = std::filesystem;
  for (const char* folder : {"data", "tools"}) {
    for (const auto& e : fs::recursive_directory_iterator(fs::path(ZQ_SOURCE_DIR) / folder)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_EQ(text.find("PRIVATE KEY-----"), std::string::npos) << e.path();
    }
  }
}

}  // namespace
}  // namespace config
