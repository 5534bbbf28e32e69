#pragma once
// The login and server-select screen: the view on the root of the panel
// "ui_login_panel" ("ui_review_login_panel" in the review mode), which the
// login flow opens when the login scene has loaded and closes with CloseUI.
// It signs the player in through the platform SDK (or takes an account and
// password in its form), keeps the selected server, offers the configured
// servers in pages with a my-servers view, and on login hands the chosen
// server to the client configuration and the credentials to the login
// manager. It also shows the logo, the background, the version line, the
// login notice and the reset-cache button.
//
// Widgets are references set in the template (paths below the panel's
// root); the template's "clicks" table binds its buttons to the handlers by
// name. Everything runs on the main thread. Credentials never reach a log
// line; the remembered password lives only in the protected credential
// store.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/timers/timer.h"
#include "engine/resources/asset.h"
#include "engine/objects/component.h"
#include "engine/objects/gameobject.h"
#include "engine/core/routine.h"
#include "engine/ui/ui.h"
#include "launch/config/server_list_config.h"
#include "login/panel_views.h"
#include "login/screens/server_list_entry.h"

namespace login {

class UI_Login_Panel_Update : public engine::Behaviour, public ILoginPanelView {
 public:
  enum class LoginState : std::int32_t { INITIAL = 0, SERVER_LOGIN = 1, SERVER_LIST = 2, LOGIN = 3, SDKLOGIN = 4 };
  using Server = launch::ServerListConfig::Server;
  // One login record: a zone the player has logged in on, and the level.
  struct LoginRecord {
    std::int32_t zone = 0;
    std::int32_t level = 0;
  };

  static constexpr const char* kPanelName = "ui_login_panel";
  static constexpr const char* kReviewPanelName = "ui_review_login_panel";
  static constexpr const char* kAccountKey = "Account";
  static constexpr const char* kPasswordKey = "Password";
  static constexpr const char* kRememberKey = "IsRemberPassword";
  static constexpr const char* kLastServerKey = "LastServer";
  static constexpr int kLoginMusicId = 6;
  static constexpr int kResetCacheTextId = 521;
  static constexpr float kLoginDelaySeconds = 0.5f;
  static constexpr int kMaxSdkLoginRetries = 5;
  static constexpr const char* kSdkAccount = "undefined";

  // ---- state and settings (the template may set the settings) ----
  LoginState m_LoginState = LoginState::INITIAL;
  std::int32_t m_MyServerTitleTextId = 1011;
  std::int32_t m_RoleServerTitleTextId = 1012;
  std::int32_t m_ServerNameTextId = 1003;
  std::int32_t m_ServerOptionTextId = 1008;
  std::int32_t m_NoticeButtonTextId = 1024;
  std::int32_t m_RecommendTitleTextId = 1013;
  std::int32_t m_ServerListTitleTextId = 1014;
  std::int32_t m_EmptyInputTextId = 1021;
  std::int32_t m_MaintainHintTextId = 32;
  std::int32_t m_ServerStateSpriteBase = 2020;
  std::int32_t m_VersionSuffixTextId = 41;

