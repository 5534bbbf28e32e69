/*
 * Checks where a vertical list and a grid place their children, and what size a content fitter
 * gives a list or a text. Each test builds rects on the fixture's canvas or from a template, lets
 * Step or a forced rebuild run the layout, then measures the result with two helpers that compare
 * world corners. Children start at the same position, so the offsets measured come from the group.
 * Expected numbers are sums of padding, sizes and spacing, or widths and pitches taken from the
 * raw font.
 */
#include <gtest/gtest.h>

#include "engine/core/debug.h"
#include "engine/objects/object.h"
#include "engine/objects/template.h"
#include "engine/text/raw_font.h"
#include "engine/ui_fixture.h"

namespace {

using engine::GameObject;
using engine::RectTransform;

// The insets are differences of world corners, so they hold wherever the parent stands and
// whatever pivots are used. They equal canvas units only while the canvas is neither scaled nor
// rotated.
class LayoutTest : public uitest::UiTest {
 protected:
  // Distance of the child's top edge below the parent's top edge, and of its left edge from the parent's left.
  static float TopInset(const GameObject* parent, const GameObject* child) {
    engine::Vector3 p[4], c[4];
    parent->rectTransform()->GetWorldCorners(p);
    child->rectTransform()->GetWorldCorners(c);
    // Corner 1 is the top left one. World y grows upwards, so a child below its parent's top edge
    // gives a positive inset.
    return p[1].y - c[1].y;
  }
  static float LeftInset(const GameObject* parent, const GameObject* child) {
    engine::Vector3 p[4], c[4];
    parent->rectTransform()->GetWorldCorners(p);
    child->rectTransform()->GetWorldCorners(c);
    // Corner 0 is the bottom left one; a positive result means the child starts to the right of
    // the parent's left edge.
    return c[0].x - p[0].x;
  }
};

TEST_F(LayoutTest, VerticalGroupStacksChildrenAndFitterSizesTheContainer) {
  GameObject* list = AddRect(canvasObject, "List", {0, 0}, {200, 300});
  auto* group = list->AddComponent<engine::VerticalLayoutGroup>();
  // The order of the sides is left, right, top, bottom, so this pads 10 on the left and 10 at the
  // top.
  group->padding = {10, 0, 10, 0};
  group->spacing = 5;
  // With control and expansion off, the children keep the sizes they were made with, and the
  // offsets below follow from those heights alone.
  group->childControlWidth = group->childControlHeight = false;
  group->childForceExpandWidth = group->childForceExpandHeight = false;
  GameObject* items[4];
  const float heights[] = {20, 30, 40, 50};
  for (int i = 0; i < 4; ++i) items[i] = AddRect(list, "I" + std::to_string(i), {0, 0}, {100, heights[i]});
  items[2]->SetActive(false);                                           // inactive: not placed
  items[3]->AddComponent<engine::LayoutElement>()->ignoreLayout = true;  // ignored: not placed
  // Added after the two skipped children, so a slot or a spacing wrongly kept for either of them
  // would push this one down.
  GameObject* last = AddRect(list, "Last", {0, 0}, {100, 10});
  Step();
  // The top padding gives 10, then 10 + 20 + 5 = 35, then 35 + 30 + 5 = 70.
  EXPECT_FLOAT_EQ(TopInset(list, items[0]), 10.0f);
  EXPECT_FLOAT_EQ(TopInset(list, items[1]), 35.0f);
  EXPECT_FLOAT_EQ(TopInset(list, last), 70.0f);
  EXPECT_FLOAT_EQ(LeftInset(list, items[1]), 10.0f);
  // Three placed children have two gaps between them, which makes 80 in all.
  EXPECT_FLOAT_EQ(engine::LayoutUtility::GetPreferredHeight(list->rectTransform()), 10 + 20 + 30 + 10 + 2 * 5.0f);

  auto* fit = list->AddComponent<engine::ContentSizeFitter>();
  fit->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
  // Rebuilds at once, without waiting for a frame. The list shrinks from 300 to 80, but the inset
  // of its last child is relative to the list's top and stays 70.
  engine::LayoutRebuilder::ForceRebuildLayoutImmediate(list->rectTransform());
  EXPECT_FLOAT_EQ(list->rectTransform()->rect().height, 80.0f);
  EXPECT_FLOAT_EQ(TopInset(list, last), 70.0f);

  // Centred children, controlled and expanded across the group.
  group->childAlignment = engine::TextAnchor::UpperCenter;
  // Both flags are set: control lets the group write the width, and expansion hands out the free
  // space, so a child made 100 wide grows to 190.
  group->childControlWidth = true;
  group->childForceExpandWidth = true;
  Step();
  EXPECT_FLOAT_EQ(items[0]->rectTransform()->rect().width, 190.0f);  // 200 minus the left padding
}

// A list's template whose padding is past an int (a typo in a bundle): the
// padding is left as it was, with one warning naming it, and the list's
// other settings and its items are placed as authored.
TEST_F(LayoutTest, APaddingPastAnIntIsAWarningAndTheListIsPlacedWithout) {
  // The values fall outside a 32-bit int on both the positive and the negative side. 2147483648 is
  // the nearest one, just one more than the largest int.
  for (const char* padding : {"[1e12, 0, 0, 0]", "[0, 0, -1e10, 0]", "[2147483648, 0, 0, 0]", "[0, 0, 1e308, 0]"}) {
    SCOPED_TRACE(padding);
    auto tpl = engine::Template::Parse(std::string(R"({"name": "List", "sizeDelta": [200, 300], "components": [
        {"type": "VerticalLayoutGroup", "padding": )") + padding + R"(, "spacing": 5,
         "childControlWidth": false, "childControlHeight": false,
         "childForceExpandWidth": false, "childForceExpandHeight": false}],
        "children": [{"name": "A", "sizeDelta": [100, 20]}, {"name": "B", "sizeDelta": [100, 30]}]})");
    ASSERT_TRUE(tpl);
    // Capture starts after the parse, so the single line counted has to come from instantiating
    // the list or from its first frame.
    engine::LogCapture log;
    GameObject* list = engine::Object::Instantiate(*tpl, canvasObject->transform());
    ASSERT_NE(list, nullptr);
    Step();
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.Contains(engine::LogType::Warning, "\"padding\""));
    const GameObject* a = list->transform()->Find("A")->gameObject();
    const GameObject* b = list->transform()->Find("B")->gameObject();
    // The padding stays at zero while the spacing of 5 still counts: A starts at 0 and B at 20 + 5
    // = 25.
    EXPECT_FLOAT_EQ(TopInset(list, a), 0.0f);
    EXPECT_FLOAT_EQ(TopInset(list, b), 25.0f);
    EXPECT_FLOAT_EQ(LeftInset(list, a), 0.0f);
    // Removes this row's list before the next row puts another one on the same canvas.
    engine::Object::DestroyImmediate(list);
  }
}

