// The login screen on the client's own path: opened by the login flow from
// its template when the login scene loads, played with taps and typing on
// its widgets and with the platform SDK stand-in's answers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "assets/asset_bundle_module.h"
#include "config/client_config.h"
#include "devtools/gameserver/game_server.h"
#include "engine/resources/durable_writer.h"
#include "engine/resources/resources.h"
#include "launch/config/notice_manager.h"
#include "launch/config/server_list_config.h"
#include "login/screens/ui_login_notice_panel_update.h"
#include "launch/logo/ui_logo_panel.h"
#include "launch/resource_update_module.h"
#include "login/login_manager.h"
#include "login/screens/credential_store.h"
#include "login/screens/ui_login_server_option.h"
#include "login/upper_layers.h"
#include "login_screen_fixture.h"
#include "support/file_size_limit.h"
#include "support/packed_templates.h"
#include "support/refused_port.h"
#include "support/shipped_session_key.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "ui/root/tools/ui_tools.h"

namespace login_screens_test {
namespace {

using engine::PlayerPrefs;
using login::CredentialStore;
using login::UILoginServerOption;
using login::UIServerItem;

// The sign-ins the platform was asked for.
int LoginCalls() { return static_cast<int>(sdk::NativeSdkStandIn::CallCount("Login")); }

// Which nodes a player sees.
struct Seen {
  bool switchServer, selectServer, form, sdkNode, sdkButton, notice, resetCache;
};
bool operator==(const Seen& a, const Seen& b) {
  return a.switchServer == b.switchServer && a.selectServer == b.selectServer && a.form == b.form &&
         a.sdkNode == b.sdkNode && a.sdkButton == b.sdkButton && a.notice == b.notice && a.resetCache == b.resetCache;
}
std::ostream& operator<<(std::ostream& o, const Seen& s) {
  return o << "{switch " << s.switchServer << ", select " << s.selectServer << ", form " << s.form << ", sdk "
           << s.sdkNode << ", sdkButton " << s.sdkButton << ", notice " << s.notice << ", reset " << s.resetCache
           << "}";
}

class LoginScreen : public LoginScreenTest {
 protected:
  Seen SeenNow() {
    UI_Login_Panel_Update* p = Screen();
    return {Shown(p->Node_SwitchServer, p), Shown(p->Node_SelectServer, p), Shown(p->Node_Login, p),
            Shown(p->Node_Sdk_Login_UI, p), Shown(p->Button_Sdk_Login, p), Shown(p->Node_OpenNotice, p),
            Shown(p->Node_ResetCache, p)};
  }
  // Lets the SDK stand-in sign the player in (delivered at the next frame).
  static void SdkSignsIn(const std::string& info = "sdk-ticket-7f3a") {
    sdk::NativeSdkStandIn::SendLoginSuccess(info);
    Step();
  }
};

// ---- views per state ------------------------------------------------------------

// Asked for the login screen while it is open, the login manager keeps the
// open one and asks the panel manager for no second one.
TEST_F(LoginScreen, ShowingTheLoginScreenAgainKeepsTheOpenOne) {
  UI_Login_Panel_Update* p = Boot();
  ASSERT_NE(p, nullptr);
  login::LoginManager* lm = login::LoginManager::Instance();
  engine::GameObject* held = lm->loginPanel();
  ASSERT_NE(held, nullptr);
  engine::LogCapture log;
  lm->ShowLoginPanel();
  Step(10);
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
  EXPECT_EQ(lm->loginPanel(), held);
  EXPECT_EQ(Screen(), p);
  EXPECT_TRUE(script::PanelManager::IsOpen("ui_login_panel"));
  EXPECT_TRUE(lm->loginScreenOpened());
}

// The login screen's template missing from its bundles: the flow hears
// that its screen did not open and asks the player to try again, where it
// sat on the logo for good with nothing to press. The box's OK asks for the
// screen again, which opens once its bundle is back.
TEST_F(LoginScreen, AScreenThatCannotOpenAsksToTryAgainAndItsOKOpensItOnceItCan) {
  namespace fs = std::filesystem;
  test_support::TempDir copy{"zq_login_no_screen_"};
  fs::copy(kBundles, copy.path(), fs::copy_options::recursive);
  const fs::path screen = copy.path() / "Android" / "ui_login_panel";
  ASSERT_TRUE(fs::exists(screen));
  fs::rename(screen, copy.path() / "ui_login_panel.aside");
  bundleDir = copy.str("");
  EXPECT_EQ(Boot(), nullptr);
  login::LoginManager* lm = login::LoginManager::Instance();
  ASSERT_NE(lm, nullptr);
  EXPECT_FALSE(lm->loginScreenOpened());
  EXPECT_EQ(BoxText(), launch::ResourceUpdateModule::LoadFailedText("ui_login_panel"));
  fs::rename(copy.path() / "ui_login_panel.aside", screen);
  ASSERT_TRUE(TapBox(true));
  for (int i = 0; i < 100 && !Screen(); ++i) Step();
  EXPECT_NE(Screen(), nullptr);
  EXPECT_TRUE(lm->loginScreenOpened());
  EXPECT_EQ(test_support::Box(), nullptr);
  EXPECT_EQ(launch::UI_Logo_Panel::GetInst(), nullptr);
}

// The login screen's template missing from its bundles and the message
// box's damaged in a copy of the data folder (it loads, but carries no box):
// no box can ask the player, so the flow asks for the screen again by itself
// after a pause, where it sat on the logo for good waiting on an OK nobody
// can press. The screen opens once its bundle is back.
TEST_F(LoginScreen, AScreenThatCannotOpenNorAskIsAskedForAgainAfterAPause) {
  namespace fs = std::filesystem;
  test_support::TempDir copy{"zq_login_no_screen_no_box_"};
  fs::copy(kBundles, copy.path() / "bundles", fs::copy_options::recursive);
  const fs::path screen = copy.path() / "bundles" / "Android" / "ui_login_panel";
  ASSERT_TRUE(fs::exists(screen));
  fs::rename(screen, copy.path() / "ui_login_panel.aside");
  bundleDir = copy.str("bundles");
  fs::copy(kData, copy.path() / "data", fs::copy_options::recursive);
  test_support::DamageBoxTemplate(copy, "data/");
  dataDir = copy.str("data");
  engine::LogCapture log;
  EXPECT_EQ(Boot(), nullptr);
  login::LoginManager* lm = login::LoginManager::Instance();
  ASSERT_NE(lm, nullptr);
  EXPECT_FALSE(lm->loginScreenOpened());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "UI_MessageBox_Local carries no UI_MessageBox_Update"));
  EXPECT_EQ(BoxText(), "<no box>");
  EXPECT_TRUE(log.Contains(engine::LogType::Error,
                           "[ResUpdate] no box can tell the player that ui_login_panel failed; it is asked for again in 5 s"));
  auto asks = [&log] {
    return log.CountIf(
        [](const auto& l) { return l.text.find("no box can tell the player that ui_login_panel") != std::string::npos; });
  };
  const std::size_t asked = asks();
  Step(60);  // a second: one more ask at most, never one a frame
  EXPECT_LE(asks(), asked + 1);
  fs::rename(copy.path() / "ui_login_panel.aside", screen);
  for (int i = 0; i < 600 && !Screen(); ++i) Step();
  EXPECT_NE(Screen(), nullptr) << "the flow waits on a box nobody sees";
  EXPECT_TRUE(lm->loginScreenOpened());
  EXPECT_EQ(launch::UI_Logo_Panel::GetInst(), nullptr);
}

