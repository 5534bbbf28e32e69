#pragma once
// The overlays on the real stack: engine frames with chosen durations, the
// panel manager loading the overlay templates (the demo data's own, packed
// by the bundle packer) through the resource manager and the bundle module,
// and a Lua state whose EventManager.OnGlobalEvent records the visibility
// events.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "assets/asset_bundle_module.h"
#include "assets/bundle_load_manager.h"
#include "assets/bundle_packer.h"
#include "assets/lua_bindings.h"
#include "assets/resource_manager.h"
#include "core/facade.h"
#include "core/services.h"
#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/core/resets.h"
#include "engine/core/time.h"
#include "engine/objects/gameobject.h"
#include "script/lua_helper.h"
#include "script/lua_loader.h"
#include "script/lua_manager.h"
#include "script/panel_manager.h"
#include "support/asset_layer.h"
#include "support/script_files.h"
#include "support/source_files.h"
#include "support/temp_dir.h"
#include "ui/root/overlays/install_overlays.h"
#include "ui/root/overlays/ui_fade_in_out_manager.h"
#include "ui/root/overlays/ui_waiting_panel_manager.h"

namespace overlays_test {

using test_support::ReadSource;

// The shipped templates, as the demo data holds them.
inline std::string NetConnectingTemplate() {
  return ReadSource("data/bundles/ui_netconnecting_panel/UI_NetConnecting_Panel.prefab.json");
}
inline std::string FadeTemplate() {
  return ReadSource("data/bundles/ui_fadeinout_panel/UI_FadeInOut_Panel.prefab.json");
}

constexpr const char* kEventScript = R"(
EVENTS = {}
EventManager = {}
function EventManager.OnGlobalEvent(name, visible)
  if name == "OnWaittingPanelVisible" then
    EVENTS[#EVENTS + 1] = visible and "T" or "F"
  else
    EVENTS[#EVENTS + 1] = "?" .. tostring(name)
  end
end
function TakeEvents()
  local s = table.concat(EVENTS, ",")
  EVENTS = {}
  return s
end
function Main() end
)";

class OverlayFixture : public ::testing::Test {
 protected:
  using GameObject = engine::GameObject;

  void SetUp() override {
    engine::ResetWorld();
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    engine::Application::SetDataPath(dir_.str("data"));
    engine::Application::SetPersistentDataPath(dir_.str("persist"));
    // The real wiring of the resource layer: panel templates come through the
    // resource manager, bundles advance in the frame hooks.
    test_support::ResetAssetLayer();
    ui::InstallOverlays();

    templates_[ui::UI_Waiting_Panel_Manager::kPanelName] = NetConnectingTemplate();
    templates_[ui::UI_FadeInOut_Manager::kPanelName] = FadeTemplate();
    for (const auto& [name, json] : templates_) ASSERT_FALSE(json.empty()) << "demo template missing: " << name;
    Pack();
    assets::AssetBundleModule::Initialize();

    GameObject* root = GameObject::Create("GUIRoot", true);
    root->SetTag("GUIRoot");

    files_["Main.lua"] = kEventScript;
    test_support::ServeScripts(files_);
    GameObject::Create("GameManager");
    lua_ = core::AppFacade::Instance().AddManager<script::LuaManager>("LuaManager");
    luaRef_ = engine::Ref<script::LuaManager>(lua_);
    lua_->InitStart();
    ASSERT_TRUE(lua_->startOk());
  }

  void TearDown() override {
    if (luaRef_) luaRef_->Close();
    engine::ResetWorld();
  }

  // Packs the templates the way the build packs the demo data: one folder
  // per bundle (the lower-cased panel name) holding "<panel>.prefab.json",
  // through the real packer, with the platform manifest.
  void Pack() {
    for (const auto& [name, json] : templates_) {
      std::string bundle = name;
      for (char& c : bundle) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      dir_.Write("res/" + bundle + "/" + name + ".prefab.json", json);
    }
    assets::PackOptions o;
    o.outDir = dir_.str("data");
    o.bundleRoots = {dir_.str("res")};
    assets::PackResult r = assets::PackBundles(o);
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
  }

  void Step(float dt, int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(dt);
  }
  // Frames of no game time until the condition holds (bounded).
  template <class F>
  bool StepUntil(F done, int maxFrames = 30) {
    for (int i = 0; i < maxFrames && !done(); ++i) Step(0.0f);
    return done();
  }

  ui::UI_Waiting_Panel_Manager& ReadyWaiting() {
    auto& w = ui::UI_Waiting_Panel_Manager::GetInstance();
    EXPECT_TRUE(StepUntil([&] { return w.isReady(); }));
    return w;
  }
  ui::UI_FadeInOut_Manager& ReadyFade() {
    auto& f = ui::UI_FadeInOut_Manager::GetInst();
    EXPECT_TRUE(StepUntil([&] { return f.view() != nullptr; }));
    return f;
  }

  // The visibility events since the last call: "T" / "F" each, comma-separated.
  std::string Events() {
    auto r = lua_->CallFunction("TakeEvents", {});
    return r && !r->empty() ? (*r)[0].AsString() : "<no script>";
  }
  bool Run(const std::string& code) { return lua_->state()->DoString(code, "test"); }
  lua::Value Global(const std::string& name) { return lua_->state()->GetGlobal(name); }

  test_support::TempDir dir_;
  engine::ManualClock clock_{1000.0};
  engine::ScopedClock scoped_{clock_};
  engine::LogCapture log_;
  std::map<std::string, std::string> templates_;
  std::map<std::string, std::string> files_;
  script::LuaManager* lua_ = nullptr;
  engine::Ref<script::LuaManager> luaRef_;
};

}  // namespace overlays_test
