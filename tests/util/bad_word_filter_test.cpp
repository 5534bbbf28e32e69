// The word filter over tables given by rows or by columns, as the
// configuration layer ships them.
#include <gtest/gtest.h>

#include <map>

#include "engine/debug.h"
#include "util/bad_word_filter_manager.h"

namespace {

using util::BadWordFilterManager;

// Runs the word filter against in-memory tables instead of shipped ones. Each test hands its
// tables to Use, then calls Initialize on the shared filter instance and queries it; Use has to
// come first because Initialize reads through the table source it installs. The instance outlives
// each test, so TearDown has to undo both the loaded filter and the source.
class WordFilter : public ::testing::Test {
 protected:
  void Use(std::map<std::string, std::string> tables) {
    tables_ = std::move(tables);
    // The lambda looks names up in the fixture's own map at call time, so a later Use swaps the
    // tables; an absent name yields nullopt, not an empty text.
    BadWordFilterManager::SetTableSource([this](const std::string& n) -> std::optional<std::string> {
      auto it = tables_.find(n);
      if (it == tables_.end()) return std::nullopt;
      return it->second;
    });
  }
  void TearDown() override {
    BadWordFilterManager::Instance().Release();
    // Replaces the lambda that holds this fixture's address, which would dangle once the test
    // ends.
    BadWordFilterManager::SetTableSource({});
  }
  BadWordFilterManager& f = BadWordFilterManager::Instance();
  std::map<std::string, std::string> tables_;
};

TEST_F(WordFilter, ColumnsAndRowsGiveTheSameFilter) {
  // The row form also mixes the key names min/max with start/end and gives one range backwards,
  // 40959 to 19968; it must still accept 你 (20320).
  const std::vector<std::map<std::string, std::string>> forms = {
      {{"normal/BadWords", R"({"id":[1,2],"word":["scam","坏蛋"]})"},
       {"normal/CodeRanges", R"({"id":[1,2],"start":[32,19968],"end":[126,40959]})"}},
      {{"normal/BadWords", R"([{"id":1,"word":"scam"},{"id":2,"word":"坏蛋"}])"},
       {"normal/CodeRanges", R"([{"min":32,"max":126},{"start":40959,"end":19968}])"}},
  };
  for (const auto& t : forms) {
    Use(t);
    ASSERT_TRUE(f.Initialize());
    EXPECT_TRUE(f.HasFilterWord("no scams here"));
    EXPECT_TRUE(f.HasFilterWord("你是坏蛋"));
    EXPECT_FALSE(f.HasFilterWord("clean"));
    // One replacement per character, also for characters of several bytes.
    EXPECT_EQ(f.Filter("a scam, 坏蛋!", "*"), "a ****, **!");
    EXPECT_FALSE(f.HasNontext(""));
    EXPECT_FALSE(f.HasNontext("Hello 你好"));
    EXPECT_TRUE(f.HasNontext("tab\there"));
    // ё is code point 1105, in the gap between 126 and 19968; the tab above is 9, below 32.
    EXPECT_TRUE(f.HasNontext("ё"));
  }
}

TEST_F(WordFilter, MissingOrBrokenTablesFailWithTheirMessage) {
  const std::vector<std::pair<std::map<std::string, std::string>, std::string>> cases = {
      {{{"normal/CodeRanges", "[]"}}, "table not found: normal/BadWords"},
      {{{"normal/BadWords", "[{\"word\":"}, {"normal/CodeRanges", "[]"}}, "parse"},
      {{{"normal/BadWords", "[]"}, {"normal/CodeRanges", R"([{"start":"a","end":3}])"}}, "range row without start"},
      {{{"normal/BadWords", R"({"word":"x"})"}, {"normal/CodeRanges", "[]"}}, "is not a list"},
  };
  for (const auto& [tables, text] : cases) {
    Use(tables);
    engine::LogCapture log;
    EXPECT_FALSE(f.Initialize()) << text;
    EXPECT_TRUE(log.Contains(engine::LogType::Error, text)) << text;
    EXPECT_FALSE(f.IsInitialized());
    // The last case's table holds the word "x", so a failed load must not leave it active.
    EXPECT_FALSE(f.HasFilterWord("x"));
  }
}

TEST_F(WordFilter, ReleaseDropsTheFilterAndBrokenTextIsNoCrash) {
  // Words may also be a bare list of strings; the range 0 to 1114111 spans all of Unicode.
  Use({{"normal/BadWords", R"(["bad"])"}, {"normal/CodeRanges", R"([{"start":0,"end":1114111}])"}});
  ASSERT_TRUE(f.Initialize());
  // The stray byte 0xFF comes back as U+FFFD, three bytes in UTF-8.
  EXPECT_EQ(f.Filter("bad\xff", "#"), "###\xEF\xBF\xBD");
  f.Release();
  EXPECT_FALSE(f.HasFilterWord("bad"));
  EXPECT_EQ(f.Filter("bad", "#"), "bad");
}

}  // namespace

#include <filesystem>
#include <fstream>
#include <random>

#include "engine/application.h"
#include "engine/resources.h"
#include "util/encrypt_key_config.h"

namespace {

TEST(EncryptKeyConfigTest, TheNumberInThePackagedTextOrZero) {
  namespace fs = std::filesystem;
  std::random_device rd;
  fs::path dir = fs::temp_directory_path() / ("zq_util_key_" + std::to_string(rd()));
  fs::create_directories(dir / "Resources");
  engine::Application::SetDataPath(dir.string());
  // A null text stands for no file at all; "12ab" must give 0, not the leading 12.
  const std::pair<const char*, int> cases[] = {{" 4711\n", 4711}, {"12ab", 0}, {"", 0}, {nullptr, 0}};
  for (const auto& [text, key] : cases) {
    fs::remove(dir / "Resources" / "encrypt_key.txt");
    if (text) std::ofstream(dir / "Resources" / "encrypt_key.txt") << text;
    engine::Resources::ClearCache();
    // The key is remembered apart from the resource cache, so both are dropped before each case.
    util::EncryptKeyConfig::Instance().Forget();
    EXPECT_EQ(util::EncryptKeyConfig::Instance().GetKey(), key) << (text ? text : "(no asset)");
  }
  // Kept once read.
  std::ofstream(dir / "Resources" / "encrypt_key.txt") << "99";
  engine::Resources::ClearCache();
  // The last case had no asset, so its 0 is kept even though the file now says 99.
  EXPECT_EQ(util::EncryptKeyConfig::Instance().GetKey(), 0);
  util::EncryptKeyConfig::Instance().Forget();
  engine::Resources::ClearCache();
  engine::Application::ResetForTests();
  fs::remove_all(dir);
}

}  // namespace
