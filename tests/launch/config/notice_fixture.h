#pragma once
// The notices on the real stack: engine frames, a UI root, the panel manager
// loading templates through the resource layer (the built-in box and notice
// panels from a temporary data folder's Resources/, the bundle notice panel
// packed by the bundle packer), the real message-box service, preferences
// bound to a file in a temporary persistent folder, and a manual clock.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "assets/bundle_load_manager.h"
#include "assets/bundle_packer.h"
#include "assets/resource_manager.h"
#include "assets/lua_bindings.h"
#include "config/string_const.h"
#include "engine/core/application.h"
#include "engine/core/clock.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/objects/gameobject.h"
#include "engine/resources/prefs.h"
#include "engine/core/resets.h"
#include "engine/resources/resources.h"
#include "engine/ui/ui.h"
#include "launch/config/install_launch_config.h"
#include "launch/config/notice_manager.h"
#include "launch/config/notice_panel.h"
#include "launch/config/server_list_config.h"
#include "login/screens/ui_login_notice_panel_update.h"
#include "script/panel_manager.h"
#include "support/asset_layer.h"
#include "support/temp_dir.h"
#include "ui/root/messagebox/install_messagebox.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"

namespace notice_test {

// 2026-01-01 00:00 UTC; the tests run in UTC.
constexpr std::int64_t kNewYear = 1767225600000LL;
constexpr std::int64_t kHour = 3600LL * 1000;

class NoticeFixture : public ::testing::Test {
 protected:
  using GameObject = engine::GameObject;
  using Type = launch::NoticeInfoType;

  void SetUp() override {
    engine::ResetWorld();
    engine::Application::SetPlatform(engine::RuntimePlatform::Android);
    engine::Application::SetDataPath(dir_.str("data"));
    engine::Application::SetPersistentDataPath(dir_.str("persist"));
    engine::Application::SetSystemLanguage("English");
    engine::Application::SetOpenURLHandler([this](const std::string& url) { opened_.push_back(url); });
    config::StringConst::SetSavedLanguageSource([] { return std::optional<std::string>(); });
    ASSERT_TRUE(engine::PlayerPrefs::Open(dir_.path() / "persist" / "prefs.json"));

    test_support::ResetAssetLayer();
    ui::InstallMessageBoxes();
    launch::InstallLaunchConfig();
    // The notice window of both templates comes with the login screens.
    login::UI_LoginNotice_Panel_Update::Register();

    // The shipped templates: built-in ones as files, the bundle one packed.
    std::filesystem::create_directories(dir_.path() / "data");
    std::filesystem::copy(Source("data/Resources"), dir_.path() / "data" / "Resources",
                          std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(dir_.path() / "res" / "ui_servernotice2_panel");
    std::filesystem::copy_file(Source("data/bundles/ui_servernotice2_panel/UI_ServerNotice2_Panel.prefab.json"),
                               dir_.path() / "res" / "ui_servernotice2_panel" / "UI_ServerNotice2_Panel.prefab.json");
    assets::PackOptions o;
    o.outDir = dir_.str("data");
    o.bundleRoots = {dir_.str("res")};
    assets::PackResult r = assets::PackBundles(o);
    ASSERT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
    assets::AssetBundleModule::Initialize();

    GameObject* canvas = GameObject::Create("UICanvas", true);
    canvas->SetLayer(5);
    canvas->AddComponent<engine::Canvas>();
    canvas->AddComponent<engine::GraphicRaycaster>();
    GameObject* root = GameObject::Create("GUIRoot", true);
    root->SetTag("GUIRoot");
    root->transform()->SetParent(canvas->transform(), false);
    ASSERT_EQ(config::StringConst::GetNowLanguage(), "English");
  }

  void TearDown() override { engine::ResetWorld(); }

  static std::filesystem::path Source(const std::string& rel) { return std::filesystem::path(ZQ_SOURCE_DIR) / rel; }

  static launch::NoticeManager& M() { return launch::NoticeManager::Instance(); }
  // Writes the notice file and loads it.
  bool LoadNotices(const std::string& json) {
    dir_.Write("data/cn/notice.json", json);
    return M().Load(dir_.str("data/cn/notice.json"));
  }
  static void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::Engine::Get().Step(1.0f / 60.0f);
  }
  template <class F>
  static bool StepUntil(F done, int maxFrames = 30) {
    for (int i = 0; i < maxFrames && !done(); ++i) Step();
    return done();
  }

  // The notice panel the manager holds, as the login screens' notice window.
  static login::UI_LoginNotice_Panel_Update* Panel() {
    return dynamic_cast<login::UI_LoginNotice_Panel_Update*>(M().HeldPanel());
  }
  // Open notice panels in the scene by template name.
  static int OpenPanels(const std::string& name) {
    int n = 0;
    for (GameObject* g : GameObject::AllObjects())
      if (g->name() == name && g->activeInHierarchy() && g->GetComponent<launch::NoticePanel>()) ++n;
    return n;
  }
  // The content of the message box on screen, or "<no box>".
  static std::string BoxText() {
    if (!ui::UI_MessageBox_Manager::Exists()) return "<no box>";
    auto* view = ui::UI_MessageBox_Manager::GetInst()->BoxView();
    if (!view) return "<no box>";
    engine::Text* t = view->text_content.get(view);
    return t ? t->text() : "<no text>";
  }
  static void PressBoxOk() {
    auto* view = ui::UI_MessageBox_Manager::GetInst()->BoxView();
    ASSERT_TRUE(view);
    GameObject* ok = view->Resolve(view->btn_ok);
    ASSERT_TRUE(ok);
    ok->GetComponent<engine::Button>()->Press();
  }
  static void PressPanelButton() {
    ASSERT_TRUE(Panel());
    GameObject* b = Panel()->ButtonObject();
    ASSERT_TRUE(b);
    b->GetComponent<engine::Button>()->Press();
  }
  // Closes whatever notice is up and lets the frame destroy it.
  static void CloseAll() {
    M().CloseNoticeUI();
    if (ui::UI_MessageBox_Manager::Exists()) ui::UI_MessageBox_Manager::GetInst()->ClearAll();
    Step();
  }

  void At(std::int64_t wallMs) { clock_.SetWallMillis(wallMs); }

  test_support::TempDir dir_;
  engine::ManualClock clock_{1000.0, kNewYear + 9 * kHour};
  engine::ScopedClock scoped_{clock_};
  engine::LogCapture log_;
  std::vector<std::string> opened_;
};

}  // namespace notice_test
