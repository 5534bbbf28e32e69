// Typed reads of one notice entry: integer conversions, plain texts and the
// per-language texts of "multilingual".
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "config/string_const.h"
#include "config/value.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/resources/resources.h"
#include "launch/config/notice_info.h"

namespace {

using launch::NoticeInfo;
using launch::NoticeInfoType;
using Key = launch::NoticeInfoValueEnum;

class NoticeInfoTest : public ::testing::Test {
 protected:
  // The saved-language source answers with nothing, so the system language set by SetLanguage is
  // the one that counts. The data path is set first because the language check at the end of SetUp
  // already needs the offered languages.
  void SetUp() override {
    engine::ResetWorld();
    // The offered languages come from the shipped data's built-in resources.
    engine::Application::SetDataPath(std::string(ZQ_SOURCE_DIR) + "/data");
    config::StringConst::SetSavedLanguageSource([] { return std::optional<std::string>(); });
    SetLanguage("English");
  }
  void TearDown() override { engine::ResetWorld(); }
  // The reset comes after the new system language is set, so the next query works the language out
  // afresh. The assertion also catches a language that the data does not offer. It ends only this
  // helper, not the calling test.
  static void SetLanguage(const std::string& language) {
    engine::Application::SetSystemLanguage(language);
    config::StringConst::Reset();
    ASSERT_EQ(config::StringConst::GetNowLanguage(), language);
  }
  static NoticeInfo Entry(const char* json) { return NoticeInfo(config::Value::parse(json)); }

  engine::LogCapture log_;
};

TEST_F(NoticeInfoTest, IntegersConvertAndAbsentKeysReadZero) {
  struct Case {
    const char* json;
    int show;
  };
  // A missing key, null and false all read 0, so they cannot be told apart through GetInt. Numeric
  // text may have blanks around it, and 2.5 loses its fraction and gives 2.
  const Case cases[] = {{R"({"show": 1})", 1},    {R"({"show": true})", 1}, {R"({"show": "1"})", 1},
                        {R"({"show": false})", 0}, {R"({})", 0},            {R"({"show": null})", 0},
                        {R"({"show": 2.5})", 2},   {R"({"show": " 3 "})", 3}};
  for (const Case& c : cases) EXPECT_EQ(Entry(c.json).GetInt(Key::show), c.show) << c.json;
  // Values with no integer reading throw instead of passing for 0. The last one is 2 to the power
  // 32: cut to 32 bits it would be 0 and look like a hidden notice.
  for (const char* bad : {R"({"show": "yes"})", R"({"show": [1]})", R"({"show": {}})", R"({"show": 4294967296})"})
    EXPECT_THROW(Entry(bad).GetInt(Key::show), config::ConfigError) << bad;
}

TEST_F(NoticeInfoTest, TextsOfAbsentOrNullKeysAreEmpty) {
  NoticeInfo e = Entry(R"({"title": "T", "url": null, "type": 3})");
  EXPECT_EQ(e.GetString(Key::title), "T");
  EXPECT_EQ(e.GetString(Key::content), "");
  EXPECT_EQ(e.GetString(Key::url), "");
  EXPECT_EQ(e.GetString(Key::type), "3") << "the text form of a number";
  // The entry is built from the bare number 5, so there are no keys to look up; the read gives
  // empty text and does not throw.
  EXPECT_EQ(NoticeInfo(config::Value(5)).GetString(Key::title), "") << "an entry that is no object reads empty";
}

TEST_F(NoticeInfoTest, MultilingualTextsOfTheCurrentLanguageComeFirst) {
  const char* json = R"({
    "title": "plain title", "content": "plain content", "btntext": "plain button",
    "url": "http://plain", "noticeversion": "1.0.0",
    "multilingual": {"English": {"title": "English title", "url": "http://en", "noticeversion": "9.9.9"},
                     "Chinese": "{\"content\": \"中文内容\"}"}
  })";
  // One entry serves all the cases while the language changes between reads, so GetString has to
  // consult the current language at each call and not when the entry is built.
  NoticeInfo e = Entry(json);
  struct Case {
    const char* language;
    Key key;
    const char* expected;
  };
  const Case cases[] = {
      {"English", Key::title, "English title"},
      {"English", Key::content, "plain content"},  // the English object lacks it
      {"English", Key::url, "http://plain"},        // never localised
      {"English", Key::noticeversion, "1.0.0"},
      {"Chinese", Key::content, "中文内容"},        // a text holding the object's JSON reads alike
      {"Chinese", Key::title, "plain title"},
      {"Korean", Key::title, "plain title"},       // no object for the language
      {"Korean", Key::btntext, "plain button"},
  };
  // The lookup falls back key by key: in English the title comes from the language object, while
  // the content, which that object lacks, comes from the plain key of the same entry.
  for (const Case& c : cases) {
    SetLanguage(c.language);
    EXPECT_EQ(e.GetString(c.key), c.expected) << c.language << " " << launch::NoticeInfoKeyText(c.key);
  }
}

TEST_F(NoticeInfoTest, MultilingualThatIsNoObject) {
  // A text that holds JSON null: logged, then the plain key.
  EXPECT_EQ(Entry(R"({"title": "t", "multilingual": "null"})").GetString(Key::title), "t");
  // Only the text "null" is logged. A real JSON null, read next, counts as having no multilingual
  // texts.
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "Json.Deserialize"));
  EXPECT_EQ(Entry(R"({"title": "t", "multilingual": null})").GetString(Key::title), "t");
  // Any other value that is no object reaches the caller.
  EXPECT_ANY_THROW(Entry(R"({"title": "t", "multilingual": "not json"})").GetString(Key::title));
  EXPECT_ANY_THROW(Entry(R"({"title": "t", "multilingual": 5})").GetString(Key::title));
  // The outer object is well formed here, but the value for English is a list, and that throws as
  // well.
  EXPECT_ANY_THROW(Entry(R"({"title": "t", "multilingual": {"English": [1]}})").GetString(Key::title));
  // Only the localised keys look there.
  EXPECT_EQ(Entry(R"({"url": "u", "multilingual": 5})").GetString(Key::url), "u");
}

TEST(NoticeInfoType, NamesOrNumbers) {
  EXPECT_EQ(launch::NoticeInfoTypeName(NoticeInfoType::LoginNotice), "LoginNotice");
  // A number outside the named kinds is printed as its digits, so a log line can still tell which
  // kind it was.
  EXPECT_EQ(launch::NoticeInfoTypeName(static_cast<NoticeInfoType>(7)), "7");
  EXPECT_EQ(launch::NoticeInfoKeyText(Key::noticeversion), "noticeversion");
}

}  // namespace
