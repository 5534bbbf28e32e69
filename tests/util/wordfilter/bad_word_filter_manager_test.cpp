// The word filter over the "normal/BadWords" and "normal/CodeRanges" tables,
// given by rows or by columns, as the configuration layer ships them.
#include <gtest/gtest.h>

#include <map>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "util/wordfilter/bad_word_filter_manager.h"

namespace {

using util::BadWordFilterManager;

class WordFilter : public ::testing::Test {
 protected:
  void Use(std::map<std::string, std::string> tables) {
    tables_ = std::move(tables);
    BadWordFilterManager::SetTableSource([this](const std::string& n) -> std::optional<std::string> {
      auto it = tables_.find(n);
      if (it == tables_.end()) return std::nullopt;
      return it->second;
    });
  }
  void TearDown() override {
    BadWordFilterManager::Instance().Release();
    BadWordFilterManager::SetTableSource({});
    engine::ResetWorld();
  }
  static std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }
  BadWordFilterManager& f = BadWordFilterManager::Instance();
  std::map<std::string, std::string> tables_;
};

// The words are the tables' "string" column; the allowed ranges are "from"
// and "to", hexadecimal text with or without a 0x prefix.
TEST_F(WordFilter, ColumnsAndRowsGiveTheSameFilter) {
  const std::vector<std::map<std::string, std::string>> forms = {
      {{"normal/BadWords", R"({"id":[1,2],"string":["scam","坏蛋"]})"},
       {"normal/CodeRanges", R"({"id":[1,2],"from":["20","4e00"],"to":["7E","9FA5"]})"}},
      {{"normal/BadWords", R"([{"id":1,"string":"scam"},{"id":2,"string":"坏蛋"}])"},
       {"normal/CodeRanges", R"([{"from":"0x20","to":"0x7e"},{"from":"0X4E00","to":"9fa5"}])"}},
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
    EXPECT_FALSE(f.HasNontext("Hello 你好 123"));
    EXPECT_TRUE(f.HasNontext("tab\there"));
    EXPECT_TRUE(f.HasNontext("ё"));
    EXPECT_TRUE(f.HasNontext("smile \xF0\x9F\x98\x80"));  // an emoji
  }
}

// A word is masked wherever it stands, also as the text's last characters.
TEST_F(WordFilter, WordsAreMaskedAtTheStartInTheMiddleAndAtTheEnd) {
  Use({{"normal/BadWords", R"([{"id":1,"string":"scam"},{"id":2,"string":"坏蛋"}])"},
       {"normal/CodeRanges", R"([{"from":"20","to":"7e"}])"}});
  ASSERT_TRUE(f.Initialize());
  const struct {
    const char* text;
    const char* filtered;
  } rows[] = {
      {"scam at the start", "**** at the start"},
      {"in the scam middle", "in the **** middle"},
      {"at the end: scam", "at the end: ****"},
      {"scam", "****"},
      {"坏蛋", "**"},
      {"你好坏蛋", "你好**"},
      {"scamscam", "********"},
      {"sca", "sca"},
      {"", ""},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(f.Filter(r.text, "*"), r.filtered) << r.text;
    EXPECT_EQ(f.HasFilterWord(r.text), std::string(r.text) != r.filtered) << r.text;
  }
}

TEST_F(WordFilter, AMissingBoundReadsAsZero) {
  Use({{"normal/BadWords", "[]"}, {"normal/CodeRanges", R"([{"to":"7e"}])"}});
  ASSERT_TRUE(f.Initialize());
  EXPECT_FALSE(f.HasNontext(std::string("\0a~", 3)));
  EXPECT_TRUE(f.HasNontext("\x7f"));
}

TEST_F(WordFilter, MissingOrBrokenTablesFailWithTheirMessage) {
  const std::vector<std::pair<std::map<std::string, std::string>, std::string>> cases = {
      {{{"normal/CodeRanges", "[]"}}, "table not found: normal/BadWords"},
      {{{"normal/BadWords", "[{\"string\":"}, {"normal/CodeRanges", "[]"}}, "parse"},
      {{{"normal/BadWords", "[]"}, {"normal/CodeRanges", R"([{"from":"4g00","to":"9fa5"}])"}},
       "not hexadecimal: 4g00"},
      {{{"normal/BadWords", "[]"}, {"normal/CodeRanges", R"([{"from":"1ffffffff","to":"0"}])"}},
       "not hexadecimal: 1ffffffff"},
      {{{"normal/BadWords", "[]"}, {"normal/CodeRanges", R"([{"from":32,"to":126}])"}}, "not hexadecimal: 32"},
      {{{"normal/BadWords", R"([{"string":""}])"}, {"normal/CodeRanges", "[]"}}, "bad word of 0 characters"},
      {{{"normal/BadWords", R"([{"id":1}])"}, {"normal/CodeRanges", "[]"}}, "bad word row without \"string\""},
      {{{"normal/BadWords", R"([{"string":"abcdefghijklmnopq"}])"}, {"normal/CodeRanges", "[]"}},
       "bad word of 17 characters"},
      {{{"normal/BadWords", R"({"string":"x"})"}, {"normal/CodeRanges", "[]"}}, "is not a list"},
      // The tables come with the update; copying or printing a value goes one
      // call deeper per level, so one nested 500,000 deep (1 MB) ran the stack out.
      {{{"normal/BadWords", R"({"id":[1,2],"string":["x",)" + Nested(500000) + "]}"}, {"normal/CodeRanges", "[]"}},
       "table nests deeper than 256 levels: normal/BadWords"},
      {{{"normal/BadWords", R"([{"id":)" + Nested(500000) + "}]"}, {"normal/CodeRanges", "[]"}},
       "table nests deeper than 256 levels: normal/BadWords"},
      {{{"normal/BadWords", "[]"}, {"normal/CodeRanges", R"([{"from":)" + Nested(500000) + R"(,"to":"0"}])"}},
       "table nests deeper than 256 levels: normal/CodeRanges"},
      {{{"normal/BadWords", R"([{"id":)" + Nested(200) + "}]"}, {"normal/CodeRanges", "[]"}},
       "bad word row without \"string\""},
  };
  for (const auto& [tables, text] : cases) {
    Use(tables);
    engine::LogCapture log;
    EXPECT_FALSE(f.Initialize()) << text;
    EXPECT_TRUE(log.Contains(engine::LogType::Error, text)) << text;
    // The filter stands with the rows that were good (none here).
    ASSERT_TRUE(f.IsInitialized());
    EXPECT_EQ(f.filter()->WordCount(), 0) << text;
    EXPECT_FALSE(f.HasFilterWord("x"));
  }
}

