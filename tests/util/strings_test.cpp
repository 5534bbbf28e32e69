// The shared text helpers: trimming, splitting and lower case, edge cases as tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "util/strings.h"

namespace {

// Runs the trimming, splitting and lower-casing helpers over tables of inputs and expected
// results. Each trimming row is checked three ways, for both ends, the start alone and the end
// alone, so a helper that touches the wrong side shows up. Rows with NUL or non-ASCII bytes make
// sure that such bytes pass through as ordinary text.
TEST(Strings, TrimTable) {
  struct Case {
    std::string text;
    std::string both, start, end;
  };
  const Case cases[] = {
      {"", "", "", ""},
      {" ", "", "", ""},
      {" \t\n\v\f\r", "", "", ""},
      {"a", "a", "a", "a"},
      {"  a b  ", "a b", "a b  ", "  a b"},
      {"\r\n1.2.3\r\n", "1.2.3", "1.2.3\r\n", "\r\n1.2.3"},
      {"\va\f", "a", "a\f", "\va"},
      {"a\tb", "a\tb", "a\tb", "a\tb"},
      {std::string("\0a\0", 3), std::string("\0a\0", 3), std::string("\0a\0", 3), std::string("\0a\0", 3)},
      {"\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0", "\xC2\xA0x\xC2\xA0"},  // not ASCII space
  };
  for (const Case& c : cases) {
    // The quotes make leading and trailing blanks visible in a failure message.
    SCOPED_TRACE("\"" + c.text + "\"");
    EXPECT_EQ(util::Trim(c.text), c.both);
    EXPECT_EQ(util::TrimStart(c.text), c.start);
    EXPECT_EQ(util::TrimEnd(c.text), c.end);
  }
}

TEST(Strings, TrimWithOtherBlanks) {
  struct Case {
    const char* text;
    // A set of single characters, not a prefix or suffix: "xy" strips "xyx" down to nothing, and
    // an empty set strips nothing.
    std::string_view blanks;
    const char* trimmed;
  };
  const Case cases[] = {
      {"\v 7 \f", util::kLineBlanks, "\v 7 \f"},
      {" \r\n7\t ", util::kLineBlanks, "7"},
      {"--a-b--", "-", "a-b"},
      {"abc", "", "abc"},
      {"xyx", "xy", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(util::Trim(c.text, c.blanks), c.trimmed) << '"' << c.text << '"';
}

TEST(Strings, TrimViewsTheGivenText) {
  const std::string text = "  abc  ";
  const std::string_view t = util::Trim(text);
  // The result points two characters into the original, which proves that nothing was copied. Such
  // a view is valid only as long as the text it came from.
  EXPECT_EQ(t.data(), text.data() + 2);
  EXPECT_EQ(t.size(), 3u);
}

TEST(Strings, SplitTable) {
  using Pieces = std::vector<std::string>;
  struct Case {
    std::string text;
    char separator;
    Pieces pieces;
  };
  // The pieces number one more than the separators, with empty ones kept: "|a|" gives "", "a" and
  // "", and an empty text gives one empty piece.
  const Case cases[] = {
      {"", '|', {""}},
      {"a", '|', {"a"}},
      {"|", '|', {"", ""}},
      {"a|b|c", '|', {"a", "b", "c"}},
      {"a||c", '|', {"a", "", "c"}},
      {"|a|", '|', {"", "a", ""}},
      {"1.2.3.4", '.', {"1", "2", "3", "4"}},
      {"a|1|x\n", '\n', {"a|1|x", ""}},
      {"zh;en;", ';', {"zh", "en", ""}},
      {"k=v=w", '=', {"k", "v", "w"}},
      {std::string("a\0b", 3), '\0', {"a", "b"}},
  };
  for (const Case& c : cases) EXPECT_EQ(util::Split(c.text, c.separator), c.pieces) << '"' << c.text << '"';
}

TEST(Strings, ToLowerAsciiTable) {
  // The characters @, [, ` and { sit directly beside the two letter ranges in ASCII, so they catch
  // a bound that is off by one. Letters outside ASCII must stay as they are, even those that have
  // a lower case.
  const struct {
    std::string text, lower;
  } cases[] = {
      {"", ""}, {"Pay.Example.COM", "pay.example.com"}, {"a-Z_09@[`{", "a-z_09@[`{"}, {"ÄÖ中", "ÄÖ中"},
  };
  for (const auto& c : cases) EXPECT_EQ(util::ToLowerAscii(c.text), c.lower) << c.text;
}

}  // namespace
