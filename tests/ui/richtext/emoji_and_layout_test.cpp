// The emoji text's mesh and links on the engine's text layout (quads, uv1
// cells, the line closing up, link rectangles on the drawn quads, presses),
// the emoji index's table reading, the colour alpha adapter, the grid
// view's cell fitting, the item grid and the one-by-one display.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/core/debug.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/template.h"
#include "engine/objects/transform.h"
#include "engine/text/text_layout.h"
#include "engine/ui/graphics.h"
#include "engine/ui/layout.h"
#include "engine/ui_fixture.h"
#include "ui/richtext/emoji_config_utils.h"
#include "ui/richtext/emoji_text.h"
#include "ui/richtext/inline_pic_text.h"
#include "ui/richtext/layout_helpers.h"
#include "ui/richtext/prefab_helper.h"
#include "ui/richtext/preferred_auto_size.h"
#include "ui/richtext/text_alpha_adapter.h"
#include "ui/richtext/ui_display_one_by_one.h"

namespace {

using engine::GameObject;
using engine::Vector2;
using ui::EmojiConfigUtils;
using ui::EmojiText;

constexpr const char* kTable = R"([
  {"Key": "[k]", "X": 0.25, "Y": 0.75, "Size": 0.25},
  {"Key": "[smile]", "X": "0.5", "Y": "0.5", "Size": "0.125", "Other": 1}
])";

class RichText : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ui::RegisterRichTextComponents();
    EmojiConfigUtils::Index index;
    std::string error;
    ASSERT_TRUE(EmojiConfigUtils::Parse(kTable, index, error)) << error;
    EmojiConfigUtils::SetIndex(std::move(index));
    GameObject* go = AddRect(canvasObject, "Text", {0, 0}, {400, 200});
    text = go->AddComponent<EmojiText>();
    text->fontSize = 20;
  }
  // The layout's own quads of a display text, as the text lays it out.
  std::vector<engine::Vector3> Plain(const std::string& s) const {
    std::vector<engine::Vector3> v;
    engine::TextLayout::Generate(s, text->generationSettings(), v);
    return v;
  }
  EmojiText* text = nullptr;
};

