// The word-filter engines: the fast filter of the bad-word service, the
// trie filter, the brute-force hash filter and the hash set under them.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

#include "engine/core/application.h"
#include "engine/core/resets.h"
#include "util/strings.h"
#include "util/wordfilter/fast_filter.h"
#include "util/wordfilter/hash_filter.h"
#include "util/wordfilter/hash_string_set.h"
#include "util/wordfilter/trie_filter.h"

namespace {

using util::FastFilter;
using util::ToUtf16;
using util::ToUtf8;

std::vector<std::string> Utf8All(const std::vector<std::u16string>& v) {
  std::vector<std::string> out;
  for (const auto& s : v) out.push_back(ToUtf8(s));
  return out;
}

class WordFilters : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    // The script folding reads the shipped tables.
    engine::Application::SetDataPath(ZQ_SOURCE_DIR "/data");
  }
  void TearDown() override { engine::ResetWorld(); }
};

// An empty findOne means no match, and also gives the expected false of HasBadWord and
// ReplaceInPlace. Expected matches are spelled as in the text, not as in the word list: word "ab"
// in "xABy" is reported as "AB".
struct FastCase {
  const char* name;
  std::vector<const char*> words;
  const char* text;
  const char* findOne;
  std::vector<std::string> findAll;
  const char* replaced;  // mask '*'
};

// Every start is tried (a word that begins inside a longer partial match is
// found), the longest word at a start wins, and matches do not overlap.
TEST_F(WordFilters, FastFilterFindsEveryWordLongestFirst) {
  // In the first row "ab" at index 0 starts "abc" and fails on 'd'. The search must then go back
  // to index 1, not on from index 2, to find "bd" and give "a**".
  const FastCase cases[] = {
      {"WordInsidePartialMatch", {"abc", "bd"}, "abd", "bd", {"bd"}, "a**"},
      {"WordAfterOther", {"abc", "bd"}, "xbd", "bd", {"bd"}, "x**"},
      {"LongestAtAStart", {"ab", "abc"}, "abc", "abc", {"abc"}, "***"},
      {"ShorterWhenLongerFails", {"ab", "abc"}, "abx", "ab", {"ab"}, "**x"},
      {"NoOverlap", {"aa"}, "aaa", "aa", {"aa"}, "**a"},
      {"Repeated", {"aa"}, "aaaa", "aa", {"aa", "aa"}, "****"},
      {"Several", {"ab", "cd"}, "xcdyab", "cd", {"cd", "ab"}, "x**y**"},
      {"OneCharacter", {"x"}, "axbx", "x", {"x", "x"}, "a*b*"},
      {"AtTheEnd", {"end"}, "the end", "end", {"end"}, "the ***"},
      {"NoWords", {}, "anything", "", {}, "anything"},
      {"EmptyText", {"a"}, "", "", {}, ""},
      {"UpperCase", {"ab"}, "xABy", "AB", {"AB"}, "x**y"},
      {"UpperCaseWord", {"AB"}, "ab", "ab", {"ab"}, "**"},
      {"FullWidth", {"ab"}, "\uFF41\uFF22!", "\uFF41\uFF22", {"\uFF41\uFF22"}, "**!"},
      {"DecoratedDigit", {"a1"}, "a❶", "a❶", {"a❶"}, "**"},
      {"TraditionalOfSimplified", {"国家"}, "大國家", "國家", {"國家"}, "大**"},
      {"SimplifiedOfTraditional", {"說話"}, "说话了", "说话", {"说话"}, "**了"},
      {"CaseSensitiveNowhereElse", {"ab"}, "a b", "", {}, "a b"},
  };
  for (const auto& c : cases) {
    FastFilter f;
    for (const char* w : c.words) f.AddKey(ToUtf16(w));
    const std::u16string text = ToUtf16(c.text);
    EXPECT_EQ(f.HasBadWord(text), !std::string(c.findOne).empty()) << c.name;
    EXPECT_EQ(ToUtf8(f.FindOne(text)), c.findOne) << c.name;
    EXPECT_EQ(Utf8All(f.FindAll(text)), c.findAll) << c.name;
    // One mask stands for each UTF-16 unit of the match, so the text keeps its length.
    EXPECT_EQ(ToUtf8(f.Replace(text, u'*')), c.replaced) << c.name;
    // Works on a copy, because ReplaceInPlace writes into its argument; its result tells whether a
    // word was found.
    std::u16string inPlace = text;
    EXPECT_EQ(f.ReplaceInPlace(inPlace, u'*'), !std::string(c.findOne).empty()) << c.name;
    EXPECT_EQ(ToUtf8(inPlace), c.replaced) << c.name;
  }
}

