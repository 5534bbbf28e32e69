// The layout on the real font: widths are the shaped advances, lines break
// where the line-break rules allow (Chinese between characters, Latin at
// spaces, never before closing punctuation nor after opening), tags and
// emoji codes stay whole, best fit takes the largest size that shows
// everything and wraps before it shrinks. Every expectation holds for any
// version of the font: the numbers come from HarfBuzz shaping the same
// strings on the same file here.
#include <gtest/gtest.h>
#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <cmath>
#include <limits>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/text/font.h"
#include "engine/text/font_library.h"
#include "engine/text/text_layout.h"
#include "engine/text/raw_font.h"

namespace {

using engine::TextGeneration;
using engine::TextLayout;
using enginetest::RawFont;

TextGeneration Box(float width, float height = 1000.0f, float size = 20.0f) {
  TextGeneration g;
  g.fontSize = size;
  g.rect = engine::Rect{0, 0, width, height};
  g.wrapWidth = width;
  return g;
}

// The text of each line, as UTF-16 unit ranges cut from the UTF-8 text.
std::vector<std::u16string> Lines(const std::string& utf8, const TextLayout& l) {
  std::u16string all;
  for (std::size_t i = 0; i < utf8.size();) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    char32_t cp = 0;
    int n = c < 0x80 ? 1 : c < 0xe0 ? 2 : c < 0xf0 ? 3 : 4;
    cp = n == 1 ? c : c & (0x7f >> n);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3f);
    i += static_cast<std::size_t>(n);
    if (cp >= 0x10000) {
      all += static_cast<char16_t>(0xd800 + ((cp - 0x10000) >> 10));
      all += static_cast<char16_t>(0xdc00 + ((cp - 0x10000) & 0x3ff));
    } else {
      all += static_cast<char16_t>(cp);
    }
  }
  std::vector<std::u16string> out;
  for (int i = 0; i < l.lineCount(); ++i) {
    const int a = l.lines()[static_cast<std::size_t>(i)].startCharIdx;
    const int b = i + 1 < l.lineCount() ? l.lines()[static_cast<std::size_t>(i + 1)].startCharIdx : l.characterCount();
    out.push_back(all.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a)));
  }
  return out;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class TextLayoutTest : public testing::Test {
 protected:
  void SetUp() override { TextLayout::ClearCache(); }
  RawFont raw;
};

TEST_F(TextLayoutTest, WidthIsTheShapedAdvances) {
  for (const std::string text : {"Hello, world", "公告：今日维护", "Mixed 中文 and Latin，混排", "fi ffl AV To"}) {
    SCOPED_TRACE(text);
    const auto l = TextLayout::Get(text, Box(0));
    EXPECT_NEAR(l->preferredWidth(), raw.Advance(text, 20.0f), 1e-3f);
    EXPECT_NEAR(TextLayout::PreferredWidth(text, 30.0f), raw.Advance(text, 30.0f), 1e-3f);
    EXPECT_EQ(l->lineCount(), 1);
    EXPECT_TRUE(l->fits());
  }
}

TEST_F(TextLayoutTest, ChineseWrapsBetweenCharactersAtTheBoxWidth) {
  const std::string forty = Repeat("汉字排版测试文本换行", 4);
  const float one = raw.Advance("汉", 20.0f);
  struct Case {
    float chars;
    int perLine;
  } cases[] = {{10.0f, 10}, {9.5f, 9}, {20.0f, 20}, {40.0f, 40}, {3.99f, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chars);
    const auto l = TextLayout::Get(forty, Box(one * c.chars));
    const int lines = (40 + c.perLine - 1) / c.perLine;
    ASSERT_EQ(l->lineCount(), lines);
    for (int i = 0; i < lines; ++i) EXPECT_EQ(l->lines()[static_cast<std::size_t>(i)].startCharIdx, i * c.perLine);
    EXPECT_TRUE(l->fits());
  }
}

