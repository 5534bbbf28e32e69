// The shrinking label and the caret recorder on the real layout: best fit
// keeps the largest size that shows everything and says once when even the
// minimum does not; an emoji code lands at the recorded caret, and past the
// text's end it is appended with the player's text kept.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/debug.h"
#include "engine/ui_fixture.h"
#include "engine/text/text_layout.h"
#include "ui/text/caret_pos_recorder.h"
#include "ui/text/shrink_text.h"

namespace {

class LabelsTest : public uitest::UiTest {};

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST_F(LabelsTest, ShrinkingLabelTakesTheLargestSizeThatFitsAndSaysOnceWhenNoneDoes) {
  struct Case {
    const char* what;
    std::string text;
    engine::Vector2 box;
    bool fits;
  } cases[] = {
      {"short text keeps the maximum", "公告", {200, 100}, true},
      {"a long text shrinks", Repeat("汉", 30), {200, 100}, true},
      {"too long even at the minimum", Repeat("汉", 600), {100, 40}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::LogCapture log;
    auto* label = AddRect(canvasObject, "Shrink", {0, 0}, c.box)->AddComponent<ui::ShrinkText>();
    label->resizeTextForBestFit = true;
    label->resizeTextMinSize = 10;
    label->resizeTextMaxSize = 40;
    label->set_text(c.text);
    (void)label->mesh();
    const float size = label->fontSizeUsed();
    EXPECT_GE(size, 10.0f);
    EXPECT_LE(size, 40.0f);
    // The size chosen shows everything, one size up does not (or it is the maximum).
    engine::TextGeneration g = label->generationSettings();
    g.bestFit = false;
    g.fontSize = size;
    EXPECT_EQ(engine::TextLayout::Get(label->text(), g)->fits(), c.fits);
    if (c.fits && size < 40.0f) {
      g.fontSize = size + 1.0f;
      EXPECT_FALSE(engine::TextLayout::Get(label->text(), g)->fits());
    }
    if (!c.fits) {
      EXPECT_EQ(size, 10.0f);
    }
    // Built again with the same text: said once, never more.
    label->SetVerticesDirty();
    (void)label->mesh();
    label->SetVerticesDirty();
    (void)label->mesh();
    EXPECT_EQ(log.Count(engine::LogType::Warning), c.fits ? 0u : 1u);
    EXPECT_LE(label->sizesTried(), 31);
  }
}

TEST_F(LabelsTest, EmojiCodeLandsAtTheCaretAndPastTheEndIsAppended) {
  auto* rec = AddRect(canvasObject, "Chat", {0, 0}, {200, 40})->AddComponent<ui::CaretPosRecorder>();
  struct Case {
    const char* text;
    int caret;
    const char* after;
  } cases[] = {
      {"hello", 2, "he[01]llo"},
      {"hello", 0, "[01]hello"},
      {"hello", 5, "hello[01]"},
      {"hello", 40, "hello[01]"},  // past the end: the player's text is kept
      {"a😀b", 2, "a[01]😀b"},     // inside a surrogate pair: before it, never between its halves
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.caret));
    rec->caretPosition = c.caret;
    EXPECT_EQ(rec->GetEmojiString(c.text, "[01]"), c.after);
  }
}

TEST_F(LabelsTest, CaretInsideAShortCodeMovesToItsNearerEnd) {
  const std::u16string t = u"ab[01]cd";
  struct Case {
    int p;
    int edge;
  } cases[] = {{3, 2}, {5, 6}, {1, -1}, {7, -1}};
  for (const Case& c : cases) EXPECT_EQ(ui::CaretPosRecorder::TagEdgeForCaret(t, c.p), c.edge) << c.p;
}

}  // namespace
