// The text widgets in the client's own frame (tests/ui/client_frame.h): a
// sprite-digit text from a template under the UI root, its glyphs the UI
// picture table's sprites (the shipped "ui_num" set, loaded through the
// bundles), laid out from the widget's left edge and driven by its script
// binding; a shrinking label whose best-fit bounds a script sets; the plain
// input field edited by injected keys (Backspace over
// surrogate pairs, Up from the end of a multi-line text, Cut without a
// selection); a countdown started by a script, also again from its end
// callback and across time syncs; and a minutes-and-seconds label given a
// time of no end.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/objects/object.h"
#include "engine/objects/template.h"
#include "engine/render/render_log.h"
#include "engine/render/texture2d.h"
#include "engine/text/text_layout.h"
#include "engine/ui/graphics.h"
#include "engine/ui/input_field.h"
#include "support/gpu.h"
#include "support/watchdog.h"
#include "role.pb.h"
#include "script/lua_helper.h"
#include "packet_id.pb.h"
#include "state/server_time.h"
#include "ui/client_frame.h"
#include "ui/text/caret_pos_recorder.h"
#include "ui/text/shrink_text.h"
#include "ui/text/ui_auto_scroll_text.h"
#include "ui/text/ui_image_text.h"

namespace {

using engine::GameObject;
using engine::KeyCode;
using engine::Vector2;

class TextOnClient : public ui_test::ClientFrame {
 protected:
  // The game server's time sync, with its clock that many seconds ahead of
  // this machine's (behind when negative), taken in by the client.
  void SyncServerClock(std::int64_t aheadSeconds) {
    const std::int64_t now = engine::Clock::Get().WallMillis();
    Packet::ServerTimeSync m;
    m.set_time(now + aheadSeconds * 1000);
    m.set_local_time(now + aheadSeconds * 1000);
    ASSERT_TRUE(server->Push(Packet::SERVERTIME_SYNC, m));
    ASSERT_TRUE(FramesOverLoopback([&] {
      const std::int64_t offset = state::ServerTime::ServerOffsetMillis();
      return offset > (aheadSeconds - 60) * 1000 && offset < (aheadSeconds + 60) * 1000;
    })) << "the time sync never came";
  }
  // A sprite-digit text as a template holds it: the shipped digit set
  // (UIOther rows 0 to 9, digit N 10 + N wide; -3 the minus sign).
  ui::UIImageText* NumberText() {
    const auto tpl = engine::Template::Parse(R"({"name": "Probe_Number", "rect": true, "sizeDelta": [100, 30],
      "components": [{"type": "UIImageText", "RawImg": "Num", "_atlasType": 3, "_zeroSpriteId": 0,
                      "_spacing": 2}],
      "children": [{"name": "Num", "components": [{"type": "Image"}]}]})");
    EXPECT_TRUE(tpl.has_value());
    GameObject* go = engine::Object::Instantiate(*tpl, ui::UIManager::GUIRoot()->transform());
    go->SetName("Probe_Number");
    go->SetLayer(ui::UIManager::kUILayer);
    return go->GetComponent<ui::UIImageText>();
  }
  // The chat field as a template holds it: the field that keeps codes
  // whole (with its own limit), a character limit and the caret recorder,
  // the scripts' filter keeping every text; reached by scripts as
  // chatField and chatRecorder.
  GameObject* ChatField(int ownLimit) {
    const std::string field =
        R"({"type": "ReInputField", "textComponent": "Text", "characterLimit": )" + std::to_string(ownLimit) + "}";
    const auto tpl = engine::Template::Parse(R"({"name": "Probe_Chat", "rect": true, "sizeDelta": [400, 60],
      "components": [)" + field + R"(, {"type": "UICharLimit"}, {"type": "CaretPosRecorder"}],
      "children": [{"name": "Text", "rect": true, "sizeDelta": [400, 60],
                    "components": [{"type": "Text", "fontSize": 20}]}]})");
    EXPECT_TRUE(tpl.has_value());
    if (!tpl) return nullptr;
    GameObject* go = engine::Object::Instantiate(*tpl, ui::UIManager::GUIRoot()->transform());
    go->SetName("Probe_Chat");
    go->SetLayer(ui::UIManager::kUILayer);
    Step();
    const bool ok = Run(R"(
      Str = { DeleteInvalidChar = function(t) return t end }
      local chat = GameObject.Find('Probe_Chat')
      chatField = chat:GetComponent('ReInputField')
      chatRecorder = chat:GetComponent('CaretPosRecorder')
    )");
    return ok && go->GetComponent<engine::InputField>() ? go : nullptr;
  }
  static std::string SpriteOf(const engine::Image* img) {
    return img && img->sprite() ? img->sprite()->name() : std::string();
  }
  // Where the player sees a glyph's left edge, from the widget's own left
  // edge (in the widget's units).
  static float LeftInWidget(const GameObject* glyph, const GameObject* widget) {
    const engine::Rect r = glyph->rectTransform()->rect();
    const engine::Vector3 world = glyph->transform()->TransformPoint(engine::Vector3(r.x, r.center().y, 0.0f));
    return widget->transform()->InverseTransformPoint(world).x - widget->rectTransform()->rect().x;
  }
};

TEST_F(TextOnClient, SpriteDigitsRunFromTheWidgetsLeftEdgeOneGlyphPerUnit) {
  ui::UIImageText* text = NumberText();
  ASSERT_NE(text, nullptr);
  ASSERT_NE(text->RawImg.get(text), nullptr);
  // The first value loads the set's bundle; the glyphs show their sprites
  // once it is there.
  ASSERT_TRUE(Run(R"(number = GameObject.Find("Probe_Number"):GetComponent("UIImageText"); number:SetValue("-0123456789"))"));
  ASSERT_TRUE(Frames([&] {
    for (const auto& g : text->images())
      if (!g || !g->sprite()) return false;
    return text->images().size() == 11;
  })) << "the digit sprites never came";
  struct Case {
    const char* value;
    std::vector<std::string> sprites;
    std::vector<float> lefts;  // from the widget's left edge
    float width;
  } cases[] = {
      {"120", {"Num_1", "Num_2", "Num_0"}, {0, 13, 27}, 11 + 2 + 12 + 2 + 10},
      {"7", {"Num_7"}, {0}, 17},
      {"-45", {"Num_Minus", "Num_4", "Num_5"}, {0, 10, 26}, 8 + 2 + 14 + 2 + 15},
      {"", {}, {}, -2},  // no glyph: minus the spacing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_TRUE(Run(std::string("number:SetValue(\"") + c.value + "\")"));
    EXPECT_EQ(text->shownCount(), static_cast<int>(c.sprites.size()));
    EXPECT_FLOAT_EQ(text->gameObject()->rectTransform()->sizeDelta().x, c.width);
    for (std::size_t i = 0; i < text->images().size(); ++i) {
      const engine::Image* g = text->images()[i].get();
      EXPECT_EQ(g->enabled(), i < c.sprites.size()) << i;
      if (i >= c.sprites.size()) continue;
      EXPECT_EQ(SpriteOf(g), c.sprites[i]) << i;
      EXPECT_NEAR(LeftInWidget(g->gameObject(), text->gameObject()), c.lefts[i], 0.01f) << i;
    }
  }
  // One glyph per UTF-16 unit, not per byte: "é" is one glyph (no sprite
  // row for it, so it shows nothing).
  ASSERT_TRUE(Run("number:SetValue('\\195\\169')"));
  EXPECT_EQ(text->shownCount(), 1);
  EXPECT_FALSE(text->images()[0]->enabled());
  EXPECT_FALSE(text->images()[1]->enabled());
  // A single sprite on the template glyph, at its native size; the rest stays.
  const float width = text->gameObject()->rectTransform()->sizeDelta().x;
  ASSERT_TRUE(Run("number:SetSprite(9)"));
  EXPECT_EQ(SpriteOf(text->RawImg.get(text)), "Num_9");
  EXPECT_EQ(text->RawImg.get(text)->rectTransform()->sizeDelta(), Vector2(19, 30));
  EXPECT_FLOAT_EQ(text->gameObject()->rectTransform()->sizeDelta().x, width);
}

