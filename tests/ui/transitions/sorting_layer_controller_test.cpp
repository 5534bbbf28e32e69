// The sorting-layer controller on real canvases, particle systems and
// trails, with the panel table read from a real configuration bundle: the
// nested example, the sources of each setting type, the fixed panel rows and
// the messages of what is missing.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "assets/asset_bundle_module.h"
#include "assets/bundle.h"
#include "assets/loaded_ab.h"
#include "assets/module_fixture.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/transform.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/core/debug.h"
#include "ui/transitions/sorting_layer_controller.h"

namespace {

using ui::SortingLayerController;
using Type = SortingLayerController::LayerSettingType;

// The tests hang their objects under a panel canvas on layer "UI" at order 10, itself under a root
// canvas with a scaler. An order taken from the panel is therefore 10 plus the offset, which tells
// it apart from one taken from a nested canvas, the root or the table.
class SortingLayerTest : public assets_test::ModuleFixture {
 protected:
  void SetUp() override {
    ModuleFixture::SetUp();
    // The panel table is shared by all controllers through static state. It is dropped before and
    // after each test, because a table kept from an earlier one would make PanelTableLoaded true
    // before anything was read.
    SortingLayerController::ResetForTests();
    root_ = engine::GameObject::Create("UICanvas", true);
    root_->AddComponent<engine::Canvas>();
    root_->AddComponent<engine::CanvasScaler>();
    panel_ = Child(root_, "Panel");
    auto* c = panel_->AddComponent<engine::Canvas>();
    c->sortingLayerName = "UI";
    c->sortingOrder = 10;
  }
  void TearDown() override {
    SortingLayerController::ResetForTests();
    ModuleFixture::TearDown();
  }
  static engine::GameObject* Child(engine::GameObject* parent, const char* name) {
    engine::GameObject* go = engine::GameObject::Create(name, true);
    go->transform()->SetParent(parent->transform(), false);
    return go;
  }
  // Automatic setting is switched off so that nothing happens until the test calls SetLayerSelf,
  // even if a frame runs first. A panel id of 0 means no fixed panel: the source is then looked
  // for among the canvases above.
  static SortingLayerController* Controller(engine::GameObject* go, Type type, int op, int panel = 0) {
    auto* c = go->AddComponent<SortingLayerController>();
    c->autoSetting = false;
    c->layerSettingType = type;
    c->orderOpValue = op;
    c->fixedPanelId = panel;
    return c;
  }
  // An effect object with a particle system (and its renderer) and a trail.
  static engine::GameObject* Effect(engine::GameObject* parent, const char* name) {
    // The trail sits on a child, so a controller on the effect object has to search below itself
    // to reach it. This is also why TrailOrder looks through the children while ParticleOrder
    // reads the object itself.
    engine::GameObject* fx = Child(parent, name);
    fx->AddComponent<engine::ParticleSystemRenderer>();
    fx->AddComponent<engine::ParticleSystem>();
    Child(fx, "Trail")->AddComponent<engine::TrailRenderer>();
    return fx;
  }
  static int ParticleOrder(engine::GameObject* fx) {
    return fx->GetComponent<engine::ParticleSystemRenderer>()->sortingOrder;
  }
  static int TrailOrder(engine::GameObject* fx) {
    return fx->GetComponentInChildren<engine::TrailRenderer>()->sortingOrder;
  }
  // The panel table in the configuration bundle, read by the first start.
  void PackPanelTable(const std::string& json) {
    // Both the configuration bundle and the manifest that names it have to be on disk before Init
    // and the load below. The table itself is not parsed here; that waits for the first controller
    // to start.
    assets::AssetBundleManifest m;
    m.AddBundle("lua_config_ui", {});
    assets::BundleWriter config("lua_config_ui");
    config.AddAsset("UIPanelConfig.json.bytes", "text", json);
    // A failed ASSERT leaves only this helper and not the calling test, so the tests check
    // PanelTableLoaded themselves before they rely on the rows.
    ASSERT_TRUE(config.Write(dir_.str("data/Android/lua_config_ui")));
    assets::BundleWriter mw("Android");
    mw.AddAsset("AssetBundleManifest", "manifest", m.ToJson());
    ASSERT_TRUE(mw.Write(dir_.str("data/Android/Android")));
    Init().LoadBundleAsync("lua_config_ui", assets::kRootReference, assets::LoadedABType::RESIDENT, {});
    Settle();
  }
  void Frame() { engine::Engine::Get().Step(0.016666668f); }

