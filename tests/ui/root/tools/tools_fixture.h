#pragma once
// Real picture bundles in a temporary data folder, a fresh bundle module and
// engine, and a picture table lookup of the test's own, as the UI root's
// tables would answer it.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "assets/asset_bundle_module.h"
#include "assets/module_fixture.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/core/resets.h"
#include "engine/resources/resources.h"
#include "engine/render/texture2d.h"
#include "engine/core/time.h"
#include "engine/ui/ui.h"
#include "script/panel_manager.h"
#include "ui/root/tools/install_tools.h"
#include "ui/root/tools/lua_bindings.h"
#include "ui/root/tools/ui_tools.h"

namespace ui_tools_test {

// Picture table types (Head 0, Icon 1, ...).
constexpr int kHead = 0;
constexpr int kIcon = 1;

class ToolsFixture : public assets_test::ModuleFixture {
 protected:
  void SetUp() override {
    assets_test::ModuleFixture::SetUp();
    ui::RegisterUiToolsComponents();
    Pack({{"ui_icons", {}, {{"icon_a", "sprite"}, {"icon_b", "sprite"}, {"icon_c", "sprite"}}},
          {"ui_heads", {}, {{"head_1", "sprite"}}}});
    // Rows: Icon 10 -> icon_a, 11 -> icon_b, 12 -> icon_c, 13 -> a missing asset;
    // Head 1 -> head_1. Bundle names are written as the tables do (any case).
    rows_[{kIcon, 10}] = Row(10, "UI_Icons", "icon_a");
    rows_[{kIcon, 11}] = Row(11, "UI_Icons", "icon_b");
    rows_[{kIcon, 12}] = Row(12, "ui_icons", "icon_c");
    rows_[{kIcon, 13}] = Row(13, "ui_icons", "no_such_icon");
    rows_[{kHead, 1}] = Row(1, "ui_heads", "head_1");
    assets::AssetBundleModule::SetUIConfigLookup(
        [this](int type, int id) -> std::shared_ptr<const assets::UIABConfigClass> {
          ++lookups_;
          auto it = rows_.find({type, id});
          return it == rows_.end() ? nullptr : it->second;
        });
    Init();
  }
  void TearDown() override { assets_test::ModuleFixture::TearDown(); }

  static std::shared_ptr<const assets::UIABConfigClass> Row(int id, std::string ab, std::string asset) {
    return std::make_shared<assets::UIABConfigClass>(id, std::move(ab), std::move(asset));
  }
  engine::Image* NewImage(const std::string& name = "Img") {
    return engine::GameObject::Create(name, true)->AddComponent<engine::Image>();
  }
  static std::string SpriteOf(const engine::Image* img) { return img->sprite() ? img->sprite()->name() : ""; }

  // Caches an asset of a bundle, so that the next request for it completes
  // within the call that asks for it.
  void Preload(int type, int id) {
    ui::UITools::LoadSpriteAsync(type, id, nullptr, true);
    Settle();
  }

  std::map<std::pair<int, int>, std::shared_ptr<const assets::UIABConfigClass>> rows_;
  int lookups_ = 0;
};

}  // namespace ui_tools_test