TEST_F(TextOnClient, AScriptGivesTheSpriteDigitTextItsTemplateGlyph) {
  ASSERT_TRUE(Run(R"(
    local go = GameObject.New("Probe_ScriptNumber", "RectTransform")
    local glyph = GameObject.New("Glyph", "RectTransform")
    glyph.transform:SetParent(go.transform)
    local image = glyph:AddComponent("Image")
    local number = go:AddComponent("UIImageText")
    number.RawImg = image
    sameGlyph = number.RawImg == image
    number:SetValue("12")
  )"));
  EXPECT_TRUE(Global("sameGlyph").AsBool());
  auto* text = GameObject::Find("Probe_ScriptNumber")->GetComponent<ui::UIImageText>();
  // Woken before its template glyph was set: the glyph is no glyph, every
  // glyph is a copy of it.
  ASSERT_EQ(text->images().size(), 2u);
  EXPECT_NE(text->images()[0].get(), text->RawImg.get(text));
  EXPECT_EQ(text->images()[0]->transform()->parent(), text->transform());
}

// A unit the digit set has no sprite for (':' here, one past the nine)
// left its glyph showing whatever it showed before: "98" and then "9:" read
// "98". Such a glyph shows nothing and takes no room, its place in the row
// kept, whether the old sprite was already shown or still on its way.
TEST_F(TextOnClient, AUnitWithoutASpriteShowsNoGlyphInPlaceOfTheOldOne) {
  ui::UIImageText* text = NumberText();
  ASSERT_NE(text, nullptr);
  ASSERT_TRUE(Run(R"(digits = GameObject.Find("Probe_Number"):GetComponent("UIImageText"); digits:SetValue("985"))"));
  ASSERT_TRUE(Frames([&] {
    for (const auto& g : text->images())
      if (!g || SpriteOf(g.get()).empty()) return false;
    return text->images().size() == 3;
  })) << "the digit sprites never came";
  ASSERT_EQ(SpriteOf(text->images()[1].get()), "Num_8");
  struct Case {
    const char* value;
    std::vector<bool> lit;
    float width;
  } cases[] = {
      {"9:5", {true, false, true}, 19 + 2 + 0 + 2 + 15},
      {"::", {false, false, false}, 0 + 2 + 0},
      {"5:", {true, false, false}, 15 + 2 + 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ASSERT_TRUE(Run(std::string("digits:SetValue(\"") + c.value + "\")"));
    Step();
    EXPECT_FLOAT_EQ(text->gameObject()->rectTransform()->sizeDelta().x, c.width);
    for (std::size_t i = 0; i < c.lit.size(); ++i)
      EXPECT_EQ(text->images()[i]->enabled(), c.lit[i]) << i;
  }
  // A sprite still loading when the next value leaves no sprite for that
  // glyph does not come to show there later.
  ui::UIImageText* fresh = NumberText();
  ASSERT_NE(fresh, nullptr);
  fresh->gameObject()->SetName("Probe_Fresh");
  ASSERT_TRUE(Run(R"(fresh = GameObject.Find("Probe_Fresh"):GetComponent("UIImageText"); fresh:SetValue("84") fresh:SetValue(":4"))"));
  ASSERT_TRUE(Frames([&] { return SpriteOf(fresh->images()[1].get()) == "Num_4"; })) << "the 4 never came";
  EXPECT_FALSE(fresh->images()[0]->enabled()) << SpriteOf(fresh->images()[0].get());
  ASSERT_TRUE(Run("digits = nil fresh = nil"));
}

// A script's text may be any length, and every unit of it got a glyph object
// of its own: a text of twenty thousand digits made twenty thousand. A text
// shows its first glyphs up to the limit, says so in one error line, and a
// shorter text reuses them without a word.
TEST_F(TextOnClient, ASpriteDigitTextOfManyUnitsMakesNoMoreGlyphsThanItsLimit) {
  ui::UIImageText* text = NumberText();
  ASSERT_NE(text, nullptr);
  constexpr int kLimit = static_cast<int>(ui::UIImageText::kMaxGlyphs);
  {
    engine::LogCapture log;
    ASSERT_TRUE(Run(R"(
      manyDigits = GameObject.Find("Probe_Number"):GetComponent("UIImageText")
      manyDigits:SetValue(string.rep("7", 20000))
    )"));
    EXPECT_EQ(text->transform()->childCount(), kLimit);
    EXPECT_EQ(text->shownCount(), kLimit);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "[UIImageText] Probe_Number was given 20000 units, more than the " +
                                                         std::to_string(kLimit) + " glyphs a text shows; the rest show none"));
  }
  engine::LogCapture log;
  ASSERT_TRUE(Run(R"(manyDigits:SetValue("12") manyDigits = nil)"));
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
  EXPECT_EQ(text->shownCount(), 2);
  EXPECT_EQ(text->transform()->childCount(), kLimit) << "the glyphs are reused, never destroyed";
  int enabled = 0;
  for (const auto& g : text->images()) enabled += g && g->enabled() ? 1 : 0;
  EXPECT_EQ(enabled, 2);
}

// A shrinking label tried every size from its best-fit maximum down: a
// script's maximum of 2^31 - 1 was two billion layouts in one build (the
// frame never came back), and sizes past what a glyph is drawn at were used.
// Its sizes stop where the engine's own best fit stops them.
TEST_F(TextOnClient, AShrinkingLabelsSizesFromAScriptStayWithinWhatAGlyphIsDrawnAt) {
  constexpr int kLargest = engine::TextLayout::kLargestFitSize;
  struct Case {
    int min, max;  // what the script sets
    float size;    // the size it takes (0: the largest that fits, below kLargest)
  } cases[] = {
      {10, 1000000, 0.0f},
      {5000, 6000, static_cast<float>(kLargest)},  // no size between them is drawn: the largest
      {10, 40, 0.0f},
  };
  GameObject* go = UiObject("Probe_Shrink", {0, 0}, {200, 60});
  auto* label = go->AddComponent<ui::ShrinkText>();
  label->resizeTextForBestFit = true;
  label->set_text("公告今日维护 notice");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.min) + " to " + std::to_string(c.max));
    ASSERT_TRUE(Run("local label = GameObject.Find('Probe_Shrink'):GetComponent('ShrinkText') "
                    "label.resizeTextMinSize = " + std::to_string(c.min) +
                    " label.resizeTextMaxSize = " + std::to_string(c.max)));
    Step(2);
    EXPECT_LE(label->sizesTried(), kLargest + 1);
    if (c.size > 0.0f) {
      EXPECT_EQ(label->fontSizeUsed(), c.size);
    } else {
      EXPECT_GE(label->fontSizeUsed(), 10.0f);
      EXPECT_LT(label->fontSizeUsed(), 40.0f);  // the box is 60 high
    }
    // The settings stay what the script wrote.
    EXPECT_EQ(label->resizeTextMaxSize.value(), c.max);
  }
}

// A script (or a template) may set a text's alignment to any number: one
// far out of the nine anchors still lays the text out, each frame, and the
// script reads back what it wrote.
TEST_F(TextOnClient, AnAlignmentFarOutOfRangeFromAScriptStillLaysTheTextOut) {
  GameObject* go = UiObject("Probe_Aligned", {0, 0}, {300, 60});
  auto* label = go->AddComponent<engine::Text>();
  label->set_text("公告今日维护 notice");
  for (const char* value : {"2147483647", "-2147483647", "-2147483648", "2147483646", "-8", "9"}) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(Run(std::string("probeAligned = GameObject.Find('Probe_Aligned'):GetComponent('Text') "
                                "probeAligned.alignment = ") + value));
    Step(2);
    EXPECT_GT(label->preferredWidth(), 0.0f);
    ASSERT_TRUE(Run(std::string("probeAlignedBack = probeAligned.alignment == ") + value));
    EXPECT_TRUE(Global("probeAlignedBack").AsBool());
  }
}

class FieldOnClient : public TextOnClient {
 protected:
  void SetUp() override {
    TextOnClient::SetUp();
    if (HasFatalFailure()) return;
    GameObject* go = UiObject("Probe_Field", {0, 0}, {400, 200});
    field = go->AddComponent<engine::InputField>();
    shown = UiObject("Text", {0, 0}, {400, 200}, go)->AddComponent<engine::Text>();
    shown->fontSize = 20;
    field->set_textComponent(shown);
    field->onValueChanged.AddListener([this](const std::string& t) { changes.push_back(t); });
  }
  void Edit(const std::string& text, int caret) {
    field->SetTextWithoutNotify(text);
    Tap(ScreenOf(field->gameObject()));  // the player's tap focuses it
    field->set_caretPosition(caret);
    changes.clear();
  }
  static void Key(KeyCode k, int mods = engine::kModNone) {
    engine::Input::InjectKeyEvent(k, mods);
    Step();
  }
  engine::InputField* field = nullptr;
  engine::Text* shown = nullptr;
  std::vector<std::string> changes;
};

