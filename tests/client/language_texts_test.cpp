// The language service's texts on the booted client whose configuration
// bundle "lua_config_string" carries an interface table other than the
// packaged file (as an update brings one): the texts the player is shown
// come from the bundle once it is loaded, the launcher's texts read before
// that are there all the same, and a language switch or a return to the
// launcher (which resets the bundles) keeps the bundle's texts.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "core/game_manager.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/objects/scene.h"
#include "engine/objects/transform.h"
#include "engine/ui/graphics.h"
#include "login/login_manager.h"
#include "support/preview_client.h"

namespace client_test {
namespace {

// The caption of the hint panel's button (interface text 1024).
const std::string kPackagedCaption = "知道了";
const std::string kBundleCaption = "Got it (from the update)";

// The shipped interface table with the caption's text replaced.
std::string BundleInterfaceTable() {
  std::ifstream in(test_support::kShippedData + "/config/string/StringConfig_Interface.json", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string quoted = "\"" + kPackagedCaption + "\"";
  const auto at = text.find(quoted);
  EXPECT_NE(at, std::string::npos) << "the shipped table lost its caption";
  if (at != std::string::npos) text.replace(at, quoted.size(), "\"" + kBundleCaption + "\"");
  return text;
}

class LanguageTextsFromBundle : public test_support::BootedClient {
 protected:
  std::string BundleDir() const override {
    static test_support::TempDir dir("zq_lang_texts_");
    static const std::string packed =
        test_support::PackedWith(dir, {{"string/StringConfig_Interface", BundleInterfaceTable()}});
    return packed;
  }
  // The log of the whole boot, the launcher's first texts among it.
  void Configure(client::BootSettings& /*settings*/) override { bootLog.emplace(); }

  // The caption as the script binding gives it.
  std::string ScriptCaption() {
    DoString("__caption = LanguageService.Instance:GetFromFile(TextType.INTERFACE, 1024)");
    return Lua() ? Lua()->GetGlobal("__caption").AsString() : std::string("<no state>");
  }
  // The caption on the shipped hint panel's button, as the player sees it.
  std::string PanelCaption() {
    DoString("HINT_UP = false ClientFramework.PanelManager.CreatePanel(\"UI_Hint_Panel\", "
             "function() HINT_UP = true end, {})");
    engine::GameObject* hint = nullptr;
    const bool came = Frames([&] {
      hint = Lua() && Lua()->GetGlobal("HINT_UP").AsBool() ? engine::GameObject::Find("UI_Hint_Panel") : nullptr;
      return hint != nullptr;
    });
    if (!came) return "<no hint panel>";
    engine::Transform* label = hint->transform()->Find("Button_Ok/Label");
    auto* text = label ? label->gameObject()->GetComponent<engine::Text>() : nullptr;
    const std::string shown = text ? text->text() : std::string("<no label>");
    DoString("ClientFramework.PanelManager.ClosePanelUI(UI_Hint_Panel.gameObject)");
    Frames([] { return engine::GameObject::Find("UI_Hint_Panel") == nullptr; });
    return shown;
  }
  static bool NoTableWasMissing(const engine::LogCapture& log) {
    return !log.Contains("Localization Files Not Found") && !log.Contains("Localization Type Not Found") &&
           !log.Contains("must preload before use this method:lua_config_string");
  }

  std::optional<engine::LogCapture> bootLog;
};

TEST_F(LanguageTextsFromBundle, TheShownTextsComeFromTheLoadedBundleAndNoTableWentMissingAtTheLaunch) {
  EXPECT_EQ(PanelCaption(), kBundleCaption);
  EXPECT_EQ(ScriptCaption(), kBundleCaption);
  ASSERT_TRUE(bootLog);
  EXPECT_TRUE(NoTableWasMissing(*bootLog));
}

TEST_F(LanguageTextsFromBundle, ALanguageSwitchReadsTheBundlesTablesAgain) {
  DoString("LanguageService.Instance.Language = LanguageService.Default");
  EXPECT_EQ(ScriptCaption(), kBundleCaption);
  EXPECT_EQ(PanelCaption(), kBundleCaption);
}

TEST_F(LanguageTextsFromBundle, AfterTheReturnToTheLauncherTheTextsComeFromTheBundleAgain) {
  engine::LogCapture log;
  login::LoginManager::Instance()->JumpToCheckUpdate();
  ASSERT_TRUE(Frames([] { return !core::GameManager::initialize; })) << "the game manager never reset";
  ASSERT_TRUE(Frames([] {
    return core::GameManager::initialize && engine::SceneManager::GetActiveScene().name() == "Scenes_Login";
  }, 1200)) << "the client never came back to the login scene";
  EXPECT_EQ(PanelCaption(), kBundleCaption);
  EXPECT_EQ(ScriptCaption(), kBundleCaption);
  EXPECT_TRUE(NoTableWasMissing(log));
}

}  // namespace
}  // namespace client_test
