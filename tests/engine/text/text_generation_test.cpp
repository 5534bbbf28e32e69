// The text generator's vertices: four per UTF-16 unit in text order, tags
// and line breaks as empty quads, lines as PreferredHeight counts them, and
// the alignment in the rect. Expected positions come from the font's own
// advances and pitch (enginetest::RawFont).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/text/raw_font.h"
#include "engine/text/text_layout.h"

namespace {

using engine::TextGeneration;
using engine::TextLayout;
using engine::Vector3;

TextGeneration At(float width, float height, float wrap = 0.0f) {
  TextGeneration g;
  g.fontSize = 20.0f;
  g.rect = engine::Rect{-width / 2, -height / 2, width, height};
  g.wrapWidth = wrap;
  return g;
}

TEST(TextGeneration, FourVerticesPerUnitAndLinesAsTheMeasureCountsThem) {
  enginetest::RawFont raw;
  const float pitch = raw.Pitch(20.0f);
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
      EXPECT_LE(static_cast<float>(tops.size()) * pitch, height + 1e-3f);
    }
    // Every wrapped line keeps inside the wrap.
    if (c.wrap > 0) {
      for (std::size_t q = 0; q + 3 < v.size(); q += 4) {
        EXPECT_LE(v[q + 1].x, g.rect.xMin() + c.wrap + 1e-3f);
      }
    }
  }
}

TEST(TextGeneration, GlyphBoxesTagsAndWraps) {
  enginetest::RawFont raw;
  const float pitch = raw.Pitch(20.0f), ascent = raw.Ascent(20.0f);
  const float a = raw.Advance("a", 20.0f);
  std::vector<Vector3> v;
  TextLayout::Generate("a<b>b</b>\ncd", At(400, 200), v);
  // "a": upper left, upper right, lower right, lower left at the rect's top
  // left, as wide as its advance, from the line's top down through its descent.
  EXPECT_EQ(v[0], Vector3(-200, 100, 0));
  EXPECT_FLOAT_EQ(v[1].x, -200 + a);
  EXPECT_FLOAT_EQ(v[1].y, 100);
  EXPECT_FLOAT_EQ(v[2].x, -200 + a);
  EXPECT_LT(v[2].y, 100 - ascent);
  EXPECT_GE(v[2].y, 100 - pitch - 1e-3f);
  EXPECT_FLOAT_EQ(v[3].x, -200);
  // "<b>" takes no room: its units sit at the pen on the baseline.
  EXPECT_FLOAT_EQ(v[4 * 1].x, -200 + a);
  EXPECT_FLOAT_EQ(v[4 * 1].y, 100 - ascent);
  EXPECT_EQ(v[4 * 3 + 3], v[4 * 1]);
  EXPECT_FLOAT_EQ(v[4 * 4].x, -200 + a) << "b follows a";
  EXPECT_FLOAT_EQ(v[4 * 4].y, 100);
  // The line break, then "c" at the start of the second line.
  EXPECT_FLOAT_EQ(v[4 * 10].x, -200);
  EXPECT_FLOAT_EQ(v[4 * 10].y, 100 - pitch);
  EXPECT_FLOAT_EQ(v[4 * 10 + 2].x, -200 + raw.Advance("c", 20.0f));

  // Wrapped where the tenth letter no longer fits.
  const std::string letters = "abcdefghijkl";
  const float wrap = raw.Advance("abcdefghij", 20.0f) + 0.01f;
  TextLayout::Generate(letters, At(100, 200, wrap), v);
  EXPECT_NEAR(v[4 * 9 + 1].x, -50 + raw.Advance("abcdefghij", 20.0f), 1e-3f) << "the tenth letter ends the first line";
  EXPECT_FLOAT_EQ(v[4 * 10].x, -50) << "the eleventh begins the second";
  EXPECT_FLOAT_EQ(v[4 * 10].y, 100 - pitch);
}

TEST(TextGeneration, AlignmentPlacesEachLineInTheRect) {
  enginetest::RawFont raw;
  const float pitch = raw.Pitch(20.0f);
  const float abc = raw.Advance("abc", 20.0f), de = raw.Advance("de", 20.0f);
  struct Case {
    int horizontal, vertical;
    Vector3 firstUpperLeft, secondUpperLeft;
  } cases[] = {
      {0, 0, {-200, 100, 0}, {-200, 100 - pitch, 0}},
      {1, 0, {-abc / 2, 100, 0}, {-de / 2, 100 - pitch, 0}},
      {2, 0, {200 - abc, 100, 0}, {200 - de, 100 - pitch, 0}},
      {0, 1, {-200, pitch, 0}, {-200, 0, 0}},
      {2, 2, {200 - abc, -100 + 2 * pitch, 0}, {200 - de, -100 + pitch, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.horizontal << "," << c.vertical);
    TextGeneration g = At(400, 200);
    g.horizontal = c.horizontal;
    g.vertical = c.vertical;
    std::vector<Vector3> v;
    TextLayout::Generate("abc\nde", g, v);
    for (int k = 0; k < 2; ++k) {
      EXPECT_NEAR(v[0][k], c.firstUpperLeft[k], 1e-3f);
      EXPECT_NEAR(v[4 * 4][k], c.secondUpperLeft[k], 1e-3f);
    }
  }
}

}  // namespace
