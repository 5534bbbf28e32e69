// The rich text and layout helpers in the client's own frame
// (tests/ui/client_frame.h): emoji texts on the real text layout and the
// shipped emoji table, their lines after an emoji, an emoji after broken
// UTF-8 and their links (an empty one at the start), the raycast blocker's
// empty mesh and its hit, the picture text's link event and script function
// on a tap, its pictures (none drawn for one the client lacks, none that
// comes after its tag changed back, none for a tag on a line cut off), the one-by-one
// display (and items a script destroyed, never shown again) and the alpha
// adapter as scripts set them up, and the pointer
// trigger's event as scripts read and replace it, and a trigger or a
// text's link tapped again in the frame its listener closes its panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <chrono>

#include "assets/ui_ab_config.h"
#include "engine/core/debug.h"
#include "engine/objects/object.h"
#include "engine/objects/template.h"
#include "engine/render/texture2d.h"
#include "engine/text/text_layout.h"
#include "engine/ui/graphics.h"
#include "engine/ui/layout.h"
#include "support/gpu.h"
#include "support/ui_pixels.h"
#include "support/watchdog.h"
#include "ui/client_frame.h"
#include "ui/richtext/emoji_text.h"
#include "ui/richtext/inline_pic_text.h"
#include "ui/richtext/layout_helpers.h"
#include "ui/richtext/prefab_helper.h"
#include "ui/root/ui_manager.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using engine::Vector3;

class RichTextOnClient : public ui_test::ClientFrame {
 protected:
  ui::EmojiText* Emoji(const std::string& name, Vector2 size, const std::string& text, bool links = false) {
    GameObject* go = UiObject(name, {0, 0}, size);
    auto* t = go->AddComponent<ui::EmojiText>();
    t->fontSize = 20;
    t->IsHandleHref = links;
    t->set_text(text);
    return t;
  }
  // The quad that draws a unit of an ASCII text whose names are shipped
  // emoji: each name before the unit takes one quad for all its units.
  static int QuadOfUnit(const std::string& text, int unit) {
    int saved = 0;
    for (const std::string name : {"[smile]", "[k]", "[gem]"})
      for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1))
        if (static_cast<int>(at + name.size()) <= unit) saved += static_cast<int>(name.size()) - 1;
    return unit - saved;
  }
  // The x of each quad's left edge as the text draws it.
  static std::vector<float> QuadLefts(ui::EmojiText* t) {
    std::vector<float> out;
    const engine::VertexHelper& m = t->mesh();
    for (int q = 0; q < m.currentVertCount() / 4; ++q) {
      float x = m.vertices()[static_cast<std::size_t>(q) * 4].position.x;
      for (int k = 1; k < 4; ++k) x = std::min(x, m.vertices()[static_cast<std::size_t>(q) * 4 + k].position.x);
      out.push_back(x);
    }
    return out;
  }
};

// Lines after the one with an emoji start where a plain text's lines start:
// the emoji's saving is its own line's only. Each row: a text, and the units
// (of the text as laid out) whose drawn left edge must equal the plain
// layout's. The engine's line boxes abut (a line's top is the bottom of the
// line above), so the line test must not need a gap between them.
TEST_F(RichTextOnClient, AnEmojisLineShiftStaysOnItsOwnLine) {
  struct Case {
    const char* text;
    std::vector<int> plainUnits;
  } cases[] = {
      {"[smile]y\ncd", {9, 10}},                   // the issue's own: c and d as plain text has them
      {"ab[k]\ncd", {6, 7}},
      {"[k]a\nbc\nde", {5, 6, 8, 9}},              // three lines, the emoji on the first
      {"ab\n[k]c\nde", {0, 1, 8, 9}},              // on the second: the first and third stay
      {"[gem]a\n[k]b\ncd", {12, 13}},              // two emoji lines, then a plain one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ui::EmojiText* t = Emoji("Probe_Emoji", {200, 200}, c.text);
    const std::shared_ptr<const engine::TextLayout> plain = engine::TextLayout::Get(c.text, t->generationSettings());
    const std::vector<float> lefts = QuadLefts(t);
    for (int unit : c.plainUnits) {
      const int q = QuadOfUnit(c.text, unit);
      ASSERT_LT(q, static_cast<int>(lefts.size()));
      EXPECT_NEAR(lefts[static_cast<std::size_t>(q)], plain->vertices()[static_cast<std::size_t>(unit) * 4].x, 1e-3f)
          << "unit " << unit;
    }
    engine::Object::Destroy(t->gameObject());
    Step();
  }
}

TEST_F(RichTextOnClient, TwoFourByteCharactersBeforeAnEmojiKeepItOnItsBracket) {
  const std::string grin = "\xF0\x9F\x98\x80";
  const std::string text = grin + grin + "[k]cd";
  ui::EmojiText* t = Emoji("Probe_Emoji", {400, 100}, text);
  // Two units each for the faces (a quad for each unit, the second empty),
  // one quad for the emoji, then c and d.
  ASSERT_EQ(t->quadCount(), 4 + 1 + 2);
  EXPECT_TRUE(t->IsEmojiQuad(4));
  const std::shared_ptr<const engine::TextLayout> plain = engine::TextLayout::Get(text, t->generationSettings());
  const auto& v = t->mesh().vertices();
  // The emoji's lower left corner is its bracket's (unit 4 of the layout).
  EXPECT_FLOAT_EQ(v[16].position.x, plain->vertices()[4 * 4 + 3].x);
  EXPECT_FLOAT_EQ(v[16].position.y, plain->vertices()[4 * 4 + 3].y);
}

// A chat line may carry broken UTF-8: the layout draws each broken byte as
// one U+FFFD, and the emoji after it still takes its own bracket's place.
// Each row: the bytes before the name and the units the layout gives them.
TEST_F(RichTextOnClient, BrokenBytesBeforeAnEmojiKeepItOnItsBracket) {
  const struct {
    std::string before;
    int units;
  } cases[] = {
      {"\x80", 1},          // a lone continuation byte
      {"\x80\xBF", 2},      // two of them
      {"\xE4\xB8", 2},      // a three-byte character cut after its second byte
      {"\xFF", 1},          // a byte no UTF-8 has
      {"a\xF0\x9F" "b", 4}, // a four-byte character cut short, between letters
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.before));
    const std::string text = c.before + "[k]cd";
    ui::EmojiText* t = Emoji("Probe_Emoji", {400, 100}, text);
    const std::shared_ptr<const engine::TextLayout> plain = engine::TextLayout::Get(text, t->generationSettings());
    ASSERT_EQ(plain->characterCount(), c.units + 5);
    ASSERT_EQ(t->quadCount(), c.units + 1 + 2);
    EXPECT_TRUE(t->IsEmojiQuad(c.units));
    EXPECT_FALSE(t->IsEmojiQuad(c.units + 1));
    const auto& v = t->mesh().vertices();
    const auto at = static_cast<std::size_t>(c.units) * 4;
    EXPECT_FLOAT_EQ(v[at].position.x, plain->vertices()[at + 3].x);
    EXPECT_FLOAT_EQ(v[at].position.y, plain->vertices()[at + 3].y);
    engine::Object::Destroy(t->gameObject());
    Step();
  }
}