// The login screen's template damaged in its bundle (it loads, but carries
// no login screen): that is no screen either. The empty panel goes and the
// player is asked to try again; each try that finds the same template
// closes its panel and asks again, so no panel piles up. The empty panel
// stood as the login screen for good, the logo gone and nothing to press.
TEST_F(LoginScreen, AScreenWithoutItsViewIsClosedAndEachTryAsksAgain) {
  namespace fs = std::filesystem;
  test_support::TempDir copy{"zq_login_empty_screen_"};
  fs::copy(kBundles, copy.path(), fs::copy_options::recursive);
  ASSERT_TRUE(test_support::DamageBundledTemplate(copy, copy.path() / "Android" / "ui_login_panel", "UI_Login_Panel"));
  bundleDir = copy.str("");
  engine::LogCapture log;
  EXPECT_EQ(Boot(), nullptr);
  login::LoginManager* lm = login::LoginManager::Instance();
  ASSERT_NE(lm, nullptr);
  const std::size_t panels = script::PanelManager::OpenCount();
  for (int attempt = 1; attempt <= 3; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_FALSE(lm->loginScreenOpened());
    EXPECT_EQ(lm->loginPanel(), nullptr);
    EXPECT_FALSE(script::PanelManager::IsOpen("ui_login_panel"));
    EXPECT_EQ(script::PanelManager::OpenCount(), panels);
    EXPECT_EQ(log.CountIf([](const auto& l) { return l.text.find("carries no login screen") != std::string::npos; }),
              attempt);
    EXPECT_EQ(BoxText(), launch::ResourceUpdateModule::LoadFailedText("ui_login_panel"));
    ASSERT_TRUE(TapBox(true));
    Step(10);
  }
}

TEST_F(LoginScreen, EachStateShowsItsNodesAsThePlayerMovesThroughTheScreen) {
  engine::LogCapture log;
  UI_Login_Panel_Update* p = Boot();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(script::PanelManager::IsOpen("ui_login_panel"));
  EXPECT_TRUE(log.Contains("SDKManager.hasReceiveRelogin:FalseSDKManager.isShouldRelogin:False"));
  EXPECT_TRUE(log.Contains("SDKLogin----"));

  struct Row {
    const char* step;
    std::function<void()> act;
    State state;
    Seen seen;
  };
  const std::vector<Row> rows = {
      {"start: the SDK signs in", [] {}, State::SDKLOGIN, {false, false, false, true, false, false, false}},
      {"the sign-in fails", [] { sdk::NativeSdkStandIn::SendLoginFailure(); Step(); }, State::SDKLOGIN,
       {false, false, false, true, true, false, false}},
      {"the player retries with the SDK button", [&] { ASSERT_TRUE(Tap(p->Button_Sdk_Login.get(p)->gameObject())); },
       State::SDKLOGIN, {false, false, false, true, false, false, false}},
      {"the sign-in succeeds", [] { SdkSignsIn(); }, State::INITIAL, {true, false, false, false, false, true, true}},
      {"the player opens the server list", [&] { ASSERT_TRUE(Tap(p->Button_SelectServer, p)); }, State::SERVER_LIST,
       {false, true, false, false, false, true, true}},
      {"the player goes back", [&] { ASSERT_TRUE(TapPath("Node_SelectServer/Button_Back")); }, State::SERVER_LOGIN,
       {true, false, false, false, false, true, true}},
      {"the account form (shown at the next refresh)",
       [&] {
         p->m_LoginState = State::LOGIN;
         p->RefreshLoginState();
       },
       State::LOGIN, {true, false, true, false, false, true, true}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.step);
    r.act();
    EXPECT_EQ(p->m_LoginState, r.state);
    EXPECT_EQ(SeenNow(), r.seen);
  }
  for (const auto& l : log.lines())
    if (l.type == engine::LogType::Error) ADD_FAILURE() << l.text;
}

TEST_F(LoginScreen, ShowsVersionBackgroundAndLogoAndPlaysTheLoginMusic) {
  UI_Login_Panel_Update* p = Boot();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Text_VersionNumber.get(p)->text(),
            "v" + config::Client::Version() + " build 0 " + std::string("测试版"));
  ASSERT_NE(p->Image_LoginBG.get(p)->sprite(), nullptr);
  EXPECT_EQ(p->Image_LoginBG.get(p)->sprite()->name(), "Loa_BackPage_01");
  // Logo id 0: the logo template under Obj_LogoRoot, named "Logo".
  EXPECT_FALSE(p->IsLogoImage());
  EXPECT_FALSE(p->IsLogoHidden());
  EXPECT_FALSE(Shown(p->Obj_LogoImg, p));
  ASSERT_NE(p->Obj_LogoRoot.get(p)->Find("Logo"), nullptr);
  // The pictures the templates name come with their pixels from the
  // bundles: the logo's from its own, the server state's from the one the
  // screen's bundle depends on.
  const auto* logo = p->Obj_LogoRoot.get(p)->Find("Logo")->gameObject()->GetComponent<engine::Image>();
  ASSERT_NE(logo, nullptr);
  ASSERT_NE(logo->sprite(), nullptr);
  EXPECT_EQ(logo->sprite()->name(), "Logo_ZQ");
  ASSERT_NE(logo->sprite()->textureAsset, nullptr);
  EXPECT_EQ(logo->sprite()->textureAsset.value()->width(), 420);
  const auto* state = p->Image_SelectServerState.get(p);
  ASSERT_NE(state, nullptr);
  ASSERT_NE(state->sprite(), nullptr);
  EXPECT_EQ(state->sprite()->name(), "ServerState_New");
  ASSERT_NE(state->sprite()->textureAsset, nullptr);
  EXPECT_EQ(state->sprite()->textureAsset.value()->width(), 200);
  EXPECT_FALSE(Shown(p->Obj_BGImg, p));
  // The background goes with the screen; the logo template is released.
  engine::LogCapture log;
  login::LoginManager::Instance()->CloseLogin();
  Step();
  EXPECT_EQ(Screen(), nullptr);
  EXPECT_FALSE(script::PanelManager::IsOpen("ui_login_panel"));
  EXPECT_FALSE(log.Contains(engine::LogType::Error, "ReleaseResource"));
}

// The screen closed after it asked for its logo template and before the
// template came (the login flow closes it when the game is entered or left):
// the logo never comes up on it, and the logo's bundle is given back once its
// load ends, held by nobody, as when the screen closes after the logo came.
TEST_F(LoginScreen, ClosedWhileItsLogoLoadsTheLogoBundleIsGivenBackWhenTheLoadEnds) {
  Settle(Servers(3));
  client::WireLayers();
  client::StartGame();
  // The screen has built itself (its server list), so its logo is asked for.
  for (int i = 0; i < 600 && !(Screen() && !Screen()->m_ServerList.empty()); ++i) Step();
  UI_Login_Panel_Update* p = Screen();
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->Obj_LogoRoot.get(p)->Find("Logo"), nullptr) << "the logo came with the screen";
  assets::AssetBundleModule* m = assets::AssetBundleModule::GetInst();
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->loadedBundles().count("ui_p_logo_01"), 0u) << "the logo's bundle was in before the screen";
  engine::LogCapture log;
  login::LoginManager::Instance()->CloseLogin();
  for (int i = 0; i < 600 && m->IsLoadingAB(); ++i) Step();
  Step();
  EXPECT_EQ(Screen(), nullptr);
  EXPECT_FALSE(m->bundleLoadPending("ui_p_logo_01"));
  // Unheld, the bundle waits for its delayed removal, or has gone.
  if (auto logo = m->loadedBundles().find("ui_p_logo_01"); logo != m->loadedBundles().end()) {
    EXPECT_EQ(logo->second->rootRefCount(), 0) << "the closed screen's logo bundle is still held";
    EXPECT_TRUE(logo->second->IsNoDependenciesBy()) << ::testing::PrintToString(logo->second->dependenciesBy());
  }
  EXPECT_FALSE(log.Contains(engine::LogType::Error, "ReleaseResource"));
}

// ---- the account form --------------------------------------------------------------

TEST_F(LoginScreen, AnEmptyAccountOrPasswordShowsTheHintAndTellsNobody) {
  UI_Login_Panel_Update* p = Boot();
  ASSERT_NE(p, nullptr);
  SdkSignsIn();
  p->m_LoginState = State::LOGIN;
  p->RefreshLoginState();
  struct Row {
    const char* account;
    const char* password;
  };
  for (const Row& r : {Row{"", "pw-1"}, Row{"player", ""}}) {
    SCOPED_TRACE(std::string(r.account) + "/" + r.password);
    p->InputField_Account.get(p)->set_text("");
    p->InputField_Password.get(p)->set_text("");
    if (*r.account) {
      ASSERT_TRUE(Type(p->InputField_Account.get(p), r.account));
    }
    if (*r.password) {
      ASSERT_TRUE(Type(p->InputField_Password.get(p), r.password));
    }
    ASSERT_TRUE(TapPath("Node_Login/Button_Login"));
        EXPECT_EQ(BoxText(), "账号和密码不能为空");
    ASSERT_TRUE(TapBox(true));
    EXPECT_FALSE(PlayerPrefs::HasKey("Account"));
    EXPECT_FALSE(PlayerPrefs::HasKey("IsRemberPassword"));
    EXPECT_FALSE(login::LoginManager::Instance()->Account().has_value());
  }
}