TEST_F(FieldOnClient, BackspaceTakesASurrogatePairWholeWhereverItStands) {
  const std::string grin = "\xF0\x9F\x98\x80";  // two UTF-16 units
  struct Case {
    std::string text;
    int caret;
    std::string after;
    int caretAfter;
  } cases[] = {
      {grin, 2, "", 0},                 // the pair is the whole text
      {grin + "ab", 2, "ab", 0},        // at the start of the text
      {"a" + grin, 3, "a", 1},          // at its end
      {grin + grin, 4, grin, 2},        // one pair of two
      {"ab", 2, "a", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " at " + std::to_string(c.caret));
    Edit(c.text, c.caret);
    ASSERT_TRUE(field->isFocused());
    Key(KeyCode::Backspace);
    EXPECT_EQ(field->text(), c.after);
    EXPECT_EQ(field->caretPosition(), c.caretAfter);
    EXPECT_EQ(changes, std::vector<std::string>{c.after});
  }
  // At the start there is nothing before the caret: nothing changes.
  Edit(grin, 0);
  Key(KeyCode::Backspace);
  EXPECT_EQ(field->text(), grin);
  EXPECT_TRUE(changes.empty());
}

TEST_F(FieldOnClient, UpFromTheEndOfAMultiLineTextGoesToTheLineAbove) {
  field->lineType = engine::InputField::LineType::MultiLineNewline;
  Edit("first line\nsecond line\nthird", 28);
  Key(KeyCode::UpArrow);
  const int up = field->caretPosition();
  const engine::TextLayout& l = shown->layout();
  EXPECT_EQ(l.LineOfUnit(up), 1) << "on the second line, at " << up;
  EXPECT_GE(l.CaretX(up), l.CaretX(28) - 1e-3f);
  Key(KeyCode::UpArrow);
  EXPECT_EQ(l.LineOfUnit(field->caretPosition()), 0);
}

// A caret between the two halves of an emoji cut it in two at the next
// edit: each half became a U+FFFD. Neither a script's write of a position
// nor Up and Down over a line of emoji may put it there.
TEST_F(FieldOnClient, NoCaretStandsInsideAnEmoji) {
  const std::string grin = "\xF0\x9F\x98\x80";  // two UTF-16 units
  const std::string broken = "\xEF\xBF\xBD";     // U+FFFD
  ASSERT_TRUE(Run("probeField = GameObject.Find('Probe_Field'):GetComponent('InputField')"));
  struct Case {
    const char* write;  // what the script writes, with the text a grin b, caret at its end
    std::string typed;  // typed then
    std::string after;
    std::string copied;  // what a copy then takes (before typing)
  } cases[] = {
      {"probeField.caretPosition = 2", "x", "ax" + grin + "b", ""},
      {"probeField.selectionAnchorPosition = 2", "x", "ax", grin + "b"},
      {"probeField.selectionAnchorPosition = 0 probeField.selectionFocusPosition = 2", "x", "x" + grin + "b", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.write);
    Edit("a" + grin + "b", 4);
    ASSERT_TRUE(Run(c.write));
    EXPECT_NE(field->selectionAnchorPosition(), 2);
    EXPECT_NE(field->caretPosition(), 2);
    engine::GUIUtility::set_systemCopyBuffer("none");
    Key(KeyCode::C, engine::kModControl);
    EXPECT_EQ(engine::GUIUtility::systemCopyBuffer(), c.copied);
    engine::Input::InjectText(c.typed);
    Step();
    EXPECT_EQ(field->text(), c.after);
  }
  // Up and Down between a line of emoji and a line of letters: the caret
  // lands at or right of where it stood, on a whole emoji's edge.
  field->lineType = engine::InputField::LineType::MultiLineNewline;
  const std::string emoji = grin + grin + grin;
  for (int col = 1; col <= 5; ++col) {
    for (const bool up : {true, false}) {
      const std::string text = up ? emoji + "\nabcdef" : "abcdef\n" + emoji;
      const int from = up ? 7 + col : col;
      SCOPED_TRACE((up ? "up from " : "down from ") + std::to_string(from));
      Edit(text, from);
      const float x = shown->layout().CaretX(from);
      Key(up ? KeyCode::UpArrow : KeyCode::DownArrow);
      const int to = field->caretPosition();
      EXPECT_EQ(to % 2, up ? 0 : 1) << to;  // emoji stand at 0-5 (up) and 7-12 (down)
      EXPECT_GE(shown->layout().CaretX(to), x - 1e-3f);
      engine::Input::InjectText("x");
      Step();
      EXPECT_EQ(field->text().find(broken), std::string::npos) << field->text();
      EXPECT_EQ(field->length(), 14);
    }
  }
}

