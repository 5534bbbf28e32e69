// The shrinking label and the caret recorder on the real layout: best fit
// keeps the largest size that shows everything and says once when even the
// minimum does not; an emoji code lands at the recorded caret, and past the
// text's end it is appended with the player's text kept.
#include <gtest/gtest.h>

#include <algorithm>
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
    std::string before;  // the text the label drew first, between 10 and 40 (none when empty)
    std::string text;
    engine::Vector2 box;
    int min, max;  // the best-fit bounds
    bool fits;
    float size;  // the size it must take (0: the largest that fits)
  } cases[] = {
      {"short text keeps the maximum", "", "公告", {200, 100}, 10, 40, true, 40.0f},
      {"a long text shrinks", "", Repeat("汉", 30), {200, 100}, 10, 40, true, 0.0f},
      {"too long even at the minimum", "", Repeat("汉", 600), {100, 40}, 10, 40, false, 10.0f},
      {"a text after another", "公告", Repeat("汉", 30), {200, 100}, 10, 40, true, 0.0f},
      // No size lies between the bounds: the text at hand, at the minimum.
      {"maximum below the minimum", "公告", Repeat("汉", 12), {200, 100}, 20, 12, true, 20.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::LogCapture log;
    auto* label = AddRect(canvasObject, "Shrink", {0, 0}, c.box)->AddComponent<ui::ShrinkText>();
    label->resizeTextForBestFit = true;
    label->resizeTextMinSize = 10;
    label->resizeTextMaxSize = 40;
    if (!c.before.empty()) {
      label->set_text(c.before);
      (void)label->mesh();
    }
    label->resizeTextMinSize = c.min;
    label->resizeTextMaxSize = c.max;
    label->set_text(c.text);
    const int quads = label->mesh().currentVertCount() / 4;
    const float size = label->fontSizeUsed();
    EXPECT_GE(size, static_cast<float>(std::min(c.min, c.max)));
    EXPECT_LE(size, static_cast<float>(std::max(c.min, c.max)));
    if (c.size > 0.0f) {
      EXPECT_EQ(size, c.size);
    }
    // The size chosen shows everything, one size up does not (or it is the maximum).
    engine::TextGeneration g = label->generationSettings();
    g.bestFit = false;
    g.fontSize = size;
    const auto layout = engine::TextLayout::Get(label->text(), g);
    EXPECT_EQ(layout->fits(), c.fits);
    // It draws this text: one quad a shown unit, as the layout lays them out.
    EXPECT_EQ(quads, layout->visibleCharacterCount());
    EXPECT_EQ(label->VisibleLines(), layout->lineCount());
    if (c.fits && size < static_cast<float>(c.max)) {
      g.fontSize = size + 1.0f;
      EXPECT_FALSE(engine::TextLayout::Get(label->text(), g)->fits());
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