TEST_F(RichText, EmojiIndexReadsItsTableAndRefusesFaults) {
  EmojiConfigUtils::Index index;
  std::string error;
  ASSERT_TRUE(EmojiConfigUtils::Parse(kTable, index, error));
  ASSERT_EQ(index.size(), 2u);
  EXPECT_EQ(index.at("[smile]").x, 0.5f);  // numbers given as strings
  EXPECT_EQ(index.at("[smile]").size, 0.125f);
  EXPECT_EQ(index.at("[k]").len, 0);
  EXPECT_EQ(index.count("[K]"), 0u);  // keys are case-sensitive
  struct Case {
    const char* json;
    std::size_t kept;
  };
  const Case faults[] = {
      {"not json", 0},
      {R"([{"Key":"[a]","X":0,"Y":0,"Size":1},{"Key":"[a]","X":1,"Y":1,"Size":1}])", 1},
      {R"([{"Key":"[a]","X":0,"Y":0,"Size":1},{"Key":"[b]","X":0,"Y":0}])", 1},
      {R"([{"Key":"[a]","X":"zero","Y":0,"Size":1}])", 0},
      // Numbers beyond single precision are refused, not read as infinity,
      // as numbers and as strings; so are infinities and NaN in a string.
      {R"([{"Key":"[a]","X":0,"Y":0,"Size":1},{"Key":"[b]","X":1e39,"Y":0,"Size":1}])", 1},
      {R"([{"Key":"[a]","X":0,"Y":-3.5e38,"Size":1}])", 0},
      {R"([{"Key":"[a]","X":"1e39","Y":0,"Size":1}])", 0},
      {R"([{"Key":"[a]","X":0,"Y":0,"Size":"inf"}])", 0},
      {R"([{"Key":"[a]","X":0,"Y":0,"Size":"nan"}])", 0},
      {R"([{"Key":"[a]","X":0,"Y":0,"Size":1e400}])", 0},
  };
  for (const Case& c : faults) {
    EmojiConfigUtils::Index partial;
    EXPECT_FALSE(EmojiConfigUtils::Parse(c.json, partial, error)) << c.json;
    EXPECT_EQ(partial.size(), c.kept) << c.json;
  }
  // A table the update brings nested deep (a key that is no text is
  // printed for the index) is refused as it is read; one of 200 levels reads.
  {
    const auto keyed = [](int depth) {
      return R"([{"Key":"[a]","X":0,"Y":0,"Size":1},{"Key":)" + std::string(depth, '[') + std::string(depth, ']') +
             R"(,"X":0,"Y":0,"Size":1}])";
    };
    EmojiConfigUtils::Index deep;
    EXPECT_FALSE(EmojiConfigUtils::Parse(keyed(500000), deep, error));
    EXPECT_TRUE(deep.empty());
    EXPECT_NE(error.find("deeper than"), std::string::npos) << error;
    EmojiConfigUtils::Index shallow;
    EXPECT_TRUE(EmojiConfigUtils::Parse(keyed(200), shallow, error)) << error;
    EXPECT_EQ(shallow.size(), 2u);
  }

  // The largest single-precision number is read as itself.
  {
    EmojiConfigUtils::Index big;
    ASSERT_TRUE(EmojiConfigUtils::Parse(R"([{"Key":"[a]","X":3.4028234e38,"Y":"-3.4028234e38","Size":1}])", big, error))
        << error;
    EXPECT_EQ(big.at("[a]").x, std::numeric_limits<float>::max());
    EXPECT_EQ(big.at("[a]").y, -std::numeric_limits<float>::max());
  }

  // A number given as text may group the digits of its integer part.
  {
    EmojiConfigUtils::Index grouped;
    ASSERT_TRUE(EmojiConfigUtils::Parse(R"([{"Key":"[a]","X":"1,234.5","Y":" -12,000 ","Size":"1,000e-3"}])", grouped,
                                        error))
        << error;
    EXPECT_EQ(grouped.at("[a]").x, 1234.5f);
    EXPECT_EQ(grouped.at("[a]").y, -12000.0f);
    EXPECT_EQ(grouped.at("[a]").size, 1.0f);
    EmojiConfigUtils::Index refused;
    EXPECT_FALSE(EmojiConfigUtils::Parse(R"([{"Key":"[a]","X":"0.5,5","Y":0,"Size":1}])", refused, error))
        << "no separator after the point";
  }

  // The JSON literal null: no table, and the reader's message.
  {
    engine::LogCapture log;
    EmojiConfigUtils::Index none;
    EXPECT_TRUE(EmojiConfigUtils::Parse(" null ", none, error));
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "Json.Deserialize出错，得到null，请检查配置格式！！"));
  }

  // Without the table's resources an access finds an empty index and leaves
  // it unread, to be read once they are there.
  EmojiConfigUtils::Clear();
  EXPECT_TRUE(EmojiConfigUtils::EmojiIndex().empty());
  EXPECT_FALSE(EmojiConfigUtils::IsBuilt());
}

