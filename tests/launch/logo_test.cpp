// The logo scene: the stored graphics level, the logo panel from the
// built-in resources, the update object a second later; and a whole launch
// from the logo scene through the launcher to the framework's boot.
#include <filesystem>
#include <string>

#include "config/typed_prefs.h"
#include "core/facade.h"
#include "core/manager_types.h"
#include "core/names.h"
#include "engine/objects/scene.h"
#include "launch/ui_res_update_panel.h"
#include "launch_fixture.h"

namespace launch_test {
namespace {

using launch::LogoManager;
using launch::UI_Logo_Panel;

class Logo : public LaunchTest {
 protected:
  void SetUp() override {
    LaunchTest::SetUp();
    Prepare();
  }
  // An inactive update object and a logo manager pointing at it, started in the next frame.
  void Prepare() {
    applied.clear();
    LogoManager::SetGraphicLevelApplier([this](int level) { applied.push_back(level); });
    update = engine::GameObject::Create("UpdateObject");
    update->SetActive(false);
    logo = engine::GameObject::Create("Logo")->AddComponent<LogoManager>();
    logo->m_ResourceUpdate = engine::Ref<engine::GameObject>(update);
  }
  std::vector<std::string> LogoLines() const {
    std::vector<std::string> out;
    for (const auto& l : log.lines())
      if (l.text.rfind("===> LogoManager", 0) == 0) out.push_back(l.text);
    return out;
  }