TEST_F(WordFilter, ReleaseDropsTheFilterAndBrokenTextIsNoCrash) {
  Use({{"normal/BadWords", R"([{"string":"bad"}])"}, {"normal/CodeRanges", R"([{"from":"0","to":"10FFFF"}])"}});
  ASSERT_TRUE(f.Initialize());
  EXPECT_EQ(f.Filter("bad\xff", "#"), "###\xEF\xBF\xBD");
  f.Release();
  EXPECT_FALSE(f.HasFilterWord("bad"));
  EXPECT_EQ(f.Filter("bad", "#"), "bad");
}

// A bad row is an error that names it; the rows around it still load, and
// the ranges load whatever happened to the words, so the name check works
// after the first start.
TEST_F(WordFilter, ABadRowIsLeftOutAndTheRestLoads) {
  Use({{"normal/BadWords", R"({"id":[1,2,3,4],"string":["scam","abcdefghijklmnopq","","cheat"]})"},
       {"normal/CodeRanges", R"({"id":[1,2,3],"from":["20","zz","4e00"],"to":["7e","7f","9fa5"]})"}});
  engine::LogCapture log;
  EXPECT_FALSE(f.Initialize());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "bad word of 17 characters"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "bad word of 0 characters"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "not hexadecimal: zz"));
  EXPECT_EQ(log.Count(engine::LogType::Error), 3u);
  EXPECT_EQ(f.filter()->WordCount(), 2);
  EXPECT_TRUE(f.HasFilterWord("a scam"));
  EXPECT_TRUE(f.HasFilterWord("no cheating"));
  EXPECT_EQ(f.codeRanges().size(), 2u);
  EXPECT_FALSE(f.HasNontext("name 名字"));
  EXPECT_TRUE(f.HasNontext("\x7f"));

  // A word table that cannot be read leaves the ranges standing.
  Use({{"normal/CodeRanges", R"([{"from":"20","to":"7e"}])"}});
  EXPECT_FALSE(f.Initialize());
  EXPECT_FALSE(f.HasNontext("good name"));
  EXPECT_TRUE(f.HasNontext("名字"));
  EXPECT_FALSE(f.HasFilterWord("scam"));
}

// The service finds the folded forms of its words: upper case, full width,
// decorated digits and the traditional form of a simplified word (and the
// simplified form of a traditional one).
TEST_F(WordFilter, CaseWidthAndScriptVariantsOfAWordAreFound) {
  engine::Application::SetDataPath(ZQ_SOURCE_DIR "/data");
  Use({{"normal/BadWords", R"({"id":[1,2,3,4],"string":["scam","坏蛋","國家","qq5"]})"},
       {"normal/CodeRanges", R"([{"from":"20","to":"7e"}])"}});
  ASSERT_TRUE(f.Initialize());
  const struct {
    const char* text;
    const char* filtered;
  } rows[] = {
      {"SCAM", "****"},
      {"a Scam!", "a ****!"},
      {"\uFF53\uFF43\uFF41\uFF4D", "****"},  // full width
      {"\uFF33\uFF23\uFF21\uFF2D", "****"},  // full width, upper case
      {"你是壞蛋", "你是**"},                       // traditional form of 坏蛋
      {"国家大事", "**大事"},                       // simplified form of 國家
      {"QQ❺", "***"},                               // a decorated digit
      {"s c a m", "s c a m"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(f.Filter(r.text, "*"), r.filtered) << r.text;
    EXPECT_EQ(f.HasFilterWord(r.text), std::string(r.text) != r.filtered) << r.text;
  }
  // A replacement of several characters stands once for each character,
  // and a character outside the basic plane is one character.
  EXPECT_EQ(f.Filter("x坏蛋y", "<>"), "x<><>y");
  // Released: nothing is found, and the ranges still answer.
  f.Release();
  EXPECT_FALSE(f.HasFilterWord("scam"));
  EXPECT_FALSE(f.HasNontext("ok"));
  EXPECT_TRUE(f.HasNontext("\xF0\x9F\x98\x80"));
}

}  // namespace