TEST_F(LoginScreen, TheLoginButtonRemembersTheAccountAndStartsTheLoginHalfASecondLater) {
  engine::LogCapture log;
  UI_Login_Panel_Update* p = Boot();
  ASSERT_NE(p, nullptr);
  SdkSignsIn();
  p->m_LoginState = State::LOGIN;
  p->RefreshLoginState();
  ASSERT_TRUE(Type(p->InputField_Account.get(p), "player01"));
  ASSERT_TRUE(Type(p->InputField_Password.get(p), "s3cret-Pw!"));
  EXPECT_EQ(p->InputField_Password.get(p)->textComponent()->text(), "**********");
  ASSERT_TRUE(TapPath("Node_Login/Button_Login"));
  auto* lm = login::LoginManager::Instance();
  EXPECT_EQ(lm->Account(), std::optional<std::string>("player01"));
  EXPECT_EQ(lm->Password(), std::optional<std::string>("s3cret-Pw!"));
  EXPECT_EQ(PlayerPrefs::GetString("Account"), "player01");
  EXPECT_EQ(PlayerPrefs::GetInt("IsRemberPassword"), 1);
  EXPECT_EQ(CredentialStore::Default().Get("Password"), std::optional<std::string>("s3cret-Pw!"));
  EXPECT_FALSE(PlayerPrefs::HasKey("Password"));
  EXPECT_FALSE(lm->LoginRunning());
  Step(20);  // 0.33 s
  EXPECT_FALSE(lm->LoginRunning());
  Step(12);  // past 0.5 s
  EXPECT_TRUE(lm->LoginRunning() || log.Contains("[Login]"));
  for (const auto& l : log.lines()) {
    EXPECT_EQ(l.text.find("s3cret-Pw!"), std::string::npos) << l.text;
    EXPECT_EQ(l.text.find("sdk-ticket-7f3a"), std::string::npos) << l.text;
  }
}

TEST_F(LoginScreen, TheRememberedPasswordComesBackOnlyFromTheProtectedStore) {
  UI_Login_Panel_Update* p = Boot();
  ASSERT_NE(p, nullptr);
  p->InputField_Account.get(p)->set_text("player01");
  p->InputField_Password.get(p)->set_text("s3cret-Pw!");
  p->OnLoginButtonClick();
  PlayerPrefs::Save();
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());

  // Nothing on the disk holds the password in the clear; the key and the
  // store are the owner's alone.
  const CredentialStore store = CredentialStore::Default();
  for (const auto& e : std::filesystem::recursive_directory_iterator(persist.str("p"))) {
    if (!e.is_regular_file()) continue;
    std::ifstream f(e.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(bytes.find("s3cret-Pw!"), std::string::npos) << e.path();
  }
  for (const auto& file : {store.KeyPath(), store.StorePath()}) {
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
  }

  p = Reboot();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->InputField_Account.get(p)->text(), "player01");
  EXPECT_EQ(p->InputField_Password.get(p)->text(), "s3cret-Pw!");
  EXPECT_TRUE(p->Toggle_RemPassword.get(p)->isOn());

  // With the switch off the password is forgotten; the next start shows an
  // empty field with the switch still off, so the next login stores nothing.
  p->Toggle_RemPassword.get(p)->set_isOn(false);
  p->OnLoginButtonClick();
  EXPECT_EQ(PlayerPrefs::GetInt("IsRemberPassword"), 1 - 1);
  EXPECT_FALSE(CredentialStore::Default().Get("Password").has_value());
  p = Reboot();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->InputField_Password.get(p)->text(), "");
  EXPECT_FALSE(p->Toggle_RemPassword.get(p)->isOn());
  p->InputField_Password.get(p)->set_text("s3cret-Pw!");
  p->OnLoginButtonClick();
  EXPECT_EQ(PlayerPrefs::GetInt("IsRemberPassword", 1), 0);
  EXPECT_FALSE(CredentialStore::Default().Get("Password").has_value());
}

TEST_F(LoginScreen, TheRememberSwitchOpensAsThePlayerLeftIt) {
  struct Row {
    std::optional<int> stored;  // "IsRemberPassword" before the start, if any
    bool on;
  };
  for (const Row& r : {Row{std::nullopt, true}, Row{1, true}, Row{0, false}}) {
    SCOPED_TRACE(r.stored ? std::to_string(*r.stored) : "absent");
    Settle(Servers(3));
    PlayerPrefs::DeleteKey("IsRemberPassword");
    if (r.stored) PlayerPrefs::SetInt("IsRemberPassword", *r.stored);
    PlayerPrefs::Save();
    ResetProcess();
    UI_Login_Panel_Update* p = Boot(Servers(3));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Toggle_RemPassword.get(p)->isOn(), r.on);
    ResetProcess();
  }
}

TEST_F(LoginScreen, APasswordLeftInThePlainPreferencesMovesIntoTheProtectedStore) {
  Settle(Servers(3));
  PlayerPrefs::SetString("Password", "legacy-Pw9");
  PlayerPrefs::Save();
  ResetProcess();
  UI_Login_Panel_Update* p = Boot(Servers(3));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->InputField_Password.get(p)->text(), "legacy-Pw9");
  EXPECT_FALSE(PlayerPrefs::HasKey("Password"));
  EXPECT_EQ(CredentialStore::Default().Get("Password"), std::optional<std::string>("legacy-Pw9"));
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  std::ifstream f(persist.str("p/prefs.json"), std::ios::binary);
  const std::string prefs((std::istreambuf_iterator<char>(f)), {});
  EXPECT_EQ(prefs.find("legacy-Pw9"), std::string::npos);
}

TEST_F(LoginScreen, ADamagedOrForeignStoreIsReadAsNoPassword) {
  UI_Login_Panel_Update* p = Boot(Servers(3));
  ASSERT_NE(p, nullptr);
  const CredentialStore store = CredentialStore::Default();
  ASSERT_TRUE(store.Set("Password", "pw-A"));
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  // A value moved under another name does not open.
  std::ifstream in(store.StorePath());
  std::string text((std::istreambuf_iterator<char>(in)), {});
  in.close();
  const auto at = text.find("\"Password\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 10, "\"Other123\"");
  std::ofstream(store.StorePath()) << text;
  engine::LogCapture log;
  EXPECT_FALSE(store.Get("Other123").has_value());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "cannot read the stored value \"Other123\""));
  // A truncated store file reads as empty, with a line.
  std::ofstream(store.StorePath()) << "{\"format\":1,\"val";
  EXPECT_FALSE(store.Get("Password").has_value());
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "unreadable store"));
  // It is written whole again.
  EXPECT_TRUE(store.Set("Password", "pw-B"));
  EXPECT_EQ(store.Get("Password"), std::optional<std::string>("pw-B"));
  // So is one whose values nest ever deeper: the next start shows the form
  // with no password, and storing one writes the file whole again.
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  std::ofstream(store.StorePath()) << "{\"format\":1,\"values\":{\"x\":" << std::string(100000, '[')
                                   << std::string(100000, ']') << "}}";
  log.Clear();
  p = Reboot();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->InputField_Password.get(p)->text(), "");
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "unreadable store"));
  EXPECT_TRUE(store.Set("Password", "pw-C"));
  EXPECT_EQ(store.Get("Password"), std::optional<std::string>("pw-C"));
}