// Sides that each fit an int but whose sum does not (a list padded far
// apart in a bundle): the list's size is their full sum, not a wrapped one.
TEST_F(LayoutTest, APaddingWhoseSidesSumPastAnIntSizesTheListByTheirSum) {
  // Two sides of 2000000000 make 4000000000; a 32-bit int would wrap that to -294967296.
  auto tpl = engine::Template::Parse(R"({"name": "List", "sizeDelta": [200, 300], "components": [
      {"type": "VerticalLayoutGroup", "padding": [2000000000, 2000000000, 2000000000, 2000000000], "spacing": 5,
       "childControlWidth": false, "childControlHeight": false,
       "childForceExpandWidth": false, "childForceExpandHeight": false},
      {"type": "ContentSizeFitter", "horizontalFit": 2, "verticalFit": 2}],
      "children": [{"name": "A", "sizeDelta": [100, 20]}, {"name": "B", "sizeDelta": [100, 30]}]})");
  ASSERT_TRUE(tpl);
  GameObject* list = engine::Object::Instantiate(*tpl, canvasObject->transform());
  ASSERT_NE(list, nullptr);
  Step();
  // The children add only 100 to the width and 20 + 5 + 30 = 55 to the height. Neighbouring floats
  // are 256 apart at this size, so both totals round to 4e9.
  EXPECT_FLOAT_EQ(list->rectTransform()->rect().width, 4e9f);
  EXPECT_FLOAT_EQ(list->rectTransform()->rect().height, 4e9f);
  EXPECT_FLOAT_EQ(engine::LayoutUtility::GetPreferredWidth(list->rectTransform()), 4e9f);
  engine::Object::DestroyImmediate(list);
}

TEST_F(LayoutTest, TextFitterAndGrid) {
  GameObject* label = AddRect(canvasObject, "Label", {0, 0}, {10, 10});
  auto* text = label->AddComponent<engine::Text>();
  text->fontSize = 20;
  // Without wrapping, the 10 wide starting rect cannot break the text, and the preferred width is
  // that of the whole line.
  text->horizontalOverflow = engine::HorizontalWrapMode::Overflow;
  text->set_text("abcd");
  auto* fit = label->AddComponent<engine::ContentSizeFitter>();
  fit->horizontalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
  fit->verticalFit = engine::ContentSizeFitter::FitMode::PreferredSize;
  Step();
  // The text's shaped width and one line of the font's pitch.
  enginetest::RawFont raw;
  EXPECT_NEAR(label->rectTransform()->rect().width, raw.Advance("abcd", 20.0f), 1e-3f);
  EXPECT_NEAR(label->rectTransform()->rect().height, raw.Pitch(20.0f), 1e-3f);

  GameObject* grid = AddRect(canvasObject, "Grid", {0, 0}, {300, 300});
  auto* g = grid->AddComponent<engine::GridLayoutGroup>();
  g->cellSize = {50, 50};
  g->spacing = {10, 10};
  g->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
  g->constraintCount = 2;
  GameObject* cells[5];
  for (int i = 0; i < 5; ++i) cells[i] = AddRect(grid, "C" + std::to_string(i), {0, 0}, {1, 1});
  Step();
  // Column 1 starts after one cell and one gap, 50 + 10 = 60.
  EXPECT_FLOAT_EQ(LeftInset(grid, cells[1]), 60.0f);
  EXPECT_FLOAT_EQ(TopInset(grid, cells[1]), 0.0f);
  EXPECT_FLOAT_EQ(LeftInset(grid, cells[4]), 0.0f);
  // Five cells in two columns fill three rows. Cell 4 is alone in row 2, at 2 * (50 + 10) = 120,
  // and the three rows need 3 * 50 + 2 * 10 = 170.
  EXPECT_FLOAT_EQ(TopInset(grid, cells[4]), 120.0f);
  EXPECT_FLOAT_EQ(cells[4]->rectTransform()->rect().width, 50.0f);
  EXPECT_FLOAT_EQ(engine::LayoutUtility::GetPreferredHeight(grid->rectTransform()), 170.0f);
  g->startCorner = engine::GridLayoutGroup::Corner::UpperRight;
  Step();
  // Starting from the right swaps the columns only. The block of two columns stays at the grid's
  // left edge, so the first cell is at 60 and not at the far side of the 300 wide grid.
  EXPECT_FLOAT_EQ(LeftInset(grid, cells[0]), 60.0f);
  EXPECT_FLOAT_EQ(LeftInset(grid, cells[1]), 0.0f);
}

}  // namespace