// A script that puts the caret recorder's position past any text (as far as
// an int goes) has its codes appended; the text's growth then carried the
// position past the int's range, round to below 0, and the next code went
// in before the player's text.
TEST_F(FieldOnClient, CodesInsertedPastTheEndStayAtTheEndAsTheTextGrows) {
  field->gameObject()->AddComponent<ui::CaretPosRecorder>();
  ASSERT_TRUE(Run(R"(
    Str = { DeleteInvalidChar = function(t) return t end }
    local go = GameObject.Find('Probe_Field')
    probeField = go:GetComponent('InputField')
    probeRecorder = go:GetComponent('CaretPosRecorder')
  )"));
  Edit("hello", 2);
  Step();
  ASSERT_TRUE(Run("probeField:DeactivateInputField() probeRecorder.caretPosition = 2147483647"));
  Step();
  for (const char* code : {"[05]", "[06]"}) {
    SCOPED_TRACE(code);
    ASSERT_TRUE(Run(std::string("probeField.text = probeRecorder:GetEmojiString(probeField.text, '") + code + "')"));
    Step();
    ASSERT_TRUE(Run("probeCaret = probeRecorder.caretPosition"));
    EXPECT_GE(Number("probeCaret"), field->length());
  }
  EXPECT_EQ(field->text(), "hello[05][06]");
  EXPECT_EQ(field->caretPosition(), field->length());
}

// A script that takes text out of a field no one edits (an emoji panel's
// delete) left the recorder measuring growth from the longer text: the next
// code's growth moved the remembered caret by too little, into that code,
// and the code after went in inside it ("he[05[06]]ll").
TEST_F(FieldOnClient, CodesGoInWholeAfterAScriptShortenedTheText) {
  field->gameObject()->AddComponent<ui::CaretPosRecorder>();
  ASSERT_TRUE(Run(R"(
    Str = { DeleteInvalidChar = function(t) return t end }
    local go = GameObject.Find('Probe_Field')
    probeField = go:GetComponent('InputField')
    probeRecorder = go:GetComponent('CaretPosRecorder')
  )"));
  struct Case {
    std::string text;
    int caret;              // where the player left the caret
    std::string shortened;  // what the script then makes of the text
    std::string after;      // with two codes inserted
  } cases[] = {
      {"hello", 2, "hell", "he[05][06]ll"},          // after the caret
      {"ab[01]cd", 6, "ab[01]", "ab[01][05][06]"},   // the caret now at the end
      {"hello", 5, "he", "he[05][06]"},              // the caret now past the end
      {"hello", 1, "hello", "h[05][06]ello"},        // a text set again as it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " -> " + c.shortened);
    Edit(c.text, c.caret);
    Step();
    ASSERT_TRUE(Run("probeField:DeactivateInputField() probeField.text = '" + c.shortened + "'"));
    Step();
    for (const char* code : {"[05]", "[06]"}) {
      ASSERT_TRUE(
          Run(std::string("probeField.text = probeRecorder:GetEmojiString(probeField.text, '") + code + "')"));
      Step();
    }
    EXPECT_EQ(field->text(), c.after);
    ASSERT_TRUE(Run("probeCaret = probeRecorder.caretPosition"));
    EXPECT_EQ(Number("probeCaret"), static_cast<double>(c.after.find("[06]") + 4));
    EXPECT_EQ(field->caretPosition(), static_cast<int>(c.after.find("[06]") + 4));
  }
}

// The chat field with a limit a script set: a code inserted at the caret
// where it no longer fits whole was cut in two by the limit, and the field
// kept "[0", a code no one can read nor remove as one. The limit cuts the
// chat field's text before a code it would end inside.
TEST_F(TextOnClient, TheChatFieldsLimitNeverCutsACodeInTwo) {
  GameObject* go = ChatField(0);
  ASSERT_NE(go, nullptr);
  auto* field = go->GetComponent<engine::InputField>();
  ASSERT_TRUE(Run("GameObject.Find('Probe_Chat'):GetComponent('UICharLimit'):SetCharLimit(10)"));
  ASSERT_EQ(field->characterLimit(), 10);
  struct Case {
    std::string typed;
    int caret;  // where the player leaves the caret
    std::string after;
  } cases[] = {
      {"abcdefgh", 8, "abcdefgh"},        // the code does not fit: it stays out whole
      {"abcdefg", 7, "abcdefg"},
      {"abcdef", 6, "abcdef[05]"},        // it just fits
      {"abcd[01]e", 1, "a[05]bcd"},      // the code after it no longer fits: it goes whole
      {"abcdef[01]", 2, "ab[05]cdef"},
      {"[abcdefgh", 1, "[[05]abcde"},     // a "[" that closes no code is a character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + " at " + std::to_string(c.caret));
    ASSERT_TRUE(Run("chatField.text = ''"));
    Tap(ScreenOf(go));
    ASSERT_TRUE(field->isFocused());
    engine::Input::InjectText(c.typed);
    Step();
    ASSERT_EQ(field->text(), c.typed);
    field->set_caretPosition(c.caret);
    Step();
    ASSERT_TRUE(Run("chatField:DeactivateInputField()"));
    Step();
    ASSERT_TRUE(Run("chatField.text = chatRecorder:GetEmojiString(chatField.text, '[05]')"));
    Step();
    EXPECT_EQ(field->text(), c.after);
  }
}

// What the player pastes into the chat field (the device keyboard hands it
// over as one typed text, or the command key's V) went in character by
// character while it fitted under the limit: a code at the end of the
// room was cut in two, and the field kept "[0".
TEST_F(TextOnClient, APastePastTheChatFieldsLimitNeverKeepsHalfACode) {
  GameObject* go = ChatField(10);
  ASSERT_NE(go, nullptr);
  auto* field = go->GetComponent<engine::InputField>();
  struct Case {
    std::string text;
    int caret;
    std::string pasted;
    bool byKey;  // the command key's V, else the device keyboard's text
    std::string after;
  } cases[] = {
      {"abcdefgh", 8, "[05]", false, "abcdefgh"},
      {"abcdefg", 7, "x[05]", false, "abcdefgx"},
      {"abcdefg", 7, "x[05]", true, "abcdefgx"},
      {"abcd", 2, "[05][06]", false, "ab[05]cd"},     // the second code has no room
      {"abcdef", 6, "[05]", false, "abcdef[05]"},     // it just fits
      {"abcdefg", 7, "[ab cd", false, "abcdefg[ab"},  // a "[" that closes no code is a character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " + " + c.pasted);
    ASSERT_TRUE(Run("chatField.text = '" + c.text + "'"));
    Tap(ScreenOf(go));
    ASSERT_TRUE(field->isFocused());
    field->set_caretPosition(c.caret);
    if (c.byKey) {
      engine::GUIUtility::set_systemCopyBuffer(c.pasted);
      engine::Input::InjectKeyEvent(KeyCode::V, engine::kModControl);
    } else {
      engine::Input::InjectText(c.pasted);
    }
    Step();
    EXPECT_EQ(field->text(), c.after);
    EXPECT_LE(field->caretPosition(), field->length());
    ASSERT_TRUE(Run("chatField:DeactivateInputField()"));
    Step();
  }
}

// The chat field's own limit is above the one a script gives its character
// limit: codes inserted while no one edits it fit, and the cut at the end
// of the next edit went inside one, leaving "[".
TEST_F(TextOnClient, TheCharacterLimitsCutAtTheEndOfAnEditNeverCutsACodeInTwo) {
  GameObject* go = ChatField(20);
  ASSERT_NE(go, nullptr);
  auto* field = go->GetComponent<engine::InputField>();
  ASSERT_TRUE(Run("GameObject.Find('Probe_Chat'):GetComponent('UICharLimit'):SetCharLimit(10)"));
  ASSERT_EQ(field->characterLimit(), 20);
  struct Case {
    std::string typed;
    std::vector<std::string> codes;  // inserted at the end while no one edits the field
    std::string after;               // once the player edited it again
  } cases[] = {
      {"hello", {"[01]", "[02]"}, "hello[01]"},
      {"abcdefgh", {"[01]"}, "abcdefgh"},
      {"abcdef", {"[01]", "[02]"}, "abcdef[01]"},  // the first just fits
      {"abc[def", {"[01]"}, "abc[def"},             // a "[" that closes no code is a character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(Run("chatField.text = ''"));
    Tap(ScreenOf(go));
    ASSERT_TRUE(field->isFocused());
    engine::Input::InjectText(c.typed);
    Step();
    ASSERT_TRUE(Run("chatField:DeactivateInputField()"));
    Step();
    for (const std::string& code : c.codes) {
      ASSERT_TRUE(Run("chatField.text = chatRecorder:GetEmojiString(chatField.text, '" + code + "')"));
      Step();
    }
    Tap(ScreenOf(go));
    ASSERT_TRUE(field->isFocused());
    ASSERT_TRUE(Run("chatField:DeactivateInputField()"));
    Step();
    EXPECT_EQ(field->text(), c.after);
  }
}

// The recorder runs the scripts' filter again on every new text it gives. A
// filter that never gives its argument back unchanged (one that escapes
// "&" as "&amp;") ran until the stack was gone: the client crashed at the
// player's "&". It runs a bounded number of rounds, and says so once.
TEST_F(FieldOnClient, AFilterThatNeverRestsEndsItsRoundsWithAnError) {
  field->gameObject()->AddComponent<ui::CaretPosRecorder>();
  ASSERT_TRUE(Run("Str = { DeleteInvalidChar = function(t) return (t:gsub('&', '&amp;')) end }"));
  engine::LogCapture log;
  Edit("", 0);
  // Each round escapes the "&" once more; the rounds of one edit stop at the bound.
  std::string escaped = "&";
  for (int typed = 1; typed <= 2; ++typed) {
    SCOPED_TRACE(typed);
    for (int i = 0; i < ui::CaretPosRecorder::kMaxFilterRounds; ++i) escaped += "amp;";
    Key(KeyCode::End);
    engine::Input::InjectText(typed == 1 ? "a&b" : "c");
    Step();
    EXPECT_EQ(field->text(), "a" + escaped + (typed == 1 ? "b" : "bc"));
    EXPECT_TRUE(field->isFocused());
  }
  EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "Str.DeleteInvalidChar gave a new text 16 times in a row"));
}

// The scripts' filter takes out what the player just typed (a character
// the game does not accept) or more: the caret stood where it had been
// before the filter, counted from the text's start, and the player's next
// character went in behind text that had stood after the caret.
TEST_F(FieldOnClient, TheCaretKeepsItsPlaceInTheTextTheFilterGivesBack) {
  field->gameObject()->AddComponent<ui::CaretPosRecorder>();
  ASSERT_TRUE(Run("Str = { DeleteInvalidChar = function(t) return (t:gsub('[#%%]', ''):gsub('@', '[01]')) end }"));
  struct Case {
    std::string text;
    int caret;
    std::string typed, next;
    std::string after;
  } cases[] = {
      {"ab", 1, "#", "x", "axb"},          // the typed character taken out
      {"abcd", 2, "#%#", "x", "abxcd"},    // a paste of nothing the game takes
      {"ab", 1, "c#d", "x", "acdxb"},      // some of a paste kept
      {"ab", 2, "#", "x", "abx"},          // at the end, as before
      {"ab", 0, "@", "x", "[01]xab"},      // the filter gives more than was typed
      {"ab", 1, "", "x", "axb"},           // nothing filtered
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " + " + c.typed);
    Edit(c.text, c.caret);
    Step();
    if (!c.typed.empty()) {
      engine::Input::InjectText(c.typed);
      Step();
    }
    engine::Input::InjectText(c.next);
    Step();
    EXPECT_EQ(field->text(), c.after);
  }
}