// Against a plain search over random texts of a small alphabet: at each
// start the longest listed word, then on after it.
TEST_F(WordFilters, FastFilterAgreesWithAPlainSearch) {
  // The seed is fixed and the draws use plain remainders, so every run checks the same 200 rounds
  // and a failure can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::u16string> words;
    FastFilter f;
    for (int w = 0; w < 6; ++w) {
      std::u16string word;
      // One to four letters from a to c. So small an alphabet makes prefixes, nested words and
      // repeats of a word likely; a repeat goes to AddKey again.
      for (int k = 0, n = 1 + static_cast<int>(rng() % 4); k < n; ++k) word += static_cast<char16_t>(u'a' + rng() % 3);
      words.push_back(word);
      f.AddKey(word);
    }
    std::u16string text;
    // Letters a to d: 'd' is in no word, so it cuts matches short.
    for (int k = 0; k < 40; ++k) text += static_cast<char16_t>(u'a' + rng() % 4);
    std::vector<std::u16string> expected;
    for (std::size_t i = 0; i < text.size();) {
      // Zero can stand for "no word here" because no drawn word is empty. Near the end of the text
      // compare takes only the characters left, so a word that would run past the end is unequal.
      std::size_t best = 0;
      for (const auto& w : words)
        if (w.size() > best && text.compare(i, w.size(), w) == 0) best = w.size();
      if (best) {
        expected.push_back(text.substr(i, best));
        // Going on after the whole match is what keeps the expected matches from overlapping.
        i += best;
      } else {
        ++i;
      }
    }
    ASSERT_EQ(f.FindAll(text), expected) << ToUtf8(text);
  }
}

TEST_F(WordFilters, FastFilterTakesWordsOfOneToSixteenCharacters) {
  FastFilter f;
  f.AddKey(u"abcdefghijklmnop");
  EXPECT_EQ(f.maxWordLength(), 16);
  EXPECT_TRUE(f.HasBadWord(u"xxabcdefghijklmnopxx"));
  // A try block instead of EXPECT_THROW, since the message is checked as well as the type.
  try {
    f.AddKey(u"abcdefghijklmnopq");
    ADD_FAILURE() << "a word of 17 characters was taken";
  } catch (const std::length_error& e) {
    EXPECT_STREQ(e.what(), "参数最大16个字符");
  }
  // An empty word is an error here, while the trie filter ignores one.
  EXPECT_THROW(f.AddKey(u""), std::out_of_range);
  // Both refused words must leave the filter as it was: still one word, and a longest length of
  // 16, not 17.
  EXPECT_EQ(f.maxWordLength(), 16);
  EXPECT_EQ(f.WordCount(), 1);
  // The first 15 characters agree and only the last differs, so a long common prefix alone must
  // not count as a match.
  EXPECT_FALSE(f.HasBadWord(u"abcdefghijklmnoq"));
}

TEST_F(WordFilters, TrieFilterFoldsAndListsNestedMatches) {
  util::TrieFilter t;
  t.AddKey(u"ab");
  t.AddKey(u"abcd");
  t.AddKey(u"");  // ignored
  EXPECT_TRUE(t.HasBadWord(u"xABx"));
  EXPECT_EQ(ToUtf8(t.FindOne(u"x\uFF21\uFF42")), "\uFF21\uFF42");  // the text's own characters
  EXPECT_EQ(ToUtf8(t.Replace(u"abcde", u'*')), "****e");
  // Both words start at index 0 and both are listed, the shorter first. The fast filter would list
  // only the longest, "abcd".
  EXPECT_EQ(Utf8All(t.FindAll(u"abcde")), (std::vector<std::string>{"ab", "abcd"}));
  EXPECT_EQ(ToUtf8(t.Replace(u"xyz", u'*')), "xyz");
  EXPECT_FALSE(t.HasBadWord(u"a b"));
  // The same object called through the interface must give the same kind of answer, here for a
  // match that does not start the text.
  util::IWordFilter& asInterface = t;
  EXPECT_EQ(ToUtf8(asInterface.FindOne(ToUtf16("國ab"))), "ab");
}

TEST_F(WordFilters, HashFilterSearchesShortestFirst) {
  util::FilterTest::HashFilter h;
  h.AddKey(u"b");
  h.AddKey(u"aa");
  h.AddKey(u"");
  // "aa" starts earlier, at index 0, but words of one character are looked for through the whole
  // text before words of two, so "b" at index 2 comes first.
  EXPECT_EQ(ToUtf8(h.FindOne(u"aab")), "b");
  EXPECT_TRUE(h.HasBadWord(u"xaax"));
  EXPECT_FALSE(h.HasBadWord(u"AA"));  // exact
  const std::u16string text = u"aaab";
  const auto all = h.FindAll(text);
  std::vector<std::string> first, second;
  for (const auto& w : all) first.push_back(ToUtf8(w));
  for (const auto& w : all) second.push_back(ToUtf8(w));  // each enumeration starts afresh
  // The pass for length 1 finds "b" at index 3; the pass for length 2 then finds "aa" at 0 and
  // again at 1. Unlike the fast filter's, these matches may overlap.
  EXPECT_EQ(first, (std::vector<std::string>{"b", "aa", "aa"}));
  EXPECT_EQ(second, first);
  // Both "b" and "aa" are masked, which together cover all three characters.
  EXPECT_EQ(ToUtf8(h.Replace(u"aab", u'*')), "***");
  EXPECT_EQ(ToUtf8(h.Replace(u"xyz", u'*')), "xyz");
}