TEST_F(RichTextOnClient, APressOnTheFirstCharacterAfterAnEmptyLinkReportsNoLink) {
  ui::EmojiText* t = Emoji("Probe_Links", {400, 100}, "<a href=x></a>abc", true);
  ASSERT_TRUE(Run(R"(
    pressed = nil
    local t = GameObject.Find("Probe_Links"):GetComponent("EmojiText")
    t.HrefClickAction = function(target) pressed = target end
  )"));
  EXPECT_EQ(t->displayText(), "abc");
  ASSERT_EQ(t->hrefs().size(), 1u);
  for (const engine::Rect& r : t->hrefs()[0].boxes) EXPECT_EQ(r.width * r.height, 0.0f) << "no box can be hit";
  const auto& v = t->mesh().vertices();
  const Vector2 onA((v[0].position.x + v[1].position.x) / 2, (v[0].position.y + v[3].position.y) / 2);
  Tap(ScreenOf(t->gameObject(), onA));
  EXPECT_TRUE(Global("pressed").IsNil()) << String("pressed");
}

// A text of many link openings that no "</a>" closes, as a damaged or
// hostile notice would be: each opening looked for its close through the
// whole rest of the text, so 200,000 of them (2 MB) held the frame that set
// the text for minutes. The link before them is still found, and the
// openings stay in the display text as written. Each row: the script that
// sets the text on a text of that kind.
TEST_F(RichTextOnClient, ATextOfManyUnclosedLinksIsReadAtOnce) {
  const std::string opened = R"(string.rep("<a href=x>", 200000))";
  const struct {
    const char* kind;
    const char* setup;
  } cases[] = {{"EmojiText", "t.IsHandleHref = true"}, {"InlinePicText", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    GameObject* go = UiObject("Probe_Unclosed", {0, 0}, {400, 200});
    ASSERT_TRUE(Run(std::string("t = GameObject.Find('Probe_Unclosed'):AddComponent('") + c.kind + "') " + c.setup));
    {
      const test_support::Watchdog watchdog(std::chrono::seconds(10));
      ASSERT_TRUE(Run("t.text = '<a href=shop>go</a>' .. " + opened));
    }
    auto* emoji = go->GetComponent<ui::EmojiText>();
    auto* pictures = go->GetComponent<ui::InlinePicText>();
    const std::string shown = emoji ? emoji->displayText() : pictures->displayText();
    EXPECT_EQ(shown.size(), 2u + 2000000u);
    EXPECT_EQ(shown.substr(0, 12), "go<a href=x>");
    const std::vector<ui::HrefInfo>& links = emoji ? emoji->hrefs() : pictures->hrefs();
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].name, "shop");
    EXPECT_FALSE(links[0].boxes.empty());
    ASSERT_TRUE(Run("t.text = '' t = nil"));
    engine::Object::Destroy(go);
    Step();
  }
}

// A link that goes on to the next line from that line's start took one box
// over both lines, as wide as its widest line: a tap on the plain text
// after it on the shorter line reported the link. Taps land where the
// player sees the characters. Each row: the kind of text and its text (the
// link runs "aaaaaaaa bb" and "cccc" follows it on the second line), and
// whether its line breaks where the text says or where the box is full.
TEST_F(RichTextOnClient, ATapAfterALinkThatGoesOnToTheNextLineReportsNoLink) {
  const struct {
    const char* kind;
    const char* setup;
    const char* text;
  } cases[] = {
      {"EmojiText", "t.IsHandleHref = true t.HrefClickAction = function(target) pressed = target end",
       "<a href=w>aaaaaaaa\nbb</a> cccc"},
      {"EmojiText", "t.IsHandleHref = true t.HrefClickAction = function(target) pressed = target end",
       "<a href=w>aaaaaaaa bb</a> cccc"},
      {"InlinePicText", "t.onHrefClick:AddListener(function(target) pressed = target end)",
       "<a href=w>aaaaaaaa\nbb</a> cccc"},
      {"InlinePicText", "t.onHrefClick:AddListener(function(target) pressed = target end)",
       "<a href=w>aaaaaaaa bb</a> cccc"},
  };
  const float width = engine::TextLayout::LineWidth("aaaaaaaa", 20.0f) + 4.0f;  // "aaaaaaaa b" does not fit
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + c.text);
    GameObject* go = UiObject("Probe_Wrapped", {0, 0}, {width, 200});
    ASSERT_TRUE(Run(std::string("t = GameObject.Find('Probe_Wrapped'):AddComponent('") + c.kind + "') t.fontSize = 20 " +
                    c.setup + " t.text = [[" + c.text + "]]"));
    auto* text = go->GetComponent<engine::Text>();
    Step();
    const std::string display = "aaaaaaaa" + std::string(1, c.text[18]) + "bb cccc";
    const std::shared_ptr<const engine::TextLayout> l = engine::TextLayout::Get(display, text->generationSettings());
    ASSERT_EQ(l->lineCount(), 2);
    ASSERT_EQ(l->LineOfUnit(9), 1) << "the link goes on to the second line";
    // The middle of unit u's quad, as the layout places it.
    const auto middle = [&](int u) {
      const auto& v = l->vertices();
      const auto at = static_cast<std::size_t>(u) * 4;
      return Vector2((v[at].x + v[at + 1].x) / 2, (v[at].y + v[at + 3].y) / 2);
    };
    const struct {
      int unit;
      const char* reported;
    } taps[] = {{1, "w"}, {10, "w"}, {13, "none"}, {14, "none"}};
    for (const auto& tap : taps) {
      SCOPED_TRACE(tap.unit);
      ASSERT_TRUE(Run("pressed = 'none'"));
      Tap(ScreenOf(go, middle(tap.unit)));
      EXPECT_EQ(String("pressed"), tap.reported);
    }
    ASSERT_TRUE(Run("t = nil"));
    engine::Object::Destroy(go);
    Step();
  }
}