// A hidden or disabled field loses the keyboard; a script could still give
// it the keyboard, and what the player typed then went into a field no one
// saw, while the one on the screen lost it. Such a field does not take it.
TEST_F(FieldOnClient, AHiddenOrDisabledFieldDoesNotTakeTheKeyboardFromAScript) {
  GameObject* other = UiObject("Probe_Other", {0, 250}, {400, 100});
  auto* shownField = other->AddComponent<engine::InputField>();
  shownField->set_textComponent(UiObject("Text", {0, 0}, {400, 100}, other)->AddComponent<engine::Text>());
  ASSERT_TRUE(Run("probeField = GameObject.Find('Probe_Field'):GetComponent('InputField')"));
  struct Case {
    const char* how;
    bool hidden;  // else the field's component is disabled
  } cases[] = {{"hidden", true}, {"disabled", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    field->SetTextWithoutNotify("ab");
    shownField->SetTextWithoutNotify("");
    Tap(ScreenOf(other));
    ASSERT_TRUE(shownField->isFocused());
    if (c.hidden) field->gameObject()->SetActive(false);
    else field->SetEnabled(false);
    Step();
    ASSERT_TRUE(Run("probeField:ActivateInputField()"));
    engine::Input::InjectText("x");
    Step();
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(field->text(), "ab");
    EXPECT_TRUE(shownField->isFocused());
    EXPECT_EQ(shownField->text(), "x");
    field->gameObject()->SetActive(true);
    field->SetEnabled(true);
    Step();
    EXPECT_FALSE(field->isFocused());
  }
}

TEST_F(FieldOnClient, CutWithoutASelectionCopiesNothingAndStillReportsTheText) {
  engine::GUIUtility::set_systemCopyBuffer("kept");
  Edit("secret", 6);
  Key(KeyCode::X, engine::kModControl);
  EXPECT_EQ(field->text(), "secret");
  EXPECT_EQ(engine::GUIUtility::systemCopyBuffer(), "");
  EXPECT_EQ(changes, std::vector<std::string>{"secret"});
}

// Keys and typed text that arrive within one frame are taken in the order
// they came. The typed text went in first: a Backspace and then "q" took
// the "q" out again, and a text typed after Return went into the field.
TEST_F(FieldOnClient, KeysAndTypedTextOfOneFrameGoInTheOrderTheyCame) {
  struct Input {
    KeyCode key;         // None: the text is typed
    const char* typed;
  };
  struct Case {
    std::vector<Input> inputs;
    std::string after;
    bool focused;
  } cases[] = {
      {{{KeyCode::Backspace, ""}, {KeyCode::None, "q"}}, "aq", true},
      {{{KeyCode::None, "q"}, {KeyCode::Backspace, ""}}, "ab", true},
      {{{KeyCode::LeftArrow, ""}, {KeyCode::None, "x"}}, "axb", true},
      {{{KeyCode::Home, ""}, {KeyCode::None, "x"}, {KeyCode::End, ""}, {KeyCode::None, "y"}}, "xaby", true},
      {{{KeyCode::None, "c"}, {KeyCode::Return, ""}, {KeyCode::None, "d"}}, "abc", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.after);
    Edit("ab", 2);
    ASSERT_TRUE(field->isFocused());
    for (const Input& in : c.inputs) {
      if (in.key == KeyCode::None)
        engine::Input::InjectText(in.typed);
      else
        engine::Input::InjectKeyEvent(in.key);
    }
    Step();
    EXPECT_EQ(field->text(), c.after);
    EXPECT_EQ(field->isFocused(), c.focused);
    EXPECT_EQ(shown->text(), c.after);
  }
}

// A paste goes in as its characters would one by one, each checked against
// the text as it would stand by then, but as one edit: the field reports the
// text once. A character at a time, it copied the whole text and ran every
// listener once per pasted character.
TEST_F(FieldOnClient, APasteIsOneEditCheckedCharacterByCharacter) {
  using CT = engine::InputField::ContentType;
  const std::string grin = "\xF0\x9F\x98\x80";  // two UTF-16 units
  struct Case {
    CT type;
    std::string text;
    int anchor, focus;
    std::string clip;
    int limit;
    std::string after;
    int caret;
  } cases[] = {
      {CT::Standard, "ab", 1, 1, "xyz", 0, "axyzb", 4},
      {CT::Standard, "abcd", 3, 1, "X", 0, "aXd", 2},  // the selection, either way round
      {CT::Standard, "ab", 2, 2, "c\nd\re", 0, "abcde", 5},  // one line: no breaks
      {CT::IntegerNumber, "", 0, 0, "-12-3a4", 0, "-1234", 5},
      // Until a character goes in, the selected sign is still in the text.
      {CT::IntegerNumber, "-5", 0, 2, "-7", 0, "7", 1},
      {CT::IntegerNumber, "-5", 0, 2, "7-", 0, "7", 1},  // then it is not at the start
      {CT::DecimalNumber, "1.5", 3, 3, "2.5.", 0, "1.525", 5},
      {CT::DecimalNumber, "1.5", 1, 2, "2.", 0, "12.5", 3},  // the selected point goes with the 2
      {CT::Standard, "abc", 0, 3, "xyz", 2, "xy", 2},
      {CT::Standard, "ab", 2, 2, grin + "cd", 3, "abc", 3},  // a pair never splits at the limit
      {CT::Standard, "ab", 1, 1, grin, 0, "a" + grin + "b", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " + " + c.clip);
    field->contentType = c.type;
    field->set_characterLimit(c.limit);
    Edit(c.text, c.focus);
    field->set_selectionAnchorPosition(c.anchor);
    engine::GUIUtility::set_systemCopyBuffer(c.clip);
    Key(KeyCode::V, engine::kModControl);
    EXPECT_EQ(field->text(), c.after);
    EXPECT_EQ(field->caretPosition(), c.caret);
    EXPECT_FALSE(field->hasSelection());
    EXPECT_EQ(changes, std::vector<std::string>{c.after});
    EXPECT_EQ(shown->text(), c.after);
  }
  // Nothing that may go in: no edit, no report, the selection stays.
  field->contentType = CT::IntegerNumber;
  field->set_characterLimit(0);
  Edit("12", 2);
  field->set_selectionAnchorPosition(0);
  engine::GUIUtility::set_systemCopyBuffer("abc");
  Key(KeyCode::V, engine::kModControl);
  EXPECT_EQ(field->text(), "12");
  EXPECT_TRUE(field->hasSelection());
  EXPECT_TRUE(changes.empty());

  // A clipboard of 200,000 characters goes in as one edit.
  field->contentType = CT::Standard;
  Edit("[", 1);
  engine::GUIUtility::set_systemCopyBuffer(std::string(200000, 'a'));
  Key(KeyCode::V, engine::kModControl);
  EXPECT_EQ(field->length(), 200001);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].size(), 200001u);
}

