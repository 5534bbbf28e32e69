// The large-patch question in the notice panel's form (an update notice not
// marked as a message box), on the client's boot against the real file
// server: the panel's one button carries the patch size; until it is pressed
// nothing is fetched and the framework stays down; pressing it lets the
// download go on to the login scene and closes the panel.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "assets/asset_bundle_module.h"
#include "assets/bundle_load_manager.h"
#include "assets/resource_manager.h"
#include "client/wiring.h"
#include "client_test_support.h"
#include "config/string_const.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/names.h"
#include "devtools/fileserver.h"
#include "engine/ui/ui.h"
#include "launch/config/notice_manager.h"
#include "launch/config/notice_panel.h"
#include "engine/core/application.h"
#include "config/client_config.h"
#include "engine/core/debug.h"
#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/objects/gameobject.h"
#include "engine/resources/prefs.h"
#include "engine/core/resets.h"
#include "engine/ui/ui.h"
#include "launch/resource_update_module.h"
#include "login/screens/ui_login_notice_panel_update.h"
#include "net/net.h"
#include "script/lua_manager.h"
#include "script/panel_manager.h"
#include "support/packed_templates.h"
#include "update_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace client_test;

class PatchQuestionPanel : public client_test::UpdateFixture {
 protected:
  static login::UI_LoginNotice_Panel_Update* Panel() {
    return dynamic_cast<login::UI_LoginNotice_Panel_Update*>(launch::NoticeManager::Instance().HeldPanel());
  }
};

TEST_F(PatchQuestionPanel, TheLargePatchIsAskedInTheNoticePanelAndItsButtonLetsTheDownloadGoOn) {
  Prepare(1600000);
  if (HasFatalFailure()) return;
  // The server reads its folder per request: the notice is served from here on.
  tmp.Write("demo/server/demo/notice.json",
            R"([{"type":2,"show":1,"messagebox":0,"stringconst":1,"skip":1,"title":"Update","content":"A new patch is ready."}])");
  Boot();
  if (HasFatalFailure()) return;

  ASSERT_TRUE(FramesUntil([] { return Panel() != nullptr && Panel()->ButtonObject() != nullptr; }));
  auto* m = launch::ResourceUpdateModule::GetInst();
  ASSERT_NE(m, nullptr);
  const float mb = static_cast<float>(static_cast<double>(m->NeedDownLoadAllSize()) / (1024.0 * 1024.0));
  ASSERT_GE(mb, 1.0f);
  EXPECT_EQ(Panel()->Title(), "Update");
  // The bundles' notice window shows the content as lines of its list.
  EXPECT_EQ(Panel()->m_ContentLines, (std::vector<std::string>{"A new patch is ready."}));
  ASSERT_NE(Panel()->LineList(), nullptr);
  EXPECT_EQ(Panel()->LineList()->Items().size(), 1u);
  const std::string caption = Panel()->ButtonText();
  EXPECT_EQ(caption.rfind("Updating configuration file (", 0), 0u) << caption;
  EXPECT_TRUE(Panel()->ButtonObject()->activeInHierarchy());
  // Unanswered: the gate stays shut, nothing of the patch is fetched.
  FramesUntil([] { return false; }, 600);
  EXPECT_FALSE(m->IsContinueDownloadABFile);
  EXPECT_EQ(server->RequestCount(kAssets + "lua_base"), 0u);
  EXPECT_EQ(core::AppFacade::Instance().GetManagerObject(core::ManagerName::Game), nullptr);
  // The panel's own button.
  engine::Button* button = Panel()->ButtonObject()->GetComponent<engine::Button>();
  ASSERT_NE(button, nullptr);
  button->Press();
  EXPECT_TRUE(m->IsContinueDownloadABFile);
  EXPECT_EQ(m->UIState(), launch::UIResUpdateStateEnum::ResUpdating);
  ASSERT_TRUE(FramesUntil([this] {
    return log.Contains("[Login] the login screen is up") && core::GameManager::initialize;
  }));
  EXPECT_EQ(server->RequestCount(kAssets + "lua_base"), 1u);
  EXPECT_EQ(Panel(), nullptr);  // its skip mark closed it
  EXPECT_TRUE(log.Contains("[Game] OnInitOK: opening UI_Demo_Panel (patch 1.0.0.2)"));
}