TEST_F(TextLayoutTest, LatinBreaksOnlyAtSpaces) {
  const std::string sentence = "The quick brown fox jumps over the lazy dog while the cat sleeps soundly";
  float longest = 0.0f;
  for (const char* word : {"The", "quick", "brown", "fox", "jumps", "over", "the", "lazy", "dog", "while", "cat",
                           "sleeps", "soundly"})
    longest = std::max(longest, raw.Advance(word, 20.0f));
  for (float times : {1.0f, 1.3f, 2.0f, 3.1f, 4.7f}) {
    const float width = longest * times + 0.01f;
    SCOPED_TRACE(width);
    const auto l = TextLayout::Get(sentence, Box(width));
    for (int i = 1; i < l->lineCount(); ++i) {
      const int start = l->lines()[static_cast<std::size_t>(i)].startCharIdx;
      EXPECT_EQ(sentence[static_cast<std::size_t>(start - 1)], ' ') << "line " << i;
      EXPECT_NE(sentence[static_cast<std::size_t>(start)], ' ');
    }
    for (const auto& line : l->lines()) EXPECT_LE(line.width, width + 1e-3f);
  }
  // A hyphen is a place to break too.
  const std::string hyphen = "well-known";
  const auto l = TextLayout::Get(hyphen, Box(raw.Advance("well-kn", 20.0f)));
  ASSERT_EQ(l->lineCount(), 2);
  EXPECT_EQ(l->lines()[1].startCharIdx, 5);
}

TEST_F(TextLayoutTest, PunctuationNeverStartsOrEndsALineWrongly) {
  const std::string text =
      "他说，我们明天去《三国演义》的展览（在城东）。好的，没问题。Then we go，然后（也许）去《红楼梦》看看。";
  const std::u16string noStart = u"，。》）";
  const std::u16string noEnd = u"《（";
  const float one = raw.Advance("汉", 20.0f);
  for (int chars = 3; chars <= 24; ++chars) {
    for (float extra : {0.0f, 0.5f}) {
      SCOPED_TRACE(testing::Message() << chars << "+" << extra);
      const auto l = TextLayout::Get(text, Box(one * (static_cast<float>(chars) + extra)));
      const auto lines = Lines(text, *l);
      for (std::size_t i = 0; i < lines.size(); ++i) {
        ASSERT_FALSE(lines[i].empty());
        if (i > 0) {
          EXPECT_EQ(noStart.find(lines[i].front()), std::u16string::npos) << "line " << i;
        }
        if (i + 1 < lines.size()) {
          EXPECT_EQ(noEnd.find(lines[i].back()), std::u16string::npos) << "line " << i;
        }
      }
    }
  }
}

TEST_F(TextLayoutTest, TagsAndEmojiCodesAreNeverSplitNorCounted) {
  const std::string text = "前面的文字<color=#ff0000>红色的字</color>后面[01]还有[02]更多的文字内容[13]结束";
  const std::string plain = "前面的文字红色的字后面[01]还有[02]更多的文字内容[13]结束";
  const float one = raw.Advance("汉", 20.0f);
  for (int chars = 2; chars <= 30; ++chars) {
    SCOPED_TRACE(chars);
    TextGeneration g = Box(one * static_cast<float>(chars));
    const auto rich = TextLayout::Get(text, g);
    const auto bare = TextLayout::Get(plain, g);
    // The tags take no part in the breaks: the same lines as without them.
    ASSERT_EQ(rich->lineCount(), bare->lineCount());
    const auto lines = Lines(text, *rich);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::u16string& s = lines[i];
      // A tag is whole on its line: every '<' of the line has its '>' there.
      int open = 0;
      for (char16_t c : s) open += c == u'<' ? 1 : c == u'>' ? -1 : 0;
      EXPECT_EQ(open, 0) << "line " << i;
      int brackets = 0;
      for (char16_t c : s) brackets += c == u'[' ? 1 : c == u']' ? -1 : 0;
      EXPECT_EQ(brackets, 0) << "line " << i;
    }
  }
}

TEST_F(TextLayoutTest, OneQuadPerUnitMarkupIncludedAndCaretsRunRight) {
  // The caret after the third unit is right of the caret after the second.
  const auto abc = TextLayout::Get("abc", Box(400));
  EXPECT_GT(abc->CaretX(3), abc->CaretX(2));
  EXPECT_GT(abc->CaretX(2), abc->CaretX(1));
  const std::string text = "ab<b>c</b>\xF0\x9F\x98\x80" "d";  // a surrogate pair before d
  const auto l = TextLayout::Get(text, Box(400));
  EXPECT_EQ(l->characterCount(), TextLayout::Utf16Length(text));
  EXPECT_EQ(l->vertices().size(), static_cast<std::size_t>(4 * l->characterCount()));
  EXPECT_NEAR(l->CaretX(2) - l->CaretX(0), raw.Advance("ab", 20.0f), 1e-3f);
  // The tag "<b>" (units 2 to 4) takes no room.
  EXPECT_FLOAT_EQ(l->CaretX(2), l->CaretX(5));
  EXPECT_NEAR(l->CaretX(6) - l->CaretX(5), raw.Advance("c", 20.0f), 1e-3f);
  // Past the end the caret stays at the end.
  EXPECT_FLOAT_EQ(l->CaretX(100), l->CaretX(l->characterCount()));
  // A glyph's quad is its advance: "a"'s right edge is "b"'s left.
  EXPECT_FLOAT_EQ(l->vertices()[1].x, l->vertices()[4].x);
  EXPECT_LT(l->vertices()[2].y, l->vertices()[1].y);
}

