// The language service's texts on the booted client whose configuration
// bundle "lua_config_string" carries an interface table other than the
// packaged file (as an update brings one): the texts the player is shown
// come from the bundle once it is loaded, the launcher's texts read before
// that are there all the same, and a language switch or a return to the
// launcher (which resets the bundles) keeps the bundle's texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "assets/bundle_packer.h"
#include "config/string_const.h"
#include "config/typed_prefs.h"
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
std::string BundleInterfaceTable(const std::string& caption = kBundleCaption) {
  std::ifstream in(test_support::kShippedData + "/config/string/StringConfig_Interface.json", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string quoted = "\"" + kPackagedCaption + "\"";
  const auto at = text.find(quoted);
  EXPECT_NE(at, std::string::npos) << "the shipped table lost its caption";
  if (at != std::string::npos) text.replace(at, quoted.size(), "\"" + caption + "\"");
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

// The text tables in two language variants of "lua_config_string" ("cn" and
// "en", as the shipped "ui/LanguageType" names them), each with a caption of
// its own; the other tables as shipped.
const std::string kChineseVariantCaption = "知道了 (cn)";
const std::string kEnglishVariantCaption = "Got it (en)";

class LanguageVariantTexts : public LanguageTextsFromBundle {
 protected:
  std::string BundleDir() const override {
    namespace fs = std::filesystem;
    static test_support::TempDir dir("zq_lang_variants_");
    static const std::string packed = [] {
      const fs::path config = dir.path() / "config";
      fs::copy(test_support::kShippedData + "/config", config, fs::copy_options::recursive);
      fs::remove_all(config / "string");
      assets::PackOptions o;
      o.configRoots = {{config.string(), ""}};
      for (const auto& [variant, caption] :
           {std::pair{std::string("cn"), kChineseVariantCaption}, std::pair{std::string("en"), kEnglishVariantCaption}}) {
        const fs::path root = dir.path() / ("string_" + variant);
        fs::create_directories(root);
        fs::copy(test_support::kShippedData + "/config/string", root / "string", fs::copy_options::recursive);
        std::ofstream(root / "string" / "StringConfig_Interface.json", std::ios::binary) << BundleInterfaceTable(caption);
        o.configRoots.push_back({root.string(), variant});
      }
      o.outDir = dir.str("packed");
      o.scriptRoots = {test_support::kShippedData + "/lua"};
      o.bundleRoots = {test_support::kShippedData + "/bundles"};
      const assets::PackResult r = assets::PackBundles(o);
      EXPECT_TRUE(r.ok) << (r.errors.empty() ? "" : r.errors[0]);
      return dir.str("packed");
    }();
    return packed;
  }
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

// The variant of the launcher's language is the one shown (the device's
// language at the first start, English or Chinese here), and the other
// language, chosen during the game, shows its variant's texts after the
// return to the launcher.
TEST_F(LanguageVariantTexts, TheTextsComeFromTheVariantOfTheLaunchersLanguage) {
  const std::string first = config::StringConst::GetNowLanguage();
  ASSERT_TRUE(first == "English" || first == "Chinese") << first;
  const bool english = first == "English";
  EXPECT_EQ(PanelCaption(), english ? kEnglishVariantCaption : kChineseVariantCaption);
  EXPECT_EQ(ScriptCaption(), english ? kEnglishVariantCaption : kChineseVariantCaption);
  ASSERT_TRUE(bootLog);
  EXPECT_TRUE(NoTableWasMissing(*bootLog));
  EXPECT_FALSE(bootLog->Contains("can't find asset bundle variant"));

  const std::string other = english ? "Chinese" : "English";
  config::TypedPrefs::Set("GameSetting", std::string(R"({"LanguageType":")") + other + "\"}");
  engine::LogCapture log;
  login::LoginManager::Instance()->JumpToCheckUpdate();
  ASSERT_TRUE(Frames([] { return !core::GameManager::initialize; })) << "the game manager never reset";
  ASSERT_TRUE(Frames([] {
    return core::GameManager::initialize && engine::SceneManager::GetActiveScene().name() == "Scenes_Login";
  }, 1200)) << "the client never came back to the login scene";
  EXPECT_EQ(config::StringConst::GetNowLanguage(), other);
  EXPECT_EQ(PanelCaption(), english ? kChineseVariantCaption : kEnglishVariantCaption);
  EXPECT_EQ(ScriptCaption(), english ? kChineseVariantCaption : kEnglishVariantCaption);
  EXPECT_TRUE(NoTableWasMissing(log));
}

}  // namespace
}  // namespace client_test
