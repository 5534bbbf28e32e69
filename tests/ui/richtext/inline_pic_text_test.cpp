// The text with links on real engine frames under a screen canvas: the
// display text and link records it makes of its markup, the rectangles of
// its links as the engine lays the text out, the presses that raise its link
// event (taps injected where the player sees the link), its measures, and
// its kind in templates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/input/input.h"
#include "engine/objects/object.h"
#include "engine/core/resets.h"
#include "engine/objects/template.h"
#include "engine/text/raw_font.h"
#include "engine/ui/ui.h"
#include "ui/richtext/inline_pic_text.h"

namespace {

using engine::GameObject;
using engine::Rect;
using engine::Vector2;
using ui::InlinePicText;

class InlinePicTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetWorld();
    ui::RegisterRichTextComponents();
    engine::Screen::SetResolution(800, 600);
    canvas = GameObject::Create("Canvas", true);
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::GraphicRaycaster>();
    // 400 x 200 at the screen centre: its own space runs from (-200, -100)
    // to (200, 100), screen pixel (400 + x, 300 + y).
    GameObject* go = GameObject::Create("Text_Content", true);
    go->transform()->SetParent(canvas->transform(), false);
    go->rectTransform()->SetSizeDelta({400, 200});
    text = go->AddComponent<InlinePicText>();
    text->fontSize = 20;
    text->onHrefClick()->AddListener([this](const std::string& target) { pressed.push_back(target); });
  }
  void TearDown() override { engine::ResetWorld(); }
  static void Step() { engine::Engine::Get().Step(1.0f / 60.0f); }
  static Vector2 Screen(Vector2 local) { return {400.0f + local.x, 300.0f + local.y}; }
  // A press at a point of the text's own space, as the event system hands it over.
  void PressAt(Vector2 local) {
    engine::PointerEventData e;
    e.position = Screen(local);
    text->OnPointerClick(e);
  }

  // The box a run of the display text covers on a line: from the pen at its
  // first byte to the pen at its end, through the line's pitch from `top`.
  Rect RunBox(const std::string& display, std::size_t from, std::size_t to, float lineX, float top,
              float size = 20.0f) {
    const float x0 = raw.PenAt(display, from, size), x1 = raw.PenAt(display, to, size);
    const float pitch = raw.Pitch(size);
    return Rect{lineX + x0, top - pitch, x1 - x0, pitch};
  }
  static void ExpectNear(const Rect& a, const Rect& b) {
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.width, b.width, 1e-3f);
    EXPECT_NEAR(a.height, b.height, 1e-3f);
  }

  GameObject* canvas = nullptr;
  InlinePicText* text = nullptr;
  std::vector<std::string> pressed;
  enginetest::RawFont raw;
};

struct Link {
  std::string name;
  int start, end;
  friend bool operator==(const Link&, const Link&) = default;
};

