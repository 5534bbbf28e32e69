// Character folding, width and script conversion over the shipped tables,
// and the tables themselves against the generator that made them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "util/strings.h"
#include "util/wordfilter/dict.h"
#include "util/wordfilter/word_helper.h"

namespace {

namespace fs = std::filesystem;
using util::Dict;
using util::ToUtf16;
using util::ToUtf8;
using util::WordHelper;

// Gives the first UTF-16 unit, so it suits only characters of one unit; at() throws on an empty
// string.
char16_t C(const char* utf8) { return ToUtf16(utf8).at(0); }

class Script : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    engine::Application::SetDataPath(ZQ_SOURCE_DIR "/data");
  }
  void TearDown() override { engine::ResetWorld(); }
};

TEST_F(Script, TheTablesMapTheRowsBothWays) {
  // Ends the test at once if the tables did not load, since lookups would then return their input
  // and nearly every row below would fail.
  ASSERT_TRUE(Dict::Loaded());
  const std::pair<const char*, const char*> pairs[] = {{"萬", "万"}, {"國", "国"}, {"說", "说"}, {"龍", "龙"}, {"愛", "爱"}};
  for (const auto& [traditional, simplified] : pairs) {
    EXPECT_EQ(Dict::TraditionalToSimplified(C(traditional)), C(simplified)) << traditional;
    EXPECT_EQ(Dict::SimplifiedToTraditional(C(simplified)), C(traditional)) << simplified;
    // A character already in the target script stays as it is, so converting twice does no harm.
    EXPECT_EQ(Dict::TraditionalToSimplified(C(simplified)), C(simplified)) << simplified;
    EXPECT_EQ(Dict::SimplifiedToTraditional(C(traditional)), C(traditional)) << traditional;
  }
  const std::pair<const char*, char16_t> letters[] = {{"一", u'Y'}, {"丁", u'D'}, {"七", u'Q'}, {"万", u'W'},
                                                      {"国", u'G'}, {"说", u'S'}, {"龙", u'L'}, {"爱", u'A'}};
  for (const auto& [c, letter] : letters) EXPECT_EQ(Dict::GetFirstPinYin(C(c)), letter) << c;
  // The bounds: U+9FA5 is the last character with a letter.
  const char16_t last = Dict::GetFirstPinYin(0x9FA5);
  EXPECT_TRUE(last >= u'A' && last <= u'Z');
  // Outside the block there is no letter to give, so the character itself comes back.
  EXPECT_EQ(Dict::GetFirstPinYin(0x9FA6), 0x9FA6);
  EXPECT_EQ(Dict::GetFirstPinYin(u'a'), u'a');
  EXPECT_EQ(Dict::SimplifiedToTraditional(0x4DFF), 0x4DFF);
  // Every entry stays in the block; every letter is A to Z.
  int changed = 0;
  for (int c = Dict::kFirst; c <= Dict::kLast; ++c) {
    const char16_t ch = static_cast<char16_t>(c);
    for (char16_t v : {Dict::SimplifiedToTraditional(ch), Dict::TraditionalToSimplified(ch)})
      ASSERT_TRUE(v >= Dict::kFirst && v <= Dict::kLast) << c;
    const char16_t l = Dict::GetFirstPinYin(ch);
    ASSERT_TRUE(l >= u'A' && l <= u'Z') << c;
    changed += Dict::TraditionalToSimplified(ch) != ch;
  }
  // Tables that mapped every character to itself would pass the range checks above; this count
  // rules them out.
  EXPECT_GT(changed, 2000);
  EXPECT_EQ(ToUtf8(WordHelper::ToTraditionalChinese(ToUtf16("国说a"))), "國說a");
  EXPECT_EQ(ToUtf8(WordHelper::ToSimplifiedChinese(ToUtf16("國說a"))), "国说a");
}

TEST_F(Script, DecoratedDigitsInTableOrder) {
  // Each pair is an index in nums1 and the character there. Runs of nine begin at 1, 10, 19 and so
  // on up to 64; index 72 is the end of the last run, not a new start.
  const std::pair<int, char16_t> starts[] = {{0, 0x24EA}, {1, 0x2460}, {10, 0x2474}, {19, 0x2488}, {28, 0x2776},
                                             {37, 0x2780}, {46, 0x278A}, {55, 0x3220}, {64, 0x3280}, {72, 0x3288}};
  for (const auto& [i, c] : starts) EXPECT_EQ(Dict::nums1[i], c) << i;
  EXPECT_EQ(ToUtf8(std::u16string(Dict::nums2.begin(), Dict::nums2.end())),
            "0123456789123456789123456789123456789123456789123456789123456789");
  // ➂ is at index 39 and ⑵ at 11, where nums2 has 3 and 2. ㊂ is at index 66, in the run from 64
  // that nums2 does not reach, so it stays.
  EXPECT_EQ(ToUtf8(WordHelper::TransitionToNumberString(ToUtf16("➂⑵㊂x"))), "32㊂x");
  EXPECT_EQ(ToUtf8(WordHelper::TransitionToNumberString(ToUtf16("①⒐㈨⓪"))), "1990");
}

