// The text generator's vertices: four per UTF-16 unit in text order, tags
// and line breaks as empty quads, lines as PreferredHeight counts them, and
// the alignment in the rect.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/text/text_layout.h"

namespace {

using engine::TextGeneration;
using engine::TextLayout;
using engine::Vector3;

TextGeneration At(float width, float height, float wrap = 0.0f) {
  TextGeneration g;
  g.fontSize = 20.0f;  // 10 per narrow character, 20 per wide one, 23 per line
  g.rect = engine::Rect{-width / 2, -height / 2, width, height};
  g.wrapWidth = wrap;
  return g;
}

TEST(TextGeneration, FourVerticesPerUnitAndLinesAsTheMeasureCountsThem) {
  struct Case {
    const char* name;
    std::string text;
    float wrap;
    int units;
  } cases[] = {
      {"narrow", "abc", 0, 3},
      {"wide", "公告", 0, 2},
      {"beyond the basic plane", "\xF0\x9F\x98\x80!", 0, 3},
      {"a broken byte is one unit", "a\xFF" "b", 0, 3},
      {"tags are units too", "<b>x</b>", 0, 8},
      {"line breaks", "a\nb\n", 0, 4},
      {"wrapped", "abcdefghijklmnopqrstuvwxyz", 100, 26},
      {"wrapped wide", "一二三四五六七八九十一二三", 100, 13},
      {"an advance that overruns the wrap", "aaaaaaa\xE4\xB8\x80" "aaa", 100, 11},
      {"empty", "", 100, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Vector3> v;
    const TextGeneration g = At(400, 400, c.wrap);
    TextLayout::Generate(c.text, g, v);
    ASSERT_EQ(v.size(), static_cast<std::size_t>(4 * c.units));
    EXPECT_EQ(TextLayout::Utf16Length(c.text), c.units);
    // The laid-out lines fill what the measure says the text needs.
    float lowest = g.rect.yMax();
    for (const Vector3& p : v) lowest = std::min(lowest, p.y);
    const float height = TextLayout::PreferredHeight(TextLayout::StripRichText(c.text), 20.0f, 1.0f, c.wrap);
    if (!v.empty()) {
      EXPECT_LE(g.rect.yMax() - lowest, height + 1e-3f);
    }
    std::set<float> tops;
    for (std::size_t q = 0; q + 3 < v.size(); q += 4)
      if (v[q].x != v[q + 1].x) tops.insert(v[q].y);
    if (!tops.empty()) {
      EXPECT_LE(static_cast<float>(tops.size()) * 23.0f, height + 1e-3f);
    }
  }
}

TEST(TextGeneration, GlyphBoxesTagsAndWraps) {
  std::vector<Vector3> v;
  TextLayout::Generate("a<b>b</b>\ncd", At(400, 200), v);
  // "a": upper left, upper right, lower right, lower left at the rect's top left.
  EXPECT_EQ(v[0], Vector3(-200, 100, 0));
  EXPECT_EQ(v[1], Vector3(-190, 100, 0));
  EXPECT_EQ(v[2], Vector3(-190, 77, 0));
  EXPECT_EQ(v[3], Vector3(-200, 77, 0));
  // "<b>" takes no room: its units sit at the pen on the line's foot.
  EXPECT_EQ(v[4 * 1], Vector3(-190, 77, 0));
  EXPECT_EQ(v[4 * 3 + 3], Vector3(-190, 77, 0));
  EXPECT_EQ(v[4 * 4], Vector3(-190, 100, 0)) << "b follows a";
  // The line break, then "c" at the start of the second line.
  EXPECT_EQ(v[4 * 10], Vector3(-200, 77, 0));
  EXPECT_EQ(v[4 * 10 + 2], Vector3(-190, 54, 0));

  TextLayout::Generate("abcdefghijkl", At(100, 200, 100), v);
  EXPECT_EQ(v[4 * 9 + 1], Vector3(50, 100, 0)) << "the tenth character ends the first line";
  EXPECT_EQ(v[4 * 10], Vector3(-50, 77, 0)) << "the eleventh begins the second";
}

TEST(TextGeneration, AlignmentPlacesEachLineInTheRect) {
  struct Case {
    int horizontal, vertical;
    Vector3 firstUpperLeft, secondUpperLeft;
  } cases[] = {
      {0, 0, {-200, 100, 0}, {-200, 77, 0}},
      {1, 0, {-15, 100, 0}, {-10, 77, 0}},
      {2, 0, {170, 100, 0}, {180, 77, 0}},
      {0, 1, {-200, 23, 0}, {-200, 0, 0}},
      {2, 2, {170, -54, 0}, {180, -77, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.horizontal << "," << c.vertical);
    TextGeneration g = At(400, 200);
    g.horizontal = c.horizontal;
    g.vertical = c.vertical;
    std::vector<Vector3> v;
    TextLayout::Generate("abc\nde", g, v);
    EXPECT_EQ(v[0], c.firstUpperLeft);
    EXPECT_EQ(v[4 * 4], c.secondUpperLeft);
  }
}

}  // namespace