// The store and its key far larger than any the client writes (damaged,
// or planted: a sparse gigabyte) are not read past what a store of the
// client's may hold: the next start shows the form with no password and a
// line naming the file and that bound, and storing a password writes both
// whole again. A store of just that bound still reads.
TEST_F(LoginScreen, AStoreOrKeyFileLargerThanTheClientWritesIsReadAsNoPasswordWithoutBeingReadWhole) {
  UI_Login_Panel_Update* p = BootAndLogIn("s3cret-Pw!");
  ASSERT_NE(p, nullptr);
  const CredentialStore store = CredentialStore::Default();
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  const std::uint64_t gigabyte = std::uint64_t{1} << 30;
  struct Case {
    const char* file;
    std::uint64_t size;
    const char* said;  // empty: the password reads back
  } cases[] = {
      {CredentialStore::kStoreFile, gigabyte, "credentials.json holds more than 1048576 bytes"},
      {CredentialStore::kKeyFile, gigabyte, "credential.key holds more than 32 bytes"},
      {CredentialStore::kStoreFile, std::uint64_t{1} << 20, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " of " + std::to_string(c.size) + " bytes");
    ASSERT_TRUE(store.Set("Password", "s3cret-Pw!"));
    ASSERT_TRUE(engine::DurableWriter::Get().Flush());
    const std::filesystem::path file = store.KeyPath().parent_path() / c.file;
    const std::uint64_t was = std::filesystem::file_size(file);
    ASSERT_LT(was, c.size);
    if (c.size > gigabyte / 2) {
      // A sparse tail of zero bytes.
      std::filesystem::resize_file(file, c.size);
    } else {
      // Blanks after the store's text, which its reader passes over.
      std::ofstream(file, std::ios::binary | std::ios::app) << std::string(static_cast<std::size_t>(c.size - was), ' ');
    }
    ASSERT_EQ(std::filesystem::file_size(file), c.size);
    engine::LogCapture log;
    p = Reboot(Servers(3));
    ASSERT_NE(p, nullptr);
    if (*c.said) {
      EXPECT_EQ(p->InputField_Password.get(p)->text(), "");
      EXPECT_TRUE(log.Contains(engine::LogType::Error, c.said));
      // Stored again, the password is written whole and reads back.
      ASSERT_TRUE(store.Set("Password", "pw-D"));
      ASSERT_TRUE(engine::DurableWriter::Get().Flush());
      EXPECT_LT(std::filesystem::file_size(file), std::uint64_t{4096});
      EXPECT_EQ(store.Get("Password"), std::optional<std::string>("pw-D"));
    } else {
      EXPECT_EQ(p->InputField_Password.get(p)->text(), "s3cret-Pw!");
      EXPECT_FALSE(log.Contains("holds more than"));
    }
  }
}

// A key file that cannot be read for the moment (here: no file descriptor
// left in the process) is no damaged key: storing a value then fails, and
// the values stored before stay readable, at the next start too.
TEST_F(LoginScreen, AKeyFileThatCannotBeReadForNowCostsNoStoredPassword) {
  UI_Login_Panel_Update* p = BootAndLogIn("s3cret-Pw!");
  ASSERT_NE(p, nullptr);
  const CredentialStore store = CredentialStore::Default();
  ASSERT_EQ(store.Get("Password"), std::optional<std::string>("s3cret-Pw!"));
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // Every descriptor from the lowest free one on is beyond the limit.
    const int next = ::open("/dev/null", O_RDONLY);
    if (next < 0) ::_exit(3);
    ::close(next);
    const rlimit none{static_cast<rlim_t>(next), static_cast<rlim_t>(next)};
    if (::setrlimit(RLIMIT_NOFILE, &none) != 0) ::_exit(4);
    engine::LogCapture log;
    const bool stored = store.Set("Password", "other-Pw2");
    const bool said = log.Contains(engine::LogType::Error, "cannot read the key file");
    engine::DurableWriter::Get().Flush();
    ::_exit(stored ? 5 : said ? 0 : 6);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(std::filesystem::exists(store.StorePath()));
  p = Reboot(Servers(3));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->InputField_Password.get(p)->text(), "s3cret-Pw!");
}

// A stored value that is all padding (or more padding than base64 allows)
// reads as no password at the next start; the screen opens whole, with an
// empty field.
TEST_F(LoginScreen, AStoredValueOfPaddingAloneIsReadAsNoPassword) {
  for (const char* value : {"====", "========", "QUFB====", "AA=="}) {
    SCOPED_TRACE(value);
    UI_Login_Panel_Update* p = BootAndLogIn("s3cret-Pw!");
    ASSERT_NE(p, nullptr);
    const CredentialStore store = CredentialStore::Default();
    std::ofstream(store.StorePath(), std::ios::trunc)
        << std::string(R"({"format":1,"values":{"Password":")") + value + "\"}}";
    engine::LogCapture log;
    p = Reboot(Servers(3));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->InputField_Password.get(p)->text(), "");
    EXPECT_TRUE(log.Contains(engine::LogType::Error, "cannot read the stored value \"Password\""));
    EXPECT_TRUE(p->Toggle_RemPassword.get(p)->isOn());
    EXPECT_FALSE(p->Text_SelectServerName.get(p)->text().empty());
    ResetProcess();
  }
}

// The store hands its files to the background writer: a value reads back at
// once, before any file holds it, and the files hold the newest after the
// frame has ended.
TEST_F(LoginScreen, AStoredPasswordReadsBackAtOnceAndTheFilesHoldTheNewestAfterTheFrame) {
  UI_Login_Panel_Update* p = Boot(Servers(3));
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  const CredentialStore store = CredentialStore::Default();
  std::error_code ec;
  std::filesystem::remove(store.KeyPath(), ec);
  std::filesystem::remove(store.StorePath(), ec);
  const auto writes = engine::DurableWriter::Get().WritesMade();
  ASSERT_TRUE(store.Set("Password", "pw-A"));
  EXPECT_EQ(store.Get("Password"), std::optional<std::string>("pw-A"));
  ASSERT_TRUE(store.Set("Password", "pw-B"));
  EXPECT_EQ(store.Get("Password"), std::optional<std::string>("pw-B"));
  EXPECT_FALSE(std::filesystem::exists(store.StorePath()));
  EXPECT_FALSE(std::filesystem::exists(store.KeyPath()));
  Step(1);
  ASSERT_TRUE(engine::DurableWriter::Get().Flush());
  // The key, then the values once (the second content took the first's place).
  EXPECT_EQ(engine::DurableWriter::Get().WritesMade(), writes + 2);
  EXPECT_FALSE(engine::DurableWriter::Get().Latest(store.StorePath()).has_value());
  EXPECT_EQ(store.Get("Password"), std::optional<std::string>("pw-B"));  // from the files now
  for (const auto& file : {store.KeyPath(), store.StorePath()}) {
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 0777, 0600u) << file;
  }
}

// A write of the store that finds no room keeps what the player asked for
// for the run: the screen reads the new password (or none, once the switch
// is off) while the file keeps its last whole content, the write is tried
// again, said once, and once there is room the file holds it, so the next
// start shows it.
TEST_F(LoginScreen, ARememberedPasswordWhoseWriteFindsNoRoomIsKeptAndWrittenOnceThereIsRoom) {
  struct Row {
    bool remember;
    std::optional<std::string> stored;
  };
  for (const Row& row : {Row{true, "other-Pw2"}, Row{false, std::nullopt}}) {
    SCOPED_TRACE(row.remember ? "remembered" : "forgotten");
    UI_Login_Panel_Update* p = BootAndLogIn("s3cret-Pw!");
    ASSERT_NE(p, nullptr);
    SdkSignsIn();
    p->m_LoginState = State::LOGIN;
    p->RefreshLoginState();
    const CredentialStore store = CredentialStore::Default();
    const std::string before = persist.Read("p/" + std::string(CredentialStore::kStoreFile));
    {
      engine::LogCapture log;
      const test_support::FileSizeLimit disk(16);
      p->InputField_Password.get(p)->set_text("");
      ASSERT_TRUE(Type(p->InputField_Password.get(p), "other-Pw2"));
      if (!row.remember) {
        ASSERT_TRUE(Tap(p->Toggle_RemPassword, p));
      }
      ASSERT_EQ(p->Toggle_RemPassword.get(p)->isOn(), row.remember);
      ASSERT_TRUE(TapPath("Node_Login/Button_Login"));
      Step(3);
      ASSERT_TRUE(engine::DurableWriter::Get().Flush());
      EXPECT_EQ(store.Get("Password"), row.stored);
      EXPECT_EQ(persist.Read("p/" + std::string(CredentialStore::kStoreFile)), before);
      const auto& lines = log.lines();
      EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                              [](const engine::LogCapture::Line& l) {
                                return l.type == engine::LogType::Error &&
                                       l.text.find(CredentialStore::kStoreFile) != std::string::npos;
                              }),
                1);
    }
    Step(2);
    ASSERT_TRUE(engine::DurableWriter::Get().Flush());
    EXPECT_NE(persist.Read("p/" + std::string(CredentialStore::kStoreFile)), before);
    p = Reboot(Servers(3));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->InputField_Password.get(p)->text(), row.stored.value_or(""));
    ResetProcess();
    std::filesystem::remove_all(persist.path() / "p");
  }
}