  engine::GameObject* root_ = nullptr;
  engine::GameObject* panel_ = nullptr;
  engine::LogCapture log_;
};

// The panel is at 10 and the child's own canvas at 10 + 2 = 12. An inheriting effect takes the
// child's canvas and ends at 12 + 1 = 13, while a plain effect passes over it to the panel and
// ends at 10 + 1 = 11.
TEST_F(SortingLayerTest, TheNestedExampleGivesTheGrandchildsEffectsItsSourceOrder) {
  struct Row {
    Type type;
    int expected;
  } rows[] = {{Type::InheritEffect, 13}, {Type::Effect, 11}};
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.type));
    engine::GameObject* child = Child(panel_, "Child");
    // The child has to be applied before its effect, since this call creates the canvas that the
    // inheriting effect then reads.
    Controller(child, Type::Normal, 2)->SetLayerSelf();
    engine::GameObject* fx = Effect(child, "Effect");
    Controller(fx, r.type, 1)->SetLayerSelf();
    ASSERT_NE(child->GetComponent<engine::Canvas>(), nullptr);
    EXPECT_EQ(child->GetComponent<engine::Canvas>()->sortingOrder, 12);
    EXPECT_EQ(ParticleOrder(fx), r.expected);
    EXPECT_EQ(TrailOrder(fx), r.expected);
    EXPECT_EQ(fx->GetComponent<engine::ParticleSystemRenderer>()->sortingLayerName, "UI");
    EXPECT_EQ(fx->GetComponent<engine::Canvas>(), nullptr);  // effects never get a canvas
    // Destroyed at once, so the next row starts from a panel without a nested canvas.
    engine::Object::DestroyImmediate(child);
  }
}

// A nested canvas follows its parent's sorting unless it overrides it, so without overrideSorting
// the order of 12 would have no effect. The raycaster comes along because a canvas needs its own
// for the graphics on it to receive input.
TEST_F(SortingLayerTest, NormalGivesTheObjectAnOverridingCanvasAndARaycaster) {
  engine::GameObject* go = Child(panel_, "Nested");
  Controller(go, Type::Normal, 2)->SetLayerSelf();
  auto* c = go->GetComponent<engine::Canvas>();
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->overrideSorting);
  EXPECT_EQ(c->sortingLayerName, "UI");
  EXPECT_EQ(c->sortingOrder, 12);
  EXPECT_NE(go->GetComponent<engine::GraphicRaycaster>(), nullptr);
}

// The object hangs directly under the root, so the panel canvas is not above it. The two plain
// types refuse the root canvas and log an error with the object's name; the two inheriting types
// accept it and end at 5 + 1 = 6.
TEST_F(SortingLayerTest, OnlyARootCanvasAboveIsASourceForTheInheritingTypesOnly) {
  struct Row {
    Type type;
    bool found;
  } rows[] = {{Type::Normal, false}, {Type::Effect, false}, {Type::InheritNormal, true}, {Type::InheritEffect, true}};
  root_->GetComponent<engine::Canvas>()->sortingOrder = 5;
  for (const Row& r : rows) {
    SCOPED_TRACE(static_cast<int>(r.type));
    // Every row uses the same object name, so an error left from an earlier row would be taken for
    // one of this row.
    log_.Clear();
    // The object carries effects for the canvas types too, so one check covers all four: either a
    // canvas was made or the particles reached 6, and for a refused source neither may have
    // happened.
    engine::GameObject* go = Effect(root_, "Lone");
    Controller(go, r.type, 1)->SetLayerSelf();
    const bool canvasSet = go->GetComponent<engine::Canvas>() != nullptr;
    const bool effectSet = ParticleOrder(go) == 6;
    EXPECT_EQ(canvasSet || effectSet, r.found);
    EXPECT_EQ(log_.Contains(engine::LogType::Error, "Lone父节点未获取到Canvas组件！！！"), !r.found);
    engine::Object::DestroyImmediate(go);
  }
}

TEST_F(SortingLayerTest, AFixedPanelTakesItsRowForEveryTypeAndAMissingRowIsLogged) {
  // The table is stored by column: entry i of each array belongs to the same panel. Panel 8 has a
  // null layer name, which has to come out as the layer "Default".
  PackPanelTable(R"({"id":[3,7,8],"layer_name":["Top","Tips",null],"layer_order":[300,50,20]})");
  engine::GameObject* holder = Child(panel_, "Holder");
  // This controller exists only to start and so load the table. It has automatic setting off,
  // which shows that the loading does not depend on it.
  Controller(holder, Type::Normal, 0, 3);
  Frame();  // the first start loads the table
  ASSERT_TRUE(SortingLayerController::PanelTableLoaded());

  // All rows use an offset of 1, so panel 3 gives 300 + 1 = 301. The objects still hang under the
  // panel canvas; had that been taken as the source, the result would be layer "UI" at order 11.
  struct Row {
    Type type;
    int panel;
    const char* layer;
    int order;
  } rows[] = {{Type::Normal, 3, "Top", 301}, {Type::InheritNormal, 7, "Tips", 51},
              {Type::Effect, 7, "Tips", 51}, {Type::InheritEffect, 3, "Top", 301},
              {Type::Normal, 8, "Default", 21}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.panel);
    engine::GameObject* fx = Effect(panel_, "Fixed");
    Controller(fx, r.type, 1, r.panel)->SetLayerSelf();
    const bool canvas = r.type == Type::Normal || r.type == Type::InheritNormal;
    if (canvas) {
      ASSERT_NE(fx->GetComponent<engine::Canvas>(), nullptr);
      EXPECT_EQ(fx->GetComponent<engine::Canvas>()->sortingLayerName, r.layer);
      EXPECT_EQ(fx->GetComponent<engine::Canvas>()->sortingOrder, r.order);
    } else {
      EXPECT_EQ(ParticleOrder(fx), r.order);
      EXPECT_EQ(fx->GetComponent<engine::ParticleSystemRenderer>()->sortingLayerName, r.layer);
    }
    engine::Object::DestroyImmediate(fx);
  }

  log_.Clear();
  engine::GameObject* missing = Child(panel_, "Missing");
  // An id without a row does not fall back to the canvas above, although the panel has one. The
  // error names the id, and the object is left without a canvas.
  Controller(missing, Type::Normal, 0, 99)->SetLayerSelf();
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "99节点未找到！！！"));
  EXPECT_EQ(missing->GetComponent<engine::Canvas>(), nullptr);
}

