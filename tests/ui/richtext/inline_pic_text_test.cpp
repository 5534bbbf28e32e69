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
    text->fontSize = 20;  // 10 per narrow character, 23 per line
    text->onHrefClick().AddListener([this](const std::string& target) { pressed.push_back(target); });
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

  GameObject* canvas = nullptr;
  InlinePicText* text = nullptr;
  std::vector<std::string> pressed;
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
  // "go " is 30 wide: the link text covers x -170 to -130 on the first line.
  ASSERT_EQ(text->hrefs().size(), 1u);
  ASSERT_EQ(text->hrefs()[0].boxes.size(), 1u);
  EXPECT_EQ(text->hrefs()[0].boxes[0], (Rect{-170.0f, 77.0f, 40.0f, 23.0f}));
  struct Case {
    const char* name;
    Vector2 at;
    bool hits;
  } cases[] = {
      {"inside", {-150, 88}, true},          {"on the left edge", {-170, 88}, true},
      {"on the bottom edge", {-150, 77}, true}, {"on the right edge", {-130, 88}, false},
      {"on the top edge", {-150, 100}, false},  {"before the link", {-180, 88}, false},
      {"the next line", {-150, 70}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pressed.clear();
    PressAt(c.at);
    EXPECT_EQ(pressed, c.hits ? std::vector<std::string>{"https://a.example"} : std::vector<std::string>{});
  }
  // A tap of the player's, through the event system.
  pressed.clear();
  engine::Input::InjectTap(0, Screen({-150, 88}));
  Step();
  EXPECT_EQ(pressed, (std::vector<std::string>{"https://a.example"}));
}

TEST_F(InlinePicTextTest, AWrappedLinkHasOneRectanglePerLineAndEitherReportsIt) {
  text->rectTransform()->SetSizeDelta({100, 200});  // ten narrow characters a line, from x -50
  text->set_text("aaaaaaa<a href=w>bbbbbb</a> <a href=v>c</a>");
  ASSERT_EQ(text->hrefs().size(), 2u);
  const auto& boxes = text->hrefs()[0].boxes;
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], (Rect{20.0f, 77.0f, 30.0f, 23.0f}));
  EXPECT_EQ(boxes[1], (Rect{-50.0f, 54.0f, 30.0f, 23.0f}));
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
  text->onHrefClick().AddListener([this](const std::string&) { text->set_text("gone"); });
  PressAt({-195, 90});
  PressAt({-195, 90});
  EXPECT_EQ(pressed, (std::vector<std::string>{"first", "second", "second"}));
}

TEST_F(InlinePicTextTest, MeasuresTakeNoRoomForLinkMarkup) {
  text->rectTransform()->SetSizeDelta({100, 200});
  const std::string target(200, 'x');
  text->set_text("<a href=https://" + target + ">five!</a>");
  EXPECT_FLOAT_EQ(text->preferredWidth(), 50.0f);
  EXPECT_FLOAT_EQ(text->preferredHeight(), 23.0f);
  // The layout asks the text through the engine's text measures.
  EXPECT_FLOAT_EQ(engine::LayoutUtility::GetPreferredHeight(text->rectTransform()), 23.0f);
  text->set_text("<a href=u>twelve chars</a>");
  EXPECT_FLOAT_EQ(text->preferredHeight(), 46.0f) << "the link text wraps as text does";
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
  EXPECT_EQ(copied->hrefs()[0].boxes[0], (Rect{-7.5f, -17.25f, 15.0f, 34.5f}));
}

}  // namespace