// A one-line field given a text with line breaks by a script takes the
// breaks out and then cuts to its limit. It cut first: the breaks counted
// against the limit, and characters that had room were lost.
TEST_F(FieldOnClient, AOneLineFieldTakesTheBreaksOutOfAScriptsTextBeforeItsLimitCuts) {
  const std::string grin = "\xF0\x9F\x98\x80";  // two UTF-16 units
  ASSERT_TRUE(Run("probeField = GameObject.Find('Probe_Field'):GetComponent('InputField')"));
  struct Case {
    int limit;
    std::string text;  // as the script writes it, between quotes
    std::string after;
  } cases[] = {
      {4, "ab\\ncdef", "abcd"},
      {4, "\\n\\n\\nabcdef", "abcd"},
      {4, "a\\nb\\nc\\nd", "abcd"},
      {3, "ab\\n" + grin, "ab"},  // the pair has no room whole
      {4, "ab\\n" + grin, "ab" + grin},
      {0, "a\\nb", "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " within " + std::to_string(c.limit));
    field->set_characterLimit(c.limit);
    field->SetTextWithoutNotify("");
    changes.clear();
    ASSERT_TRUE(Run("probeField.text = '" + c.text + "'"));
    EXPECT_EQ(field->text(), c.after);
    EXPECT_EQ(changes, std::vector<std::string>{c.after});
    Step();
    EXPECT_EQ(shown->text(), c.after);
  }
}

// A one-line field shows one line whatever break a text brings: a script's
// text, a paste or typing on the device keyboard. A carriage return (alone
// or before a line feed) and the other characters that break a line (the
// line and paragraph separators, the next-line, vertical tab and form feed
// controls) stayed in the text, counted against the limit, and the field
// showed a second line.
TEST_F(FieldOnClient, AOneLineFieldShowsOneLineWhateverBreakItsTextBrings) {
  ASSERT_TRUE(Run("probeField = GameObject.Find('Probe_Field'):GetComponent('InputField')"));
  const std::string breaks[] = {"\r", "\r\n", "\n\r", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xC2\x85", "\x0B", "\x0C"};
  enum class Way { Script, Paste, Typed };
  for (const Way way : {Way::Script, Way::Paste, Way::Typed}) {
    for (const std::string& br : breaks) {
      std::string seen;
      static constexpr char kHex[] = "0123456789ABCDEF";
      for (const unsigned char ch : br) seen += std::string("\\x") + kHex[ch >> 4] + kHex[ch & 15];
      SCOPED_TRACE(seen + " by way " + std::to_string(static_cast<int>(way)));
      field->set_characterLimit(4);
      const std::string text = "ab" + br + "cdef";
      if (way == Way::Script) {
        field->SetTextWithoutNotify("");
        changes.clear();
        std::string lua;  // the bytes as a script's string escapes them
        for (const unsigned char ch : text) lua += "\\" + std::to_string(ch);
        ASSERT_TRUE(Run("probeField.text = '" + lua + "'"));
      } else {
        Edit("", 0);
        ASSERT_TRUE(field->isFocused());
        if (way == Way::Paste) {
          engine::GUIUtility::set_systemCopyBuffer(text);
          Key(KeyCode::V, engine::kModControl);
        } else {
          engine::Input::InjectText(text);
        }
      }
      Step();
      EXPECT_EQ(field->text(), "abcd");
      EXPECT_EQ(changes, std::vector<std::string>{"abcd"});
      EXPECT_EQ(shown->text(), "abcd");
      EXPECT_EQ(shown->layout().lineCount(), 1);
    }
  }
}

// The end-of-text character a key brings (as the keypad's Enter does on
// some keyboards) is a line feed, and a one-line field has no room for one:
// nothing is typed. The caret moved one place right past a character the
// player never typed over, and the field reported an edit.
TEST_F(FieldOnClient, AnEndOfTextKeyInAOneLineFieldTypesNothing) {
  Edit("abcd", 2);
  ASSERT_TRUE(field->isFocused());
  engine::Input::InjectKeyEvent(KeyCode::None, engine::kModNone, U'\x03');
  Step();
  EXPECT_EQ(field->text(), "abcd");
  EXPECT_EQ(field->caretPosition(), 2);
  EXPECT_TRUE(changes.empty());
  EXPECT_TRUE(field->isFocused());
  // A multi-line field with new lines takes it as a line feed.
  field->lineType = engine::InputField::LineType::MultiLineNewline;
  engine::Input::InjectKeyEvent(KeyCode::None, engine::kModNone, U'\x03');
  Step();
  EXPECT_EQ(field->text(), "ab\ncd");
  EXPECT_EQ(field->caretPosition(), 3);
  EXPECT_EQ(changes, std::vector<std::string>{"ab\ncd"});
}

// A multi-line field a template gives a text with line breaks shows them:
// the text was taken in while the field was still one-line, and lost its
// breaks before the template's line type came.
TEST_F(TextOnClient, AMultiLineFieldFromATemplateKeepsTheBreaksOfItsText) {
  const auto tpl = engine::Template::Parse(R"({"name": "Probe_Notes", "rect": true, "sizeDelta": [400, 200],
    "components": [{"type": "InputField", "textComponent": "Text", "lineType": 2, "characterLimit": 20,
                    "text": "first\nsecond\nthird"}],
    "children": [{"name": "Text", "rect": true, "sizeDelta": [400, 200],
                  "components": [{"type": "Text", "fontSize": 20}]}]})");
  ASSERT_TRUE(tpl.has_value());
  GameObject* go = engine::Object::Instantiate(*tpl, ui::UIManager::GUIRoot()->transform());
  go->SetName("Probe_Notes");
  go->SetLayer(ui::UIManager::kUILayer);
  Step();
  auto* notes = go->GetComponent<engine::InputField>();
  ASSERT_NE(notes, nullptr);
  ASSERT_TRUE(notes->multiLine());
  EXPECT_EQ(notes->text(), "first\nsecond\nthird");
  // A copy of the loaded field keeps them too.
  GameObject* copy = engine::Object::Instantiate(go, ui::UIManager::GUIRoot()->transform());
  Step();
  EXPECT_EQ(copy->GetComponent<engine::InputField>()->text(), "first\nsecond\nthird");
  // One-line, the same text loses its breaks before the limit cuts it.
  const auto one = engine::Template::Parse(R"({"name": "Probe_Line", "rect": true,
    "components": [{"type": "InputField", "characterLimit": 11, "text": "first\nsecond\nthird"}]})");
  ASSERT_TRUE(one.has_value());
  GameObject* line = engine::Object::Instantiate(*one, ui::UIManager::GUIRoot()->transform());
  EXPECT_EQ(line->GetComponent<engine::InputField>()->text(), "firstsecond");
}

// Each key lays the whole text out again, so a long text typed into a field
// made a cached layout of every length it passed through: 1,800 units typed
// kept about 160 MB of layouts.
TEST_F(FieldOnClient, TypingALongTextKeepsTheLayoutCachesWithinTheirBudget) {
  field->lineType = engine::InputField::LineType::MultiLineNewline;
  Edit("", 0);
  ASSERT_TRUE(field->isFocused());
  std::string typed;
  std::size_t most = 0;
  for (int i = 0; i < 300; ++i) {
    const char* piece = i % 2 ? "公告今日维护" : "Latin ";  // six units either way
    engine::Input::InjectText(piece);
    typed += piece;
    Step();
    most = std::max(most, engine::TextLayout::CachedBytes());
  }
  EXPECT_EQ(field->text(), typed);
  EXPECT_LE(most, engine::TextLayout::kMaxCachedBytes);
  // What the field shows is the whole text, laid out on its lines.
  const engine::TextLayout& l = shown->layout();
  EXPECT_EQ(l.characterCount(), 1800);
  EXPECT_GT(l.lineCount(), 20);
  EXPECT_EQ(l.LineOfUnit(1800), l.lineCount() - 1);
}