TEST_F(Script, ToSenseWordFoldsInItsOrder) {
  // Full-width capital A needs both the width and the case step to become "a". "@" and "[" are the
  // neighbours of A and Z, so they check the ends of the lower-casing range. Some decorated
  // digits, such as ⑤, stay here although TransitionToNumberString changes digits of that run.
  const std::pair<const char*, const char*> rows[] = {
      {"萬", "万"}, {"\uFF21", "a"}, {"\uFF41", "a"}, {"❺", "5"}, {"⓪", "0"}, {"㈤", "5"},
      {"⑤", "⑤"},  {"⑸", "⑸"},      {"⒌", "⒌"},      {"㊄", "㊄"}, {"A", "a"}, {"Z", "z"},
      {"@", "@"},   {"[", "["},      {"\uFF01", "!"}, {"\uFF10", "0"}, {"é", "é"}, {"한", "한"},
  };
  for (const auto& [in, out] : rows) EXPECT_EQ(ToUtf8(std::u16string(1, WordHelper::ToSenseWord(C(in)))), out) << in;
  // 0xFF00 less the full-width offset 0xFEE0 is 0x20, a space.
  EXPECT_EQ(WordHelper::ToSenseWord(0xFF00), u' ');
  EXPECT_EQ(ToUtf8(WordHelper::ToSenseIllegalWords(ToUtf16("AbＣ國"))), "abc国");
}

TEST_F(Script, PlainTextIsLettersDigitsSpacesIdeographsAndHangul) {
  // True means that something other than plain text was found. Full-width letters pass but
  // full-width punctuation does not, and the last row is a surrogate pair, neither half of which
  // is plain text.
  const std::pair<const char*, bool> rows[] = {
      {"", false},         {"한국 123", false}, {"Hello World", false}, {"\uFF28\uFF49", false},
      {"你好萬", false},   {"a,b", true},       {"a\uFF0Cb", true},     {"hi!", true},
      {"hi\uFF01", true},  {"tab\t", true},     {"ё", true},            {"\xF0\x9F\x98\x80", true},
  };
  for (const auto& [text, nontext] : rows) EXPECT_EQ(WordHelper::HasNontext(ToUtf16(text)), nontext) << text;
  const std::u16string removed = WordHelper::RemoveNontext(u"a?b");
  // The character is replaced by U+0001, not dropped, so the length stays 3. U+0001 must itself
  // pass HasNontext, or cleaned text would be reported again.
  EXPECT_EQ(removed, std::u16string(u"a\u0001b"));
  EXPECT_FALSE(WordHelper::HasNontext(removed));
}

TEST_F(Script, HalfAndFullWidthRoundTrip) {
  std::u16string ascii;
  for (char16_t c = 0x20; c <= 0x7E; ++c) ascii += c;
  const std::u16string wide = WordHelper::ToSBC(ascii);
  // The space is the exception: adding 0xFEE0 would give 0xFF00, but it becomes the ideographic
  // space U+3000. The other characters are shifted, as 0x21 to 0xFF01.
  EXPECT_EQ(wide[0], 0x3000);
  EXPECT_EQ(wide[1], 0xFF01);
  EXPECT_EQ(wide.back(), 0xFF5E);
  EXPECT_EQ(WordHelper::ToDBC(wide), ascii);
  EXPECT_EQ(WordHelper::ToSBC(u"\u0001"), std::u16string(u"\uFEE1"));
  EXPECT_EQ(WordHelper::ToSBC(u"é国"), std::u16string(u"é国"));
  // Each is one past a character that ToDBC converts, U+FF5E and U+3000, so both must stay.
  EXPECT_EQ(WordHelper::ToDBC(u"\uFF5F\u3001"), std::u16string(u"\uFF5F\u3001"));
}

// Without the tables every character keeps its script; the missing files
// are reported once.
TEST_F(Script, MissingTablesAreReportedOnceAndChangeNothing) {
  engine::Application::SetDataPath((fs::temp_directory_path() / "zq_no_tables_here").string());
  // Must exist before the first lookup below, which is where the missing files are reported.
  engine::LogCapture log;
  EXPECT_EQ(Dict::TraditionalToSimplified(C("國")), C("國"));
  EXPECT_EQ(Dict::GetFirstPinYin(C("国")), C("国"));
  EXPECT_FALSE(Dict::Loaded());
  // Two lookups and a call of Loaded give a single error, so a failed load is remembered and not
  // tried and reported each time.
  EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
  EXPECT_TRUE(log.Contains("ChineseScript/Simplified.txt is missing"));
}

#ifdef ZQ_SCRIPTTABLES
// The shipped tables are what the generator makes from ICU today.
TEST_F(Script, TheShippedTablesAreTheGeneratorsOutput) {
  // A random suffix keeps test runs at the same time out of each other's output directory.
  std::random_device rd;
  const fs::path out = fs::temp_directory_path() / ("zq_scripttables_" + std::to_string(rd()));
  const std::string command = std::string(ZQ_SCRIPTTABLES) + " " + out.string() + " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // Reads in binary mode, so that the comparison is byte for byte, line ends included.
  auto slurp = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  for (const char* name : {"Simplified.txt", "Traditional.txt", "FirstPinYin.txt"})
    EXPECT_EQ(slurp(out / name), slurp(fs::path(ZQ_SOURCE_DIR) / "data/Resources/ChineseScript" / name)) << name;
  // Reached even when a table differs, because the loop uses EXPECT and not ASSERT.
  fs::remove_all(out);
}
#endif

}  // namespace