TEST_F(InlinePicTextTest, DisplayTextAndLinkRecords) {
  struct Case {
    const char* name;
    std::string text;
    std::string display;
    std::vector<Link> links;
  };
  const Case cases[] = {
      {"a link between texts", "ab<a href=x>cd</a>e", "abcde", {{"x", 8, 15}}},
      {"no markup", "plain text", "plain text", {}},
      {"empty", "", "", {}},
      {"an empty link text", "<a href=x></a>tail", "tail", {{"x", 0, -1}}},
      {"two links", "1<a href=u1>A</a>2<a href=u2>B</a>", "1A2B", {{"u1", 4, 7}, {"u2", 12, 15}}},
      {"wide characters count one unit each", "公告<a href=https://x>详情</a>", "公告详情", {{"https://x", 8, 15}}},
      {"a character beyond the basic plane counts two", "\xF0\x9F\x98\x80<a href=x>y</a>", "\xF0\x9F\x98\x80y",
       {{"x", 8, 11}}},
      {"a blank in the target: no link", "<a href=a b>t</a>", "<a href=a b>t</a>", {}},
      {"an ideographic space in the target: no link", "<a href=a\u3000b>t</a>", "<a href=a\u3000b>t</a>", {}},
      {"a no-break space in the target: no link", "<a href=a\u00A0b>t</a>", "<a href=a\u00A0b>t</a>", {}},
      {"a line separator in the target: no link", "<a href=a\u2028b>t</a>", "<a href=a\u2028b>t</a>", {}},
      {"an ideographic comma is part of the target", "<a href=a\u3001b>t</a>", "t", {{"a\u3001b", 0, 3}}},
      {"an empty target: no link", "<a href=>t</a>", "<a href=>t</a>", {}},
      {"never closed: no link", "<a href=x>open", "<a href=x>open", {}},
      {"quotes are part of the target", "<a href=\"https://q\">q</a>", "q", {{"\"https://q\"", 0, 3}}},
      {"the link text may span lines", "<a href=x>a\nb</a>", "a\nb", {{"x", 0, 11}}},
      {"other markup stays", "<a href=x><b>B</b></a>", "<b>B</b>", {{"x", 0, 31}}},
      {"the first closing tag ends the link", "<a href=x>y</a></a>", "y</a>", {{"x", 0, 3}}},
      {"a failed opening before a good one", "<a href=x y><a href=z>w</a>", "<a href=x y>w", {{"z", 48, 51}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    text->set_text(c.text);
    EXPECT_EQ(text->displayText(), c.display);
    std::vector<Link> got;
    for (const ui::HrefInfo& h : text->hrefs()) got.push_back({h.name, h.startIndex, h.endIndex});
    EXPECT_EQ(got, c.links);
  }
}

TEST_F(InlinePicTextTest, APressOnALinkRaisesItsTarget) {
  text->set_text("go <a href=https://a.example>here</a> now");
  // The link text covers "here" of "go here now" on the first line.
  ASSERT_EQ(text->hrefs().size(), 1u);
  ASSERT_EQ(text->hrefs()[0].boxes.size(), 1u);
  const Rect box = text->hrefs()[0].boxes[0];
  ExpectNear(box, RunBox("go here now", 3, 7, -200, 100));
  const Vector2 c = box.center();
  struct Case {
    const char* name;
    Vector2 at;
    bool hits;
  } cases[] = {
      {"inside", c, true},
      {"on the left edge", {box.xMin(), c.y}, true},
      {"on the bottom edge", {c.x, box.yMin()}, true},
      {"on the right edge", {box.xMax(), c.y}, false},
      {"on the top edge", {c.x, box.yMax()}, false},
      {"before the link", {box.xMin() - 5, c.y}, false},
      {"the next line", {c.x, box.yMin() - 5}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pressed.clear();
    PressAt(c.at);
    EXPECT_EQ(pressed, c.hits ? std::vector<std::string>{"https://a.example"} : std::vector<std::string>{});
  }
  // A tap of the player's, through the event system.
  pressed.clear();
  engine::Input::InjectTap(0, Screen(c));
  Step();
  EXPECT_EQ(pressed, (std::vector<std::string>{"https://a.example"}));
}

TEST_F(InlinePicTextTest, AWrappedLinkHasOneRectanglePerLineAndEitherReportsIt) {
  text->rectTransform()->SetSizeDelta({100, 200});  // from x -50
  text->set_text("aaaaaaa<a href=w>bbbbbb</a> <a href=v>c</a>");
  ASSERT_EQ(text->hrefs().size(), 2u);
  const auto& boxes = text->hrefs()[0].boxes;
  ASSERT_EQ(boxes.size(), 2u);
  // The word has no place to break: it breaks after the last letter that fits.
  const std::string display = "aaaaaaabbbbbb c";
  std::size_t split = 7;
  while (split < 13 && raw.PenAt(display, split + 1, 20.0f) <= 100.0f + 1e-3f) ++split;
  ASSERT_LT(split, 13u);
  const float pitch = raw.Pitch(20.0f);
  ExpectNear(boxes[0], RunBox(display, 7, split, -50, 100));
  const Rect second = RunBox(display, split, 13, -50, 100 - pitch);
  ExpectNear(boxes[1], Rect{-50, second.y, second.width, second.height});
  PressAt(boxes[0].center());
  PressAt(boxes[1].center());
  // The second link follows on the second line.
  PressAt(text->hrefs()[1].boxes.at(0).center());
  EXPECT_EQ(pressed, (std::vector<std::string>{"w", "w", "v"}));
}

TEST_F(InlinePicTextTest, PressesBeforeAnyLinkOrAfterTheTextChangedFindTheCurrentLinks) {
  PressAt({-190, 90});
  EXPECT_TRUE(pressed.empty());
  text->set_text("<a href=first>x</a>");
  PressAt({-195, 90});
  text->set_text("<a href=second>x</a>");
  PressAt({-195, 90});
  EXPECT_EQ(pressed, (std::vector<std::string>{"first", "second"}));
  // A listener that changes the text while it runs.
  text->onHrefClick()->AddListener([this](const std::string&) { text->set_text("gone"); });
  PressAt({-195, 90});
  PressAt({-195, 90});
  EXPECT_EQ(pressed, (std::vector<std::string>{"first", "second", "second"}));
}

TEST_F(InlinePicTextTest, MeasuresTakeNoRoomForLinkMarkup) {
  text->rectTransform()->SetSizeDelta({100, 200});
  const std::string target(200, 'x');
  text->set_text("<a href=https://" + target + ">five!</a>");
  const float pitch = raw.Pitch(20.0f);
  EXPECT_NEAR(text->preferredWidth(), raw.Advance("five!", 20.0f), 1e-3f);
  EXPECT_NEAR(text->preferredHeight(), pitch, 1e-3f);
  // The layout asks the text through the engine's text measures.
  EXPECT_NEAR(engine::LayoutUtility::GetPreferredHeight(text->rectTransform()), pitch, 1e-3f);
  ASSERT_GT(raw.Advance("twelve chars", 20.0f), 100.0f);
  text->set_text("<a href=u>twelve chars</a>");
  EXPECT_NEAR(text->preferredHeight(), 2 * pitch, 1e-3f) << "the link text wraps as text does";
}

// Room made for a line (as a typewriter makes it) changes no text, and a
// text then assigned step by step into that room is laid out, measured and
// drawn as itself at every step, the stored text kept through each mesh fill.
TEST_F(InlinePicTextTest, ATextGrowingInItsReservedRoomIsLaidOutAsItselfAtEveryStep) {
  text->set_text("keep");
  EXPECT_NEAR(text->preferredWidth(), raw.Advance("keep", 20.0f), 1e-3f);
  text->ReserveText(64);
  EXPECT_EQ(text->text(), "keep");
  EXPECT_EQ(text->displayText(), "keep");
  const std::string line = "ab <a href=u>cd</a> ef";
  const std::string shownAt[] = {"a", "ab", "ab <a href=u>c</a>", "ab <a href=u>cd</a>", line};
  const std::string displayAt[] = {"a", "ab", "ab c", "ab cd", "ab cd ef"};
  for (std::size_t i = 0; i < std::size(shownAt); ++i) {
    SCOPED_TRACE(shownAt[i]);
    text->AssignText(shownAt[i]);
    text->SetVerticesDirty();
    Step();
    EXPECT_EQ(text->text(), shownAt[i]);
    EXPECT_EQ(text->displayText(), displayAt[i]);
    EXPECT_NEAR(text->preferredWidth(), raw.Advance(displayAt[i], 20.0f), 1e-3f);
  }
}

TEST_F(InlinePicTextTest, TemplatesCarryItAsAText) {
  auto t = engine::Template::Parse(R"({"name":"Notice","rect":true,"sizeDelta":[300,100],"components":[
      {"type":"InlinePicText","text":"<a href=https://t>t</a>","fontSize":30,"alignment":4,"raycastTarget":true}]})");
  ASSERT_TRUE(t);
  GameObject* go = GameObject::Instantiate(*t, canvas->transform());
  auto* made = go->GetComponent<InlinePicText>();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->fontSize, 30);
  EXPECT_EQ(made->alignment, engine::TextAnchor::MiddleCenter);
  EXPECT_EQ(made->displayText(), "t");
  // A copy is a rich text too.
  GameObject* copy = GameObject::Instantiate(go, canvas->transform());
  auto* copied = copy->GetComponent<InlinePicText>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->text(), "<a href=https://t>t</a>");
  // Centred: the one character stands at the rect's middle.
  ASSERT_EQ(copied->hrefs().at(0).boxes.size(), 1u);
  const float w = raw.Advance("t", 30.0f), pitch = raw.Pitch(30.0f);
  ExpectNear(copied->hrefs()[0].boxes[0], Rect{-w / 2, -pitch / 2, w, pitch});
}

}  // namespace