// ---- entering with the selected server --------------------------------------------

TEST_F(LoginScreen, EnteringGivesTheServerToTheClientAndLogsInWithTheSignInInformation) {
  UI_Login_Panel_Update* p = Boot(Servers(12));
  ASSERT_NE(p, nullptr);
  SdkSignsIn("sdk-ticket-7f3a");
  const int selected = p->m_SelectServerId;
  ASSERT_GE(selected, 1);
  ASSERT_TRUE(TapPath("Node_SwitchServer/Button_ServerLogin"));
  EXPECT_EQ(config::Client::Zone(), selected);
  EXPECT_EQ(config::Client::ZoneName(), "S" + std::to_string(selected));
  EXPECT_EQ(config::Client::LoginUrls(), std::vector<std::string>{"127.0.0.1:" + std::to_string(17000 + selected)});
  EXPECT_EQ(config::Client::GameUrls(), std::vector<std::string>{"127.0.0.1:" + std::to_string(27000 + selected)});
  EXPECT_EQ(PlayerPrefs::GetInt("LastServer"), selected);
  auto* lm = login::LoginManager::Instance();
  EXPECT_EQ(lm->Account(), std::optional<std::string>("undefined"));
  EXPECT_EQ(lm->Password(),
            std::optional<std::string>(R"({"id":"sdk-ticket-7f3a","token":"sdk-ticket-7f3a","data":"","version":""})"));
  EXPECT_TRUE(lm->LoginRunning());  // at once, no half-second wait
  EXPECT_EQ(p->m_LoginState, State::LOGIN);
}