TEST_F(WordFilters, HashStringSetAddsFindsInPlaceAndRemoves) {
  util::HashStringSet s;
  EXPECT_FALSE(s.Contains(u"a"));
  EXPECT_TRUE(s.Add(u"ab"));
  EXPECT_FALSE(s.Add(u"ab"));
  EXPECT_TRUE(s.Contains(u"ab"));
  // The numbers are start and length: (2, 2) is "ab", while (1, 2) is "xa" and (2, 3) is "aby",
  // neither of them in the set.
  EXPECT_TRUE(s.Contains(u"xxaby", 2, 2));
  EXPECT_FALSE(s.Contains(u"xxaby", 1, 2));
  EXPECT_FALSE(s.Contains(u"xxaby", 2, 3));
  EXPECT_TRUE(s.Remove(u"ab"));
  EXPECT_FALSE(s.Remove(u"ab"));
  EXPECT_EQ(s.Count(), 0);
  // Many strings: the arrays grow and every string is still found.
  for (int i = 0; i < 1000; ++i) ASSERT_TRUE(s.Add(ToUtf16("w" + std::to_string(i))));
  // Taking out every other string leaves 500 free slots among the used ones; the next loop checks
  // that the odd-numbered strings can still be reached.
  for (int i = 0; i < 1000; i += 2) ASSERT_TRUE(s.Remove(ToUtf16("w" + std::to_string(i))));
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(s.Contains(ToUtf16("w" + std::to_string(i))), i % 2 == 1) << i;
  for (int i = 0; i < 1000; i += 2) ASSERT_TRUE(s.Add(ToUtf16("w" + std::to_string(i))));  // reuses free slots
  EXPECT_EQ(s.Count(), 1000);
  s.Clear();
  EXPECT_EQ(s.Count(), 0);
  EXPECT_FALSE(s.Contains(u"w1"));
  EXPECT_TRUE(s.Add(u"w1"));
  // h = h * 31 + c: "ab" is 97 * 31 + 98; the substring form agrees.
  EXPECT_EQ(util::HashStringSet::InternalGetHashCode(u"ab", 0, 2), 97 * 31 + 98);
  // Start 1 and length 2 pick out "ab", so both calls give 3105. Were they to differ, looking up a
  // part of a longer text would miss strings that were added whole.
  EXPECT_EQ(util::HashStringSet::InternalGetHashCode(u"xaby", 1, 2), 97 * 31 + 98);
  // The top bit is cleared after wrapping.
  EXPECT_GE(util::HashStringSet::InternalGetHashCode(u"zzzzzzzzzzzzzzzz", 0, 16), 0);
}

TEST_F(WordFilters, HashHelpersGiveAscendingPrimes) {
  // Trial division written out here, so that the table and IsPrime are not checked against
  // themselves.
  auto prime = [](long n) {
    if (n < 2) return false;
    for (long d = 2; d * d <= n; ++d)
      if (n % d == 0) return false;
    return true;
  };
  const auto& p = util::HashHelpers::primes();
  ASSERT_EQ(p.size(), 72u);
  EXPECT_EQ(p.front(), 3);
  EXPECT_EQ(p.back(), 7199369);
  for (std::size_t i = 0; i < p.size(); ++i) {
    EXPECT_TRUE(prime(p[i])) << p[i];
    if (i) {
      EXPECT_GT(p[i], p[i - 1]);
    }
  }
  EXPECT_EQ(util::HashHelpers::GetPrime(0), 3);
  // 8 is not in the table; the answer is the first prime not below it, 11.
  EXPECT_EQ(util::HashHelpers::GetPrime(8), 11);
  // One more than the table's last prime, so GetPrime has to search beyond the table.
  long next = 7199370;
  while (!prime(next)) ++next;
  EXPECT_EQ(util::HashHelpers::GetPrime(7199370), next);
  EXPECT_TRUE(util::HashHelpers::IsPrime(2));
  EXPECT_FALSE(util::HashHelpers::IsPrime(4));
  // 9 is odd and its only divisor to find is its square root, 3, so a search that stopped just
  // short of the root would call it prime.
  EXPECT_FALSE(util::HashHelpers::IsPrime(9));
}

}  // namespace
