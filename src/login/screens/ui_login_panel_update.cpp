/*
 * Drives the login screen: it restores the saved account, shows the server list, signs the player
 * in and passes credentials to LoginManager. Start binds the configured buttons and runs
 * StartUpRoutine, which opens an SDK sign-in if needed and calls InitPanel one frame later.
 * Methods that change the view write m_LoginState, and RefreshLoginState turns that value into
 * visible nodes, so the state has to be set before the refresh. A login reaches LoginManager
 * either from the account form after a short delay, or from the SDK's sign-in info through
 * StartSDKLoginGame. Late callbacks test m_Closed, which CloseUI and OnDestroy set, before they
 * act on the panel.
 */
#include "login/screens/ui_login_panel_update.h"

#include <cmath>
#include <utility>

#include "assets/bundle_load_manager.h"
#include "assets/resource_manager.h"
#include "config/client_config.h"
#include "config/debug_config.h"
#include "config/language_service.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/objects/component_registry.h"
#include "engine/resources/prefs.h"
#include "engine/resources/resources.h"
#include "engine/core/time.h"
#include "engine/objects/transform.h"
#include "launch/config/notice_manager.h"
#include "launch/resource_update_module.h"
#include "login/login_manager.h"
#include "login/screens/credential_store.h"
#include "login/upper_layers.h"
#include "script/lua_behaviour.h"
#include "script/panel_manager.h"
#include "script/util.h"
#include "ui/root/messagebox/ui_messagebox_manager.h"
#include "ui/root/tools/ui_tools.h"