// The platform's own view changes the account: the old one signs out and
// the new one signs in, both told in one frame. The frame's end follows the
// sign-out; entering then goes in with the account that signed in after it.
// Told the other way round, the sign-out is the last word and entering signs
// in again.
TEST_F(LoginScreen, ASignInToldAfterASignOutInOneFrameIsTheAccountThatEnters) {
  struct Row {
    const char* what;
    bool signOutFirst;
    std::optional<std::string> password;  // handed to the login manager
    int signInsAsked;
  } rows[] = {
      {"sign-out, then sign-in", true,
       std::string(R"({"id":"new-account","token":"new-account","data":"","version":""})"), 0},
      {"sign-in, then sign-out", false, std::nullopt, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    UI_Login_Panel_Update* p = Reboot(Servers(3));
    ASSERT_NE(p, nullptr);
    SdkSignsIn("old-account");
    if (!r.signOutFirst) sdk::NativeSdkStandIn::SendLoginSuccess("new-account");
    sdk::NativeSdkStandIn::SendLogout();
    if (r.signOutFirst) sdk::NativeSdkStandIn::SendLoginSuccess("new-account");
    Step();
    EXPECT_FALSE(sdk::SDKManager::isLogoutSucc);  // the frame's end followed it
    const int before = LoginCalls();
    ASSERT_TRUE(TapPath("Node_SwitchServer/Button_ServerLogin"));
    EXPECT_EQ(LoginCalls() - before, r.signInsAsked);
    EXPECT_EQ(login::LoginManager::Instance()->Password(), r.password);
  }
}

TEST_F(LoginScreen, AServerUnderMaintenanceIsRefusedWithTheHint) {
  UI_Login_Panel_Update* p = Boot({{1, "Maint", 4}});
  ASSERT_NE(p, nullptr);
  SdkSignsIn();
  ASSERT_TRUE(TapPath("Node_SwitchServer/Button_ServerLogin"));
    EXPECT_EQ(BoxText(), "服务器已关闭");
  EXPECT_FALSE(login::LoginManager::Instance()->LoginRunning());
  EXPECT_EQ(PlayerPrefs::GetInt("LastServer"), 1);  // given to the client before the check
}

// Entering without sign-in information asks the platform for one, and the
// switch-server node stays on screen meanwhile: the player may open the list
// and pick another server before the sign-in answers. The login that follows
// goes to the server entered, and it is that server whose maintenance stops
// it, whatever the list shows selected by then.
TEST_F(LoginScreen, AServerPickedWhileEnteringSignsInLeavesTheEnteredServersMaintenanceCheck) {
  struct Row {
    const char* what;
    int enteredState, pickedState;
    bool refused;
  } rows[] = {
      {"entered under maintenance, a sound one picked", 4, 3, true},
      {"entered a sound one, one under maintenance picked", 3, 4, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::vector<ServerRow> servers = {{1, "S1", r.enteredState}, {2, "S2", r.pickedState}};
    ResetProcess();
    Settle(servers);
    PlayerPrefs::SetInt("LastServer", 1);
    PlayerPrefs::Save();
    ResetProcess();
    UILoginServerOption::serverOptionId = 0;
    UI_Login_Panel_Update* p = Boot(servers);
    ASSERT_NE(p, nullptr);
    SdkSignsIn("old-account");
    sdk::NativeSdkStandIn::SendLogout();
    Step();
    ASSERT_EQ(p->m_SelectServerId, 1);
    const int before = LoginCalls();
    ASSERT_TRUE(TapPath("Node_SwitchServer/Button_ServerLogin"));
    ASSERT_EQ(LoginCalls(), before + 1) << "entering asked for no sign-in";
    // While the sign-in runs the player picks server 2 from page 1.
    ASSERT_TRUE(Tap(p->Button_SelectServer, p));
    engine::GameObject* page = nullptr;
    for (const auto& o : p->m_ServerOptions)
      if (o && o->name() == "1") page = o.get();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Tap(page));
    ASSERT_TRUE(Tap(p->m_ServerItems[1].get()));
    ASSERT_EQ(p->m_SelectServerId, 2);
    ASSERT_TRUE(TapPath("Node_SelectServer/Button_Back"));
    engine::LogCapture log;
    SdkSignsIn("new-account");
    EXPECT_EQ(config::Client::Zone(), 1);
    EXPECT_EQ(log.Contains("登录开始"), !r.refused) << "a login started";
    EXPECT_EQ(BoxText(), r.refused ? "服务器已关闭" : "<no box>");
  }
}

TEST_F(LoginScreen, WithoutSignInInformationEnteringSignsInAgainAtMostSixTimes) {
  // A platform SDK whose successes leave no sign-in information behind.
  class NoInfoSdk : public login::ISdkLayer {
   public:
    explicit NoInfoSdk(login::ISdkLayer& real) : real_(real) {}
    void LogoutDoNotNeedRep() override { real_.LogoutDoNotNeedRep(); }
    void Logout() override { real_.Logout(); }
    void ExitGame(std::function<void()> f) override { real_.ExitGame(std::move(f)); }
    void Login(std::function<void()> ok, engine::Object* owner) override {
      ++logins;
      real_.Login(std::move(ok), owner);
    }
    void SetLoginFailedListener(std::function<void()> f, engine::Object* owner) override {
      real_.SetLoginFailedListener(std::move(f), owner);
    }
    std::optional<std::string> LoginSDKCBInfo() override { return std::nullopt; }
    bool HasCallSDKLogin() override { return real_.HasCallSDKLogin(); }
    void SetHasCallSDKLogin(bool on) override { real_.SetHasCallSDKLogin(on); }
    bool HasCallInitialize() override { return real_.HasCallInitialize(); }
    void SetHasCallInitialize(bool on) override { real_.SetHasCallInitialize(on); }
    bool HasReceiveRelogin() override { return real_.HasReceiveRelogin(); }
    bool IsShouldRelogin() override { return real_.IsShouldRelogin(); }
    bool SupportThirdPay() override { return real_.SupportThirdPay(); }
    void SetSupportThirdPay(bool on) override { real_.SetSupportThirdPay(on); }
    std::string GetPlatformData(std::string_view k) override { return real_.GetPlatformData(k); }
    std::int32_t ChannelId() override { return real_.ChannelId(); }
    int logins = 0;

   private:
    login::ISdkLayer& real_;
  };
  UI_Login_Panel_Update* p = Boot(Servers(3));
  ASSERT_NE(p, nullptr);
  SdkSignsIn();
  NoInfoSdk sdkLayer(*login::GetUpperLayers().sdk);
  login::GetUpperLayers().sdk = &sdkLayer;
  p->OnServerLoginButtonClick();
  for (int i = 0; i < 10; ++i) SdkSignsIn();
  EXPECT_EQ(sdkLayer.logins, 6);
  EXPECT_EQ(p->SDKLoginRetryCount(), 6);
  EXPECT_FALSE(login::LoginManager::Instance()->LoginRunning());
}

// The login server takes the sign-in but the game server cannot be reached:
// the player is back on the screen and enters again with the same button.
TEST_F(LoginScreen, AfterTheGameServerFailedALoginTheLoginServerTookEnteringSignsInAgain) {
  devtools::GameServerOptions options;
  options.logPackets = false;
  options.sessionKey = test_support::ShippedSessionKey();
  devtools::GameServer loginServer(options);
  std::string error;
  ASSERT_TRUE(loginServer.Start(&error)) << error;
  test_support::RefusedPort noGame;
  ASSERT_NE(noGame.port(), 0);
  UI_Login_Panel_Update* p = Boot(Servers(3));
  ASSERT_NE(p, nullptr);
  for (auto& s : p->m_ServerList) {
    s.urls_login = {"127.0.0.1:" + std::to_string(loginServer.loginPort())};
    s.urls_game = {"127.0.0.1:" + std::to_string(noGame.port())};
  }
  SdkSignsIn();
  auto* lm = login::LoginManager::Instance();
  ASSERT_TRUE(TapPath("Node_SwitchServer/Button_ServerLogin"));
  ASSERT_TRUE(lm->LoginRunning());
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // (The client tries the game server five times before it gives up.)
  while ((lm->LoginRunning() || BoxText() == "<no box>") && std::chrono::steady_clock::now() < until) {
    Step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(lm->Accid().has_value()) << "the login server never took the sign-in";
  ASSERT_FALSE(lm->LoginRunning());
  // The player declines the box's retry and stays on the screen.
  ASSERT_EQ(BoxText(), "网络连接失败，是否重试？");
  ASSERT_TRUE(TapBox(false));
  Step();
  ASSERT_EQ(Screen(), p);
  const int before = LoginCalls();
  ASSERT_TRUE(TapPath("Node_SwitchServer/Button_ServerLogin"));
  EXPECT_EQ(LoginCalls(), before + 1) << "the button asked the platform for no sign-in";
  SdkSignsIn("sdk-ticket-again");
  EXPECT_TRUE(lm->LoginRunning());
  EXPECT_EQ(lm->Password(),
            std::optional<std::string>(R"({"id":"sdk-ticket-again","token":"sdk-ticket-again","data":"","version":""})"));
  loginServer.Stop();
}

// ---- sign-in routines ----------------------------------------------------------------

TEST_F(LoginScreen, AResumeInTheSdkViewSignsInAgainHalfASecondLaterUnlessItFailed) {
  UI_Login_Panel_Update* p = Boot(Servers(3));
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->m_LoginState, State::SDKLOGIN);
  const int before = LoginCalls();
  auto& e = engine::Engine::Get();
  // A pause asks nothing.
  e.SendApplicationPause(true);
  Step(60);
  EXPECT_EQ(LoginCalls(), before);
  // A resume: after 0.5 s of game time, once.
  e.SendApplicationPause(false);
  Step(25);
  EXPECT_EQ(LoginCalls(), before);
  Step(10);
  EXPECT_EQ(LoginCalls(), before + 1);
  Step(60);
  EXPECT_EQ(LoginCalls(), before + 1);
  // After a reported failure a resume starts nothing; the button does.
  sdk::NativeSdkStandIn::SendLoginFailure();
  Step();
  EXPECT_TRUE(UI_Login_Panel_Update::s_SDKLoginFailed);
  e.SendApplicationPause(false);
  Step(60);
  EXPECT_EQ(LoginCalls(), before + 1);
  ASSERT_TRUE(Tap(p->Button_Sdk_Login.get(p)->gameObject()));
  EXPECT_EQ(LoginCalls(), before + 2);
  EXPECT_FALSE(UI_Login_Panel_Update::s_SDKLoginFailed);
  // Once signed in, a resume starts nothing.
  SdkSignsIn();
  e.SendApplicationPause(false);
  Step(60);
  EXPECT_EQ(LoginCalls(), before + 2);
}

TEST_F(LoginScreen, APendingReloginWaitsWithoutASignIn) {
  sdk::SDKManager::hasReceiveRelogin = true;
  engine::LogCapture log;
  UI_Login_Panel_Update* p = Boot(Servers(3));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(log.Contains("SDKManager.hasReceiveRelogin:TrueSDKManager.isShouldRelogin:False"));
  EXPECT_FALSE(log.Contains("SDKLogin----"));
  EXPECT_EQ(LoginCalls(), 0);
  EXPECT_EQ(p->m_LoginState, State::SDKLOGIN);
}

TEST_F(LoginScreen, AnSdkAnswerAfterTheScreenClosedIsDropped) {
  UI_Login_Panel_Update* p = Boot(Servers(3));
  ASSERT_NE(p, nullptr);
  login::LoginManager::Instance()->CloseLogin();
  Step();
  ASSERT_EQ(Screen(), nullptr);
  engine::LogCapture log;
  sdk::NativeSdkStandIn::SendLoginSuccess("late-ticket");
  sdk::NativeSdkStandIn::SendLoginFailure();
  Step(3);
  EXPECT_FALSE(UI_Login_Panel_Update::s_SDKLoginFailed);
  EXPECT_EQ(log.Count(engine::LogType::Error), 0u);
  EXPECT_TRUE(log.Contains("the sign-in's success came after its owner is gone: dropped"));
}

// The platform told a successful sign-in that names no account: such an
// answer is no sign-in. The screen shows its sign-in button again, nothing
// is kept to enter with, and a sound sign-in after it enters as before.
TEST_F(LoginScreen, ASignInThatNamesNoAccountIsAFailedSignIn) {
  const char* rows[] = {
      R"({"result_code":100,"user_id":"","session_id":"tok-1"})",
      R"({"result_code":100,"session_id":"tok-1"})",
      R"({"result_code":100,"user_id":"u-1","session_id":""})",
      R"({"result_code":100,"user_id":"u-1"})",
      R"({"result_code":100,"user_id":" \t ","session_id":"tok-1"})",
      R"({"result_code":100,"user_id":null,"session_id":"tok-1"})",
  };
  for (const char* text : rows) {
    SCOPED_TRACE(text);
    UI_Login_Panel_Update* p = Reboot(Servers(3));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(SeenNow(), (Seen{false, false, false, true, false, false, false}));
    engine::LogCapture log;
    sdk::NativeSdkStandIn::Send("NotifyLogin", text);
    Step();
    EXPECT_EQ(p->m_LoginState, State::SDKLOGIN);
    EXPECT_TRUE(UI_Login_Panel_Update::s_SDKLoginFailed);
    EXPECT_EQ(SeenNow(), (Seen{false, false, false, true, true, false, false}));
    EXPECT_FALSE(sdk::SDKManager::loginSDKCBInfo.has_value());
    EXPECT_TRUE(log.Contains("[SDK] a sign-in that names no account (an empty user_id or session_id) is taken as failed"));
    for (const auto& l : log.lines()) EXPECT_EQ(l.text.find("tok-1"), std::string::npos) << l.text;
    // The player tries again and the platform names the account this time.
    ASSERT_TRUE(Tap(p->Button_Sdk_Login.get(p)->gameObject()));
    SdkSignsIn("sdk-ticket-again");
    EXPECT_EQ(p->m_LoginState, State::INITIAL);
    ASSERT_TRUE(TapPath("Node_SwitchServer/Button_ServerLogin"));
    EXPECT_EQ(login::LoginManager::Instance()->Password(),
              std::optional<std::string>(
                  R"({"id":"sdk-ticket-again","token":"sdk-ticket-again","data":"","version":""})"));
  }
}

// The platform answered the sign-in with a text that does not read: the
// sign-in it answered is over, and the screen shows its sign-in button again
// instead of waiting for good with the button hidden.
TEST_F(LoginScreen, ASignInAnswerThatDoesNotReadIsAFailedSignIn) {
  const std::string rows[] = {
      R"({"result_code":100,"user_id":"u-1","session_id":"tok-1")",
      "{\"result_code\":100,\"user_id\":\"u-\xff\xfe\",\"session_id\":\"tok-1\"}",
      R"({"result_code":"yes","user_id":"u-1","session_id":"tok-1"})",
      R"([100,"u-1","tok-1"])",
  };
  for (const std::string& text : rows) {
    SCOPED_TRACE(text);
    UI_Login_Panel_Update* p = Reboot(Servers(3));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(SeenNow(), (Seen{false, false, false, true, false, false, false}));
    engine::LogCapture log;
    sdk::NativeSdkStandIn::Send("NotifyLogin", text);
    Step();
    EXPECT_TRUE(log.Contains("[SDK] NotifyLogin was not applied: unreadable"));
    EXPECT_EQ(p->m_LoginState, State::SDKLOGIN);
    EXPECT_TRUE(UI_Login_Panel_Update::s_SDKLoginFailed);
    EXPECT_EQ(SeenNow(), (Seen{false, false, false, true, true, false, false}));
    EXPECT_FALSE(sdk::SDKManager::loginSDKCBInfo.has_value());
    for (const auto& l : log.lines()) EXPECT_EQ(l.text.find("tok-1"), std::string::npos) << l.text;
    ASSERT_TRUE(Tap(p->Button_Sdk_Login.get(p)->gameObject()));
    SdkSignsIn("sdk-ticket-again");
    EXPECT_EQ(p->m_LoginState, State::INITIAL);
  }
}

// The game's activity is not up yet when the screen opens and asks for its
// sign-in (a phone slow to start it), or the platform's sign-in call fails:
// that sign-in is over, failed, with a line that says why, and the screen
// shows its sign-in button again. Once the activity is up, a tap on the
// button initialises the platform and signs in.
TEST_F(LoginScreen, ASignInThePlatformCannotBeAskedForIsAFailedSignIn) {
  sdk::NativeSdkStandIn::ActivityReady = false;
  engine::LogCapture log;
  UI_Login_Panel_Update* p = Boot(Servers(3));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_LoginState, State::SDKLOGIN);
  EXPECT_TRUE(UI_Login_Panel_Update::s_SDKLoginFailed);
  EXPECT_EQ(SeenNow(), (Seen{false, false, false, true, true, false, false}));
  EXPECT_FALSE(sdk::SDKManager::isInitRetry) << "a later initialisation would sign in unasked";
  EXPECT_TRUE(log.Contains(engine::LogType::Error, "[SDK] the sign-in could not be asked for"));
  EXPECT_EQ(sdk::NativeSdkStandIn::CallCount("InitSDK"), 0u);
  sdk::NativeSdkStandIn::ActivityReady = true;
  ASSERT_TRUE(Tap(p->Button_Sdk_Login.get(p)->gameObject()));
  Step();
  EXPECT_EQ(sdk::NativeSdkStandIn::CallCount("InitSDK"), 1u);
  EXPECT_EQ(LoginCalls(), 1);
  EXPECT_EQ(SeenNow(), (Seen{false, false, false, true, false, false, false}));
  SdkSignsIn("sdk-ticket-late");
  EXPECT_EQ(p->m_LoginState, State::INITIAL);
}