  // ---- widgets (set in the template) ----
  engine::UiRef<engine::Text> Text_VersionNumber;
  engine::UiRef<engine::Image> Obj_LogoImg;
  engine::UiRef<engine::Transform> Obj_LogoRoot;
  std::string Obj_LogoName = "UI_P_Logo_01";
  engine::UiRef<engine::Transform> Node_SwitchServer;
  engine::UiRef<engine::Transform> Node_SelectServer;
  engine::UiRef<engine::Transform> Node_Login;
  engine::UiRef<engine::InputField> InputField_Account;  // may be absent
  engine::UiRef<engine::InputField> InputField_Password;
  engine::UiRef<engine::Toggle> Toggle_RemPassword;
  engine::UiRef<engine::Button> Button_SelectServer;
  engine::UiRef<engine::Text> Text_SelectServerName;
  engine::UiRef<engine::Image> Image_SelectServerState;
  engine::UiRef<engine::Toggle> Toggle_ServerOption;
  engine::UiRef<engine::ToggleGroup> ToggleGroup_ServerOptionParent;
  engine::UiRef<engine::RectTransform> Content_OptionScrollView;
  engine::UiRef<engine::ScrollRect> ScrollView_Option;
  engine::UiRef<engine::Toggle> Toggle_MyServerOption;
  engine::UiRef<engine::GridLayoutGroup> Grid_ServerContainer;
  engine::UiRef<engine::GridLayoutGroup> Grid_RoleServerContainer;
  engine::UiRef<engine::Button> Button_FixServerItem;
  engine::UiRef<engine::Text> Text_FixServerItemName;
  engine::UiRef<engine::Image> Image_FixServerItemState;
  engine::UiRef<engine::Image> Image_ServerItemHighlight;
  engine::UiRef<engine::Button> Button_ServerItem;
  engine::UiRef<engine::Text> Text_TitleRecommedServerName;
  engine::UiRef<engine::Text> Text_TitleRoleServerName;
  std::int32_t m_ServerOptionMax = 8;
  engine::UiRef<engine::Image> Image_LoginBG;  // may be absent
  std::string m_sBgPath = "UIPrefab/Loa_BackPage_01";
  engine::UiRef<engine::Button> Button_OpenNotice;
  engine::UiRef<engine::Image> Image_OpenNotice;
  engine::UiRef<engine::Transform> Node_Sdk_Login_UI;
  engine::UiRef<engine::Transform> Button_Sdk_Login;  // may be absent
  engine::UiRef<engine::Transform> Node_OpenNotice;   // may be absent
  engine::UiRef<engine::Transform> Node_ResetCache;   // may be absent
  engine::UiRef<engine::Transform> Obj_BGImg;         // may be absent
  // The layout's bindings: button path below the root -> handler name.
  std::map<std::string, std::string> m_Clicks;

  // ---- the server list (built by InitPanel) ----
  std::int32_t m_SelectServerId = 0;
  std::int32_t m_RecommendServerId = 0;
  std::vector<engine::Ref<engine::GameObject>> m_ServerItems;
  std::vector<engine::Ref<engine::GameObject>> m_ServerOptions;
  // Pages in the order of their first server.
  std::vector<std::pair<std::int32_t, std::vector<ServerListEntry>>> m_ServerPages;
  std::vector<Server> m_ServerList;
  std::vector<LoginRecord> m_LoginRecords;

  // The last sign-in started by a screen was reported as failed.
  static inline bool s_SDKLoginFailed = false;

  // ---- engine hooks ----
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnApplicationPause(bool paused) override;
  void OnDestroy() override;

  // Releases the background and the logo and closes the panel (the login
  // flow calls it).
  void CloseUI() override;

  // ---- handlers the layout binds ----
  void OnLoginButtonClick();
  void OnServerLoginButtonClick();
  void OnSwitchServerButtonClick();
  void OnBackButtonClick();
  void OnClickLoginRetry();
  void OnOpenNotice();
  void OnResetCache();
  void OnServerItemButtonClick();
  void DisplayServerList();
  // Runs a handler by its name; false for an unknown name.
  bool InvokeHandler(const std::string& name);

  // ---- the routines and their callbacks ----
  engine::Routine StartUpRoutine();
  engine::Routine PauseRoutine(bool paused);