TEST_F(RichTextOnClient, TheRaycastBlockerDrawsNothingAndStillTakesPresses) {
  GameObject* button = UiObject("Probe_Behind", {0, 0}, {200, 200});
  button->AddComponent<engine::Image>();
  GameObject* blockObj = UiObject("Probe_Block", {0, 0}, {200, 200});
  auto* block = blockObj->AddComponent<ui::NoDrawBlock>();
  block->color = engine::Color(1, 0, 0, 1);
  ASSERT_TRUE(Run(R"(
    behind, blocker = 0, 0
    GameObject.Find("Probe_Behind"):AddComponent("PointerTrigger").OnClick:AddListener(function() behind = behind + 1 end)
    GameObject.Find("Probe_Block"):AddComponent("PointerTrigger").OnClick:AddListener(function() blocker = blocker + 1 end)
  )"));
  EXPECT_EQ(block->mesh().currentVertCount(), 0);
  EXPECT_EQ(block->mesh().currentIndexCount(), 0);
  Tap(ScreenOf(blockObj));
  EXPECT_EQ(Number("blocker"), 1);
  EXPECT_EQ(Number("behind"), 0) << "the blocker keeps the press from what lies behind";
  block->raycastTarget = false;
  Tap(ScreenOf(blockObj));
  EXPECT_EQ(Number("blocker"), 1);
  EXPECT_EQ(Number("behind"), 1) << "with its hit-testing off, presses pass through";
}

TEST_F(RichTextOnClient, APictureTextsLinkTapCallsEveryListenerOnceThenTheScriptFunction) {
  GameObject* go = UiObject("Probe_Notice", {0, 0}, {400, 200});
  auto* text = go->AddComponent<ui::InlinePicText>();
  text->fontSize = 20;
  ASSERT_TRUE(Run(R"(
    calls = {}
    local t = GameObject.Find("Probe_Notice"):GetComponent("InlinePicText")
    t.text = "go <a href=shop>here</a>!"
    t.onHrefClick:AddListener(function(name) table.insert(calls, "first " .. name) end)
    local ev = t.onHrefClick
    ev:AddListener(function(name) table.insert(calls, "second " .. name) end)
    t.luaFunction = function(name, hit, world, centre)
      table.insert(calls, "script " .. name)
      hitX, hitY, worldX, worldY, worldZ, centreX, centreY = hit.x, hit.y, world.x, world.y, world.z, centre.x, centre.y
    end
    readBack = t.luaFunction ~= nil
  )"));
  EXPECT_TRUE(Global("readBack").AsBool());
  ASSERT_EQ(text->hrefs().size(), 1u);
  ASSERT_FALSE(text->hrefs()[0].boxes.empty());
  const engine::Rect box = text->hrefs()[0].boxes[0];
  const Vector2 press = box.center() + Vector2(1.0f, 0.0f);
  // Where the press lies in the world at the moment of the click.
  Vector3 world(0.0f);
  text->onHrefClick()->AddListener(
      [&](const std::string&) { world = go->transform()->TransformPoint(Vector3(press, 0.0f)); });
  Tap(ScreenOf(go, press));
  ASSERT_TRUE(Run("seen = table.concat(calls, ',')"));
  EXPECT_EQ(String("seen"), "first shop,second shop,script shop") << "every listener once, then the script function";
  EXPECT_NEAR(Number("hitX"), box.center().x, 1e-3);
  EXPECT_NEAR(Number("hitY"), box.center().y, 1e-3);
  EXPECT_NEAR(Number("worldX"), world.x, 1e-3);
  EXPECT_NEAR(Number("worldY"), world.y, 1e-3);
  EXPECT_NEAR(Number("worldZ"), world.z, 1e-3);
  EXPECT_NEAR(Number("centreX"), go->rectTransform()->rect().center().x, 1e-3);
  EXPECT_NEAR(Number("centreY"), go->rectTransform()->rect().center().y, 1e-3);
  // No event object: the script function alone.
  ASSERT_TRUE(Run(R"(calls = {}; GameObject.Find("Probe_Notice"):GetComponent("InlinePicText").onHrefClick = nil)"));
  Tap(ScreenOf(go, press));
  ASSERT_TRUE(Run("seen = table.concat(calls, ',')"));
  EXPECT_EQ(String("seen"), "script shop");
}

// A notice's text comes from the server, and every picture tag of it got an
// image object of its own: a text of twenty thousand tags made twenty
// thousand. A text shows its first pictures up to the limit, says so in one
// error line, and a text within the limit reuses them without a word.
TEST_F(RichTextOnClient, APictureTextOfManyTagsMakesNoMoreImagesThanItsLimit) {
  GameObject* go = UiObject("Probe_ManyPictures", {0, 0}, {400, 200});
  go->AddComponent<ui::InlinePicText>()->fontSize = 20;
  constexpr int kLimit = ui::InlinePicText::kMaxPictures;
  {
    engine::LogCapture log;
    ASSERT_TRUE(Run(R"(
      manyPictures = GameObject.Find("Probe_ManyPictures"):GetComponent("InlinePicText")
      manyPictures.text = "x" .. string.rep("<quad name=x size=8 width=1 />", 20000)
    )"));
    EXPECT_EQ(go->transform()->childCount(), kLimit);
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "InlinePicText: Probe_ManyPictures has 20000 picture tags, more than the " +
                                                         std::to_string(kLimit) + " a text shows; the rest show no picture"));
  }
  const auto* text = go->GetComponent<ui::InlinePicText>();
  ASSERT_EQ(text->quadVertexIndices().size(), static_cast<std::size_t>(kLimit));
  EXPECT_EQ(text->quadVertexIndices().back(), 4 * (1 + 30 * (kLimit - 1)) + 3) << "the last shown is the limit's own tag";
  Step();
  engine::LogCapture log;
  ASSERT_TRUE(Run(R"(manyPictures.text = string.rep("<quad name=Icon_Coin size=8 width=1 />", 3) manyPictures = nil)"));
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
  EXPECT_EQ(go->transform()->childCount(), kLimit) << "the images are reused, never destroyed";
  int enabled = 0;
  for (const engine::Image* img : text->quadImages()) enabled += img && img->enabled() ? 1 : 0;
  EXPECT_EQ(enabled, 3);
  engine::Object::Destroy(go);
  Step();
}

// A picture tag's size comes with the text (a notice from the server): the
// picture takes the room the layout gives it, at most 4096 units high, or
// the font size where the tag's size is no number a float holds.
TEST_F(RichTextOnClient, APictureIsSizedAsTheRoomItsTagIsGiven) {
  GameObject* go = UiObject("Probe_PictureSize", {0, 0}, {400, 200});
  go->AddComponent<ui::InlinePicText>()->fontSize = 20;
  ASSERT_TRUE(Run(R"(sizedPicture = GameObject.Find("Probe_PictureSize"):GetComponent("InlinePicText"))"));
  const struct {
    const char* size;
    float side;
  } rows[] = {
      {"30", 30.0f},
      {"4096", 4096.0f},
      {"4096.5", 4096.0f},
      {"100000", 4096.0f},
      {"340000000000000000000000000000000000000", 4096.0f},
      {"1000000000000000000000000000000000000000000000000000", 20.0f},  // past a float: the font size
      {"25%", 20.0f},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.size);
    ASSERT_TRUE(Run(std::string("sizedPicture.text = 'a<quad name=x size=") + r.size + " width=1 />b'"));
    Step();
    const auto* text = go->GetComponent<ui::InlinePicText>();
    ASSERT_FALSE(text->quadImages().empty());
    const engine::Vector2 side = text->quadImages()[0]->rectTransform()->sizeDelta();
    EXPECT_EQ(side.x, r.side);
    EXPECT_EQ(side.y, r.side);
  }
  ASSERT_TRUE(Run("sizedPicture = nil"));
  engine::Object::Destroy(go);
  Step();
}