// While the screen waits for its sign-in, the platform signs the account
// it had out (the player switches the account in the platform's own view)
// and signs the next one in some frames later: the game loop follows the
// sign-out at its frame's end, and the screen still hears its sign-in and
// enters with the account that signed in.
TEST_F(LoginScreen, ASignOutWhileTheScreenWaitsForItsSignInKeepsTheWait) {
  UI_Login_Panel_Update* p = Boot(Servers(3));
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->m_LoginState, State::SDKLOGIN);
  ASSERT_EQ(SeenNow(), (Seen{false, false, false, true, false, false, false}));
  sdk::NativeSdkStandIn::SendLogout();
  Step();
  EXPECT_FALSE(sdk::SDKManager::isLogoutSucc);  // the frame's end followed it
  Step(5);
  SdkSignsIn("switched-account");
  EXPECT_EQ(p->m_LoginState, State::INITIAL);
  EXPECT_EQ(SeenNow(), (Seen{true, false, false, false, false, true, true}));
  const int before = LoginCalls();
  ASSERT_TRUE(TapPath("Node_SwitchServer/Button_ServerLogin"));
  EXPECT_EQ(LoginCalls(), before);
  EXPECT_EQ(login::LoginManager::Instance()->Password(),
            std::optional<std::string>(
                R"({"id":"switched-account","token":"switched-account","data":"","version":""})"));
}

// The client's own sign-out, asked on the return to the update check, is
// answered by the platform late: the next session's login screen has asked
// for its sign-in by then. The answer only resets the SDK's state; the
// screen still hears its sign-in and enters with the account.
TEST_F(LoginScreen, TheClientsOwnSignOutAnsweredLateKeepsTheNextScreensWait) {
  UI_Login_Panel_Update* first = Boot(Servers(3));
  ASSERT_NE(first, nullptr);
  SdkSignsIn("old-account");
  sdk::NativeSdkStandIn::AutoAnswerLogout = false;
  login::LoginManager::Instance()->JumpToCheckUpdate();
  ASSERT_EQ(sdk::NativeSdkStandIn::CallCount("Logout"), 1u);
  const int before = LoginCalls();
  const engine::Ref<UI_Login_Panel_Update> gone(first);
  for (int i = 0; i < 1200 && !(!gone && Screen() && LoginCalls() > before); ++i) Step();
  UI_Login_Panel_Update* p = Screen();
  ASSERT_FALSE(gone) << "the first session's screen is still up";
  ASSERT_NE(p, nullptr);
  ASSERT_GT(LoginCalls(), before);
  Step(150);
  ASSERT_EQ(p->m_LoginState, State::SDKLOGIN);
  sdk::NativeSdkStandIn::SendLogout();
  Step();
  EXPECT_FALSE(sdk::SDKManager::isLogoutSucc);
  SdkSignsIn("next-account");
  EXPECT_EQ(p->m_LoginState, State::INITIAL) << "the screen never heard its sign-in";
  EXPECT_EQ(SeenNow(), (Seen{true, false, false, false, false, true, true}));
  const int asked = LoginCalls();
  ASSERT_TRUE(TapPath("Node_SwitchServer/Button_ServerLogin"));
  EXPECT_EQ(LoginCalls(), asked);
  EXPECT_EQ(login::LoginManager::Instance()->Password(),
            std::optional<std::string>(
                R"({"id":"next-account","token":"next-account","data":"","version":""})"));
}

// ---- notice and cache ----------------------------------------------------------------

TEST_F(LoginScreen, WithoutALoginNoticeTheButtonIsGreyAndAsksTheScriptsForTheirHint) {
  UI_Login_Panel_Update* p = Boot(Servers(3));
  ASSERT_NE(p, nullptr);
  script::LuaManager::Find()->DoString(
      "UICtrlManager = { ShowNoLoginNoticeHint = function(...) Debug.Log('[Hint] no notice ' .. select('#', ...)) end }");
  SdkSignsIn();
  EXPECT_EQ(p->Image_OpenNotice.get(p)->material(), ui::UITools::grayMaterial());
  engine::LogCapture log;
  ASSERT_TRUE(Tap(p->Button_OpenNotice, p));
  EXPECT_TRUE(log.Contains("[Hint] no notice 0"));
}