TEST_F(RichText, AKnownNameIsOneSquareQuadAndTheLineClosesUp) {
  text->set_text("ab[k]cd");
  const std::vector<engine::Vector3> plain = Plain("ab[k]cd");
  ASSERT_EQ(plain.size(), 28u);
  const auto& mesh = text->mesh().vertices();
  ASSERT_EQ(text->quadCount(), 5);  // a, b, the emoji, c, d
  EXPECT_TRUE(text->IsEmojiQuad(2));
  EXPECT_FALSE(text->IsEmojiQuad(3));
  // The emoji stands on the bracket's quad (plain vertices 8..11), square.
  const float left = plain[8].x, top = plain[8].y, bottom = plain[11].y, side = top - bottom;
  const engine::UIVertex* e = &mesh[8];
  EXPECT_EQ(e[0].position.x, left);
  EXPECT_EQ(e[0].position.y, bottom);
  EXPECT_EQ(e[2].position.x, left + side);
  EXPECT_EQ(e[2].position.y, top);
  // Its atlas cell, drawn in by a sixty-fourth of its side.
  const float inset = 0.25f / 64.0f;
  EXPECT_EQ(Vector2(e[0].uv1), Vector2(0.25f + inset, 0.75f + inset));
  EXPECT_EQ(Vector2(e[1].uv1), Vector2(0.5f - inset, 0.75f + inset));
  EXPECT_EQ(Vector2(e[2].uv1), Vector2(0.5f - inset, 1.0f - inset));
  EXPECT_EQ(Vector2(e[3].uv1), Vector2(0.25f + inset, 1.0f - inset));
  // c starts at the emoji's right edge, d at its usual distance after c.
  EXPECT_FLOAT_EQ(mesh[12].position.x, left + side);
  EXPECT_FLOAT_EQ(mesh[16].position.x - mesh[12].position.x, plain[24].x - plain[20].x);
  EXPECT_EQ(Vector2(mesh[0].uv1), Vector2(0.0f));
  // An unknown name, or rich text off, stays characters.
  text->set_text("ab[q]cd");
  EXPECT_EQ(text->quadCount(), 7);
  text->set_text("ab[k]cd");
  text->supportRichText = false;
  text->SetVerticesDirty();
  EXPECT_EQ(text->quadCount(), 7);
}

// The quads are the graphic's own mesh, built on the UI mesh path: what the
// mesh modifiers on the object rewrite and what a colour change rebuilds.
TEST_F(RichText, TheQuadsAreTheGraphicsMeshInTheTextsColour) {
  text->set_text("ab[k]cd");
  text->color = engine::Color(1.0f, 0.0f, 0.0f, 1.0f);
  const engine::VertexHelper::Vertices seen = text->mesh().vertices();
  const engine::VertexHelper& vh = static_cast<engine::Graphic*>(text)->mesh();
  ASSERT_EQ(vh.currentVertCount(), 20);
  EXPECT_EQ(vh.currentIndexCount(), 30);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(vh.vertices()[i].position, seen[i].position);
    EXPECT_EQ(Vector2(vh.vertices()[i].uv1), Vector2(seen[i].uv1));
    EXPECT_EQ(vh.vertices()[i].color, (engine::Color32{255, 0, 0, 255}));
  }
  const int builds = text->meshBuilds();
  text->mesh();
  EXPECT_EQ(text->meshBuilds(), builds) << "an unchanged text is not built again";
  text->color = engine::Color(0.0f, 0.0f, 1.0f, 1.0f);
  EXPECT_EQ(static_cast<engine::Graphic*>(text)->mesh().vertices()[0].color, (engine::Color32{0, 0, 255, 255}));
  EXPECT_EQ(text->mesh().vertices().size(), seen.size());
}

TEST_F(RichText, ALinkAfterAnEmojiCoversItsOwnCharactersAndAnswersItsPress) {
  text->IsHandleHref = true;
  text->set_text("ab[k]<a href=shop>cd</a>!");
  EXPECT_EQ(text->displayText(), "ab[k]cd!");
  ASSERT_EQ(text->hrefs().size(), 1u);
  const ui::HrefInfo& h = text->hrefs()[0];
  EXPECT_EQ(h.startIndex, 20);
  EXPECT_EQ(h.endIndex, 27);
  ASSERT_EQ(h.boxes.size(), 1u);
  const auto& mesh = text->mesh().vertices();
  // c and d as drawn (quads 3 and 4), not where the plain layout has them.
  EXPECT_FLOAT_EQ(h.boxes[0].x, mesh[12].position.x);
  EXPECT_FLOAT_EQ(h.boxes[0].x + h.boxes[0].width, mesh[17].position.x);
  std::vector<std::string> pressed;
  text->HrefClickAction = [&](const std::string& t) { pressed.push_back(t); };
  engine::PointerEventData e;
  e.position = At(h.boxes[0].center().x, h.boxes[0].center().y);
  text->OnPointerClick(e);
  // A point where the plain layout has the link's text but the drawn mesh
  // has something else (the emoji or the "!", as the square is wider or
  // narrower than its name): not the link.
  const std::vector<engine::Vector3> plain = Plain("ab[k]cd!");
  const float plainLeft = plain[20].x, plainRight = plain[25].x;
  const float drawnLeft = h.boxes[0].x, drawnRight = h.boxes[0].x + h.boxes[0].width;
  const float outside = plainLeft + 1.0f < drawnLeft ? plainLeft + 1.0f : plainRight - 1.0f;
  ASSERT_TRUE(outside < drawnLeft || outside > drawnRight) << "the drawn link lies where the plain one does";
  e.position = At(outside, h.boxes[0].center().y);
  text->OnPointerClick(e);
  EXPECT_EQ(pressed, std::vector<std::string>{"shop"});
  // Without link handling the text is not a hit for the raycaster.
  text->IsHandleHref = false;
  EXPECT_FALSE(text->IsRaycastLocationValid(At(0, 0), nullptr));
}

