/*
 * Checks how a language is settled and how texts are then looked up in it. Each test scripts three
 * inputs: the saved GameSetting preference, the CSLangType list served from a temporary folder,
 * and the system language of the engine. A settled language is kept until a reset, so the inputs
 * must be in place before the first call that needs one. Fallbacks don't fail a call but leave a
 * log line, which is why most results are checked together with the captured log.
 */
#include "config/string_const.h"

#include <gtest/gtest.h>

#include "config/typed_prefs.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "test_support.h"

namespace config {
namespace {

using engine::LogCapture;
using engine::LogType;

class StringConstTest : public ::testing::Test {
 protected:
  // The members are built before SetUp and destroyed after TearDown, so both resets run while the
  // folder's readers are installed.
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
  void Offer(const std::string& list) { dir_.Write("Resources/CSLangType.txt", list); }
  // The name is pasted into the JSON text unescaped, so it must hold no quote or backslash.
  void Save(const std::string& language) {
    // The scripts store the setting as a JSON text inside a JSON string.
    TypedPrefs::Set("GameSetting", Value(R"({"GraphicLevel":2,"LanguageType":")" + language + "\"}"));
  }
  // Order matters: sources_ is built from the path of dir_, and is destroyed first, so the readers
  // are gone before the folder is.
  testing::TempFolder dir_;
  testing::ScopedPrefs prefs_;
  testing::ScopedSources sources_{dir_.path()};
};

TEST_F(StringConstTest, TablesHoldSixLanguagesOfTheSameIds) {
  const auto& dict = StringConst::LanguageDict();
  ASSERT_EQ(dict.size(), 6u);
  for (const char* lang : {"Chinese", "English", "ChineseTraditional", "Korean", "German", "Thai"}) {
    // Stops here on a missing language, because the at() calls below would throw.
    ASSERT_TRUE(dict.count(lang)) << lang;
    // The table's 24 texts and the full disk's retry text (111).
    EXPECT_EQ(dict.at(lang).size(), 25u) << lang;
    EXPECT_TRUE(dict.at(lang).count(111)) << lang;
  }
  EXPECT_EQ(dict.at("English").at(301), "{0:0.00}MB file need to be updated\nplease make sure to have WIFI");
  EXPECT_EQ(dict.at("Korean").at(209), "페이스북");
  // Two ids may share one text, so a text can't be traced back to a single id.
  EXPECT_EQ(dict.at("Thai").at(207), dict.at("Thai").at(205));
  EXPECT_EQ(dict.at("German").at(210), "Andere\nDownloads");
}

struct SettleCase {
  const char* name;
  const char* saved;  // nullptr: no saved choice
  const char* device;
  const char* offered;
  const char* expected;
  const char* warning;  // a warning the settling must log, or nullptr
};

TEST_F(StringConstTest, LanguageSettling) {
  // A saved name is tried before the device's. The name must equal a list entry exactly, otherwise
  // the first entry is taken: "korean" misses "Korean" and gives "Chinese". Trimming touches just
  // the ends of the whole list, so in the last row the second entry is " Korean" with its blank,
  // the device's "Korean" misses it, and "English" wins.
  const SettleCase cases[] = {
      {"saved listed", "Korean", "English", "Chinese;English;Korean", "Korean", nullptr},
      {"device simplified Chinese", nullptr, "ChineseSimplified", "Chinese;English", "Chinese", nullptr},
      {"device listed", nullptr, "German", "English;German", "German", nullptr},
      {"device unlisted", nullptr, "Thai", "English;Chinese", "English",
       "[StringConst] systemLanguage[Thai] can't find in m_CSLanguageTypeList,set m_CSLanguageTypeList[0] to NowLanguage->[English]"},
      {"saved case differs", "korean", "English", "Chinese;Korean", "Chinese",
       "[StringConst] m_NowLanguage[korean] can't find in m_CSLanguageTypeList,set m_CSLanguageTypeList[0] to NowLanguage->[Chinese]"},
      {"saved wins over device", "German", "Korean", "Korean;German", "German", nullptr},
      {"trimmed list", nullptr, "Korean", " \n English;Korean\r\n", "Korean", nullptr},
      {"blank after separator", nullptr, "Korean", "English; Korean", "English", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one fixture, so the state of the row before must go first. Without DeleteAll
    // the second row would still find the first row's "Korean".
    StringConst::Reset();
    SavedLanguage::Reset();
    engine::PlayerPrefs::DeleteAll();
    if (c.saved) Save(c.saved);
    engine::Application::SetSystemLanguage(c.device);
    Offer(c.offered);
    LogCapture log;
    EXPECT_EQ(StringConst::GetNowLanguage(), c.expected);
    if (c.warning) {
      EXPECT_TRUE(log.Contains(LogType::Warning, c.warning));
    }
    // The list text is logged as a warning in every row, fallback or not, so a warning alone
    // doesn't show that a fallback happened.
    EXPECT_TRUE(log.Contains(LogType::Warning, "[StringConst]m_CSLanguageTypeStr --> ["));
  }
}

TEST_F(StringConstTest, TextsInTheSettledLanguage) {
  Save("Korean");
  Offer("Chinese;English;Korean");
  ASSERT_NE(StringConst::GetText(106), nullptr);
  EXPECT_EQ(*StringConst::GetText(106), "확인");
  // An id without a text gives a null pointer, which callers must check before they dereference.
  EXPECT_EQ(StringConst::GetText(999), nullptr);
}

TEST_F(StringConstTest, EmptyListSettlesOnNothingAndFallsBackToEnglishEachTime) {
  engine::Application::SetSystemLanguage("German");
  Offer("");
  LogCapture log;
  EXPECT_EQ(StringConst::GetNowLanguage(), "");
  ASSERT_TRUE(StringConst::CSLanguageTypeList());
  EXPECT_EQ(*StringConst::CSLanguageTypeList(), std::vector<std::string>{""});
  // Cleared so that the count below covers the two GetText calls and not the settling above.
  log.Clear();
  EXPECT_EQ(*StringConst::GetText(106), "CONFIRM");
  EXPECT_EQ(*StringConst::GetText(107), "CANCEL");
  // Per call: the settling twice (the warning asks for the language again),
  // two warnings each, and the fallback warning.
  EXPECT_EQ(log.Count(LogType::Warning), 2u * (2u + 2u + 1u));
  EXPECT_TRUE(log.Contains(LogType::Warning, "找不到语言配置：,使用默认语言配置:English"));
}

TEST_F(StringConstTest, MissingResourceKeepsTheSavedChoiceUntested) {
  Save("Korean");
  LogCapture log;
  // With no list to compare against, the saved name is taken as it is.
  EXPECT_EQ(StringConst::GetNowLanguage(), "Korean");
  EXPECT_FALSE(StringConst::CSLanguageTypeList());
  EXPECT_EQ(log.Count(LogType::Error), 1u);
  EXPECT_TRUE(log.Contains(LogType::Error, "Error : can't find CSLanguageTypeFileName[CSLangType]"));
  EXPECT_EQ(*StringConst::GetText(106), "확인");
  // Still one error: the language is settled, so GetText doesn't look for the list again.
  EXPECT_EQ(log.Count(LogType::Error), 1u);
}

// Being listed and having texts are separate matters. French settles because it is listed; each
// missing table is made up for at lookup, so the settled name stays French.
TEST_F(StringConstTest, ListedLanguageWithoutTextsFallsBack) {
  Save("French");
  Offer("French;English");
  LogCapture log;
  EXPECT_EQ(*StringConst::GetText(104), "Connecting...");
  EXPECT_TRUE(log.Contains(LogType::Warning, "找不到语言配置：French,使用默认语言配置:English"));
  EXPECT_EQ(StringConst::GetNowLanguage(), "French");
}

TEST_F(StringConstTest, ResetReadsTheChoiceAgain) {
  Offer("Chinese;English;German");
  engine::Application::SetSystemLanguage("English");
  // The list is read on demand: unset here, filled by the first GetText.
  EXPECT_FALSE(StringConst::CSLanguageTypeList());
  EXPECT_EQ(*StringConst::GetText(106), "CONFIRM");
  EXPECT_TRUE(StringConst::CSLanguageTypeList());
  Save("German");
  EXPECT_EQ(*StringConst::GetText(106), "CONFIRM");  // settled until reset
  StringConst::Reset();
  SavedLanguage::Reset();
  EXPECT_FALSE(StringConst::CSLanguageTypeList());
  EXPECT_EQ(*StringConst::GetText(106), "Bestätigen");
}

TEST_F(StringConstTest, UnreadableGameSettingIsIgnored) {
  // Valid JSON, but a number where a text is expected. Chinese is second in the list, so the
  // result comes from the device and not from the first-entry fallback.
  engine::PlayerPrefs::SetString("GameSetting", "42");
  Offer("English;Chinese");
  engine::Application::SetSystemLanguage("Chinese");
  LogCapture log;
  EXPECT_EQ(StringConst::GetNowLanguage(), "Chinese");
  EXPECT_TRUE(log.Contains(LogType::Error, "GameSetting"));
}

}  // namespace
}  // namespace config
