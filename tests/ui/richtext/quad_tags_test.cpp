// The picture tags' scan against the regular expression it replaces, on
// texts short enough for that expression's matcher, and on a long text
// after an unclosed tag, which ran that matcher's stack out.
#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "ui/richtext/quad_tags.h"

namespace {

// One tag as either search reports it. The strings are copies, so a result does not depend on the
// text it was read from.
struct Found {
  std::size_t position, length;
  std::string name, size, width;
};

// Each search resumes just past the end of the tag before, so tags never overlap, which is also
// how the regex iterator walks the text.
std::vector<Found> Scan(const std::string& text) {
  std::vector<Found> out;
  for (auto tag = ui::FindQuadTag(text); tag; tag = ui::FindQuadTag(text, tag->position + tag->length))
    out.push_back({tag->position, tag->length, std::string(tag->name), std::string(tag->size), std::string(tag->width)});
  return out;
}

std::vector<Found> ByRegex(const std::string& text) {
  // The name is the shortest run of one or more characters, line breaks included, that lets the
  // rest match: "a size=x size=10 width=10 />" gives the name "a size=x". A number must end in a
  // digit before its optional "%", so ".5" and "50%" pass and "3." does not.
  static const std::regex re(R"(<quad name=([\s\S]+?) size=(\d*\.?\d+%?) width=(\d*\.?\d+%?) />)");
  std::vector<Found> out;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator(); ++it)
    out.push_back({static_cast<std::size_t>(it->position(0)), static_cast<std::size_t>(it->length(0)), it->str(1),
                   it->str(2), it->str(3)});
  return out;
}

// Puts all the fields into one string, so a single comparison covers them and a failure prints
// both lists. "<quad name=a size=1 width=1 />" gives "[0+30 'a' 1 1]", and no tags give "".
std::string Show(const std::vector<Found>& f) {
  std::string s;
  for (const Found& x : f)
    s += "[" + std::to_string(x.position) + "+" + std::to_string(x.length) + " '" + x.name + "' " + x.size + " " +
         x.width + "]";
  return s;
}

TEST(QuadTags, TheScanFindsWhatTheExpressionFound) {
  const std::vector<std::string> texts = {
      "<quad name=icon_a size=30 width=1 />",
      "x<quad name=icon_a size=.5 width=1 /> and <quad name=b size=50% width=2.25% />",
      "<quad name= head_1  size=30 width=1 />",
      "<quad name=a size=x size=10 width=10 />",  // the first " size=" does not finish it
      "<quad name=line\nbreak size=3 width=4 />",
      "<quad name= size=3 width=4 />",  // the name is the blank before the second " size="
      "<quad name=a size=3. width=4 />",
      "<quad name=a size=3.1.2 width=4 />",
      "<quad name=a size=30 width=1/>",
      "<quad name=a size=\"30\" width=1 />",
      "<quad name=a size=30 />",
      "<quad name=<quad name=a size=1 width=1 />",
      "<quad name=a size=1 width=1 /><quad name=b size=2 width=2 />",
      "<quad name=a size=1 width=1 / > <quad name=b size=1 width=1 />",
      "<quad name=",
      "",
  };
  for (const std::string& t : texts) EXPECT_EQ(Show(Scan(t)), Show(ByRegex(t))) << t;
  // Texts put together at random from the tags' pieces.
  const std::vector<std::string> pieces = {"<quad name=", " size=", " width=", " />", "/>", "1", ".", "5", "%",
                                           "a", " ", "\n", "x", "<quad ", "size=", "12"};
  // The fixed seed and the plain remainders below give the same texts on every run, so a failure
  // can be repeated.
  std::mt19937 random(7);
  for (int n = 0; n < 3000; ++n) {
    std::string t;
    // 0 to 13 pieces, which keeps the texts short enough for the expression's matcher.
    const int count = static_cast<int>(random() % 14);
    for (int k = 0; k < count; ++k) t += pieces[random() % pieces.size()];
    ASSERT_EQ(Show(Scan(t)), Show(ByRegex(t))) << t;
  }
}

TEST(QuadTags, ALongTextAfterAnUnclosedTagHasNoTagAndATagAfterItIsFound) {
  std::string text = "<quad name=";
  // Every seventh piece, from the first on, starts a size that "ab" then breaks off: 14,286
  // candidates that the scan must give up.
  for (int i = 0; i < 100000; ++i) text += i % 7 ? "ab" : " size=1";
  EXPECT_FALSE(ui::FindQuadTag(text));
  text += " size=1 width=2 />";
  const auto tag = ui::FindQuadTag(text);
  ASSERT_TRUE(tag);
  // The ending completes the tag opened at the first byte, and all the text between becomes its
  // name.
  EXPECT_EQ(tag->position, 0u);
  EXPECT_EQ(tag->size, "1");
  EXPECT_EQ(tag->width, "2");
}

}  // namespace