TEST_F(RichText, PreferredSizesMeasureTheDisplayTextUnderTheTextsOwnSettings) {
  const std::string shown = "abc [smile] and a line long enough to wrap more than once at this width";
  text->lineSpacing = 1.5f;
  text->horizontalOverflow = engine::HorizontalWrapMode::Wrap;
  text->IsHandleHref = true;
  text->set_text("<a href=x>abc</a> [smile] and a line long enough to wrap more than once at this width");
  ASSERT_EQ(text->displayText(), shown);
  // A plain text of the same settings showing the display text: its width
  // unbounded, its height wrapped at the rectangle's width.
  auto plain = [&](const char* name, engine::HorizontalWrapMode overflow) {
    auto* t = AddRect(canvasObject, name, {0, 0}, {400, 200})->AddComponent<engine::Text>();
    t->fontSize = 20;
    t->lineSpacing = 1.5f;
    t->horizontalOverflow = overflow;
    t->set_text(shown);
    return t;
  };
  engine::Text* wide = plain("Plain", engine::HorizontalWrapMode::Overflow);
  EXPECT_FLOAT_EQ(text->preferredWidth(), wide->preferredWidth());
  engine::Text* wrapped = plain("Wrapped", engine::HorizontalWrapMode::Wrap);
  EXPECT_FLOAT_EQ(text->preferredHeight(), wrapped->preferredHeight());
  EXPECT_GT(wrapped->preferredHeight(), wide->preferredHeight()) << "the text wraps at this width";
}

TEST_F(RichText, AlphaAdapterGivesTagsTheTextAlphaAndLeavesPlainTextAlone) {
  struct Case {
    const char* in;
    float alpha;
    const char* out;
  };
  const Case cases[] = {
      {"<color=#ff0000>x</color>", 1.0f, "<color=#ff0000ff>x</color>"},
      {"<color=#ff0000>x</color>", 0.5f, "<color=#ff00007f>x</color>"},
      {"<color=#ff0000>x</color>", 0.05f, "<color=#ff00000c>x</color>"},
      {"<color=#ff0000>x</color>", 0.0f, "<color=#ff000000>x</color>"},
      {"<color=#ff0000>x</color>", 0.999f, "<color=#ff0000fe>x</color>"},
      {"<color=#ff000080>x</color>", 1.0f, "<color=#ff0000ff>x</color>"},
      {"<COLOR=#FF0000>x</COLOR>", 0.5f, "<COLOR=#FF00007f>x</COLOR>"},
      {"<color=#ff00001>x</color>", 0.5f, "<color=#ff00001>x</color>"},  // seven digits: kept whole
      {"color=#ff0000 and <color=#00ff00>y</color>", 0.5f, "color=#ff0000 and <color=#00ff007f>y</color>"},
      {"<color=red>x</color>", 0.5f, "<color=red>x</color>"},
      {"<color=#00ff00>a</color><color=#0000ff>b</color>", 0.5f,
       "<color=#00ff007f>a</color><color=#0000ff7f>b</color>"},
  };
  for (const Case& c : cases) EXPECT_EQ(ui::TextAlphaAdapter::WithTagAlpha(c.in, c.alpha), c.out) << c.in;
  // On a text: rewritten when the text or its alpha changes, not while disabled.
  GameObject* go = AddRect(canvasObject, "Label", {0, 0}, {100, 30});
  auto* label = go->AddComponent<engine::Text>();
  label->color.edit().a = 0.5f;
  label->set_text("<color=#ff0000>hi</color>");
  auto* adapter = go->AddComponent<ui::TextAlphaAdapter>();
  Step();
  EXPECT_EQ(label->text(), "<color=#ff00007f>hi</color>");
  label->color.edit().a = 1.0f;
  Step();
  EXPECT_EQ(label->text(), "<color=#ff0000ff>hi</color>");
  adapter->SetEnabled(false);
  label->color.edit().a = 0.0f;
  Step();
  EXPECT_EQ(label->text(), "<color=#ff0000ff>hi</color>");
}