  std::vector<int> applied;
  engine::GameObject* update = nullptr;
  LogoManager* logo = nullptr;
};

TEST_F(Logo, TheStoredGraphicLevelIsAppliedWhenItCanBeRead) {
  struct Case {
    const char* name;
    std::optional<config::Value> stored;  // the "GameSetting" value, or none
    std::vector<int> applied;
  } cases[] = {
      {"no setting", std::nullopt, {}},
      {"level 1", config::Value(R"({"GraphicLevel":1})"), {1}},
      {"no level", config::Value(R"({"LanguageType":"English"})"), {2}},
      {"2.5 rounds to even", config::Value(R"({"GraphicLevel":2.5})"), {2}},
      {"3.5 rounds to even", config::Value(R"({"GraphicLevel":3.5})"), {4}},
      {"level as text", config::Value(R"({"GraphicLevel":"3"})"), {3}},
      {"level no number", config::Value(R"({"GraphicLevel":"high"})"), {}},
      {"level too large", config::Value(R"({"GraphicLevel":1e12})"), {}},
      {"not an object", config::Value(R"([1,2])"), {}},
      {"not JSON", config::Value("GraphicLevel=1"), {}},
      {"not a text", config::Value(5), {}},
  };
  for (const Case& c : cases) {
    Fresh();
    launch::ResetLogoForTests();
    Prepare();
    if (c.stored) config::TypedPrefs::Set("GameSetting", *c.stored);
    Frame();
    EXPECT_EQ(applied, c.applied) << c.name;
    const auto lines = LogoLines();
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines[0], std::string("===> LogoManager start TypedPrefs GameSetting ") + (c.stored ? "True" : "False"))
        << c.name;
    if (!c.applied.empty()) {
      ASSERT_EQ(lines.size(), 3u) << c.name;
      EXPECT_EQ(lines[1], "===> LogoManager start GameSetting: " + c.stored->get<std::string>()) << c.name;
      EXPECT_EQ(lines[2], "===> LogoManager start lv: " + std::to_string(c.applied[0])) << c.name;
    }
    // Whatever the setting, the logo shows and the launch goes on.
    EXPECT_TRUE(script::PanelManager::IsOpen(LogoManager::kLogoPanelPath)) << c.name;
    EXPECT_FALSE(LogoManager::IsFirstTime);
    Frames(8);
    EXPECT_FALSE(update->activeSelf()) << c.name;
    Frames(4);
    EXPECT_TRUE(update->activeSelf()) << c.name;
  }
}

TEST_F(Logo, TheLogoPanelShowsOnlyItsBackgroundUnderTheUiRoot) {
  Frame();
  ASSERT_TRUE(logo->m_LogoPanel);
  Frame();  // the panel's own start
  UI_Logo_Panel* panel = UI_Logo_Panel::GetInst();
  ASSERT_EQ(panel, logo->m_LogoPanel.get());
  EXPECT_TRUE(log.Contains("Start International."));
  engine::GameObject* root = panel->gameObject();
  EXPECT_EQ(root->name(), "UI_Logo_Panel");
  EXPECT_EQ(root->transform()->parent()->gameObject()->name(), "GUIRoot");
  ASSERT_GE(root->transform()->childCount(), 2);
  for (int i = 0; i < root->transform()->childCount(); ++i) {
    engine::GameObject* child = root->transform()->GetChild(i)->gameObject();
    EXPECT_EQ(child->activeSelf(), child->name() == "Image_BG") << child->name();
  }
  // The panel outlives the logo scene's manager; closing it forgets it.
  engine::Object::Destroy(logo->gameObject());
  Frame();
  EXPECT_EQ(UI_Logo_Panel::GetInst(), panel);
  panel->CloseUI();
  Frame();
  EXPECT_EQ(UI_Logo_Panel::GetInst(), nullptr);
  EXPECT_FALSE(script::PanelManager::IsOpen(LogoManager::kLogoPanelPath));
}

// A logo window made by hand: direct children "Image_BG", "image_bg" (another
// name: letter case counts) and "Tips" with a grandchild.
engine::GameObject* HandMadeLogoWindow(const std::string& name) {
  engine::GameObject* root = engine::GameObject::Create(name);
  for (const char* child : {"Image_BG", "image_bg", "Tips"})
    engine::GameObject::Create(child)->transform()->SetParent(root->transform(), false);
  engine::GameObject* deep = engine::GameObject::Create("Line");
  deep->transform()->SetParent(root->transform()->Find("Tips"), false);
  root->AddComponent<UI_Logo_Panel>();
  return root;
}

TEST_F(Logo, OnlyTheChildNamedImageBGStaysAndTheNewestWindowIsTheOneFound) {
  Frame();
  Frame();
  UI_Logo_Panel* scenePanel = UI_Logo_Panel::GetInst();
  ASSERT_NE(scenePanel, nullptr);
  engine::GameObject* first = HandMadeLogoWindow("First");
  // Not started yet: the scene's window is still the one found.
  EXPECT_EQ(UI_Logo_Panel::GetInst(), scenePanel);
  Frame();
  EXPECT_EQ(UI_Logo_Panel::GetInst(), first->GetComponent<UI_Logo_Panel>());
  engine::Transform* t = first->transform();
  EXPECT_TRUE(t->Find("Image_BG")->gameObject()->activeSelf());
  EXPECT_FALSE(t->Find("image_bg")->gameObject()->activeSelf());
  EXPECT_FALSE(t->Find("Tips")->gameObject()->activeSelf());
  // A grandchild keeps its own state; it is hidden by its parent only.
  EXPECT_TRUE(t->Find("Tips/Line")->gameObject()->activeSelf());
  EXPECT_FALSE(t->Find("Tips/Line")->gameObject()->activeInHierarchy());
  // A second window started while the first is live becomes the one found;
  // destroying the first does not lose it (it would stay on screen with no
  // way to close it), destroying it does.
  engine::GameObject* second = HandMadeLogoWindow("Second");
  Frame();
  EXPECT_EQ(UI_Logo_Panel::GetInst(), second->GetComponent<UI_Logo_Panel>());
  engine::Object::Destroy(first);
  Frame();
  EXPECT_EQ(UI_Logo_Panel::GetInst(), second->GetComponent<UI_Logo_Panel>());
  UI_Logo_Panel::GetInst()->CloseUI();
  Frame();
  EXPECT_EQ(UI_Logo_Panel::GetInst(), nullptr);
}

TEST_F(Logo, ALaterStartSkipsTheLogoAndSwitchesTheUpdateObjectOnAtOnce) {
  LogoManager::IsFirstTime = false;
  Frame();
  EXPECT_TRUE(update->activeSelf());
  EXPECT_FALSE(script::PanelManager::IsOpen(LogoManager::kLogoPanelPath));
  EXPECT_FALSE(logo->m_LogoPanel);
}

TEST_F(Logo, AnUpdateObjectAlreadyOnStaysOn) {
  update->SetActive(true);
  Frame();
  Frames(12);
  EXPECT_TRUE(update->activeSelf());
}

TEST_F(Logo, ALogoGoneWithinTheSecondLeavesTheUpdateObjectOff) {
  Frame();
  engine::Object::Destroy(logo->gameObject());
  Frames(15);
  EXPECT_FALSE(update->activeSelf());
}

TEST_F(Logo, ALogoPanelThatCannotBeMadeDoesNotHoldTheLaunch) {
  Fresh();
  launch::ResetLogoForTests();
  engine::Application::SetDataPath(tmp.str("no-data"));
  Prepare();
  Frame();
  EXPECT_TRUE(log.Contains(engine::LogType::Error,
                           "PanelManager::LoadPrefab::InvalidPrefab, path=UIPrefab/UI_Logo_Panel, local=True"));
  Frames(12);
  EXPECT_TRUE(update->activeSelf());
}

// The logo's built-in template damaged in the data folder (it loads, but
// carries no logo screen): that is no logo either. The panel goes as it
// comes, logged once, and the launch goes on a second later. The screens
// after it close the logo through its view, so nothing ever closed such a
// panel: its black background and every child stood under them for good.
TEST_F(Logo, ALogoPanelWithoutItsViewIsClosedAndDoesNotHoldTheLaunch) {
  namespace fs = std::filesystem;
  Fresh();
  launch::ResetLogoForTests();
  const fs::path data = tmp.path() / "damaged-data";
  fs::copy(fs::path(ZQ_SOURCE_DIR) / "data", data, fs::copy_options::recursive);
  const std::string rel = "damaged-data/Resources/UIPrefab/UI_Logo_Panel.prefab.json";
  std::string text = tmp.Read(rel);
  const std::string view = R"("components": [{ "type": "UI_Logo_Panel" }],)";
  const std::size_t at = text.find(view);
  ASSERT_NE(at, std::string::npos);
  tmp.Write(rel, text.erase(at, view.size()));
  engine::Application::SetDataPath(data.string());
  Prepare();
  Frame();
  EXPECT_FALSE(script::PanelManager::IsOpen(LogoManager::kLogoPanelPath));
  EXPECT_FALSE(logo->m_LogoPanel);
  EXPECT_EQ(log.CountIf([](const auto& l) {
    return l.type == engine::LogType::Error && l.text.find("UI_Logo_Panel carries no logo screen") != std::string::npos;
  }),
            1u);
  Frame();  // the closed panel's destruction
  engine::GameObject* root = engine::GameObject::FindWithTag("GUIRoot");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->transform()->Find("UI_Logo_Panel"), nullptr);
  Frames(12);
  EXPECT_TRUE(update->activeSelf());
  EXPECT_EQ(UI_Logo_Panel::GetInst(), nullptr);
}