// A notice names its pictures, and the client may lack one: a name no
// picture table has, or a row whose picture its bundle does not hold. Such
// a tag's image drew a white square in the text. It shows nothing (with a
// warning for the name the tables lack), the screen there stays as it was,
// and a later text that names a picture the client has shows it there.
TEST_F(RichTextOnClient, APictureTheClientLacksLeavesItsRoomEmpty) {
  const bool pixels = test_support::GpuForPixels();
  // The shipped tables, and one row whose picture the icon bundle lacks.
  ui::InlinePicText::SetPictureRowLookup([](const std::string& name) -> std::shared_ptr<const assets::UIABConfigClass> {
    if (name == "Icon_Lost") return std::make_shared<assets::UIABConfigClass>(9, "ui_icon", "Icon_Lost");
    return ui::UIManager::GetInst()->GetUIConfig(name);
  });
  struct Unset {
    ~Unset() { ui::InlinePicText::SetPictureRowLookup(nullptr); }
  } unset;
  // A dark backdrop, so that a square drawn on it shows.
  GameObject* backdrop = UiObject("Probe_Backdrop", {0, 0}, {500, 300});
  backdrop->AddComponent<engine::Image>()->color = engine::Color(0.1f, 0.2f, 0.4f, 1.0f);
  GameObject* go = UiObject("Probe_Lacking", {0, 0}, {400, 200}, backdrop);
  auto* text = go->AddComponent<ui::InlinePicText>();
  text->fontSize = 20;
  Step(2);
  const engine::PixelSurface before = engine::RenderTargets::Screen();
  engine::LogCapture log;
  ASSERT_TRUE(Run(R"(lacking = GameObject.Find("Probe_Lacking"):GetComponent("InlinePicText")
                     lacking.text = "ab <quad name=Icon_Nope size=30 width=1 /> c <quad name=Icon_Lost size=30 width=1 />")"));
  Step(10);
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "InlinePicText: Probe_Lacking names a picture no picture table has (\"Icon_Nope\"); its tag shows none"));
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "sprite load error:ui_icon,Icon_Lost"));
  const std::vector<engine::Image*> images = text->quadImages();
  ASSERT_EQ(images.size(), 2u);
  const char* names[] = {"Icon_Nope", "Icon_Lost"};
  for (std::size_t i = 0; i < images.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(images[i]->sprite(), nullptr);
    if (!pixels) continue;
    const Vector2 at = ScreenOf(images[i]->gameObject());
    const auto x = static_cast<int>(at.x), y = static_cast<int>(at.y);
    const engine::Color32 now = engine::RenderTargets::Screen().GetPixel(x, y), was = before.GetPixel(x, y);
    EXPECT_TRUE(test_support::Near(was, engine::Color32{26, 51, 102, 255}, 3)) << test_support::Str(was);
    EXPECT_TRUE(test_support::Near(now, was)) << "drawn " << test_support::Str(now) << " where the screen was "
                                              << test_support::Str(was);
  }
  // The same room, now for a picture the client has.
  ASSERT_TRUE(Run(R"(lacking.text = "ab <quad name=Icon_Coin size=30 width=1 />" lacking = nil)"));
  Step(10);
  ASSERT_NE(images[0]->sprite(), nullptr);
  EXPECT_EQ(images[0]->sprite()->name(), "Icon_Coin");
  EXPECT_TRUE(images[0]->isActiveAndEnabled());
  EXPECT_FALSE(images[1]->enabled());
  if (pixels) {
    const Vector2 at = ScreenOf(images[0]->gameObject());
    const auto x = static_cast<int>(at.x), y = static_cast<int>(at.y);
    EXPECT_FALSE(test_support::Near(engine::RenderTargets::Screen().GetPixel(x, y), before.GetPixel(x, y)))
        << "the coin stands there";
  }
  engine::Object::Destroy(backdrop);
  Step();
}

