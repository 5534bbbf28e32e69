// The pay panel grows to its fixed items and the rows of its button grid;
// the measure's table (items, buttons, columns, rows, heights).
#include <gtest/gtest.h>

#include <string>

#include "engine/core/application.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/resources/resources.h"
#include "engine/ui/layout.h"
#include "sdk/publisher/install_publisher.h"
#include "sdk/store/pay_panel_layout.h"

namespace {

using engine::GameObject;

// The world is reset on both sides of a test, so objects a test leaves behind cannot be found or
// laid out by the next one.
class PayPanel : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetWorld(); }
  void TearDown() override { engine::ResetWorld(); }
  // A null parent leaves the object at the root. The rect transform is used unchecked, so the
  // object has to be created with one.
  static GameObject* Rect(GameObject* parent, const std::string& name, float w, float h) {
    GameObject* g = GameObject::Create(name, true);
    if (parent) g->transform()->SetParent(parent->transform(), false);
    g->rectTransform()->SetSizeDelta({w, h});
    return g;
  }
};

TEST_F(PayPanel, ThePanelGrowsToItsRowsAndNeverShrinks) {
  // The expected height is the larger of designed and content. Content is the items plus 110 for
  // each row plus the bottom offset of 20, so the spacing counts once per row, also after the
  // last: 40 + 60 + 110 + 20 = 230.
  struct Row {
    int buttons, inactive, columns;
    float items[2];
    int itemCount;
    float designed;
    int rows;
    float content, height;
  } rows[] = {
      {6, 0, 3, {}, 0, 266, 2, 240, 266},  // (100 + 10) x 2 + 20
      {6, 0, 3, {}, 0, 200, 2, 240, 240},
      {6, 0, 3, {}, 0, 240, 2, 240, 240},  // equal: unchanged
      {5, 0, 2, {}, 0, 100, 3, 350, 350},  // a partly filled row is a row
      {3, 2, 2, {}, 0, 100, 3, 350, 350},  // hidden buttons count
      {2, 0, 2, {40, 60}, 2, 50, 1, 230, 230},
      {0, 0, 3, {}, 0, 10, 0, 20, 20},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.buttons) + "+" + std::to_string(r.inactive) + " in " + std::to_string(r.columns) +
                 " designed " + std::to_string(r.designed));
    // All rows share one test body, so the panel of the row before has to go first.
    engine::ResetWorld();
    GameObject* panel = Rect(nullptr, "Panel", 320, r.designed);
    GameObject* grid = Rect(panel, "Grid", 300, 100);
    auto* g = grid->AddComponent<engine::GridLayoutGroup>();
    g->cellSize = {100, 100};
    g->spacing = {10, 10};
    g->constraint = engine::GridLayoutGroup::Constraint::FixedColumnCount;
    g->constraintCount = r.columns;
    for (int i = 0; i < r.buttons + r.inactive; ++i) {
      GameObject* b = Rect(grid, std::to_string(i), 100, 100);
      // The last ones are switched off: with 3 buttons and 2 inactive, indexes 3 and 4 are hidden,
      // yet 5 cells in 2 columns still make 3 rows.
      if (i >= r.buttons) b->SetActive(false);
    }
    auto* layout = panel->AddComponent<sdk::PayPanelLayout>();
    for (int i = 0; i < r.itemCount; ++i) {
      engine::UiRef<engine::RectTransform> ref;
      ref.set(Rect(panel, "Item" + std::to_string(i), 300, r.items[i])->rectTransform());
      layout->m_itemRectTran.push_back(ref);
    }
    layout->m_gridLayoutGroup.set(g);
    layout->m_rectOffset.bottom = 20;
    // Nothing here calls ResizeToContent, so the new height has to come from the frame itself,
    // after the items, grid and offset are set.
    engine::Engine::Get().Step(1.0f / 60);
    const auto& m = layout->measure();
    EXPECT_EQ(m.items, r.itemCount);
    EXPECT_EQ(m.buttons, r.buttons + r.inactive);
    EXPECT_EQ(m.columns, r.columns);
    EXPECT_EQ(m.rows, r.rows);
    EXPECT_FLOAT_EQ(m.contentHeight, r.content);
    // Checked apart from contentHeight because the two differ when the design is taller: content
    // 240 leaves the panel at 266.
    EXPECT_FLOAT_EQ(panel->rectTransform()->rect().height, r.height);
    EXPECT_FLOAT_EQ(panel->rectTransform()->rect().width, 320.0f);
  }
}

TEST_F(PayPanel, WithoutItsGridThePanelKeepsItsSize) {
  GameObject* panel = Rect(nullptr, "Panel", 320, 50);
  auto* layout = panel->AddComponent<sdk::PayPanelLayout>();
  engine::Engine::Get().Step(1.0f / 60);
  // With no grid set, the frame before must pass without harm and the call reports false, leaving
  // the designed 50.
  EXPECT_FALSE(layout->ResizeToContent());
  EXPECT_FLOAT_EQ(panel->rectTransform()->rect().height, 50.0f);
}

// The chooser's template carries the layout, its fixed items and grid set
// in the design: a template copy measures them.
TEST_F(PayPanel, TheChoosersTemplateSetsItsItemsAndGrid) {
  engine::Application::SetDataPath(ZQ_SOURCE_DIR "/data");
  sdk::InstallPublisherSdk();
  auto tpl = engine::Resources::LoadTemplate("UIPrefab/QNSDK/Purchase");
  ASSERT_TRUE(tpl);
  GameObject* screen = engine::Object::Instantiate(tpl->get());
  ASSERT_NE(screen, nullptr);
  auto* layout = screen->GetComponentInChildren<sdk::PayPanelLayout>();
  ASSERT_NE(layout, nullptr);
  ASSERT_EQ(layout->m_itemRectTran.size(), 4u);
  // The heights are summed from the template, so a redesigned item does not break the test; the
  // item count and the bottom offset are fixed here.
  float items = 0;
  for (auto& item : layout->m_itemRectTran) {
    ASSERT_NE(item.get(layout), nullptr);
    items += item.get(layout)->rect().height;
  }
  ASSERT_NE(layout->m_gridLayoutGroup.get(layout), nullptr);
  EXPECT_EQ(layout->m_gridLayoutGroup.get(layout)->gameObject()->name(), "Methods");
  EXPECT_EQ(layout->m_rectOffset.bottom, 40);
  // Eight buttons in its one column do not fit the designed panel: it grows.
  for (int i = 0; i < 8; ++i) Rect(layout->m_gridLayoutGroup.get(layout)->gameObject(), std::to_string(i), 400, 64);
  engine::Engine::Get().Step(1.0f / 60);
  const float cell = layout->m_gridLayoutGroup.get(layout)->cellSize.y + layout->m_gridLayoutGroup.get(layout)->spacing.y;
  // Eight rows come out only if the template's grid has a single column and holds no buttons of
  // its own before these are added.
  EXPECT_EQ(layout->measure().rows, 8);
  EXPECT_FLOAT_EQ(layout->measure().contentHeight, items + 8 * cell + 40);
  // This equality also shows that the panel grew, or was designed at exactly this height: a taller
  // design would have kept its own.
  EXPECT_FLOAT_EQ(layout->gameObject()->rectTransform()->rect().height, items + 8 * cell + 40);
}

}  // namespace