TEST_F(Logo, ALaunchFromTheLogoSceneBootsTheFrameworkAndWaitsForThePrivacyAnswer) {
  Fresh();
  launch::ResetLogoForTests();
  core::AppFacade::ResetForTests();
  core::ManagerTypes::ResetToDefaults();
  // The login hand-over waits for the login manager that the start-up makes.
  core::ManagerTypes::Install<Host>(core::ManagerName::LoginManager);
  engine::Object::Destroy(ru->gameObject());
  Serve(LaunchFiles{});
  Package();
  if (HasFatalFailure()) return;
  assets::ResourceManager::GetInst()->SetResourceLoadOk(true);
  engine::SceneManager::RegisterScene(launch::kLoginScene, [] { engine::GameObject::Create("LoginScene"); });
  int loginPanels = 0;
  launch::ResourceUpdateModule::hooks().showLoginPanel = [&loginPanels] { ++loginPanels; };
  launch::RegisterLogoScene();
  engine::SceneManager::LoadScene(launch::kLogoScene);

  // The framework's entry component starts the facade: the core's managers register.
  ASSERT_TRUE(FramesUntil([] { return core::AppFacade::Instance().GetManagerObject(core::ManagerName::Game) != nullptr; }));
  // The update screen's connection routine closed the logo once connected.
  EXPECT_FALSE(UI_Logo_Panel::GetInst());
  EXPECT_TRUE(launch::ResourceUpdateModule::GetInst()->UpdatePanel());
  EXPECT_EQ(engine::SceneManager::GetActiveScene().name(), launch::kLoginScene);
  EXPECT_TRUE(launch::LaunchManager::Instance().IsGetGroupOk);
  EXPECT_EQ(launch::ResourceUpdateModule::GetInst()->UIState(), launch::UIResUpdateStateEnum::ResTryUpdate);
  EXPECT_EQ(server.RequestCount("g1/debug.json"), 1u);
  Frames(3);
  EXPECT_EQ(loginPanels, 0);
  core::GameManager::IsPrivacyOk = true;
  Frames(2);
  EXPECT_EQ(loginPanels, 1);
  core::GameManager::IsPrivacyOk = false;
  core::AppFacade::ResetForTests();
  core::ManagerTypes::ResetToDefaults();
}