// A picture tag (<quad>) is the place of a picture: its first unit's quad
// is as wide as its size times its width and as high as its size, standing
// on the baseline, and draws no glyph; the text after it moves on by that
// room. A size in percent is a share of the font size, a size that is
// missing or no number is the font size, and a size from the text is held
// to 4096 units (and a width to 64 times the size).
TEST_F(TextLayoutTest, APictureTagTakesTheRoomItAsksForOnTheBaseline) {
  struct Case {
    const char* tag;
    float width, height;
  } cases[] = {
      {"<quad name=x size=30 width=1 />", 30, 30},
      {"<quad name=x size=30 width=2 />", 60, 30},
      {"<quad name=x size=30 width=50% />", 15, 30},
      {"<quad name=x size=50% width=1 />", 10, 10},
      {"<quad name=x size=.5 width=1 />", 0.5f, 0.5f},
      {"<quad name=x width=1 />", 20, 20},
      {"<quad name=x size=big width=1 />", 20, 20},
      {"<quad>", 20, 20},
      {"<quad name=a size=9 width=9 size=30 width=1 />", 30, 30},
      {"<quad name=x size=1e30 width=1e30 />", 4096.0f * 64.0f, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const std::string text = std::string("a") + c.tag + "b";
    const auto l = TextLayout::Get(text, Box(0));
    ASSERT_EQ(l->characterCount(), TextLayout::Utf16Length(text));
    const float a = raw.Advance("a", 20.0f);
    const engine::Vector3* q = &l->vertices()[4];
    const float baseline = l->lines()[0].baseline;
    EXPECT_NEAR(q[0].x, l->CaretX(0) + a, 1e-3f);
    EXPECT_NEAR(q[1].x - q[0].x, c.width, 1e-2f);
    EXPECT_NEAR(q[0].y - q[3].y, c.height, 1e-2f);
    EXPECT_FLOAT_EQ(q[3].y, baseline);
    EXPECT_EQ(l->GlyphOfUnit(1), nullptr);
    const int b = l->characterCount() - 1;
    EXPECT_NEAR(l->CaretX(b) - l->CaretX(1), c.width, 1e-2f);
    EXPECT_NEAR(l->preferredWidth(), raw.Advance("ab", 20.0f) + c.width, 2e-2f);
    ASSERT_NE(l->GlyphOfUnit(b), nullptr);
  }
  // A picture that does not fit the rest of a line starts the next, as a
  // word does; a closing tag is no picture.
  const std::string pic = "<quad name=x size=30 width=1 />";
  const auto wrapped = TextLayout::Get("aaa " + pic + " b", Box(raw.Advance("aaa ", 20.0f) + 10.0f));
  ASSERT_GE(wrapped->lineCount(), 2);
  EXPECT_EQ(wrapped->lines()[1].startCharIdx, 4);
  // Best fit shrinks the text to fit and the picture keeps its room.
  TextGeneration fit = Box(150, 40);
  fit.truncate = true;
  fit.bestFit = true;
  fit.minSize = 10;
  fit.maxSize = 40;
  const auto fitted = TextLayout::Get("abc " + pic + " def", fit);
  ASSERT_LT(fitted->fontSize(), 40.0f);
  EXPECT_NEAR(fitted->vertices()[4 * 4 + 1].x - fitted->vertices()[4 * 4].x, 30.0f, 1e-2f);
  const auto closing = TextLayout::Get("a</quad>b", Box(0));
  EXPECT_NEAR(closing->CaretX(closing->characterCount() - 1) - closing->CaretX(0), raw.Advance("a", 20.0f), 1e-3f);
}

// A text's break opportunities are found as far as a layout needs them:
// the wrap looks for a line's last break only where ink passes its width,
// so a text that fits its line asks the break rules nothing, and one that
// does not asks them as far as its last line's start, going on from there
// for a later layout that needs more. Either way the lines are those of a
// wrap over breaks found beforehand (the same shaped text, laid out at
// another width first, through the cache), at every width, for breaks of
// every kind: spaces, punctuation that may not start or end a line, emoji
// codes kept whole, a picture's place, a word longer than the width.
TEST_F(TextLayoutTest, BreaksFoundWhenTheWrapFirstNeedsThemAreTheSame) {
  const std::string texts[] = {
      "他说，我们明天去《三国演义》的展览（在城东）。好的，没问题。",
      "前面的文字后面[01]还有[02]更多的文字内容[13]结束",
      "The quick brown fox jumps over the lazy dog, Supercalifragilistic!",
      "公告：今日<quad size=20 width=2>维护，Latin words 请勿登录。",
  };
  const float one = raw.Advance("汉", 20.0f);
  for (const std::string& text : texts) {
    for (float chars : {1.5f, 2.0f, 3.0f, 4.5f, 7.0f, 11.0f, 16.5f}) {
      SCOPED_TRACE(testing::Message() << text << " at " << chars);
      const TextGeneration g = Box(one * chars);
      // Breaks found beforehand, at another width: this wrap reads them all.
      TextLayout::ClearCache();
      TextLayout::Get(text, Box(one));
      const auto known = TextLayout::Get(text, g);
      ASSERT_GT(known->lineCount(), 1);
      // One line first (no breaks asked), then this width finds them.
      TextLayout::ClearCache();
      ASSERT_EQ(TextLayout::Get(text, Box(100000.0f))->lineCount(), 1);
      const auto found = TextLayout::Get(text, g);
      EXPECT_EQ(Lines(text, *found), Lines(text, *known));
      EXPECT_EQ(found->vertices(), known->vertices());
      EXPECT_EQ(found->visibleCharacterCount(), known->visibleCharacterCount());
      // Wider first (the breaks found as far as that wrap's last line), then
      // this width goes on from there, or, another text's breaks asked
      // between, starts again.
      for (const bool between : {false, true}) {
        TextLayout::ClearCache();
        TextLayout::Get(text, Box(one * chars * 2.5f));
        if (between) TextLayout::Get(texts[0] + "又一行", Box(one * 3.0f));
        const auto later = TextLayout::Get(text, g);
        EXPECT_EQ(Lines(text, *later), Lines(text, *known)) << between;
        EXPECT_EQ(later->vertices(), known->vertices()) << between;
      }
      TextLayout built;
      TextLayout::Build(text, g, built);
      EXPECT_EQ(built.vertices(), known->vertices());
    }
  }
}

TEST_F(TextLayoutTest, LinesStackDownAndAlignInTheRect) {
  TextGeneration g = Box(0, 300);
  g.wrapWidth = 0;
  g.rect = engine::Rect{-200, -150, 400, 300};
  const auto one = TextLayout::Get("abc", g);
  const auto three = TextLayout::Get("abc\nde\n", g);
  ASSERT_EQ(three->lineCount(), 3) << "a final line break opens an empty line";
  EXPECT_FLOAT_EQ(three->preferredHeight(), 3 * one->preferredHeight());
  EXPECT_FLOAT_EQ(three->lines()[0].top, 150.0f);
  EXPECT_GT(three->lines()[0].baseline, three->lines()[1].baseline);
  EXPECT_EQ(three->lines()[1].startCharIdx, 4);
  EXPECT_EQ(three->lines()[2].startCharIdx, 7);
  g.horizontal = 1;
  const auto centred = TextLayout::Get("abc", g);
  EXPECT_NEAR(centred->lines()[0].x + centred->lines()[0].width / 2, 0.0f, 1e-3f);
  g.horizontal = 2;
  g.vertical = 2;
  const auto lowerRight = TextLayout::Get("abc", g);
  EXPECT_NEAR(lowerRight->lines()[0].x + lowerRight->lines()[0].width, 200.0f, 1e-3f);
  EXPECT_NEAR(lowerRight->lines()[0].top - lowerRight->lines()[0].height, -150.0f, 1e-3f);
}

// A line ends after each character of the mandatory break classes of the
// line-break rules (BK, CR, LF, NL), CR LF counting once, in a box wide
// enough for the whole text; a space only allows a break.
TEST_F(TextLayoutTest, MandatoryBreaksEndALine) {
  const struct {
    const char* text;
    std::vector<std::u16string> lines;
  } cases[] = {
      {"ab\ncd", {u"ab\n", u"cd"}},
      {"ab\rcd", {u"ab\r", u"cd"}},
      {"ab\r\ncd", {u"ab\r\n", u"cd"}},
      {"ab\vcd", {u"ab\v", u"cd"}},
      {"ab\fcd", {u"ab\f", u"cd"}},
      {"ab\u0085cd", {u"ab\u0085", u"cd"}},
      {"ab\u2028cd", {u"ab\u2028", u"cd"}},
      {"ab\u2029cd", {u"ab\u2029", u"cd"}},
      {"公告\u2028今日", {u"公告\u2028", u"今日"}},
      {"ab cd", {u"ab cd"}},
  };
  for (const auto& c : cases) {
    TextLayout l;
    TextLayout::Build(c.text, Box(1000), l);
    EXPECT_EQ(Lines(c.text, l), c.lines) << c.text;
  }
}

TEST_F(TextLayoutTest, TruncationHidesLinesPastTheFoot) {
  const std::string text = Repeat("汉字排版测试文本换行", 4);
  const float one = raw.Advance("汉", 20.0f);
  TextGeneration g = Box(one * 10, 1000);
  const float pitch = TextLayout::Get(text, g)->lines()[0].height;
  g.truncate = true;
  g.rect.height = pitch * 2.5f;
  const auto l = TextLayout::Get(text, g);
  EXPECT_EQ(l->visibleCharacterCount(), 20);
  EXPECT_FALSE(l->fits());
}

TEST_F(TextLayoutTest, BestFitIsTheLargestSizeThatShowsEverything) {
  const std::string text = Repeat("这是一段需要缩小才能放下的文字", 6);
  TextGeneration g = Box(200, 120);
  g.truncate = true;
  g.bestFit = true;
  g.minSize = 10;
  g.maxSize = 40;
  const auto l = TextLayout::Get(text, g);
  ASSERT_GT(l->fontSize(), 10.0f);
  ASSERT_LT(l->fontSize(), 40.0f);
  EXPECT_TRUE(l->fits());
  // One size larger does not fit.
  TextGeneration bigger = g;
  bigger.bestFit = false;
  bigger.fontSize = l->fontSize() + 1;
  EXPECT_FALSE(TextLayout::Get(text, bigger)->fits());
  // Nothing fits: the minimum stands, with what it shows.
  g.rect.height = 5;
  const auto none = TextLayout::Get(text, g);
  EXPECT_FLOAT_EQ(none->fontSize(), 10.0f);
  EXPECT_FALSE(none->fits());
}

// A script may set any sizes: a maximum of 2^31 - 1 tried every size down
// from it (two billion wraps, a frame that never ended), and a minimum of
// the smallest int stepped past it. The sizes tried stop at 4096 and 0.
TEST_F(TextLayoutTest, BestFitWithSizesFarOutOfRangeEndsWithTheSameChoice) {
  const std::string text = Repeat("word ", 200);
  TextGeneration g = Box(200, 50);
  g.truncate = true;
  g.bestFit = true;
  g.minSize = 1;
  g.maxSize = 60;
  const float fitted = TextLayout::Get(text, g)->fontSize();
  g.maxSize = std::numeric_limits<int>::max();
  EXPECT_FLOAT_EQ(TextLayout::Get(text, g)->fontSize(), fitted);
  g.minSize = std::numeric_limits<int>::min();
  g.maxSize = 60;
  EXPECT_FLOAT_EQ(TextLayout::Get(text, g)->fontSize(), fitted);
  g.rect.height = 0;  // nothing fits: the smallest size tried stands
  EXPECT_FLOAT_EQ(TextLayout::Get(text, g)->fontSize(), 0.0f);
}

TEST_F(TextLayoutTest, BestFitWrapsBeforeItShrinks) {
  const std::string text = Repeat("没有空格的中文", 2);  // 14 characters
  const float one = raw.Advance("汉", 40.0f);
  TextGeneration g = Box(one * 8, 0);
  g.fontSize = 40;
  g.rect.height = TextLayout::Get(text, g)->lines()[0].height * 2;
  g.truncate = true;
  g.bestFit = true;
  g.minSize = 10;
  g.maxSize = 40;
  const auto l = TextLayout::Get(text, g);
  EXPECT_FLOAT_EQ(l->fontSize(), 40.0f);
  EXPECT_EQ(l->lineCount(), 2);
  EXPECT_TRUE(l->fits());
}

TEST_F(TextLayoutTest, GlyphsExistOrNot) {
  engine::Font* f = engine::FontLibrary::Default();
  ASSERT_NE(f, nullptr);
  EXPECT_TRUE(f->HasGlyph(U'A'));
  EXPECT_TRUE(f->HasGlyph(U'中'));
  EXPECT_FALSE(f->HasGlyph(U'\U0010FFFD')) << "a private-use code point of the last plane";
}

TEST_F(TextLayoutTest, LayoutsAreCachedByTextAndSettings) {
  const TextGeneration g = Box(100);
  const auto a = TextLayout::Get("cached", g);
  EXPECT_EQ(TextLayout::Get("cached", g).get(), a.get());
  TextGeneration other = g;
  other.fontSize = 21;
  EXPECT_NE(TextLayout::Get("cached", other).get(), a.get());
  // The uncached build lays out the same.
  TextLayout fresh;
  TextLayout::Build("cached", g, fresh);
  EXPECT_EQ(fresh.vertices(), a->vertices());
}

// A text of code points of the basic plane without tags, laid out from the
// libraries alone: each code point's advance summed from HarfBuzz's glyphs
// of its paragraph (the text between line feeds), ICU's line breaks ("zh"
// rules, a hard break where the rule status says so), a greedy wrap at the
// box's width (a line ends at the last break before the first ink past the
// wrap, or at that ink when the line has no break), spaces past the wrap
// kept on their line and out of its width.
struct Expected {
  std::vector<int> lineStart, unitLine;
  std::vector<float> caret, advance, lineX, lineWidth;
  struct Glyph {
    unsigned int glyph;
    int unit;
    float x, y;
  };
  std::vector<Glyph> glyphs;
  float preferredWidth = 0.0f;
  int visible = 0;
};

Expected Independent(const std::string& utf8, const TextGeneration& g, RawFont& raw) {
  std::vector<char32_t> cps;
  std::vector<std::size_t> byteOf;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const int n = c < 0x80 ? 1 : c < 0xe0 ? 2 : 3;
    char32_t cp = n == 1 ? c : c & (0x7f >> n);
    for (int k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3f);
    cps.push_back(cp);
    byteOf.push_back(i);
    i += static_cast<std::size_t>(n);
  }
  const int n = static_cast<int>(cps.size());
  const float scale = g.fontSize / raw.UnitsPerEm();
  Expected e;
  e.advance.assign(cps.size(), 0.0f);
  struct Placed {
    RawFont::Glyph g;
    int unit;
    float within;
  };
  std::vector<Placed> shaped;
  for (int s = 0; s < n;) {
    int end = s;
    while (end < n && cps[static_cast<std::size_t>(end)] != '\n') ++end;
    const std::size_t from = byteOf[static_cast<std::size_t>(s)];
    const std::size_t to = end < n ? byteOf[static_cast<std::size_t>(end)] : utf8.size();
    int unit = s;
    float within = 0.0f;
    for (const RawFont::Glyph& gl : raw.Glyphs(utf8.substr(from, to - from))) {
      const int u = static_cast<int>(std::upper_bound(byteOf.begin(), byteOf.end(), from + gl.cluster) - byteOf.begin()) - 1;
      if (u != unit) within = 0.0f;
      unit = u;
      shaped.push_back({gl, u, within});
      within += gl.advance;
      e.advance[static_cast<std::size_t>(u)] += gl.advance * scale;
    }
    s = end + 1;
  }
  std::vector<int> brk(cps.size() + 1, 0);  // 1 soft, 2 hard
  {
    std::u16string u16(cps.begin(), cps.end());
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* it = ubrk_open(UBRK_LINE, "zh", reinterpret_cast<const UChar*>(u16.data()),
                                   static_cast<std::int32_t>(u16.size()), &status);
    EXPECT_TRUE(U_SUCCESS(status));
    for (std::int32_t p = ubrk_first(it); p != UBRK_DONE; p = ubrk_next(it)) {
      const std::int32_t rule = ubrk_getRuleStatus(it);
      brk[static_cast<std::size_t>(p)] = rule >= UBRK_LINE_HARD && rule < UBRK_LINE_HARD_LIMIT ? 2 : 1;
    }
    ubrk_close(it);
  }
  const auto space = [&](int i) { return u_isUWhiteSpace(static_cast<UChar32>(cps[static_cast<std::size_t>(i)])) != 0; };
  const auto ink = [&](int i) { return !space(i) && cps[static_cast<std::size_t>(i)] >= 0x20; };
  e.lineStart.push_back(0);
  int start = 0, lastBreak = -1;
  float x = 0.0f;
  for (int i = 0; i < n;) {
    if (i > start && brk[static_cast<std::size_t>(i)] == 2) {
      e.lineStart.push_back(start = i);
      lastBreak = -1;
      x = 0.0f;
    } else if (i > start && brk[static_cast<std::size_t>(i)] == 1) {
      lastBreak = i;
    }
    const float a = e.advance[static_cast<std::size_t>(i)];
    if (!space(i) && x + a > g.wrapWidth + 1e-3f && i > start) {
      i = lastBreak > start ? lastBreak : i;
      e.lineStart.push_back(start = i);
      lastBreak = -1;
      x = 0.0f;
      continue;
    }
    x += a;
    ++i;
  }
  const int lines = static_cast<int>(e.lineStart.size());
  const float pitch = raw.Pitch(g.fontSize) * g.lineSpacing;
  int shown = lines;
  if (g.truncate) shown = std::min(lines, static_cast<int>(std::floor((g.rect.height + 1e-3f) / pitch)));
  e.visible = shown < lines ? e.lineStart[static_cast<std::size_t>(shown)] : n;
  float para = 0.0f, paraInk = 0.0f;
  for (int l = 0; l < lines; ++l) {
    const int from = e.lineStart[static_cast<std::size_t>(l)];
    const int to = l + 1 < lines ? e.lineStart[static_cast<std::size_t>(l + 1)] : n;
    if (l > 0 && brk[static_cast<std::size_t>(from)] == 2) {
      e.preferredWidth = std::max(e.preferredWidth, paraInk);
      para = paraInk = 0.0f;
    }
    float w = 0.0f, pen = 0.0f;
    for (int i = from; i < to; ++i) {
      pen += e.advance[static_cast<std::size_t>(i)];
      para += e.advance[static_cast<std::size_t>(i)];
      if (ink(i)) {
        w = pen;
        paraInk = para;
      }
    }
    const float slack = g.rect.width - w;
    const float lx = g.rect.x + (g.horizontal == 1 ? slack / 2 : g.horizontal == 2 ? slack : 0.0f);
    e.lineWidth.push_back(w);
    e.lineX.push_back(lx);
    pen = 0.0f;
    for (int i = from; i < to; ++i) {
      e.caret.push_back(lx + pen);
      e.unitLine.push_back(l);
      pen += e.advance[static_cast<std::size_t>(i)];
    }
  }
  e.preferredWidth = std::max(e.preferredWidth, paraInk);
  for (const Placed& p : shaped) {
    if (p.unit >= e.visible || p.g.glyph == 0) continue;
    const float baseline = g.rect.yMax() - static_cast<float>(e.unitLine[static_cast<std::size_t>(p.unit)]) * pitch -
                           raw.Ascent(g.fontSize);
    e.glyphs.push_back({p.g.glyph, p.unit, e.caret[static_cast<std::size_t>(p.unit)] + (p.within + p.g.xOffset) * scale,
                        baseline + p.g.yOffset * scale});
  }
  return e;
}