// A panel row's order or a source canvas's order at the end of the int
// range, plus the offset, stays at that end rather than wrapping round to
// the other.
TEST_F(SortingLayerTest, AnOrderPastTheIntRangeStaysAtItsEnd) {
  PackPanelTable(R"({"id":[1,2],"layer_name":["Top","Low"],"layer_order":[2147483647,-2147483648]})");
  engine::GameObject* holder = Child(panel_, "Holder");
  Controller(holder, Type::Normal, 0, 1);
  Frame();  // the first start loads the table
  ASSERT_TRUE(SortingLayerController::PanelTableLoaded());

  constexpr int kMax = std::numeric_limits<int>::max(), kMin = std::numeric_limits<int>::min();
  // The rows cover both ends for a table row and for a canvas as source. Not all of them are held
  // at an end: the maximum minus 1 and the minimum plus the maximum, which is -1, fit the range
  // and must come out exact. A sum that clamped too early would fail there.
  struct Row {
    Type type;
    int panel;        // 0: the panel canvas is the source, at canvasOrder
    int canvasOrder;
    int op;
    int order;
  } rows[] = {{Type::Normal, 1, 0, 1, kMax},          {Type::Effect, 1, 0, kMax, kMax},
              {Type::Normal, 2, 0, -1, kMin},         {Type::InheritEffect, 2, 0, kMin, kMin},
              {Type::Normal, 1, 0, -1, kMax - 1},     {Type::InheritNormal, 0, kMax, 5, kMax},
              {Type::Effect, 0, kMin, -5, kMin},      {Type::Normal, 0, kMin, kMax, -1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "panel " << r.panel << " op " << r.op);
    // Set for the fixed-panel rows as well, where it is 0, so an order taken from the canvas by
    // mistake would be far from the expected value.
    panel_->GetComponent<engine::Canvas>()->sortingOrder = r.canvasOrder;
    engine::GameObject* fx = Effect(panel_, "Edge");
    Controller(fx, r.type, r.op, r.panel)->SetLayerSelf();
    const bool canvas = r.type == Type::Normal || r.type == Type::InheritNormal;
    if (canvas) {
      ASSERT_NE(fx->GetComponent<engine::Canvas>(), nullptr);
      EXPECT_EQ(fx->GetComponent<engine::Canvas>()->sortingOrder, r.order);
    } else {
      EXPECT_EQ(ParticleOrder(fx), r.order);
      EXPECT_EQ(TrailOrder(fx), r.order);
    }
    engine::Object::DestroyImmediate(fx);
  }
}

// An unread table is treated like a table without the row: the same error with the id, and no
// canvas. Calling SetLayerSelf does not load the table by itself, so a fixed panel can be resolved
// only after some controller has started.
TEST_F(SortingLayerTest, WithoutATableAFixedPanelIsNotFound) {
  engine::GameObject* go = Child(panel_, "Early");
  Controller(go, Type::Normal, 0, 4)->SetLayerSelf();  // no instance has started
  EXPECT_TRUE(log_.Contains(engine::LogType::Error, "4节点未找到！！！"));
  EXPECT_EQ(go->GetComponent<engine::Canvas>(), nullptr);
}

TEST_F(SortingLayerTest, EffectsAddedLaterWaitForSetLayerSelfAndAutoSettingAppliesAtStart) {
  engine::GameObject* fx = Effect(panel_, "Fx");
  SortingLayerController* c = Controller(fx, Type::InheritEffect, 3);
  // Turned on before the first frame, because the setting is looked at when the component starts.
  // No SetLayerSelf call is made before the first check, so the 10 + 3 = 13 can only come from the
  // start.
  c->autoSetting = true;
  Frame();
  EXPECT_EQ(ParticleOrder(fx), 13);
  engine::GameObject* late = Effect(fx, "Late");
  // Changing the source canvas as well makes the call visible on the old effect too: both it and
  // the late one must reach 20 + 3 = 23.
  panel_->GetComponent<engine::Canvas>()->sortingOrder = 20;
  c->layerSettingType = Type::InheritEffect;
  // A second apply through the kept caches would miss "Late"; SetLayerSelf
  // collects again.
  c->SetLayerSelf();
  EXPECT_EQ(ParticleOrder(fx), 23);
  EXPECT_EQ(ParticleOrder(late), 23);
}

}  // namespace