  // ---- used by the routines and the server list ----
  void InitPanel();
  void RefreshLoginState();
  void HideAllNodes();
  void ShowVersionText();
  void StartSDKLogin(std::function<void()> followUp);
  void StartSDKLoginGame();
  void RetrySDKLoginGame();
  // Whether server `id` may be entered: a server under maintenance shows the
  // hint and is refused.
  bool CheckServerMaintain(std::int32_t id);
  bool CheckServerMaintain() { return CheckServerMaintain(m_SelectServerId); }
  void SetSdkLoginButtonActive(bool active);
  void AutoOpenNotice();
  static void OnLoginNoticeDone(engine::GameObject* pressed);
  const Server* GetServerById(std::int32_t id) const;
  void SetStateSprite(engine::Image* image, std::int32_t spriteId);

  // ---- inspection (tests, diagnostics) ----
  std::int32_t SDKLoginRetryCount() const { return m_SDKLoginRetryCount; }
  bool IsLogoImage() const { return m_IsLogoImage; }
  bool IsLogoHidden() const { return m_IsLogoHidden; }
  core::TimerMgr& Timers() { return m_TimerMgr; }
  // The open screen (the newest one started), or null.
  static UI_Login_Panel_Update* Current();

  // Registers the component kind for templates. Idempotent.
  static void Register();

 private:
  void OnLogoLoaded(const engine::Asset* loaded);
  // The remembered password; one left in the plain preferences by an
  // earlier installation moves into the protected store.
  std::string RememberedPassword();
  void BindClicks();
  void OnSDKLoginFailed();
  void OnSDKLoginSucceeded(const std::function<void()>& followUp);
  void DelayLogin();
  // Server list
  // Refills m_ServerList; false when no server is offered.
  bool BuildServerList();
  void CreateServerItems();
  void PickRecommendServer();
  void SelectDefaultServer();
  void CreateServerOptions();
  void CreateRoleServerItems();
  void ShowMyServerTitles();
  void ShowServerOptionPage();
  // The option of page 0 (ids up to 0) is the one turned on.
  bool PageZeroChosen() const;
  void FillServerItem(const ServerListEntry& entry, std::size_t index);
  void SetRoleServerListActive(bool active);
  // A state mark on a list image, asked for only when it changes.
  void ShowMark(engine::Image* image, std::int32_t spriteId);
  // The mark of a server's state on a list image; none for a state without one.
  void ShowStateMark(engine::Image* image, std::int32_t state);
  void ResizeOptionScrollView(std::size_t count);
  void BindServerItem(engine::GameObject* item);
  // The label of a server ("{0} {1}" of text 1003), cached per id.
  const std::string& ServerLabel(std::int32_t id, const std::string& name);

  core::TimerMgr m_TimerMgr;
  bool m_IsLogoImage = false;
  bool m_IsLogoHidden = false;
  std::int32_t m_SDKLoginRetryCount = 0;
  // This screen logged in with the sign-in's information. The login server's
  // acceptance clears the SDK's sign-in flags (and the information): when the
  // login fails after that and the player is still here, entering again
  // signs in anew instead of finding no flag and doing nothing.
  bool m_SignInSpent = false;
  bool m_Closed = false;
  bool m_LogoRequested = false;
  // The logo template's request, until its load has answered: a screen closed
  // before then gives the request up with it.
  int m_LogoRequestId = 0;
  std::shared_ptr<engine::Sprite> m_BgSprite;
  bool m_BgLoading = false;  // the background's picture is being decoded
  // The blurred still stands behind the server list: the list left for any
  // other view takes it away, or the list opened again would find it and
  // show it in place of the new one.
  bool m_ListBackdrop = false;
  std::map<std::int32_t, std::string> m_Labels;
  // The state mark each image of the list shows (by image), so that a page
  // that shows the same mark again asks for no sprite.
  std::vector<std::pair<std::int64_t, std::int32_t>> m_Marks;
  // The list's titles: my servers, logged-in servers, recommended, list.
  std::string m_Titles[4];
  // Pictures asked for before the resources were loaded, by image: the
  // latest request of each image.
  std::map<std::int64_t, std::pair<engine::Ref<engine::Image>, std::int32_t>> m_PendingSprites;
};

}  // namespace login