// The notice window's template missing from the installed bundles (the
// very thing a patch may bring): the question still reaches the player, in
// the built-in notice window, and its button lets the download go on. The
// gate sat shut for good behind a window that never came.
TEST_F(PatchQuestionPanel, WithoutTheNoticeWindowsBundleTheQuestionComesInTheBuiltInWindow) {
  Prepare(1600000);
  if (HasFatalFailure()) return;
  tmp.Write("demo/server/demo/notice.json",
            R"([{"type":2,"show":1,"messagebox":0,"stringconst":1,"skip":1,"title":"Update","content":"A new patch is ready."}])");
  const fs::path window = tmp.path() / "demo" / "shipped" / "Android" / "ui_servernotice2_panel";
  ASSERT_TRUE(fs::exists(window));
  fs::remove(window);
  Boot();
  if (HasFatalFailure()) return;

  ASSERT_TRUE(FramesUntil([] { return Panel() != nullptr && Panel()->ButtonObject() != nullptr; }));
  EXPECT_TRUE(script::PanelManager::IsOpen(launch::NoticeManager::kLocalPanelPath));
  EXPECT_EQ(Panel()->Title(), "Update");
  EXPECT_EQ(Panel()->ButtonText().rfind("Updating configuration file (", 0), 0u) << Panel()->ButtonText();
  auto* m = launch::ResourceUpdateModule::GetInst();
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->IsContinueDownloadABFile);
  engine::Button* button = Panel()->ButtonObject()->GetComponent<engine::Button>();
  ASSERT_NE(button, nullptr);
  button->Press();
  EXPECT_TRUE(m->IsContinueDownloadABFile);
  ASSERT_TRUE(FramesUntil([this] {
    return log.Contains("[Login] the login screen is up") && core::GameManager::initialize;
  }));
  EXPECT_EQ(Panel(), nullptr);
}

// The notice window's template damaged in the installed bundles (it loads,
// but carries no notice window): that is no window either. The empty panel
// goes, and the question comes in the built-in notice window, whose button
// lets the download go on. The empty panel stood open with nothing on it,
// and the gate stayed shut for good.
TEST_F(PatchQuestionPanel, WithADamagedNoticeWindowTheQuestionComesInTheBuiltInWindow) {
  Prepare(1600000);
  if (HasFatalFailure()) return;
  tmp.Write("demo/server/demo/notice.json",
            R"([{"type":2,"show":1,"messagebox":0,"stringconst":1,"skip":1,"title":"Update","content":"A new patch is ready."}])");
  ASSERT_TRUE(test_support::DamageBundledTemplate(
      tmp, tmp.path() / "demo" / "shipped" / "Android" / "ui_servernotice2_panel", "UI_ServerNotice2_Panel"));
  Boot();
  if (HasFatalFailure()) return;

  ASSERT_TRUE(FramesUntil([] { return Panel() != nullptr && Panel()->ButtonObject() != nullptr; }));
  EXPECT_TRUE(script::PanelManager::IsOpen(launch::NoticeManager::kLocalPanelPath));
  EXPECT_FALSE(script::PanelManager::IsOpen(launch::NoticeManager::kBundlePanelName));
  EXPECT_TRUE(log.Contains("UI_ServerNotice2_Panel carries no notice window"));
  EXPECT_EQ(Panel()->Title(), "Update");
  auto* m = launch::ResourceUpdateModule::GetInst();
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->IsContinueDownloadABFile);
  engine::Button* button = Panel()->ButtonObject()->GetComponent<engine::Button>();
  ASSERT_NE(button, nullptr);
  button->Press();
  EXPECT_TRUE(m->IsContinueDownloadABFile);
  ASSERT_TRUE(FramesUntil([this] {
    return log.Contains("[Login] the login screen is up") && core::GameManager::initialize;
  }));
  EXPECT_EQ(Panel(), nullptr);
}

// An update notice whose entry leaves its "skip" mark out (or sets it to 0),
// as any key of a notice may be left out: its button let the download go on,
// but the window stayed, its dark back over the update screen and then over
// the login screen, which the player could never reach. The answer now takes
// the question's window away, whatever its mark.
class PatchQuestionPanelWithoutSkip : public PatchQuestionPanel, public ::testing::WithParamInterface<const char*> {};

TEST_P(PatchQuestionPanelWithoutSkip, TheAnswerTakesTheQuestionsWindowAway) {
  Prepare(1600000);
  if (HasFatalFailure()) return;
  tmp.Write("demo/server/demo/notice.json",
            std::string(R"([{"type":2,"show":1,"messagebox":0,"stringconst":1)") + GetParam() +
                R"(,"title":"Update","content":"A new patch is ready."}])");
  Boot();
  if (HasFatalFailure()) return;

  ASSERT_TRUE(FramesUntil([] { return Panel() != nullptr && Panel()->ButtonObject() != nullptr; }));
  EXPECT_EQ(Panel()->Title(), "Update");
  auto* m = launch::ResourceUpdateModule::GetInst();
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(m->IsContinueDownloadABFile);
  // The player taps the window's button.
  ASSERT_TRUE(engine::Input::InjectTapOn(Panel()->ButtonObject()));
  FramesUntil([] { return false; }, 2);
  EXPECT_TRUE(m->IsContinueDownloadABFile);
  EXPECT_EQ(Panel(), nullptr) << "the question's window stays after its answer";
  ASSERT_TRUE(FramesUntil([this] {
    return log.Contains("[Login] the login screen is up") && core::GameManager::initialize;
  }));
  EXPECT_EQ(Panel(), nullptr);
  EXPECT_FALSE(script::PanelManager::IsOpen(launch::NoticeManager::kBundlePanelName));
  EXPECT_EQ(engine::GameObject::Find(launch::NoticeManager::kBundlePanelName), nullptr)
      << "the question's window stands over the login screen";
}

INSTANTIATE_TEST_SUITE_P(SkipMarks, PatchQuestionPanelWithoutSkip, ::testing::Values("", R"(,"skip":0)"),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return std::string(i.index == 0 ? "NoSkipMark" : "SkipZero");
                         });

}  // namespace