// A picture text's tag may change its name within the frames a picture
// takes to load (a notice shown again, a line reused): the tag that went
// back to the picture its image shows, or on to a name no table has, got
// the other picture when that one came. Each row: the names the tag takes
// one after another in one frame, after it showed Icon_Coin; the picture
// shown once all have come. (A picture loaded once comes at once after:
// each of the first two rows waits for a picture not loaded before.)
TEST_F(RichTextOnClient, APictureThatComesAfterItsTagChangedBackIsNotShown) {
  const struct {
    std::vector<std::string> names;
    std::string shown;
  } rows[] = {
      {{"Icon_Gem", "Icon_Coin"}, "Icon_Coin"},
      {{"Head_Hero", "Icon_Nope"}, "Icon_Coin"},
      {{"Icon_Gem", "Icon_Coin", "Icon_Gem"}, "Icon_Gem"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.names.back() + " after " + std::to_string(r.names.size()) + " names");
    GameObject* go = UiObject("Probe_Changing", {0, 0}, {400, 200});
    auto* text = go->AddComponent<ui::InlinePicText>();
    text->fontSize = 20;
    ASSERT_TRUE(Run(R"(changing = GameObject.Find("Probe_Changing"):GetComponent("InlinePicText")
                       changing.text = "a <quad name=Icon_Coin size=30 width=1 />")"));
    Step(10);
    ASSERT_EQ(text->quadImages().size(), 1u);
    engine::Image* img = text->quadImages()[0];
    ASSERT_NE(img->sprite(), nullptr);
    ASSERT_EQ(img->sprite()->name(), "Icon_Coin");
    for (const std::string& name : r.names)
      ASSERT_TRUE(Run("changing.text = 'a <quad name=" + name + " size=30 width=1 />'"));
    Step(10);
    ASSERT_NE(img->sprite(), nullptr);
    EXPECT_EQ(img->sprite()->name(), r.shown);
    EXPECT_TRUE(img->isActiveAndEnabled());
    ASSERT_TRUE(Run("changing = nil"));
    engine::Object::Destroy(go);
    Step();
  }
}

// A picture text cuts off the lines its rect has no room for (a notice in a
// box of its own), and a picture whose tag stood on a cut-off line was drawn
// all the same: where its image last stood, or, never placed, in the middle
// of the text, over the lines that are shown. A picture is shown while its
// tag is drawn. Each row: the height of the text's rect, and whether the
// line of the tag (the second) is drawn; the rows run in order, so the
// picture is cut off after it was shown and shown again after that.
TEST_F(RichTextOnClient, APictureWhoseTagIsCutOffIsNotShown) {
  GameObject* go = UiObject("Probe_CutOff", {0, 0}, {400, 30});
  auto* text = go->AddComponent<ui::InlinePicText>();
  text->fontSize = 20;
  ASSERT_EQ(text->verticalOverflow.value(), engine::VerticalWrapMode::Truncate);
  ASSERT_TRUE(Run(R"(GameObject.Find("Probe_CutOff"):GetComponent("InlinePicText").text =
                       "ab\ncd <quad name=Icon_Coin size=20 width=1 />")"));
  const int tagUnit = 6;  // "ab\ncd " before the tag
  const struct {
    float height;
    bool drawn;
  } rows[] = {{30.0f, false}, {200.0f, true}, {30.0f, false}, {200.0f, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE("a rect " + std::to_string(r.height) + " high");
    go->rectTransform()->SetSizeDelta({400.0f, r.height});
    Step(10);
    ASSERT_EQ(text->quadImages().size(), 1u);
    engine::Image* img = text->quadImages()[0];
    ASSERT_NE(img->sprite(), nullptr) << "the coin has come";
    ASSERT_EQ(text->layout().visibleCharacterCount() > tagUnit, r.drawn) << "the tag's line is drawn or cut off";
    EXPECT_EQ(img->isActiveAndEnabled(), r.drawn);
    if (!r.drawn) continue;
    // Shown again, it stands in the gap its tag leaves on the second line.
    const engine::RectTransform* pic = img->rectTransform();
    const Vector3 centre = go->transform()->InverseTransformPoint(pic->TransformPoint(Vector3(pic->rect().center(), 0.0f)));
    const engine::TextLayout& l = text->layout();
    const Vector3 upper = l.vertices()[static_cast<std::size_t>(4 * tagUnit)];
    const Vector3 lower = l.vertices()[static_cast<std::size_t>(4 * tagUnit + 2)];
    EXPECT_NEAR(centre.x, 0.5f * (upper.x + lower.x), 0.5f);
    EXPECT_NEAR(centre.y, 0.5f * (upper.y + lower.y), 0.5f);
  }
  engine::Object::Destroy(go);
  Step();
}

TEST_F(RichTextOnClient, AOneByOneDisplayMadeByAScriptShowsItsItems) {
  ASSERT_TRUE(Run(R"(
    local item = GameObject.New("Probe_Item", "RectTransform")
    item:SetActive(false)
    local go = GameObject.New("Probe_Display", "RectTransform")
    go.transform:SetParent(GameObject.Find("GUIRoot").transform)
    display = go:AddComponent("UIDisplayOneByOne")
    display.Prefab = item
    shownItem = nil
    display.OnShowItem = function(go) shownItem = go end
    display:ShowOne()
  )"));
  ASSERT_FALSE(Global("shownItem").IsNil()) << "the display had no pool to show from";
  GameObject* display = GameObject::Find("Probe_Display");
  EXPECT_EQ(display->transform()->childCount(), 2) << "the pool's two copies, made when the template came";
}

// A display whose template is its own object, or an object above it, would
// copy itself into its pool, and each copy woke with a pool of its own to
// build from the same kind of template: a script that set such a template
// ran the stack out. It is refused with an error line, and the display
// shows nothing. Each row: where the script points the template.
TEST_F(RichTextOnClient, AOneByOneDisplayRefusesATemplateThatHoldsItself) {
  const struct {
    const char* templ;  // a script expression
    const char* name;
  } cases[] = {{"display.gameObject", "Probe_SelfDisplay"}, {"display.transform.parent.gameObject", "Probe_Holder"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.templ);
    engine::LogCapture log;
    ASSERT_TRUE(Run(std::string(R"(
      local holder = GameObject.New("Probe_Holder", "RectTransform")
      holder.transform:SetParent(GameObject.Find("GUIRoot").transform)
      local go = GameObject.New("Probe_SelfDisplay", "RectTransform")
      go.transform:SetParent(holder.transform)
      display = go:AddComponent("UIDisplayOneByOne")
      shownItem = nil
      display.OnShowItem = function(item) shownItem = item end
      display.Prefab = )") + c.templ + R"(
      display:ShowOne()
    )"));
    EXPECT_TRUE(Global("shownItem").IsNil());
    GameObject* holder = GameObject::Find("Probe_Holder");
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->transform()->childCount(), 1) << "no copy was made";
    EXPECT_EQ(holder->transform()->GetChild(0)->childCount(), 0) << "no copy was made";
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string("[UIDisplayOneByOne] Probe_SelfDisplay: its template ") +
                                                         c.name + " holds the display itself; no item is shown"));
    ASSERT_TRUE(Run("display = nil GameObject.Destroy(GameObject.Find('Probe_Holder'))"));
    Step();
  }
}

// A script that destroys items a one-by-one display showed it and then
// shows one more in the same frame: the destroyed items go at the end of
// the frame, so the display shows none of them again; the item shown is
// there the frame after. The display's pool handed a destroyed item out
// again, and the item shown was gone a frame later. Each row: what the
// script destroys of the two items shown (`given`, the second showing).
TEST_F(RichTextOnClient, AOneByOneDisplayShowsNoItemAScriptDestroyed) {
  const struct {
    const char* what;
    const char* destroy;
  } cases[] = {
      {"every item shown", "for _, go in ipairs(given) do GameObject.Destroy(go) end"},
      {"the item shown before, back in the pool", "GameObject.Destroy(given[1])"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Run(R"(
      local item = GameObject.New("Probe_Item", "RectTransform")
      item:SetActive(false)
      local go = GameObject.New("Probe_Display", "RectTransform")
      go.transform:SetParent(GameObject.Find("GUIRoot").transform)
      display = go:AddComponent("UIDisplayOneByOne")
      display.MiniInterval = 0
      display.Prefab = item
      given = {}
      display.OnShowItem = function(go) given[#given + 1] = go end
      display:ShowOne()
    )"));
    Step();
    ASSERT_TRUE(Run("display:ShowOne() count = #given"));
    Step();
    ASSERT_EQ(Number("count"), 2);
    ASSERT_TRUE(Run(std::string(c.destroy) + " display:ShowOne() count = #given"));
    ASSERT_EQ(Number("count"), 3);
    Step(2);
    ASSERT_TRUE(Run("shown = given[3] kept = not IsNull(shown) and shown.activeSelf"));
    EXPECT_TRUE(Global("kept").AsBool()) << "the item shown is there a frame later";
    ASSERT_TRUE(Run("display, given, shown = nil, nil, nil "
                    "GameObject.Destroy(GameObject.Find('Probe_Display')) GameObject.Destroy(GameObject.Find('Probe_Item'))"));
    Step();
  }
}

// A grid whose cells and spacing a script sets so that a cell takes no
// room along its axis fits every child on one line of it; no number there
// is one child a line; a fixed count past any child count is one line too.
// Each row: the script's settings, then the children's offsets from the
// first child (right, down; kAny along an axis of no number).
TEST_F(RichTextOnClient, AGridsCountsStayCountsWhateverTheScriptSetsItsCellsTo) {
  constexpr float kAny = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* settings;
    std::vector<Vector2> offsets;
  };
  const std::vector<Case> cases = {
      {"g.cellSize = Vector2.New(0, 20) g.spacing = Vector2.New(0, 5)", {{0, 0}, {0, 0}}},
      {"g.cellSize = Vector2.New(10, 20) g.spacing = Vector2.New(-10, 5)", {{0, 0}, {0, 0}}},
      {"g.cellSize = Vector2.New(1e-30, 20) g.spacing = Vector2.New(0, 5)", {{0, 0}, {0, 0}}},
      {"g.cellSize = Vector2.New(20, 20) g.spacing = Vector2.New(0/0, 5)", {{kAny, 25}, {kAny, 50}}},
      {"g.startAxis = 1 g.cellSize = Vector2.New(20, 0) g.spacing = Vector2.New(5, 0)", {{0, 0}, {0, 0}}},
      {"g.startAxis = 1 g.cellSize = Vector2.New(20, 20) g.spacing = Vector2.New(5, 0/0)", {{25, kAny}, {50, kAny}}},
      {"g.constraint = 1 g.constraintCount = 2147483647", {{25, 0}, {50, 0}}},
      {"g.constraint = 2 g.constraintCount = 2147483647", {{0, 25}, {0, 50}}},
      {"g.cellSize = Vector2.New(20, 20) g.spacing = Vector2.New(5, 5)", {{25, 0}, {50, 0}}},
  };
  GameObject* grid = UiObject("Probe_Grid", {0, 0}, {300, 300});
  grid->AddComponent<engine::GridLayoutGroup>();
  GameObject* cells[3];
  for (int i = 0; i < 3; ++i) cells[i] = UiObject("Probe_Cell" + std::to_string(i), {0, 0}, {1, 1}, grid);
  for (const Case& c : cases) {
    ASSERT_TRUE(Run(std::string("local g = GameObject.Find('Probe_Grid'):GetComponent('GridLayoutGroup') "
                                "g.constraint = 0 g.startAxis = 0 g.constraintCount = 2 "
                                "g.cellSize = Vector2.New(20, 20) g.spacing = Vector2.New(5, 5) ") +
                    c.settings));
    Step(2);
    const Vector3 first = cells[0]->transform()->localPosition();
    for (int i = 1; i < 3; ++i) {
      const Vector3 at = cells[i]->transform()->localPosition();
      const Vector2 want = c.offsets[static_cast<std::size_t>(i - 1)];
      if (!std::isnan(want.x)) {
        EXPECT_NEAR(at.x - first.x, want.x, 1e-3f) << c.settings << ": child " << i;
      }
      if (!std::isnan(want.y)) {
        EXPECT_NEAR(first.y - at.y, want.y, 1e-3f) << c.settings << ": child " << i;
      }
    }
  }
}

TEST_F(RichTextOnClient, TheAlphaAdapterHasRewrittenTheTagsWhenTheSetterReturns) {
  ASSERT_TRUE(Run(R"(
    local go = GameObject.New("Probe_AlphaText", "RectTransform")
    label = go:AddComponent("Text")
    label:SetColor(1, 1, 1, 0.5)
    go:AddComponent("TextAlphaAdapter")
  )"));
  Step(2);  // the adapter finds its text before its first frame
  ASSERT_TRUE(Run(R"(
    label.text = "<color=#00ff00>go</color>"
    readBack = label.text
  )"));
  EXPECT_EQ(String("readBack"), "<color=#00ff007f>go</color>");
}

// A script's alpha far outside 0..1 (an infinity, a huge number, no number)
// gives the tags the nearest of full and none, as an alpha just outside does.
TEST_F(RichTextOnClient, TheAlphaAdapterTakesAnAlphaFarOutOfRangeAsTheNearestEnd) {
  struct Case {
    const char* alpha;  // a script expression
    const char* tag;
  };
  const Case cases[] = {
      {"1.5", "<color=#00ff00ff>go</color>"},   {"1/0", "<color=#00ff00ff>go</color>"},
      {"2^40", "<color=#00ff00ff>go</color>"},  {"-2^40", "<color=#00ff0000>go</color>"},
      {"-1/0", "<color=#00ff0000>go</color>"},  {"0/0", "<color=#00ff0000>go</color>"},
  };
  ASSERT_TRUE(Run(R"(
    local go = GameObject.New("Probe_FarAlphaText", "RectTransform")
    label = go:AddComponent("Text")
    go:AddComponent("TextAlphaAdapter")
  )"));
  Step(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alpha);
    ASSERT_TRUE(Run(std::string("label:SetColor(1, 1, 1, ") + c.alpha + R"()
      label.text = "<color=#00ff00>go</color>"
      readBack = label.text
    )"));
    EXPECT_EQ(String("readBack"), c.tag);
  }
}

// The adapter hears its text through the text's dirty-vertices callbacks,
// beside others that native code registers on the same text. One of those
// that registers or unregisters callbacks at its first call (its own, or a
// follow-up's) must cost the adapter nothing: each callback that stood when
// the marking began runs once, one removed is not run again and one added
// runs from the next marking on.
TEST_F(RichTextOnClient, TheAlphaAdapterHearsItsTextWhileAnotherDirtyCallbackChangesTheList) {
  using Dirty = engine::Graphic::Dirty;
  struct Case {
    const char* what;
    bool unregistersItself;
    bool registersAFollowUp;
  };
  const Case cases[] = {
      {"a one-shot that unregisters itself", true, false},
      {"a one-shot that hands over to a follow-up", true, true},
      {"a callback that adds a follow-up and stays", false, true},
  };
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "Probe_ListedAlphaText" + std::to_string(row++);
    ASSERT_TRUE(Run("local go = GameObject.New('" + name + R"(', "RectTransform")
      label = go:AddComponent("Text")
      label:SetColor(1, 1, 1, 0.5)
      go:AddComponent("TextAlphaAdapter")
    )"));
    GameObject* go = GameObject::Find(name);
    ASSERT_NE(go, nullptr);
    auto* text = go->GetComponent<engine::Text>();
    ASSERT_NE(text, nullptr);
    // Registered before the adapter's own, which it makes at its start.
    int earlierRuns = 0, followUpRuns = 0;
    engine::ListenerId earlier = 0;
    earlier = text->RegisterDirtyCallback(Dirty::Vertices, [&, text] {
      if (++earlierRuns > 1) return;
      if (c.registersAFollowUp) text->RegisterDirtyCallback(Dirty::Vertices, [&followUpRuns] { ++followUpRuns; });
      if (c.unregistersItself) text->UnregisterDirtyCallback(earlier);
    });
    Step(2);
    ASSERT_TRUE(Run(R"(label.text = "<color=#00ff00>go</color>" readBack = label.text)"));
    EXPECT_EQ(String("readBack"), "<color=#00ff007f>go</color>") << "the adapter was passed over";
    EXPECT_EQ(followUpRuns, 0) << "a callback added while the callbacks ran was run by the same marking";
    ASSERT_TRUE(Run(R"(label.text = "<color=#0000ff>to</color>" readBack = label.text)"));
    EXPECT_EQ(String("readBack"), "<color=#0000ff7f>to</color>") << "the adapter was passed over";
    if (c.unregistersItself) {
      EXPECT_EQ(earlierRuns, 1) << "a callback that unregistered itself ran again";
    }
    EXPECT_EQ(followUpRuns > 0, c.registersAFollowUp) << "the follow-up never ran";
    ASSERT_TRUE(Run("label = nil GameObject.Destroy(GameObject.Find('" + name + "'))"));
    Step();
  }
}

TEST_F(RichTextOnClient, TheScreenAlignmentMarkerHasNoScriptName) {
  ASSERT_TRUE(Run(R"(
    markerBound = AutoAdjustAllScreen ~= nil
    curveBound = AnimationCurveHelper ~= nil
  )"));
  EXPECT_FALSE(Global("markerBound").AsBool());
  EXPECT_TRUE(Global("curveBound").AsBool()) << "the layer's other names are there";
}

TEST_F(RichTextOnClient, APointerTriggersEventIsReadAndReplacedByScripts) {
  GameObject* go = UiObject("Probe_Trigger", {0, 0}, {100, 100});
  go->AddComponent<engine::Image>();
  ASSERT_TRUE(Run(R"(
    hits = ""
    trigger = GameObject.Find("Probe_Trigger"):AddComponent("PointerTrigger")
    trigger.OnClick:AddListener(function() hits = hits .. "a" end)
    replacement = SharedUIEvent.New()
    replacement:AddListener(function() hits = hits .. "b" end)
  )"));
  Tap(ScreenOf(go));
  ASSERT_TRUE(Run("trigger.OnClick = replacement"));
  Tap(ScreenOf(go));
  // A listener added to the replacement after it was set still reaches it.
  ASSERT_TRUE(Run("replacement:AddListener(function() hits = hits .. 'c' end)"));
  Tap(ScreenOf(go));
  ASSERT_TRUE(Run("trigger.OnClick = nil; none = trigger.OnClick == nil"));
  Tap(ScreenOf(go));
  EXPECT_EQ(String("hits"), "abbc");
  EXPECT_TRUE(Global("none").AsBool());
}

// A trigger whose click closes its panel is tapped twice in one frame (a
// double tap during a slow frame, or two fingers): the panel goes only at
// the frame's end, so the second tap still finds the trigger there. A
// trigger on its way out hears no more taps; a script's own
// OnPointerClick still raises its event. Each row: what the trigger's
// listener takes away, and how many taps it hears.
TEST_F(RichTextOnClient, APointerTriggerGoingAtTheFramesEndHearsNoSecondTapOfThatFrame) {
  const struct {
    const char* what;
    const char* takesAway;
    int heard;
  } rows[] = {
      {"the listener closing the shipped panel the trigger is on", "panel", 1},
      {"the listener destroying the trigger's object", "trigger", 1},
      {"the listener taking nothing away", "nothing", 2},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    GameObject* panel = OpenPanel("UI_Hint_Panel");
    ASSERT_NE(panel, nullptr);
    GameObject* go = UiObject("Probe_Trigger", {0, 0}, {200, 120}, panel);
    go->AddComponent<engine::Image>();
    ASSERT_TRUE(Run(std::string("heard = 0 takesAway = \"") + r.takesAway + R"("
      local panel = GameObject.Find("UI_Hint_Panel")
      local go = GameObject.Find("Probe_Trigger")
      trigger = go:AddComponent("PointerTrigger")
      trigger.OnClick:AddListener(function()
        heard = heard + 1
        if takesAway == "panel" then ClientFramework.PanelManager.ClosePanelUI(panel)
        elseif takesAway == "trigger" then GameObject.Destroy(go) end
      end)
    )"));
    engine::Input::InjectTap(0, ScreenOf(go));
    engine::Input::InjectTap(1, ScreenOf(go));
    Step(1);
    EXPECT_EQ(Number("heard"), r.heard) << "a trigger going away hears no second tap";
    if (r.heard == 2) {
      // A script's own call on a trigger it has just destroyed is heard.
      ASSERT_TRUE(Run("GameObject.Destroy(GameObject.Find('Probe_Trigger')) trigger:OnPointerClick()"));
      EXPECT_EQ(Number("heard"), 3) << "a script's own call still raises the event";
    }
    if (GameObject::Find("UI_Hint_Panel"))
      Run("ClientFramework.PanelManager.ClosePanelUI(GameObject.Find('UI_Hint_Panel'))");
    Step(2);
    EXPECT_EQ(GameObject::Find("UI_Hint_Panel"), nullptr);
  }
}

// A link whose tap closes the text's panel is tapped twice in one frame: the
// panel goes only at the frame's end, so the second tap still finds the
// link there. A text on its way out opens no link again; a script's own
// OnPointerClick still opens it. Each row: the
// text's kind, what its script binds (the first callback takes away what
// the row says), what that takes away, and what the script hears.
TEST_F(RichTextOnClient, ALinkInATextGoingAtTheFramesEndOpensOnceForTwoTapsOfThatFrame) {
  const char* emoji = "t.IsHandleHref = true t.HrefClickAction = function(target) heard = heard .. target .. ';' TakeAway() end";
  const char* pictures =
      "t.onHrefClick:AddListener(function(target) heard = heard .. target .. ';' TakeAway() end) "
      "t.luaFunction = function(target) heard = heard .. 'fn;' end";
  const struct {
    const char* kind;
    const char* setup;
    const char* takesAway;
    const char* heard;
  } rows[] = {
      {"EmojiText", emoji, "panel", "shop;"},
      {"EmojiText", emoji, "text", "shop;"},
      {"EmojiText", emoji, "nothing", "shop;shop;"},
      {"InlinePicText", pictures, "panel", "shop;fn;"},
      {"InlinePicText", pictures, "text", "shop;fn;"},
      {"InlinePicText", pictures, "nothing", "shop;fn;shop;fn;"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.kind) + " taking away " + r.takesAway);
    GameObject* panel = OpenPanel("UI_Hint_Panel");
    ASSERT_NE(panel, nullptr);
    GameObject* go = UiObject("Probe_Link", {0, 0}, {400, 100}, panel);
    ASSERT_TRUE(Run(std::string("heard = '' takesAway = '") + r.takesAway + R"('
      function TakeAway()
        if takesAway == "panel" then ClientFramework.PanelManager.ClosePanelUI(GameObject.Find("UI_Hint_Panel"))
        elseif takesAway == "text" then GameObject.Destroy(GameObject.Find("Probe_Link")) end
      end
      t = GameObject.Find("Probe_Link"):AddComponent(")" + r.kind + "\") t.fontSize = 20 " + r.setup +
                    " t.text = 'go <a href=shop>here</a>!'"));
    Step();
    auto* links = go->GetComponent<ui::EmojiText>();
    const std::vector<ui::HrefInfo>& hrefs =
        links ? links->hrefs() : go->GetComponent<ui::InlinePicText>()->hrefs();
    ASSERT_EQ(hrefs.size(), 1u);
    ASSERT_FALSE(hrefs[0].boxes.empty());
    const Vector2 at = ScreenOf(go, hrefs[0].boxes[0].center());
    engine::Input::InjectTap(0, at);
    engine::Input::InjectTap(1, at);
    Step(1);
    EXPECT_EQ(String("heard"), r.heard) << "a text going away opens no link again";
    if (std::string(r.takesAway) == "nothing") {
      // A script's own call on a text it has just destroyed opens the link.
      ASSERT_TRUE(Run("heard = '' GameObject.Destroy(GameObject.Find('Probe_Link')) local e = PointerEventData.New() "
                      "e.position = Vector2.New(" + std::to_string(at.x) + ", " + std::to_string(at.y) +
                      ") t:OnPointerClick(e)"));
      EXPECT_EQ(String("heard"), std::string(r.heard).substr(0, std::string(r.heard).size() / 2))
          << "a script's own call still opens the link";
    }
    ASSERT_TRUE(Run("t = nil"));
    if (GameObject::Find("UI_Hint_Panel"))
      Run("ClientFramework.PanelManager.ClosePanelUI(GameObject.Find('UI_Hint_Panel'))");
    Step(2);
    EXPECT_EQ(GameObject::Find("UI_Hint_Panel"), nullptr);
  }
}

// The item count comes from the scripts, and a container makes every item
// at once: one told of more than its limit makes the limit's items, says so
// in one error line and fills them; a count of 2^31 - 1 went on making
// copies until the memory ran out.
TEST_F(RichTextOnClient, AnItemCountPastTheLimitMakesTheLimitsItemsWithAnError) {
  const auto tpl = engine::Template::Parse(R"({"name": "Probe_Items", "rect": true, "sizeDelta": [200, 200],
      "components": [{"type": "PrefabHelper", "prefabObj": "Item"}],
      "children": [{"name": "Item", "rect": true, "sizeDelta": [20, 20]}]})");
  ASSERT_TRUE(tpl.has_value());
  GameObject* go = engine::Object::Instantiate(*tpl, ui::UIManager::GUIRoot()->transform());
  go->SetName("Probe_Items");
  go->SetLayer(ui::UIManager::kUILayer);
  ASSERT_TRUE(Run(R"(items = GameObject.Find("Probe_Items"):GetComponent("PrefabHelper") filled = 0
                     items.onInitializeItemLua = function(item, index, extra) filled = filled + 1 end)"));
  constexpr int kLimit = ui::PrefabHelper::kMaxItems;
  for (const char* count : {"5001", "2147483647"}) {
    SCOPED_TRACE(count);
    engine::LogCapture log;
    ASSERT_TRUE(Run(std::string("filled = 0 items:CheckAndCreateObjs(") + count + ", 7)"));
    // Checked before the next, larger count, which would otherwise fill the memory.
    ASSERT_EQ(go->transform()->childCount(), kLimit);
    EXPECT_EQ(Number("filled"), kLimit) << "each item filled once";
    EXPECT_EQ(log.Count(engine::LogType::Error), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Error, std::string("[PrefabHelper] Probe_Items: ") + count +
                                                         " items asked, more than the 5000 a container makes; it makes 5000"));
  }
  // A count within the limit is taken as it is, without a word: the rest hide.
  engine::LogCapture log;
  ASSERT_TRUE(Run("filled = 0 items:CheckAndCreateObjs(3)"));
  EXPECT_EQ(Number("filled"), 3);
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
  EXPECT_TRUE(go->transform()->GetChild(2)->gameObject()->activeSelf());
  EXPECT_FALSE(go->transform()->GetChild(3)->gameObject()->activeSelf());
  ASSERT_TRUE(Run("items = nil GameObject.Destroy(GameObject.Find('Probe_Items'))"));
  Step();
}

// A template whose item is the container itself (a path of "" names the
// component's own object) copied the container, with every copy made so
// far, at each new item: 18 items made 2^18 objects, and a few more filled
// the memory. The copy step fails as it does without a template, with an
// error the calling script gets; the children there are used as before.
TEST_F(RichTextOnClient, AnItemGridWhoseTemplateIsItsContainerMakesNoCopy) {
  const auto tpl = engine::Template::Parse(R"({"name": "Probe_SelfItems", "rect": true, "sizeDelta": [200, 200],
      "components": [{"type": "PrefabHelper", "prefabObj": ""}],
      "children": [{"name": "Item", "rect": true, "sizeDelta": [20, 20]}]})");
  ASSERT_TRUE(tpl.has_value());
  GameObject* go = engine::Object::Instantiate(*tpl, ui::UIManager::GUIRoot()->transform());
  go->SetName("Probe_SelfItems");
  go->SetLayer(ui::UIManager::kUILayer);
  ASSERT_TRUE(Run(R"(selfItems = GameObject.Find("Probe_SelfItems"):GetComponent("PrefabHelper") filled = ""
                     selfItems.onInitializeItemLua = function(item, index, extra) filled = filled .. index end
                     ok, err = pcall(function() selfItems:CheckAndCreateObjs(18) end) err = tostring(err))"));
  EXPECT_FALSE(Global("ok").AsBool());
  EXPECT_NE(String("err").find("PrefabHelper: the template holds the container"), std::string::npos) << String("err");
  EXPECT_EQ(String("filled"), "0") << "the child there is filled, then the copy fails";
  EXPECT_EQ(go->transform()->childCount(), 1);
  EXPECT_EQ(go->transform()->GetChild(0)->childCount(), 0);
  ASSERT_TRUE(Run("selfItems = nil GameObject.Destroy(GameObject.Find('Probe_SelfItems'))"));
  Step();
}

}  // namespace

// An item's script may take the item out of the container while the list
// grows (moved to a slot of its own, say): the items after it are the
// container's children as they stand then, and a copy stands in for each
// the container no longer has. The growth took the child it counted at the
// start, found none there and went down.
TEST_F(RichTextOnClient, AnItemTakenOutByItsScriptWhileTheListGrowsLeavesTheRestMade) {
  const auto tpl = engine::Template::Parse(R"({"name": "Probe_Growing", "rect": true, "sizeDelta": [200, 200],
      "components": [{"type": "PrefabHelper", "prefabObj": "Item"}],
      "children": [{"name": "Item", "rect": true, "sizeDelta": [20, 20]},
                   {"name": "Second", "rect": true, "sizeDelta": [20, 20]},
                   {"name": "Third", "rect": true, "sizeDelta": [20, 20]}]})");
  ASSERT_TRUE(tpl.has_value());
  GameObject* go = engine::Object::Instantiate(*tpl, ui::UIManager::GUIRoot()->transform());
  go->SetName("Probe_Growing");
  go->SetLayer(ui::UIManager::kUILayer);
  ASSERT_TRUE(Run(R"(grower = GameObject.Find("Probe_Growing"):GetComponent("PrefabHelper") filled = ""
                     slot = GameObject.New("Probe_Slot", "RectTransform")
                     grower.onInitializeItemLua = function(item, index, extra)
                       filled = filled .. index
                       if index == 1 then item.transform:SetParent(slot.transform) end
                     end
                     grower:CheckAndCreateObjs(5))"));
  EXPECT_EQ(String("filled"), "01234") << "each index filled once";
  EXPECT_EQ(go->transform()->childCount(), 5) << "the two children left and three copies make the five asked for";
  for (int i = 0; i < go->transform()->childCount(); ++i)
    EXPECT_TRUE(go->transform()->GetChild(i)->gameObject()->activeSelf()) << "item " << i;
  ASSERT_TRUE(Run("grower = nil GameObject.Destroy(GameObject.Find('Probe_Growing')) GameObject.Destroy(slot) slot = nil"));
  Step();
}

// An item's script may refresh the list it is filled by (its data came in
// meanwhile, say): that refresh is the latest and stands. The refresh it
// interrupted went on afterwards with its own count, showing and filling
// items the latest one hid, or hiding items it showed.
TEST_F(RichTextOnClient, AListRefreshedFromItsOwnItemScriptKeepsTheLatestCount) {
  struct Case {
    const char* name;
    int children;  // the template among them
    int first, latest;
    const char* filled;  // "index:extra" of each fill, in order
  } cases[] = {
      {"Probe_Shrunk", 1, 5, 2, "0:1 0:2 1:2"},
      {"Probe_Grown", 5, 2, 4, "0:1 0:2 1:2 2:2 3:2"},
      {"Probe_Kept", 5, 4, 1, "0:1 0:2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string children;
    for (int i = 0; i < c.children; ++i)
      children += std::string(i ? ", " : "") + R"({"name": "Item)" + std::to_string(i) +
                  R"(", "rect": true, "sizeDelta": [20, 20]})";
    const auto tpl = engine::Template::Parse(std::string(R"({"name": "P", "rect": true, "sizeDelta": [200, 200],
      "components": [{"type": "PrefabHelper", "prefabObj": "Item0"}], "children": [)") + children + "]}");
    ASSERT_TRUE(tpl.has_value());
    GameObject* go = engine::Object::Instantiate(*tpl, ui::UIManager::GUIRoot()->transform());
    go->SetName(c.name);
    go->SetLayer(ui::UIManager::kUILayer);
    ASSERT_TRUE(Run(std::string("refreshed = GameObject.Find('") + c.name + R"('):GetComponent("PrefabHelper")
                     filled = "" again = true
                     refreshed.onInitializeItemLua = function(item, index, extra)
                       filled = filled .. (filled == "" and "" or " ") .. index .. ":" .. extra
                       if again then again = false refreshed:CheckAndCreateObjs()" +
                    std::to_string(c.latest) + R"(, 2) end
                     end
                     refreshed:CheckAndCreateObjs()" + std::to_string(c.first) + ", 1)"));
    EXPECT_EQ(String("filled"), c.filled);
    int shown = 0;
    for (int i = 0; i < go->transform()->childCount(); ++i)
      shown += go->transform()->GetChild(i)->gameObject()->activeSelf() ? 1 : 0;
    EXPECT_EQ(shown, c.latest);
    for (int i = 0; i < c.latest && i < go->transform()->childCount(); ++i)
      EXPECT_TRUE(go->transform()->GetChild(i)->gameObject()->activeSelf()) << i;
    ASSERT_TRUE(Run(std::string("refreshed = nil GameObject.Destroy(GameObject.Find('") + c.name + "'))"));
    Step();
  }
}