// A return to the launcher while the launch still waits on the update screen
// (the framework is up and the privacy answer has not come: a pause of ten
// minutes sends the client back to the launcher then) left the first launch's
// module and screen standing: the launcher scene's new module found the
// screen's name taken, and its failure box came back at every OK.
TEST_F(Logo, AReturnToTheLauncherDuringTheLaunchStartsTheLaunchAfresh) {
  Fresh();
  launch::ResetLogoForTests();
  core::AppFacade::ResetForTests();
  core::ManagerTypes::ResetToDefaults();
  core::ManagerTypes::Install<Host>(core::ManagerName::LoginManager);
  engine::Object::Destroy(ru->gameObject());
  Serve(LaunchFiles{});
  Package();
  if (HasFatalFailure()) return;
  assets::ResourceManager::GetInst()->SetResourceLoadOk(true);
  engine::SceneManager::RegisterScene(launch::kLoginScene, [] { engine::GameObject::Create("LoginScene"); });
  int loginPanels = 0;
  launch::ResourceUpdateModule::hooks().showLoginPanel = [&loginPanels] { ++loginPanels; };
  launch::RegisterLogoScene();
  launch::RegisterLauncherSceneOfTheUpdate();
  engine::SceneManager::LoadScene(launch::kLogoScene);
  ASSERT_TRUE(FramesUntil([] { return core::AppFacade::Instance().GetManagerObject(core::ManagerName::Game) != nullptr; }));
  launch::ResourceUpdateModule* first = launch::ResourceUpdateModule::GetInst();
  ASSERT_TRUE(first);
  engine::Ref<engine::GameObject> firstScreen(first->UpdatePanel()->gameObject());
  int boots = 0;
  launch::ResourceUpdateModule::hooks().bootFramework = [&boots] { ++boots; };
  Frames(3);
  EXPECT_EQ(server.RequestCount("package.json"), 1u);

  // The return to the launcher ends with the launcher scene.
  engine::SceneManager::LoadScene(launch::kLauncherScene);
  ASSERT_TRUE(FramesUntil([&boots] { return boots == 1; }, 600)) << BoxText();
  launch::ResourceUpdateModule* second = launch::ResourceUpdateModule::GetInst();
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_FALSE(firstScreen) << "the first launch's screen is gone";
  ASSERT_TRUE(second->UpdatePanel());
  int screens = 0;
  for (engine::GameObject* g : engine::GameObject::AllObjects())
    if (g->activeInHierarchy() && g->GetComponent<launch::UI_ResUpdate_Panel_Update>()) ++screens;
  EXPECT_EQ(screens, 1);
  int modules = 0;
  for (engine::GameObject* g : engine::GameObject::AllObjects())
    if (g->activeInHierarchy() && g->GetComponent<launch::ResourceUpdateModule>()) ++modules;
  EXPECT_EQ(modules, 1);
  EXPECT_EQ(BoxText(), "<no box>");
  EXPECT_EQ(server.RequestCount("package.json"), 2u) << "the launch files are fetched again";
  EXPECT_FALSE(log.Contains(engine::LogType::Error, "UI_ResUpdate_Panel"));

  // The privacy answer: the login screen comes once, from the new launch.
  core::GameManager::IsPrivacyOk = true;
  Frames(3);
  EXPECT_EQ(loginPanels, 1);
  core::GameManager::IsPrivacyOk = false;
  core::AppFacade::ResetForTests();
  core::ManagerTypes::ResetToDefaults();
}

}  // namespace
}  // namespace launch_test