// The shipped scripts answer the button with a hint panel over the screen,
// which its own button closes.
TEST_F(LoginScreen, WithoutALoginNoticeTheButtonShowsTheShippedScriptsHint) {
  UI_Login_Panel_Update* p = Boot(Servers(3));
  ASSERT_NE(p, nullptr);
  SdkSignsIn();
  ASSERT_EQ(engine::GameObject::Find("UI_Hint_Panel"), nullptr);
  ASSERT_TRUE(Tap(p->Button_OpenNotice, p));
  engine::GameObject* hint = nullptr;
  for (int i = 0; i < 120 && !hint; ++i) {
    Step();
    hint = engine::GameObject::Find("UI_Hint_Panel");
  }
  ASSERT_NE(hint, nullptr);
  auto textAt = [&](const std::string& path) {
    engine::Transform* t = hint->transform()->Find(path);
    auto* text = t ? t->gameObject()->GetComponent<engine::Text>() : nullptr;
    return text ? text->text() : std::string("<none>");
  };
  EXPECT_EQ(textAt("Text_Content"), "暂无公告");
  EXPECT_EQ(textAt("Button_Ok/Label"), "知道了");
  EXPECT_TRUE(hint->activeInHierarchy());
  // The hint covers the screen: its buttons are out of reach until it closes.
  EXPECT_FALSE(engine::Input::InjectTapOn(p->Button_OpenNotice.get(p)->gameObject()));
  Step(5);
  EXPECT_EQ(engine::GameObject::Find("UI_Hint_Panel"), hint);
  engine::Transform* ok = hint->transform()->Find("Button_Ok");
  ASSERT_NE(ok, nullptr);
  ASSERT_TRUE(Tap(ok->gameObject()));
  Step(2);
  EXPECT_EQ(engine::GameObject::Find("UI_Hint_Panel"), nullptr);
  EXPECT_NE(Screen(), nullptr);
}

// The login notice over the screen, from a notice file that leaves its
// "skip" mark out or sets it to 0, as every key of a notice may be left out:
// its button is the player's only way past it (its dark back covers the
// screen), and the login screen's action for it closed nothing. The notice
// stood over the screen for good, and the player could never log in. Its
// button now closes it, shown at the sign-in or by the notice button; a
// notice whose mark closes it on its own closes as before.
TEST_F(LoginScreen, TheLoginNoticesButtonTakesItAwayWhateverItsSkipMark) {
  struct Case {
    const char* name;
    const char* skip;  // the notice's "skip" field, or empty when left out
    bool byButton;     // shown by the screen's notice button, not at the sign-in
  };
  const Case cases[] = {
      {"no skip mark, at the sign-in", "", false},
      {"skip 0, at the sign-in", R"(,"skip":0)", false},
      {"skip 1, at the sign-in", R"(,"skip":1)", false},
      {"no skip mark, by the notice button", "", true},
      {"skip 0, by the notice button", R"(,"skip":0)", true},
      {"skip 1, by the notice button", R"(,"skip":1)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetProcess();
    UI_Login_Panel_Update* p = Boot(Servers(3));
    ASSERT_NE(p, nullptr);
    // The notice file as the launcher loads it from the group's folder.
    std::ofstream(persist.str("notice.json"))
        << R"([{"type":3,"show":1,"stringconst":1,"title":"Welcome","content":"Servers open at nine.")" << c.skip
        << "}]";
    ASSERT_TRUE(launch::NoticeManager::Instance().Load(persist.str("notice.json")));
    SdkSignsIn();
    if (c.byButton) {
      // Seen at the sign-in, it is closed first; the button shows it again.
      for (int i = 0; i < 120 && !launch::NoticeManager::Instance().HeldPanel(); ++i) Step();
      launch::NoticeManager::Instance().CloseNoticeUI();
      Step(2);
      ASSERT_EQ(launch::NoticeManager::Instance().HeldPanel(), nullptr);
      ASSERT_TRUE(Tap(p->Button_OpenNotice, p));
    }
    login::UI_LoginNotice_Panel_Update* w = nullptr;
    for (int i = 0; i < 120 && !w; ++i) {
      Step();
      w = dynamic_cast<login::UI_LoginNotice_Panel_Update*>(launch::NoticeManager::Instance().HeldPanel());
    }
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Title(), "Welcome");
    // The notice covers the screen.
    EXPECT_FALSE(engine::Input::InjectTapOn(p->Button_OpenNotice.get(p)->gameObject()));
    Step();
    ASSERT_TRUE(Tap(w->ButtonObject()));
    Step(2);
    EXPECT_EQ(launch::NoticeManager::Instance().HeldPanel(), nullptr) << "the notice stays over the screen";
    EXPECT_EQ(engine::GameObject::Find("UI_ServerNotice2_Panel"), nullptr);
    // The screen is the player's again.
    EXPECT_EQ(engine::Input::RaycastUI(ScreenPoint(p->Button_OpenNotice.get(p)->gameObject())),
              p->Button_OpenNotice.get(p)->gameObject());
  }
}

TEST_F(LoginScreen, ResetCacheAsksFirstAndConfirmingGoesBackToTheUpdateCheck) {
  UI_Login_Panel_Update* p = Boot(Servers(3));
  ASSERT_NE(p, nullptr);
  SdkSignsIn();
  ASSERT_TRUE(TapPath("Node_ResetCache/Button_ResetCache"));
    EXPECT_EQ(BoxText(), "确定要清除本地资源缓存吗？清除后将重新检查更新。");
  ASSERT_TRUE(TapBox(false));
  EXPECT_EQ(BoxText(), "<no box>");
  EXPECT_NE(Screen(), nullptr);
  ASSERT_TRUE(TapPath("Node_ResetCache/Button_ResetCache"));
  engine::LogCapture log;
  ASSERT_TRUE(TapBox(true));
  EXPECT_EQ(BoxText(), "<no box>");
  EXPECT_EQ(Screen(), nullptr);  // closed on the way back
  EXPECT_TRUE(login::LoginManager::Instance()->IsReturning());
  Step(120);
  EXPECT_TRUE(log.Contains("[Launcher]"));
}

}  // namespace
}  // namespace login_screens_test

namespace login_screens_test {
namespace {

// A script plays the player: it shows the account form, taps the fields,
// types, and taps the login button, all through injected input.
TEST_F(LoginScreen, AScriptTypesTheAccountAndPressesTheLoginButton) {
  UI_Login_Panel_Update* p = Boot(Servers(3));
  ASSERT_NE(p, nullptr);
  auto* lua = script::LuaManager::Find();
  ASSERT_NE(lua, nullptr);
  engine::LogCapture log;
  auto run = [&](const std::string& chunk) {
    lua->DoString(chunk);
    Step();
  };
  sdk::NativeSdkStandIn::SendLoginSuccess("lua-ticket");
  Step();
  run("local p = UI_Login_Panel_Update.Current\n"
      "p.m_LoginState = UI_Login_Panel_Update.LoginState.LOGIN\n"
      "p:RefreshLoginState()\n"
      "LOGIN_ROOT = p.gameObject.transform\n"
      "Debug.Log('[Player] account tapped ' .. tostring(Input.TapObject(LOGIN_ROOT:Find('Node_Login/InputField_Account').gameObject)))");
  run("Input.InjectText('player01')");
  run("Debug.Log('[Player] password tapped ' .. tostring(Input.TapObject(LOGIN_ROOT:Find('Node_Login/InputField_Password').gameObject)))");
  run("Input.InjectText('s3cret-Pw!')");
  run("local f = LOGIN_ROOT:Find('Node_Login/InputField_Account').gameObject:GetComponent('InputField')\n"
      "Debug.Log('[Player] typed ' .. f.text)\n"
      "Debug.Log('[Player] login tapped ' .. tostring(Input.TapObject(LOGIN_ROOT:Find('Node_Login/Button_Login').gameObject)))");
  EXPECT_TRUE(log.Contains("[Player] account tapped true"));
  EXPECT_TRUE(log.Contains("[Player] password tapped true"));
  EXPECT_TRUE(log.Contains("[Player] typed player01"));
  EXPECT_TRUE(log.Contains("[Player] login tapped true"));
  EXPECT_EQ(login::LoginManager::Instance()->Account(), std::optional<std::string>("player01"));
  EXPECT_EQ(PlayerPrefs::GetString("Account"), "player01");
  Step(40);
  EXPECT_TRUE(login::LoginManager::Instance()->LoginRunning() || log.Contains("[Login]"));
  for (const auto& l : log.lines()) EXPECT_EQ(l.text.find("s3cret-Pw!"), std::string::npos) << l.text;
}

}  // namespace
}  // namespace login_screens_test