TEST_F(RichText, GridViewFitsCellsWithSpacingAndMarginsAndRefusesZeroCounts) {
  struct Case {
    Vector2 rect, padding, spacing;
    int col, row;
    bool fits;
    Vector2 cell;
  };
  const Case cases[] = {
      {{600, 200}, {0, 0}, {0, 0}, 3, 2, true, {200, 100}},
      {{600, 200}, {0, 0}, {10, 0}, 3, 2, true, {580.0f / 3.0f, 100}},
      {{600, 200}, {20, 10}, {10, 10}, 3, 2, true, {(600 - 20 - 20) / 3.0f, (200 - 10 - 10) / 2.0f}},
      {{100, 100}, {0, 0}, {0, 0}, 3, 1, true, {100.0f / 3.0f, 100}},
      {{600, 200}, {0, 0}, {0, 0}, 0, 2, false, {}},
      {{600, 200}, {0, 0}, {0, 0}, 3, -1, false, {}},
  };
  for (const Case& c : cases) {
    const auto cell = ui::AutoLayoutGridView::CellSize(c.rect, c.padding, c.spacing, c.col, c.row);
    ASSERT_EQ(cell.has_value(), c.fits) << c.col << "x" << c.row;
    if (cell) {
      EXPECT_FLOAT_EQ(cell->x, c.cell.x);
      EXPECT_FLOAT_EQ(cell->y, c.cell.y);
    }
  }
  GameObject* go = AddRect(canvasObject, "Grid", {0, 0}, {600, 200});
  auto* grid = go->AddComponent<engine::GridLayoutGroup>();
  grid->spacing = {10, 10};
  grid->padding.left = grid->padding.right = 5;
  auto* view = go->AddComponent<ui::AutoLayoutGridView>();
  view->col = 2;
  view->row = 2;
  Step();
  EXPECT_EQ(grid->cellSize, Vector2(290, 95));
}

// The sale marker a backpack screen's items carry is a kind the templates
// may name: it builds, without a word, and does nothing.
TEST_F(RichText, TheSaleMarkerIsAKindATemplateMayCarry) {
  engine::LogCapture log;
  auto t = engine::Template::Parse(R"({"name": "Item", "components": [{"type": "BackPackItemSaleSelect"}]})");
  ASSERT_TRUE(t);
  GameObject* go = engine::Object::Instantiate(*t);
  ASSERT_NE(go, nullptr);
  EXPECT_NE(go->GetComponent<ui::BackPackItemSaleSelect>(), nullptr);
  Step();
  EXPECT_TRUE(log.lines().empty()) << log.lines().front().text;
}