// A text whose units are its code points is placed line by line, each
// line measured as it is placed: its line starts, carets, quads, widths,
// alignment and glyphs are those the libraries give, and a layout rebuilt
// into a layout of another text or taken from the cache is the same.
TEST_F(TextLayoutTest, UnitsPlacedLineByLineAreTheLibrariesPositions) {
  const struct {
    const char* name;
    std::string text;
    float width;
    int horizontal;
    int lines;  // shown with truncate when > 0
  } cases[] = {
      {"Latin", "The servers restart at noon, please log out first.", 150, 0, 0},
      {"Chinese", "公告：今日维护，请勿登录。活动开启，敬请期待！", 100, 0, 0},
      {"mixed, centred", "公告：今日维护，Latin words 请勿登录。", 120, 1, 0},
      {"a forced line break, right-aligned", "first line\nsecond 第二行 and more", 130, 2, 0},
      {"a word longer than the width", "a Supercalifragilistic word", 60, 0, 0},
      {"Chinese, lines past the foot hidden", "公告：今日维护，请勿登录。活动开启，敬请期待！", 100, 0, 2},
  };
  TextLayout reused;
  TextLayout::Build("<color=red>tagged</color> 😀 text", Box(50), reused);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TextGeneration g = Box(c.width, 1000.0f);
    g.rect = engine::Rect{-30, -500, c.width, 1000.0f};
    g.horizontal = c.horizontal;
    if (c.lines > 0) {
      g.truncate = true;
      g.rect.height = raw.Pitch(20.0f) * (static_cast<float>(c.lines) + 0.5f);
    }
    const Expected e = Independent(c.text, g, raw);
    ASSERT_GT(e.lineStart.size(), 2u) << "each case wraps";
    TextLayout::Build(c.text, g, reused);
    const auto cached = TextLayout::Get(c.text, g);
    for (const TextLayout* l : {static_cast<const TextLayout*>(&reused), cached.get()}) {
      ASSERT_EQ(l->lineCount(), static_cast<int>(e.lineStart.size()));
      ASSERT_EQ(l->characterCount(), static_cast<int>(e.caret.size()));
      EXPECT_EQ(l->visibleCharacterCount(), e.visible);
      EXPECT_NEAR(l->preferredWidth(), e.preferredWidth, 1e-3f);
      const float pitch = raw.Pitch(20.0f);
      for (int i = 0; i < l->lineCount(); ++i) {
        const TextLayout::Line& line = l->lines()[static_cast<std::size_t>(i)];
        EXPECT_EQ(line.startCharIdx, e.lineStart[static_cast<std::size_t>(i)]) << "line " << i;
        EXPECT_NEAR(line.width, e.lineWidth[static_cast<std::size_t>(i)], 1e-3f) << "line " << i;
        EXPECT_NEAR(line.x, e.lineX[static_cast<std::size_t>(i)], 1e-3f) << "line " << i;
        EXPECT_NEAR(line.top, g.rect.yMax() - static_cast<float>(i) * pitch, 1e-3f) << "line " << i;
        EXPECT_NEAR(line.baseline, line.top - raw.Ascent(20.0f), 1e-3f) << "line " << i;
      }
      for (int u = 0; u < l->characterCount(); ++u) {
        const auto k = static_cast<std::size_t>(u);
        EXPECT_NEAR(l->CaretX(u), e.caret[k], 1e-3f) << "unit " << u;
        EXPECT_EQ(l->LineOfUnit(u), e.unitLine[k]) << "unit " << u;
        const engine::Vector3* q = &l->vertices()[k * 4];
        const float a = e.advance[k];
        EXPECT_NEAR(q[0].x, e.caret[k], 1e-3f) << "unit " << u;
        EXPECT_NEAR(q[1].x, e.caret[k] + a, 1e-3f) << "unit " << u;
        if (a > 0.0f) {
          EXPECT_NEAR(q[0].y, l->lines()[static_cast<std::size_t>(e.unitLine[k])].top, 1e-3f) << "unit " << u;
        }
        const auto first = std::find_if(e.glyphs.begin(), e.glyphs.end(), [&](const auto& gl) { return gl.unit == u; });
        const TextLayout::Glyph* drawn = l->GlyphOfUnit(u);
        ASSERT_EQ(drawn != nullptr, first != e.glyphs.end()) << "unit " << u;
        if (drawn) {
          EXPECT_EQ(drawn - l->glyphs().data(), first - e.glyphs.begin()) << "unit " << u;
        }
      }
      ASSERT_EQ(l->glyphs().size(), e.glyphs.size());
      for (std::size_t i = 0; i < e.glyphs.size(); ++i) {
        const TextLayout::Glyph& gl = l->glyphs()[i];
        EXPECT_EQ(gl.glyph, e.glyphs[i].glyph) << "glyph " << i;
        EXPECT_EQ(gl.unit, e.glyphs[i].unit) << "glyph " << i;
        EXPECT_NEAR(gl.x, e.glyphs[i].x, 1e-3f) << "glyph " << i;
        EXPECT_NEAR(gl.y, e.glyphs[i].y, 1e-3f) << "glyph " << i;
        EXPECT_EQ(gl.color.a, 0.0f) << "glyph " << i;
      }
    }
  }
}

}  // namespace