namespace login {

namespace {

using config::LanguageService;
using config::TextType;
using engine::PlayerPrefs;

// Awake fills this slot and OnDestroy empties it. Being local to the function, it is built on the
// first call and so doesn't depend on the start-up order of other statics.
engine::Ref<UI_Login_Panel_Update>& CurrentSlot() {
  static engine::Ref<UI_Login_Panel_Update> s;
  return s;
}

// An id without a text gives an empty string, so callers can join or show the result without
// testing it.
std::string Interface(std::int32_t id) {
  return LanguageService::Instance().GetFromFile(TextType::INTERFACE, id).value_or(std::string());
}
std::string Hint(std::int32_t id) {
  return LanguageService::Instance().GetFromFile(TextType::HINT, id).value_or(std::string());
}

template <class T>
engine::GameObject* ObjectOf(const engine::UiRef<T>& ref, const engine::Component* owner) {
  // Reading the reference through its owner is what turns the configured path into an object. Null
  // means there is nothing to act on.
  T* t = ref.get(owner);
  return t ? t->gameObject() : nullptr;
}

template <class T>
void ShowRef(const engine::UiRef<T>& ref, const engine::Component* owner, bool on) {
  // A node that isn't there is skipped, so the view code can switch every node without checking
  // each one.
  if (engine::GameObject* go = ObjectOf(ref, owner)) go->SetActive(on);
}

void SetText(engine::Text* text, std::string_view value) {
  if (text) text->AssignText(value);
}

// A one-button hint (or a two-button question) with the flags every box of
// the screen sets: OK icon, unique content, stacked over an open box.
void ShowBox(const std::string& content, ui::BoxCallback ok, ui::BoxCallback cancel = nullptr) {
  // Read before the call below, which moves cancel away: a moved-from function can't be relied on
  // to tell whether it held a callback.
  const bool withCancel = static_cast<bool>(cancel);
  ui::UI_MessageBox_Manager::GetInst()->ShowMessageBox_OKCancel("", content, std::move(ok), std::move(cancel),
                                                                nullptr, nullptr, withCancel, "", "", true, true,
                                                                true);
}

void CloseBox() {
  if (ui::UI_MessageBox_Manager::Exists()) ui::UI_MessageBox_Manager::GetInst()->CloseUI();
}

ISdkLayer* Sdk() { return GetUpperLayers().sdk; }

// ---- the login manager ----
void HandCredentials(const std::string& account, const std::string& password) {
  // Without a login manager the credentials are dropped silently. StartLogin makes the same test,
  // so the pair then does nothing.
  if (LoginManager* m = LoginManager::Instance()) {
    m->SetAccount(account);
    m->SetPassword(password);
  }
}
void StartLogin() {
  if (LoginManager* m = LoginManager::Instance()) m->Login();
}

const char* TrueFalse(bool b) { return b ? "True" : "False"; }


}  // namespace

// Null before a panel has run Awake and after the current one has run OnDestroy.
UI_Login_Panel_Update* UI_Login_Panel_Update::Current() { return CurrentSlot().get(); }

// ---- engine hooks -------------------------------------------------------------

void UI_Login_Panel_Update::Awake() {
  CurrentSlot() = engine::Ref<UI_Login_Panel_Update>(this);
  // The references are paths until first read; the screen renames some of
  // the objects on them (after the servers they show), so all are found now.
  auto resolve = [this](const auto&... refs) { (refs.get(this), ...); };
  resolve(Text_VersionNumber, Obj_LogoImg, Obj_LogoRoot, Node_SwitchServer, Node_SelectServer, Node_Login,
          InputField_Account, InputField_Password, Toggle_RemPassword, Button_SelectServer, Text_SelectServerName,
          Image_SelectServerState, Toggle_ServerOption, ToggleGroup_ServerOptionParent, Content_OptionScrollView,
          ScrollView_Option, Toggle_MyServerOption, Grid_ServerContainer, Grid_RoleServerContainer,
          Button_FixServerItem, Text_FixServerItemName, Image_FixServerItemState, Image_ServerItemHighlight,
          Button_ServerItem, Text_TitleRecommedServerName, Text_TitleRoleServerName, Image_LoginBG,
          Button_OpenNotice, Image_OpenNotice, Node_Sdk_Login_UI, Button_Sdk_Login, Node_OpenNotice,
          Node_ResetCache, Obj_BGImg);
}

void UI_Login_Panel_Update::Start() {
  BindClicks();
  StartRoutine(StartUpRoutine());
}

// The panel's timers advance here, so a wait such as the delayed login makes progress only while
// the panel is being updated.
void UI_Login_Panel_Update::Update() {
  m_TimerMgr.OnUpdate(engine::Time::deltaTime());
  if (!m_PendingSprites.empty()) {
    const assets::ResourceManager* resources = assets::ResourceManager::GetInst();
    if (resources && resources->ResourceLoadOk()) {
      // The requests are moved to a local before the loop, so a SetStateSprite call that queues a
      // request again would add to the emptied member and not to the map being walked. Images that
      // have gone in the meantime are skipped.
      auto pending = std::move(m_PendingSprites);
      m_PendingSprites.clear();
      for (auto& [id, request] : pending)
        if (request.first) SetStateSprite(request.first.get(), request.second);
    }
  }
}

void UI_Login_Panel_Update::OnApplicationPause(bool paused) {
  // The routine needs an active component to run on. It acts when the application returns, and a
  // pause itself only waits out the frame.
  if (isActiveAndEnabled()) StartRoutine(PauseRoutine(paused));
}

void UI_Login_Panel_Update::OnDestroy() {
  // Sign-in answers, clicks and loads that arrive from now on see this flag and do nothing.
  m_Closed = true;
  m_TimerMgr.Clear();
  // The slot is emptied only while it still names this panel. If a new panel ran Awake before the
  // old one was destroyed, the slot is the new one's and stays.
  if (CurrentSlot().get() == this) CurrentSlot().reset();
}

// Connects each configured object path with a handler name. The name is looked up when the button
// is pressed, not here, so a misspelt handler shows up as a warning on the first press.
void UI_Login_Panel_Update::BindClicks() {
  auto* behaviour = gameObject()->GetComponent<script::LuaBehaviour>();
  if (!behaviour) behaviour = gameObject()->AddComponent<script::LuaBehaviour>();
  engine::Ref<UI_Login_Panel_Update> self(this);
  for (const auto& [path, handler] : m_Clicks) {
    engine::Transform* t = transform()->Find(path);
    if (!t) {
      engine::Debug::LogWarning("[Login] no button \"" + path + "\" for " + handler);
      // One wrong path costs only its own button, and the remaining entries are still bound.
      continue;
    }
    const std::string name = handler;
    // The lambda takes a Ref and its own copy of the name, because it may be called after this
    // loop and even after the panel. The order of the tests matters: self is checked before its
    // members are read, and a closed panel ignores the press without a warning.
    behaviour->AddClick(t->gameObject(), [self, name](engine::GameObject*) {
      if (self && !self->m_Closed && !self->InvokeHandler(name))
        engine::Debug::LogWarning("[Login] no handler " + name);
    });
  }
}

// Maps a configured name to a method. A new handler has to be added to this table before the click
// settings can use it; an unknown name returns false and BindClicks' lambda logs it.
bool UI_Login_Panel_Update::InvokeHandler(const std::string& name) {
  using Handler = void (UI_Login_Panel_Update::*)();
  static const std::map<std::string, Handler, std::less<>> handlers = {
      {"OnLoginButtonClick", &UI_Login_Panel_Update::OnLoginButtonClick},
      {"OnServerLoginButtonClick", &UI_Login_Panel_Update::OnServerLoginButtonClick},
      {"OnSwitchServerButtonClick", &UI_Login_Panel_Update::OnSwitchServerButtonClick},
      {"OnBackButtonClick", &UI_Login_Panel_Update::OnBackButtonClick},
      {"OnClickLoginRetry", &UI_Login_Panel_Update::OnClickLoginRetry},
      {"OnOpenNotice", &UI_Login_Panel_Update::OnOpenNotice},
      {"OnResetCache", &UI_Login_Panel_Update::OnResetCache},
      {"OnServerItemButtonClick", &UI_Login_Panel_Update::OnServerItemButtonClick},
      {"DisplayServerList", &UI_Login_Panel_Update::DisplayServerList},
  };
  auto it = handlers.find(name);
  if (it == handlers.end()) return false;
  (this->*(it->second))();
  return true;
}

// ---- start-up and views ---------------------------------------------------------

void UI_Login_Panel_Update::InitPanel() {
  // This mode forces the background on and the logo off, whatever the configuration says.
  const bool review = launch::ResourceUpdateModule::IsIOSSPMode;
  ShowRef(Obj_BGImg, this, review || config::DebugConfig::Instance().ShowLoginScene2DBG());

  const std::int32_t logo = config::Client::LogoID();
  // The logo id picks one of three forms. With -1 both logo objects are hidden; with 5 the image
  // is shown with sprite 5; with 0 the image is hidden and the prefab named by Obj_LogoName is
  // loaded under the logo root.
  if (logo == -1 || review) {
    m_IsLogoImage = false;
    m_IsLogoHidden = true;
    ShowRef(Obj_LogoImg, this, false);
    ShowRef(Obj_LogoRoot, this, false);
  } else {
    m_IsLogoHidden = false;
    m_IsLogoImage = logo > 0;
    ShowRef(Obj_LogoImg, this, m_IsLogoImage);
    ShowRef(Obj_LogoRoot, this, !m_IsLogoImage);
    if (m_IsLogoImage) {
      SetStateSprite(Obj_LogoImg.get(this), logo);
    } else {
      // Stays true after the load has finished, unlike the request id, because CloseUI has to give
      // the prefab back in either case.
      m_LogoRequested = true;
      engine::Ref<UI_Login_Panel_Update> self(this);
      m_LogoRequestId = assets::ResourceManager::LoadPrefabAsync(Obj_LogoName, [self](const assets::AssetPtr& a) {
        // The panel may be gone when the load ends, so the reference is tested before any member
        // is touched. Setting the id to 0 tells CloseUI that there is no load left to cancel.
        if (!self) return;
        self->m_LogoRequestId = 0;
        if (!self->m_Closed) self->OnLogoLoaded(a.get());
      });
    }
  }

  HideAllNodes();

  if (engine::InputField* account = InputField_Account.get(this))
    account->set_text(PlayerPrefs::GetString(kAccountKey, ""));
  if (engine::InputField* password = InputField_Password.get(this)) password->set_text(RememberedPassword());
  // The switch opens as the player left it at the last login; a first start
  // (nothing stored yet) offers to remember.
  if (engine::Toggle* remember = Toggle_RemPassword.get(this))
    remember->set_isOn(PlayerPrefs::GetInt(kRememberKey, 1) != 0);

  // Without a server list the set-up ends here: the nodes stay hidden as HideAllNodes left them,
  // no server items are made and the music isn't started.
  if (!BuildServerList()) return;
  CreateServerItems();
  PickRecommendServer();
  SelectDefaultServer();
  CreateServerOptions();
  CreateRoleServerItems();

  // Shows the view for the state that the sign-in or StartUpRoutine has set by now, undoing the
  // HideAllNodes above for the nodes that belong to it.
  RefreshLoginState();
  if (IAudioLayer* audio = GetUpperLayers().audio) audio->Play(0, kLoginMusicId);
}

// Looks in the protected store first and then in the preferences, and gives an empty string if
// neither has the key. If the durable write fails, the preferences keep their copy, so the
// password isn't lost and the move is tried again on the next call.
std::string UI_Login_Panel_Update::RememberedPassword() {
  const CredentialStore store = CredentialStore::Default();
  if (auto stored = store.Get(kPasswordKey)) return *stored;
  if (!PlayerPrefs::HasKey(kPasswordKey)) return std::string();
  // An earlier installation kept the password in the plain preferences:
  // it moves into the protected store and leaves the preferences once the
  // store has it on the disk.
  std::string legacy = PlayerPrefs::GetString(kPasswordKey, "");
  if (store.SetDurably(kPasswordKey, legacy)) {
    PlayerPrefs::DeleteKey(kPasswordKey);
    PlayerPrefs::Save();
  }
  return legacy;
}

void UI_Login_Panel_Update::OnLogoLoaded(const engine::Asset* loaded) {
  engine::Transform* root = Obj_LogoRoot.get(this);
  if (!loaded || !root) return;
  assets::BundleLoadManager::InstantiateObject(loaded, "Logo", root);
}

// Applies m_LoginState to the screen. Each case hides all nodes before showing its own, so the
// result doesn't depend on which view was open before.
void UI_Login_Panel_Update::RefreshLoginState() {
  // The background's picture (a whole screen's) is decoded off the frame
  // and goes on in the frame it is ready, unless the panel has closed or
  // the image has a sprite by then.
  if (engine::Image* bg = Image_LoginBG.get(this); bg && !bg->sprite() && !m_BgLoading) {
    // Keeps a second refresh from starting the same load while one is under way. The callback
    // clears it even when no sprite came, so a later refresh can try again.
    m_BgLoading = true;
    engine::Resources::LoadSpriteOffFrame(
        m_sBgPath, [self = engine::Ref<UI_Login_Panel_Update>(this)](std::shared_ptr<engine::Sprite> sprite) {
          UI_Login_Panel_Update* panel = self.get();
          if (!panel) return;
          panel->m_BgLoading = false;
          engine::Image* image = panel->Image_LoginBG.get(panel);
          if (!sprite || panel->m_Closed || !image || image->sprite()) return;
          // The panel keeps its own hold on the sprite, taken before the move below empties the
          // local pointer. CloseUI lets it go.
          panel->m_BgSprite = sprite;
          image->set_sprite(std::move(sprite));
        });
  }
  IEffectsLayer* effects = GetUpperLayers().effects;
  // The list may be left for another view than the way back (a sign-in's
  // report while it shows): its backdrop goes with it all the same.
  if (m_ListBackdrop && m_LoginState != LoginState::SERVER_LIST && m_LoginState != LoginState::SERVER_LOGIN) {
    m_ListBackdrop = false;
    if (effects) effects->BlurRemove();
  }
  switch (m_LoginState) {
    // The way back from the list: the blur is taken off, and the view is then the same as the
    // initial one.
    case LoginState::SERVER_LOGIN:
      m_ListBackdrop = false;
      if (effects) effects->BlurRemove();
      [[fallthrough]];
    case LoginState::INITIAL:
      HideAllNodes();
      ShowRef(Node_SwitchServer, this, true);
      break;
    case LoginState::SERVER_LIST:
      HideAllNodes();
      if (effects) {
        effects->BlurSnapshot();
        effects->BlurMount(ObjectOf(Node_SelectServer, this), 0.0f);
        // Set only when an effects layer put the blur up, so the check above the switch knows
        // there is something to remove if the list is left by another route.
        m_ListBackdrop = true;
      }
      ShowRef(Node_SelectServer, this, true);
      break;
    // The account form is shown together with the server node, not in place of it.
    case LoginState::LOGIN:
      HideAllNodes();
      ShowRef(Node_SwitchServer, this, true);
      ShowRef(Node_Login, this, true);
      break;
    case LoginState::SDKLOGIN:
      HideAllNodes();
      ShowRef(Node_Sdk_Login_UI, this, true);
      break;
  }
  // HideAllNodes has hidden these two as well, so they have to be switched on again here for every
  // state but the SDK sign-in.
  const bool tools = m_LoginState != LoginState::SDKLOGIN;
  ShowRef(Node_OpenNotice, this, tools);
  ShowRef(Node_ResetCache, this, tools);
}

void UI_Login_Panel_Update::HideAllNodes() {
  ShowRef(Node_SwitchServer, this, false);
  ShowRef(Node_SelectServer, this, false);
  ShowRef(Node_Login, this, false);
  ShowRef(Node_Sdk_Login_UI, this, false);
  ShowRef(Node_OpenNotice, this, false);
  ShowRef(Node_ResetCache, this, false);
}

// Joins client version, resource version and a localized suffix. With versions 1.2.0 and 345 the
// label starts with "v1.2.0 build 345 " and the suffix follows.
void UI_Login_Panel_Update::ShowVersionText() {
  SetText(Text_VersionNumber.get(this), "v" + config::Client::Version() + " build " +
                                            assets::ResourceManager::GetResourceSaveLastVersion() + " " +
                                            Hint(m_VersionSuffixTextId));
}

// ---- the account form -------------------------------------------------------------

void UI_Login_Panel_Update::OnLoginButtonClick() {
  const engine::InputField* accountField = InputField_Account.get(this);
  const engine::InputField* passwordField = InputField_Password.get(this);
  const std::string account = accountField ? accountField->text() : std::string();
  const std::string password = passwordField ? passwordField->text() : std::string();
  // A missing input field counts as empty text and ends here too. Nothing has been saved or sent
  // at this point.
  if (account.empty() || password.empty()) {
    ShowBox(Interface(m_EmptyInputTextId), [] { CloseBox(); });
    return;
  }
  // Tested before anything is stored, so a refused login leaves the remembered account, password
  // and switch as they were.
  if (!CheckServerMaintain()) return;
  // The account name is kept whatever the switch says; only the password depends on it.
  PlayerPrefs::SetString(kAccountKey, account);
  const CredentialStore store = CredentialStore::Default();
  const engine::Toggle* remember = Toggle_RemPassword.get(this);
  if (remember && remember->isOn()) {
    PlayerPrefs::SetInt(kRememberKey, 1);
    store.Set(kPasswordKey, password);
  } else {
    // The 0 has to be written and not just left out, since InitPanel reads a missing key as 1 and
    // would open with the switch on.
    PlayerPrefs::SetInt(kRememberKey, 0);
    store.Delete(kPasswordKey);
    // The plain copy of an earlier installation goes too. If it stayed, RememberedPassword would
    // find the store empty, fall back to it and bring the password back.
    PlayerPrefs::DeleteKey(kPasswordKey);
  }
  HandCredentials(account, password);
  // The credentials are already with the login manager when the wait begins. OnDestroy clears the
  // timers, so the bare this in the lambda isn't used after the panel is destroyed.
  m_TimerMgr.Wait(kLoginDelaySeconds, [this] { DelayLogin(); });
}

void UI_Login_Panel_Update::DelayLogin() { StartLogin(); }

// Returns false, after showing the hint, only for a server in maintenance. Any other state lets
// the caller go on.
bool UI_Login_Panel_Update::CheckServerMaintain(std::int32_t id) {
  const auto state = launch::ServerListConfig::Instance().GetServerState(id);
  if (state != launch::ServerListConfig::ServerState::MAINTAIN) return true;
  ShowBox(Hint(m_MaintainHintTextId), [] { CloseBox(); });
  return false;
}

// ---- entering with the selected server ------------------------------------------------

void UI_Login_Panel_Update::OnServerLoginButtonClick() {
  m_LoginState = LoginState::LOGIN;
  const Server* server = GetServerById(m_SelectServerId);
  if (!server) return;
  // The client configuration takes the chosen server before the sign-in starts, because
  // StartSDKLoginGame reads the zone back from it for the maintenance check.
  config::Client::SetZone(server->id);
  config::Client::SetZoneName(server->name);
  config::Client::SetLoginUrls(server->urls_login);
  config::Client::SetGameUrls(server->urls_game);
  PlayerPrefs::SetInt(kLastServerKey, server->id);
  // Each press starts with a fresh count, so misses from an earlier press don't use up its
  // retries.
  m_SDKLoginRetryCount = 0;
  StartSDKLoginGame();
}

// Enters the game with the SDK's sign-in info. The call does nothing unless one of the SDK's flags
// is set or an earlier sign-in was already used for a login. If there is no info yet, it starts a
// sign-in whose success leads back here through RetrySDKLoginGame.
void UI_Login_Panel_Update::StartSDKLoginGame() {
  ISdkLayer* sdk = Sdk();
  if (!sdk || !(sdk->HasCallSDKLogin() || sdk->IsShouldRelogin() || sdk->HasReceiveRelogin() ||
                sdk->HasCallInitialize() || m_SignInSpent))
    return;
  // This flag opens the gate once: it is cleared as soon as it has been seen.
  if (sdk->HasCallInitialize()) sdk->SetHasCallInitialize(false);
  engine::Debug::Log("SDK login game start");
  std::optional<std::string> info = sdk->LoginSDKCBInfo();
  if (!info) {
    // Counted before the sign-in, so the retry compares a number that includes this miss. The
    // follow-up's bare this is used only through OnSDKLoginSucceeded, which is reached after the
    // callback has checked that the screen still exists and is open.
    ++m_SDKLoginRetryCount;
    StartSDKLogin([this] { RetrySDKLoginGame(); });
    return;
  }
  m_SDKLoginRetryCount = 0;
  // Lets a later press through the gate above even if the SDK's own flags are off by then.
  // StartSDKLogin resets it.
  m_SignInSpent = true;
  // A fixed account name goes with an SDK login, and the sign-in info takes the place of the
  // password.
  HandCredentials(kSdkAccount, *info);
  // The login goes to the server given to the client when the player
  // entered; the sign-in that came first may have let the player pick
  // another in the list meanwhile, which this login does not go to.
  if (CheckServerMaintain(config::Client::Zone())) StartLogin();
}

// Ends the cycle of sign-in and missing info. If the limit were 3, counts 1, 2 and 3 would try
// again, while the fourth miss would still open a sign-in but its success would stop here.
void UI_Login_Panel_Update::RetrySDKLoginGame() {
  if (m_SDKLoginRetryCount <= kMaxSdkLoginRetries) StartSDKLoginGame();
}

// ---- platform-SDK sign-in --------------------------------------------------------------

void UI_Login_Panel_Update::StartSDKLogin(std::function<void()> followUp) {
  // A new attempt forgets the last failure, so PauseRoutine may again restart the sign-in when the
  // application returns. An empty followUp is allowed and makes success end in the notice.
  s_SDKLoginFailed = false;
  m_SignInSpent = false;
  m_LoginState = LoginState::SDKLOGIN;
  // No second attempt can be started from the button while this one is open. OnSDKLoginFailed
  // brings the button back.
  SetSdkLoginButtonActive(false);
  ISdkLayer* sdk = Sdk();
  if (!sdk) return;
  sdk->SetHasCallSDKLogin(true);
  // One record for both callbacks. The SDK may answer after the screen has
  // closed: such an answer is dropped.
  struct Pair {
    std::function<void()> followUp;
    engine::Ref<UI_Login_Panel_Update> screen;
  };
  auto pair = std::make_shared<Pair>(Pair{std::move(followUp), engine::Ref<UI_Login_Panel_Update>(this)});
  // The failure listener is set before Login is called, so an answer that came during that call
  // would already find it.
  sdk->SetLoginFailedListener(
      [pair] {
        if (pair->screen && !pair->screen->m_Closed) pair->screen->OnSDKLoginFailed();
      },
      gameObject());
  sdk->Login(
      [pair] {
        if (pair->screen && !pair->screen->m_Closed) pair->screen->OnSDKLoginSucceeded(pair->followUp);
      },
      gameObject());
}

// Leaves the next attempt to the player: the retry button appears, and the failure flag keeps
// PauseRoutine from starting a sign-in by itself.
void UI_Login_Panel_Update::OnSDKLoginFailed() {
  s_SDKLoginFailed = true;
  m_LoginState = LoginState::SDKLOGIN;
  RefreshLoginState();
  SetSdkLoginButtonActive(true);
}

// The view returns to the server node first, and then either the waiting step runs or the login
// notice opens. The notice is left out when a follow-up exists, as that one goes on with entering
// the game.
void UI_Login_Panel_Update::OnSDKLoginSucceeded(const std::function<void()>& followUp) {
  m_LoginState = LoginState::INITIAL;
  RefreshLoginState();
  if (followUp) {
    followUp();
  } else {
    AutoOpenNotice();
  }
}

void UI_Login_Panel_Update::SetSdkLoginButtonActive(bool active) { ShowRef(Button_Sdk_Login, this, active); }

// Without a follow-up, success only returns to the server view, and the player has to press the
// enter button again.
void UI_Login_Panel_Update::OnClickLoginRetry() { StartSDKLogin(nullptr); }

// The list is prepared before RefreshLoginState makes its node visible.
void UI_Login_Panel_Update::OnSwitchServerButtonClick() {
  m_LoginState = LoginState::SERVER_LIST;
  DisplayServerList();
  RefreshLoginState();
}

// Uses SERVER_LOGIN and not INITIAL, because that case also takes the list's blur off.
void UI_Login_Panel_Update::OnBackButtonClick() {
  m_LoginState = LoginState::SERVER_LOGIN;
  RefreshLoginState();
}

// ---- notice and cache ----------------------------------------------------------------------

// The login notice's button is the player's way past it, whatever its skip
// mark says: the notice covers the screen, and nothing else takes it away.
// A mark that closes it too then finds it closed already.
void UI_Login_Panel_Update::OnLoginNoticeDone(engine::GameObject* /*pressed*/) {
  launch::NoticeManager::Instance().CloseNoticeUI();
}

// Opens the login notice if there is one and sets the notice button's picture to match: grey when
// there is nothing to open, normal otherwise.
void UI_Login_Panel_Update::AutoOpenNotice() {
  const std::string caption = Interface(m_NoticeButtonTextId);
  launch::NoticeManager& notices = launch::NoticeManager::Instance();
  if (notices.CheckNoticeExist(launch::NoticeInfoType::LoginNotice)) {
    notices.ShowNoticeUI(launch::NoticeInfoType::LoginNotice, &UI_Login_Panel_Update::OnLoginNoticeDone, caption,
                         "", false);
    ui::UITools::SetGrayImageType(Image_OpenNotice.get(this), false);
  } else {
    ui::UITools::SetGrayImageType(Image_OpenNotice.get(this), true);
  }
}

void UI_Login_Panel_Update::OnOpenNotice() {
  launch::NoticeManager& notices = launch::NoticeManager::Instance();
  if (notices.CheckNoticeExist(launch::NoticeInfoType::LoginNotice)) {
    notices.ShowNoticeUI(launch::NoticeInfoType::LoginNotice, &UI_Login_Panel_Update::OnLoginNoticeDone,
                         Interface(m_NoticeButtonTextId), "", true);
  } else {
    // The button still answers when it is grey: the press then shows a hint through the script
    // side.
    script::Util::CallMethod("UICtrlManager", "ShowNoLoginNoticeHint");
  }
}

void UI_Login_Panel_Update::OnResetCache() {
  const std::string content = LanguageService::Instance().GetFromFileWithParam(TextType::INTERFACE, kResetCacheTextId, {});
  ShowBox(
      content,
      [] {
        // The update module was released when this screen came up; the
        // reset needs none. The screen goes with the jump back to the update check.
        launch::ResourceUpdateModule::DeleteLocalCache();
        CloseBox();
        if (LoginManager* m = LoginManager::Instance()) m->JumpToCheckUpdate();
        script::Util::ClearMemory();
      },
      [] { CloseBox(); });
}

// May be called again: later calls return at once, so the sprite and the logo prefab are given
// back only once.
void UI_Login_Panel_Update::CloseUI() {
  if (m_Closed) return;
  m_Closed = true;
  if (engine::Image* bg = Image_LoginBG.get(this); bg && bg->sprite()) {
    engine::Resources::UnloadAsset(bg->sprite());
    // The image lets go of the sprite right after the unload, and the panel's own hold follows.
    bg->set_sprite(nullptr);
    m_BgSprite.reset();
  }
  // True only if InitPanel really asked for the prefab, so a panel closed before that releases
  // nothing. This value, the name and the request id are copied to locals because ClosePanelUI may
  // destroy the panel, and the lines after it must not read members.
  const bool logoFromTemplate = !m_IsLogoImage && !m_IsLogoHidden && m_LogoRequested;
  const std::string logoName = Obj_LogoName;
  // A logo still on its way is given up (its load gives its hold back when
  // it ends) before the request is counted back: released alone, the load's
  // hold would arrive after the release and keep the bundle for good.
  const int logoRequest = std::exchange(m_LogoRequestId, 0);
  script::PanelManager::ClosePanelUI(gameObject());
  if (logoFromTemplate) {
    if (logoRequest != 0) assets::ResourceManager::CloseCallBack(logoRequest);
    assets::ResourceManager::ReleaseResource(logoName);
  }
}

// ---- routines ----------------------------------------------------------------------------

engine::Routine UI_Login_Panel_Update::StartUpRoutine() {
  // The label needs nothing from InitPanel, so it is set before the wait below.
  ShowVersionText();
  ISdkLayer* sdk = Sdk();
  const bool relogin = sdk && sdk->HasReceiveRelogin();
  const bool shouldRelogin = sdk && sdk->IsShouldRelogin();
  engine::Debug::Log(std::string("SDKManager.hasReceiveRelogin:") + TrueFalse(relogin) +
                     "SDKManager.isShouldRelogin:" + TrueFalse(shouldRelogin));
  if (relogin || shouldRelogin) {
    // The SDK exists here, since both flags are false without it. After a relogin its info may
    // already be present; then the state is left alone and no new sign-in is opened.
    if (!sdk->LoginSDKCBInfo()) m_LoginState = LoginState::SDKLOGIN;
  } else {
    engine::Debug::Log("SDKLogin----");
    HideAllNodes();
    StartSDKLogin(nullptr);
  }
  // InitPanel runs at the end of the frame and ends in RefreshLoginState, which picks up the state
  // set above.
  co_await engine::EndOfFrame{};
  InitPanel();
  if (launch::ResourceUpdateModule* m = launch::ResourceUpdateModule::GetInst()) m->ReleaseModule();
}

engine::Routine UI_Login_Panel_Update::PauseRoutine(bool paused) {
  if (!paused) {
    co_await engine::WaitForSeconds{0.5f};
    ISdkLayer* sdk = Sdk();
    // Everything is read after the half second, so an answer that arrived during the wait counts.
    // A sign-in is started again only if the screen still waits for one, no info has come and the
    // last attempt didn't fail; after a failure the player uses the button.
    if (m_LoginState == LoginState::SDKLOGIN && !(sdk && sdk->LoginSDKCBInfo()) && !s_SDKLoginFailed)
      StartSDKLogin(nullptr);
  }
  co_await engine::EndOfFrame{};
}

// ---- registration ----------------------------------------------------------------------------

void UI_Login_Panel_Update::Register() {
  // Shared by all calls of Register, so calling it again doesn't register the type a second time
  // in the same world.
  static engine::OncePerWorld once;
  once([] {
    using V = UI_Login_Panel_Update;
    // A setting of a type the JSON library cannot convert is ignored.
    engine::ComponentRegistry::Register<V, engine::ConvertingFields>("UI_Login_Panel_Update", [](auto& f, auto& v) {
      // The strings are the keys under which the settings are looked up, so renaming a member must
      // leave its key as it is.
      f("m_MyServerTitleTextId", v.m_MyServerTitleTextId);
      f("m_RoleServerTitleTextId", v.m_RoleServerTitleTextId);
      f("m_ServerNameTextId", v.m_ServerNameTextId);
      f("m_ServerOptionTextId", v.m_ServerOptionTextId);
      f("m_NoticeButtonTextId", v.m_NoticeButtonTextId);
      f("m_RecommendTitleTextId", v.m_RecommendTitleTextId);
      f("m_ServerListTitleTextId", v.m_ServerListTitleTextId);
      f("m_EmptyInputTextId", v.m_EmptyInputTextId);
      f("m_MaintainHintTextId", v.m_MaintainHintTextId);
      f("m_ServerStateSpriteBase", v.m_ServerStateSpriteBase);
      f("m_VersionSuffixTextId", v.m_VersionSuffixTextId);
      // RefPath binds the path inside the reference, not the object. The object is found later,
      // when Awake reads the reference.
      f("Text_VersionNumber", engine::RefPath(v.Text_VersionNumber));
      f("Obj_LogoImg", engine::RefPath(v.Obj_LogoImg));
      f("Obj_LogoRoot", engine::RefPath(v.Obj_LogoRoot));
      // Bound as plain text, unlike its neighbours: it is the resource name given to
      // LoadPrefabAsync and not a path in the scene.
      f("Obj_LogoName", v.Obj_LogoName);
      f("Node_SwitchServer", engine::RefPath(v.Node_SwitchServer));
      f("Node_SelectServer", engine::RefPath(v.Node_SelectServer));
      f("Node_Login", engine::RefPath(v.Node_Login));
      f("InputField_Account", engine::RefPath(v.InputField_Account));
      f("InputField_Password", engine::RefPath(v.InputField_Password));
      f("Toggle_RemPassword", engine::RefPath(v.Toggle_RemPassword));
      f("Button_SelectServer", engine::RefPath(v.Button_SelectServer));
      f("Text_SelectServerName", engine::RefPath(v.Text_SelectServerName));
      f("Image_SelectServerState", engine::RefPath(v.Image_SelectServerState));
      f("Toggle_ServerOption", engine::RefPath(v.Toggle_ServerOption));
      f("ToggleGroup_ServerOptionParent", engine::RefPath(v.ToggleGroup_ServerOptionParent));
      f("Content_OptionScrollView", engine::RefPath(v.Content_OptionScrollView));
      f("ScrollView_Option", engine::RefPath(v.ScrollView_Option));
      f("Toggle_MyServerOption", engine::RefPath(v.Toggle_MyServerOption));
      f("Grid_ServerContainer", engine::RefPath(v.Grid_ServerContainer));
      f("Grid_RoleServerContainer", engine::RefPath(v.Grid_RoleServerContainer));
      f("Button_FixServerItem", engine::RefPath(v.Button_FixServerItem));
      f("Text_FixServerItemName", engine::RefPath(v.Text_FixServerItemName));
      f("Image_FixServerItemState", engine::RefPath(v.Image_FixServerItemState));
      f("Image_ServerItemHighlight", engine::RefPath(v.Image_ServerItemHighlight));
      f("Button_ServerItem", engine::RefPath(v.Button_ServerItem));
      f("Text_TitleRecommedServerName", engine::RefPath(v.Text_TitleRecommedServerName));
      f("Text_TitleRoleServerName", engine::RefPath(v.Text_TitleRoleServerName));
      f("m_ServerOptionMax", v.m_ServerOptionMax);
      f("Image_LoginBG", engine::RefPath(v.Image_LoginBG));
      f("m_sBgPath", v.m_sBgPath);
      f("Button_OpenNotice", engine::RefPath(v.Button_OpenNotice));
      f("Image_OpenNotice", engine::RefPath(v.Image_OpenNotice));
      f("Node_Sdk_Login_UI", engine::RefPath(v.Node_Sdk_Login_UI));
      f("Button_Sdk_Login", engine::RefPath(v.Button_Sdk_Login));
      f("Node_OpenNotice", engine::RefPath(v.Node_OpenNotice));
      f("Node_ResetCache", engine::RefPath(v.Node_ResetCache));
      f("Obj_BGImg", engine::RefPath(v.Obj_BGImg));
      // Pairs of object path and handler name for BindClicks. The names have to match the table in
      // InvokeHandler.
      f("clicks", v.m_Clicks);
    });
  });
}

}  // namespace login