TEST_F(RichText, ItemGridReusesChildrenCopiesTheTemplateAndSizesOneColumn) {
  GameObject* list = AddRect(canvasObject, "List", {0, 0}, {100, 10});
  GameObject* templ = AddRect(canvasObject, "Item", {0, 0}, {100, 40});
  auto* grid = list->AddComponent<engine::GridLayoutGroup>();
  grid->cellSize = {100, 40};
  grid->spacing = {0, 5};
  auto* helper = list->AddComponent<ui::PrefabHelper>();
  helper->prefabObj.set(templ->transform());
  helper->hasGrid = true;
  std::vector<std::string> calls;
  helper->onInitializeItem = [&](GameObject*, int i, int extra) {
    calls.push_back(std::to_string(i) + ":" + std::to_string(extra));
  };
  helper->CheckAndCreateObjs(3, 7);
  EXPECT_EQ(list->transform()->childCount(), 3);
  EXPECT_EQ(calls, (std::vector<std::string>{"0:7", "1:7", "2:7"}));
  EXPECT_EQ(list->rectTransform()->sizeDelta().y, 3 * 45 - 5);
  calls.clear();
  helper->CheckAndCreateObjs(1);
  EXPECT_EQ(calls, std::vector<std::string>{"0:0"});
  EXPECT_FALSE(list->transform()->GetChild(1)->gameObject()->activeSelf());
  EXPECT_EQ(list->transform()->childCount(), 3);
}

TEST_F(RichText, OneByOneShowsEachItemForItsIntervalAndRefusesStrangers) {
  GameObject* stage = AddRect(canvasObject, "Stage", {0, 0}, {100, 100});
  GameObject* templ = AddRect(canvasObject, "Item", {0, 0}, {10, 10});
  GameObject* stranger = AddRect(canvasObject, "Stranger", {0, 0}, {10, 10});
  stage->SetActive(false);
  auto* show = stage->AddComponent<ui::UIDisplayOneByOne>();
  show->Prefab.set(templ->transform());
  show->MiniInterval = 1.0f;
  stage->SetActive(true);  // its pool is built when it wakes
  std::vector<float> at;
  show->OnShowItem = [&](GameObject*) { at.push_back(engine::Time::time()); };
  for (int i = 0; i < 20; ++i) Step(0.1f);
  const float start = engine::Time::time();
  show->ShowOne();
  show->ShowOne();
  show->ShowOne();
  show->ShowOne();
  for (int i = 0; i < 45; ++i) Step(0.1f);
  ASSERT_EQ(at.size(), 4u);
  // One a second: none replaced the moment it appeared.
  for (std::size_t i = 1; i < at.size(); ++i) EXPECT_GE(at[i] - at[i - 1], 1.0f - 1e-3f) << i;
  EXPECT_NEAR(at[0], start, 1e-4f);
  EXPECT_FALSE(show->Recycle(stranger));
  EXPECT_TRUE(stranger->activeSelf());
  EXPECT_EQ(show->pool()->GetAllCount(), 2);
}

}  // namespace

namespace {

TEST_F(RichText, PreferredSizeSumsTheTextsItHoldsPlusTheOffset) {
  GameObject* box = AddRect(canvasObject, "Box", {0, 0}, {10, 10});
  GameObject* a = AddRect(box, "A", {0, 0}, {500, 100});
  GameObject* b = AddRect(box, "B", {0, 0}, {500, 100});
  auto* ta = a->AddComponent<engine::Text>();
  auto* tb = b->AddComponent<engine::Text>();
  ta->fontSize = tb->fontSize = 20;
  ta->set_text("abcd");
  tb->set_text("ab");
  auto* fit = box->AddComponent<ui::PreferredAutoSize>();
  fit->FindText = true;
  fit->ApplyWidth = true;
  fit->ApplyHeight = true;
  fit->Offset = {10, 4};
  fit->DelayUpdate = false;
  fit->ForceUpdate();  // as a template's settings are there when it is made
  const float w = ta->preferredWidth() + tb->preferredWidth(), h = ta->preferredHeight() + tb->preferredHeight();
  EXPECT_EQ(box->rectTransform()->sizeDelta(), Vector2(w + 10, h + 4));
  // An axis that does not follow keeps its default, plus the offset.
  fit->ApplyHeight = false;
  fit->DefaultSize = {0, 40};
  fit->UpdateSize();
  EXPECT_EQ(box->rectTransform()->sizeDelta(), Vector2(w + 10, 44));
}

}  // namespace