TEST_F(TextOnClient, ACountdownStartedByAScriptPadsEveryFieldAfterTheFirst) {
  ASSERT_TRUE(Run(R"(
    local go = GameObject.New("Probe_Countdown", "RectTransform")
    countdownText = go:AddComponent("Text")
    go:AddComponent("CountDownTimer"):StartTimer(32949, 0)
    shownTime = countdownText.text
  )"));
  EXPECT_EQ(String("shownTime"), "9:09:09");
}

// A script that starts its countdown again from the end callback (a count
// that repeats) has a new count running: the end's report of a complete
// count went to that new count and told the script it was complete as it
// began. The reports after the restart belong to the new count.
TEST_F(TextOnClient, ACountdownStartedAgainFromItsEndCallbackIsNotReportedComplete) {
  ASSERT_TRUE(Run(R"(
    local go = GameObject.New("Probe_Repeating", "RectTransform")
    go:AddComponent("Text")
    timer = go:AddComponent("CountDownTimer")
    reports, ends = {}, 0
    timer.OnTimerProgressUpdated = function(p) reports[#reports + 1] = p end
    timer.OnTimerFinished = function(arg)
      ends = ends + 1
      reports[#reports + 1] = "end " .. arg
      if ends == 1 then timer:StartTimer(60, 2) end
    end
    timer:StartTimer(0, 1)
  )"));
  // The count runs on the clock's whole seconds: one may end between the
  // restart and the reading below, on a busy machine.
  const std::uint64_t startSecond = script::LuaHelper::GetCurTime();
  Step(3);
  EXPECT_EQ(Number("ends"), 1);
  ASSERT_TRUE(Run(R"(
    afterEnd, ended = {}, false
    for _, r in ipairs(reports) do
      if ended then afterEnd[#afterEnd + 1] = tostring(r) end
      if r == "end 1" then ended = true end
    end
    afterEnd = table.concat(afterEnd, " ")
    running = timer.gameObject:GetComponent("Text").text
  )"));
  EXPECT_EQ(String("afterEnd").find('1'), std::string::npos)
      << "reports after the restart: " << String("afterEnd");
  const std::uint64_t passed = script::LuaHelper::GetCurTime() - startSecond;
  const std::string running = String("running");
  EXPECT_TRUE(running == "0:01:00" || (passed >= 1 && running == "0:00:59"))
      << "the new count shows its time: " << running << " with " << passed << " s passed";
  ASSERT_TRUE(Run("GameObject.Destroy(timer.gameObject) timer = nil"));
}

// A countdown its script stops from its own progress report (PauseTimer,
// or SetTime) stays stopped, without its end: in the frame it ended, the
// report that came first was followed by the end callbacks all the same.
TEST_F(TextOnClient, ACountdownStoppedFromItsProgressReportDoesNotEnd) {
  for (const char* stop : {"timer:PauseTimer()", "timer:SetTime(0)"}) {
    SCOPED_TRACE(stop);
    ASSERT_TRUE(Run(std::string(R"(
      local go = GameObject.New("Probe_Stopped", "RectTransform")
      go:AddComponent("Text")
      timer = go:AddComponent("CountDownTimer")
      reports, ends = 0, 0
      timer.OnTimerProgressUpdated = function(p)
        reports = reports + 1
        )") + stop + R"(
      end
      timer.OnTimerFinished = function(arg) ends = ends + 1 end
      timer:StartTimer(0, 1)
    )"));
    // More than the 100 ms between reports: the first frame reports.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    Step(3);
    EXPECT_EQ(Number("reports"), 1);
    EXPECT_EQ(Number("ends"), 0);
    ASSERT_TRUE(Run("GameObject.Destroy(timer.gameObject) timer = nil"));
    Step();
  }
}

// A countdown counts against the server clock: a time sync that moves that
// clock past the count's end ends it, however far past. Beyond 2^31 s the
// remaining seconds went round the 32-bit range, and a count that had ended
// showed decades left or some seconds again, and ran on.
TEST_F(TextOnClient, ACountdownEndsWhenATimeSyncMovesTheServerClockPastItsEnd) {
  JoinGameServer();
  if (HasFatalFailure()) return;
  const struct {
    const char* what;
    std::int64_t aheadSeconds;
  } rows[] = {
      {"an hour past", 3600},
      {"68 years past (2^31 s)", 2147483648LL},
      {"102 years past (3 x 2^30 s)", 3221225472LL},
      {"136 years past (2^32 s)", 4294967296LL},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    SyncServerClock(0);
    ASSERT_TRUE(Run(R"(
      local go = GameObject.New("Probe_Countdown", "RectTransform")
      countdownText = go:AddComponent("Text")
      timer = go:AddComponent("CountDownTimer")
      ended = "no"
      timer.OnTimerFinished = function(arg) ended = tostring(arg) end
      timer:StartTimer(60, 7)
    )"));
    Step(2);
    EXPECT_EQ(String("ended"), "no");
    SyncServerClock(r.aheadSeconds);
    Step(2);
    ASSERT_TRUE(Run("saved = tostring(timer:GetSavedTime()) shown = countdownText.text"));
    EXPECT_EQ(String("ended"), "7");
    EXPECT_EQ(String("saved"), "0");
    EXPECT_EQ(String("shown"), "0:00:00");
    ASSERT_TRUE(Run("GameObject.Destroy(timer.gameObject) timer = nil"));
    Step();
  }
}

// The progress a countdown reports is the fraction of its count done, from
// 0 to 1, whichever way a time sync moves the server clock: an hour back
// put its end an hour and a minute away and a 60-second count reported
// -60; an hour ahead reported 61 just before its end.
TEST_F(TextOnClient, ACountdownReportsItsProgressWithinItsCountWhenATimeSyncMovesTheClock) {
  JoinGameServer();
  if (HasFatalFailure()) return;
  const struct {
    const char* what;
    std::int64_t aheadSeconds;
  } rows[] = {
      {"an hour back", -3600},
      {"a day back", -86400},
      {"an hour ahead", 3600},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    SyncServerClock(0);
    ASSERT_TRUE(Run(R"(
      local go = GameObject.New("Probe_Countdown", "RectTransform")
      go:AddComponent("Text")
      timer = go:AddComponent("CountDownTimer")
      reports = {}
      timer.OnTimerProgressUpdated = function(p) reports[#reports + 1] = p end
      timer:StartTimer(60, 0)
    )"));
    Step(2);
    SyncServerClock(r.aheadSeconds);
    Step(3);
    ASSERT_TRUE(Run(R"(
      outside = {}
      for _, p in ipairs(reports) do
        if not (p >= 0 and p <= 1) then outside[#outside + 1] = tostring(p) end
      end
      outside = table.concat(outside, " ")
      count = #reports
    )"));
    EXPECT_GT(Number("count"), 0);
    EXPECT_EQ(String("outside"), "") << "reports outside the count";
    ASSERT_TRUE(Run("GameObject.Destroy(timer.gameObject) timer = nil"));
    Step();
  }
}

// A minutes-and-seconds label given a time of no end, by its template (a
// number past a float reads as an infinity) or by a script, has nothing it
// could count: it leaves its text as it was, as for a time of no number or
// of none left, and says so. It showed "inf : -nan" at every frame.
TEST_F(TextOnClient, ALabelCountdownOfNoEndLeavesItsTextAndSaysSo) {
  engine::LogCapture log;
  const auto tpl = engine::Template::Parse(R"({"name": "Probe_Timer", "rect": true, "sizeDelta": [100, 30],
    "components": [{"type": "Text", "text": "--"}, {"type": "UITimer", "LeftTime": 1e39, "AutoStart": true}]})");
  ASSERT_TRUE(tpl.has_value());
  GameObject* fromTemplate = engine::Object::Instantiate(*tpl, ui::UIManager::GUIRoot()->transform());
  ASSERT_TRUE(Run(R"(
    local go = GameObject.New("Probe_ScriptTimer", "RectTransform")
    go:AddComponent("Text").text = "--"
    endless = go:AddComponent("UITimer")
    endless.LeftTime = math.huge
    endless.AutoStart = true
    local counted = GameObject.New("Probe_CountedTimer", "RectTransform")
    counted:AddComponent("Text").text = "--"
    counting = counted:AddComponent("UITimer")
    counting.LeftTime = 90
    counting.AutoStart = true
  )"));
  Step(3);
  ASSERT_TRUE(Run(R"(
    endlessText = endless.gameObject:GetComponent("Text").text
    countingText = counting.gameObject:GetComponent("Text").text
  )"));
  EXPECT_EQ(fromTemplate->GetComponent<engine::Text>()->text(), "--");
  EXPECT_EQ(String("endlessText"), "--");
  EXPECT_EQ(String("countingText"), "01 : 29") << "a time with an end counts";
  // Said once for each label, not at every frame.
  EXPECT_EQ(log.CountIf([](const engine::LogCapture::Line& l) {
              return l.type == engine::LogType::Error && l.text.find("has no end") != std::string::npos;
            }),
            2u);
  ASSERT_TRUE(Run("GameObject.Destroy(endless.gameObject) GameObject.Destroy(counting.gameObject)"));
  engine::Object::Destroy(fromTemplate);
  Step();
}

// A minutes-and-seconds label a script starts on a count of hours (an event
// that ends in two days, a reward in ten hours) counts real seconds at any
// frame rate: each frame takes its own length off, not one rounded to what a
// count that large can hold. A time the script sets while it counts is taken
// from there on.
TEST_F(TextOnClient, ALabelCountdownOfHoursCountsRealSecondsAtAnyFrameRate) {
  struct Row {
    double hours;
    int fps;
  };
  const Row rows[] = {{48, 30}, {48, 60}, {48, 90}, {48, 120}, {10, 60}, {10, 120}, {5, 60}};
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.hours) + " h at " + std::to_string(r.fps) + " fps");
    const double start = r.hours * 3600.0;
    ASSERT_TRUE(Run("local go = GameObject.New('Probe_LongTimer', 'RectTransform')\n"
                    "go:AddComponent('Text').text = '--'\n"
                    "longTimer = go:AddComponent('UITimer')\n"
                    "longTimer.LeftTime = " + std::to_string(start) + "\n"
                    "longTimer.AutoStart = true\n"));
    // 20.5 seconds of frames.
    const int frames = static_cast<int>(20.5 * r.fps);
    Step(frames, 1.0f / static_cast<float>(r.fps));
    ASSERT_TRUE(Run("longLeft = longTimer.LeftTime longText = longTimer.gameObject:GetComponent('Text').text"));
    const double counted = frames / static_cast<double>(r.fps);
    EXPECT_NEAR(Number("longLeft"), start - counted, 0.05);
    const long whole = static_cast<long>(std::floor(start - counted));
    char expected[48];
    std::snprintf(expected, sizeof expected, "%02ld : %02ld", whole / 60, whole % 60);
    EXPECT_EQ(String("longText"), expected);
    // Set again while it counts: the count goes on from the new time.
    ASSERT_TRUE(Run("longTimer.LeftTime = 125.5"));
    Step(r.fps, 1.0f / static_cast<float>(r.fps));
    ASSERT_TRUE(Run("longLeft = longTimer.LeftTime longText = longTimer.gameObject:GetComponent('Text').text"));
    EXPECT_NEAR(Number("longLeft"), 124.5, 0.05);
    EXPECT_EQ(String("longText"), "02 : 04");
    ASSERT_TRUE(Run("GameObject.Destroy(longTimer.gameObject) longTimer = nil"));
    Step();
  }
}

// A truncating text that a script (or its layout) gives a box of no height:
// no line fits, so it shows none, whether the height is 0, below 0 or of no
// number. Below 0 the lines that fit were a negative count converted to an
// unsigned one out of range, and the text showed every line outside its box.
TEST_F(TextOnClient, ATruncatingTextOfNoHeightShowsNoLine) {
  ASSERT_TRUE(Run(R"(
    local go = GameObject.New("Probe_Short", "RectTransform")
    go.transform:SetParent(GameObject.Find("UICanvas").transform)
    shortText = go:AddComponent("Text")
    shortText.text = "first\nsecond\nthird"
    shortText.fontSize = 20
    shortRect = go:GetComponent("RectTransform")
    shortRect.sizeDelta = Vector2.New(300, 100)
  )"));
  auto* text = GameObject::Find("Probe_Short")->GetComponent<engine::Text>();
  ASSERT_NE(text, nullptr);
  Step();
  ASSERT_GT(text->mesh().currentVertCount(), 0) << "three lines fit in 100";
  for (const char* height : {"0", "-40", "-1/0", "0/0"}) {
    SCOPED_TRACE(height);
    ASSERT_TRUE(Run(std::string("shortRect.sizeDelta = Vector2.New(300, ") + height + ")"));
    Step();
    EXPECT_EQ(text->mesh().currentVertCount(), 0);
  }
  ASSERT_TRUE(Run("GameObject.Destroy(shortText.gameObject) shortText, shortRect = nil, nil"));
  Step();
}

// A notice of many "<" that no ">" follows, as a damaged or hostile text
// would be, is laid out as plain characters: each "<" looked for its ">"
// through the whole rest of the text, so 2 MB of them held the frame that
// drew it for minutes. Each row: the text a script sets, the characters it
// shows once its tags are taken out.
TEST_F(TextOnClient, ATextOfManyUnclosedTagsIsLaidOutAtOnce) {
  const struct {
    const char* text;
    int characters;
  } cases[] = {
      {R"(string.rep("<", 2000000))", 2000000},
      {R"("<b>x</b>" .. string.rep("<b ", 700000))", 1 + 3 * 700000},
      {R"(string.rep("<color=red", 200000) .. "<b")", 10 * 200000 + 2},
  };
  ASSERT_TRUE(Run(R"(
    local go = GameObject.New("Probe_Notice", "RectTransform")
    go.transform:SetParent(GameObject.Find("UICanvas").transform)
    notice = go:AddComponent("Text")
    notice.fontSize = 20
    go:GetComponent("RectTransform").sizeDelta = Vector2.New(300, 100)
  )"));
  auto* text = GameObject::Find("Probe_Notice")->GetComponent<engine::Text>();
  ASSERT_NE(text, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    {
      const test_support::Watchdog watchdog(std::chrono::seconds(10));
      ASSERT_TRUE(Run(std::string("notice.text = ") + c.text));
      Step();
      EXPECT_EQ(static_cast<int>(text->visibleText().size()), c.characters);
    }
    EXPECT_GT(text->mesh().currentVertCount(), 0);
  }
  ASSERT_TRUE(Run("GameObject.Destroy(notice.gameObject) notice = nil"));
  Step();
}

// A tiled image that a script stretches along one axis far past its tiles:
// its tiles grow so that the mesh keeps to the image's limit of 16384 tiles
// (each with its edge pieces, four vertices a quad), along a long strip as
// over a square. A strip millions of tiles long took millions of quads, and
// past an int of tiles (or a length of no end) its count was converted out
// of range.
TEST_F(TextOnClient, ATiledStripAScriptStretchesFarKeepsItsMeshWithinTheTileLimit) {
  const auto tpl = engine::Template::Parse(R"({"name": "Probe_Tiles", "rect": true, "sizeDelta": [40, 8],
      "components": [{"type": "Image", "imageType": 2}]})");
  ASSERT_TRUE(tpl.has_value());
  GameObject* go = engine::Object::Instantiate(*tpl, ui::UIManager::GUIRoot()->transform());
  go->SetName("Probe_Tiles");
  go->SetLayer(ui::UIManager::kUILayer);
  auto* img = go->GetComponent<engine::Image>();
  ASSERT_NE(img, nullptr);
  auto sprite = std::make_shared<engine::Sprite>("Probe_Tile");
  sprite->texture = "Probe_Tile";
  sprite->textureAsset = std::make_shared<engine::Texture2D>(4, 4);
  sprite->rect = {0.0f, 0.0f, 4.0f, 4.0f};
  img->set_sprite(sprite);
  ASSERT_TRUE(Run(R"(probeTiles = GameObject.Find("Probe_Tiles"):GetComponent("RectTransform"))"));
  Step();
  const int few = img->mesh().currentVertCount();
  ASSERT_GT(few, 0);
  constexpr int kMostVertices = 4 * (3 * 16384 + 4);
  for (const char* size : {"1e7, 8", "8, 1e7", "3e9, 3e9", "1e30, 8", "1/0, 8"}) {
    SCOPED_TRACE(size);
    ASSERT_TRUE(Run(std::string("probeTiles.sizeDelta = Vector2.New(") + size + ")"));
    Step();
    EXPECT_LE(img->mesh().currentVertCount(), kMostVertices);
  }
  // Back at its size of a few tiles, its mesh is as it was.
  ASSERT_TRUE(Run("probeTiles.sizeDelta = Vector2.New(40, 8)"));
  Step();
  EXPECT_EQ(img->mesh().currentVertCount(), few);
  engine::Object::Destroy(go);
  Step();
}

// The widget stage's butterfly, its half drawn twice by UIImageMirror: down
// the body at its middle the two columns of the cut are of the body's colour,
// within a step or two of the columns beside them on either side.
TEST_F(TextOnClient, TheMirroredButterflyHasNoSeamDownItsMiddle) {
  ZQ_REQUIRE_GPU();
  GameObject* panel = OpenPanel("UI_Widgets_Panel");
  ASSERT_NE(panel, nullptr);
  for (const char* group : {"Group_RichText", "Group_Labels", "Group_Mirror"})
    panel->transform()->Find(group)->gameObject()->SetActive(std::string(group) == "Group_Mirror");
  Step(3);
  const engine::UiDraw* drawn = nullptr;
  for (const engine::UiDraw& d : engine::RenderLog::uiDraws())
    if (d.objectName == "Image_Mirrored") drawn = &d;
  ASSERT_NE(drawn, nullptr);
  const engine::PixelSurface& screen = engine::RenderTargets::Screen();
  // The cut lies on the rectangle's middle line: the columns mid - 1 and mid
  // meet there. The body runs from 40 to 220 of the sprite's 256 rows, from
  // the top: its middle rows are compared.
  const double mid = drawn->rect.x + drawn->rect.width * 0.5;
  const int left = static_cast<int>(std::floor(mid)) - 1;
  auto near = [](engine::Color32 a, engine::Color32 b) {
    return std::abs(a.r - b.r) <= 2 && std::abs(a.g - b.g) <= 2 && std::abs(a.b - b.b) <= 2;
  };
  auto str = [](engine::Color32 c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
  };
  int rows = 0, seams = 0;
  for (double f = 0.3; f <= 0.7; f += 0.02) {
    const int y = static_cast<int>(drawn->rect.y + drawn->rect.height * f);
    const engine::Color32 outerLeft = screen.GetPixel(left - 3, y), outerRight = screen.GetPixel(left + 4, y);
    ASSERT_TRUE(near(outerLeft, outerRight)) << "the body is not mirrored at row " << y;
    ++rows;
    for (int x = left - 1; x <= left + 2; ++x) {
      const engine::Color32 c = screen.GetPixel(x, y);
      if (!near(c, outerLeft) && ++seams <= 4)
        ADD_FAILURE() << "column " << x << " of row " << y << " is " << str(c) << " beside the body's "
                      << str(outerLeft);
    }
  }
  EXPECT_GT(rows, 15);
  EXPECT_EQ(seams, 0);
}


// Back after a long time away, the first frame's unscaled time holds all of
// it: the scrolling box made a line for every interval of it (28,800 for a
// day) at once, each leaving as soon as it came. Only the last few come in.
TEST_F(TextOnClient, AScrollingBoxBackFromALongTimeAwayBringsInAFewLinesOnly) {
  const auto tpl = engine::Template::Parse(R"({"name": "Probe_Scroll", "rect": true, "sizeDelta": [300, 40],
    "components": [{"type": "UIAutoScrollText", "chatText": "Line", "content": "Content", "bornPoint": "Born",
                    "gonePoint": "Gone", "tempText": ["one", "two", "three"]}],
    "children": [{"name": "Line", "rect": true, "sizeDelta": [300, 40], "components": [{"type": "Text"}]},
                 {"name": "Content", "rect": true, "sizeDelta": [300, 40]},
                 {"name": "Born", "rect": true, "anchoredPosition": [0, -40]},
                 {"name": "Gone", "rect": true, "anchoredPosition": [0, 40]}]})");
  ASSERT_TRUE(tpl.has_value());
  GameObject* go = engine::Object::Instantiate(*tpl, ui::UIManager::GUIRoot()->transform());
  go->SetLayer(ui::UIManager::kUILayer);
  auto* scroll = go->GetComponent<ui::UIAutoScrollText>();
  ASSERT_NE(scroll, nullptr);
  engine::Transform* content = go->transform()->Find("Content");
  Step(2);
  Step(1, 3.0f);
  Step(3, 0.5f);
  ASSERT_EQ(content->childCount(), 1);
  // A day away: the frame back carries its 86,400 seconds; the lines
  // come in at the next frame.
  Step(1, 86400.0f);
  Step();
  EXPECT_LE(content->childCount(), 3) << "lines made at once";
  Step(1, 1.1f);
  EXPECT_EQ(scroll->movingLines(), 0);
  EXPECT_EQ(content->childCount(), 1);
  ASSERT_NE(scroll->currentLine(), nullptr);
  EXPECT_FALSE(scroll->currentLine()->GetComponent<engine::Text>()->text().empty());
}

}  // namespace

