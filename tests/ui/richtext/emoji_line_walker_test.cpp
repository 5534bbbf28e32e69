// The emoji text's line walk alone, on glyph quads made by hand: the two
// examples of a name on one line and of a name the layout wrapped, each on
// line boxes that abut (this engine's layout: a line's top is the bottom of
// the line above) and on boxes with a gap between the lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/richtext/emoji_line_walker.h"

namespace {

using engine::Vector3;
using ui::EmojiLineWalker;

// Glyph quads 10 wide and 20 high; `lines` gives each unit's line and its
// x on that line. A line's top is `pitch` below the one above it.
std::vector<Vector3> Quads(const std::vector<std::pair<int, float>>& units, float pitch) {
  std::vector<Vector3> v;
  for (const auto& [line, x] : units) {
    const float top = -pitch * static_cast<float>(line);
    v.push_back({x, top, 0});
    v.push_back({x + 10, top, 0});
    v.push_back({x + 10, top - 20, 0});
    v.push_back({x, top - 20, 0});
  }
  return v;
}

// The left edge of each drawn quad.
std::vector<float> Lefts(const EmojiLineWalker& w) {
  std::vector<float> out;
  for (const EmojiLineWalker::Quad& q : w.quads()) {
    float x = q.corners[0].x;
    for (const Vector3& c : q.corners) x = std::min(x, c.x);
    out.push_back(x);
  }
  return out;
}

EmojiLineWalker::Name Smile(int unit) {
  EmojiLineWalker::Name n;
  n.unit = unit;
  n.cell = ui::EmojiInfo{0.5f, 0.5f, 0.25f, 7};
  return n;
}

TEST(EmojiLineWalker, TheLineClosesUpAfterANameAndAWrappedNameCarriesItsWidth) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, float>> units;  // a b [ s m i l e ] c d ...
    std::vector<float> lefts;                  // a, b, the emoji, then the rest
  };
  const Case cases[] = {
      // One line: the emoji spans 20 to 40; c at its right edge, d after it.
      {"ab[smile]cd on one line",
       {{0, 0}, {0, 10}, {0, 20}, {0, 30}, {0, 40}, {0, 50}, {0, 60}, {0, 70}, {0, 80}, {0, 90}, {0, 100}},
       {0, 10, 20, 40, 50}},
      // Wrapped after the name's fourth character: l, e, ], c, d on the
      // next line from 0; the carry is 30, so c is drawn at 0 and d at 10.
      {"the name wrapped",
       {{0, 0}, {0, 10}, {0, 20}, {0, 30}, {0, 40}, {0, 50}, {1, 0}, {1, 10}, {1, 20}, {1, 30}, {1, 40}},
       {0, 10, 20, 0, 10}},
      // A third line after the wrapped one starts where it lies.
      {"a third line",
       {{0, 0}, {0, 10}, {0, 20}, {0, 30}, {0, 40}, {0, 50}, {1, 0}, {1, 10}, {1, 20}, {1, 30}, {2, 0}, {2, 10}},
       {0, 10, 20, 0, 0, 10}},
      // The name on one line and the rest wrapped: the next line keeps its x.
      {"the next line after a name",
       {{0, 0}, {0, 10}, {0, 20}, {0, 30}, {0, 40}, {0, 50}, {0, 60}, {0, 70}, {0, 80}, {1, 0}, {1, 10}},
       {0, 10, 20, 0, 10}},
  };
  for (const float pitch : {20.0f, 25.0f}) {  // abutting boxes, then a gap of 5
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (pitch == 20.0f ? ", abutting lines" : ", lines apart"));
      const std::vector<Vector3> v = Quads(c.units, pitch);
      const std::vector<EmojiLineWalker::Name> names{Smile(2)};
      EmojiLineWalker w;
      w.Walk(v, names);
      ASSERT_EQ(w.quads().size(), c.lefts.size());
      EXPECT_EQ(Lefts(w), c.lefts);
      EXPECT_TRUE(w.quads()[2].emoji);
      // The emoji is square on its bracket's height.
      EXPECT_EQ(w.quads()[2].corners[2].x - w.quads()[2].corners[3].x, 20.0f);
      for (int u = 2; u < 9; ++u) EXPECT_EQ(w.quadOfUnit()[static_cast<std::size_t>(u)], 2) << u;
    }
  }
}

TEST(EmojiLineWalker, AnEmojiCellGoesIntoUv1InsetByASixtyFourth) {
  const std::vector<Vector3> v = Quads({{0, 0}, {0, 10}, {0, 20}, {0, 30}, {0, 40}, {0, 50}, {0, 60}}, 20.0f);
  EmojiLineWalker w;
  w.Walk(v, std::vector<EmojiLineWalker::Name>{Smile(0)});
  ASSERT_EQ(w.quads().size(), 1u);
  const float inset = 0.25f / 64.0f;
  const EmojiLineWalker::Quad& q = w.quads()[0];
  EXPECT_EQ(q.uv1[0], engine::Vector2(0.5f + inset, 0.5f + inset));
  EXPECT_EQ(q.uv1[2], engine::Vector2(0.75f - inset, 0.75f - inset));
  // Lower left first: the bracket's lower left corner.
  EXPECT_EQ(q.corners[0], Vector3(0, -20, 0));
  EXPECT_EQ(q.corners[2], Vector3(20, 0, 0));
}

}  // namespace
