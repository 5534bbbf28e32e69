#include "launch/resource_update_module.h"

#include <filesystem>
#include <system_error>

#include "assets/asset_bundle_module.h"
#include "assets/bundle.h"
#include "assets/bundle_load_manager.h"
#include "assets/http_downloader.h"
#include "assets/resource_manager.h"
#include "config/client_config.h"
#include "core/boot.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/names.h"
#include "core/services.h"
#include "engine/core/application.h"
#include "engine/core/async_operation.h"
#include "engine/core/debug.h"
#include "engine/objects/gameobject.h"
#include "engine/resources/prefs.h"
#include "engine/core/resets.h"
#include "engine/objects/scene.h"
#include "engine/core/time.h"
#include "launch/crash_reporter.h"
#include "launch/launch_manager.h"
#include "launch/ui_res_update_panel.h"
#include "script/panel_manager.h"
#include "util/debug_log.h"

namespace launch {

namespace {
std::string& Packaged() {
  static std::string s;
  return s;
}
std::string WithSlash(std::string s) {
  if (s.empty() || s.back() != '/') s += '/';
  return s;
}
}  // namespace

// The platform folder name and the download folder with it (resource_update_paths.cpp).
std::string& PlatformNameStore();
std::string& DPathWithPlatformStore();
std::string& DPathWithPlatformSlashStore();

namespace {
engine::Ref<ResourceUpdateModule>& Current() {
  static engine::Ref<ResourceUpdateModule> m;
  return m;
}

std::string CrashChannelText() { return CrashReporter::ChannelText(config::Client::ChannelToLocateGroup()); }

// Crash reports carry the channel group; before the start sequence sets it
// the group is only its initial value.
void StartCrashReporting() {
  CrashReporter& reporter = CrashReporter::Instance();
  reporter.SetDebugMode(false);
  reporter.SetDefaults(CrashChannelText(), engine::Application::version(), "unknown", 0);
  const std::string& appId = config::Client::CrashReportAppID();
  if (!CrashReporter::IsValidAppId(appId)) {
    engine::Debug::LogError("[CrashReport] the application id \"" + appId +
                            "\" is not 10 hexadecimal digits; crash reporting stays off");
    return;
  }
  reporter.Init(appId);
  reporter.SetExceptionHandler(true);
}

// The channel group of this run: the SDK channel with the group suffix. The
// crash reporter takes the group as set here, not its value at wake.
void SetChannelGroup() {
  config::Client::SetChannelToLocateGroup(config::Client::Channel() + config::Client::groupSuffix * 100);
  CrashReporter::Instance().SetChannel(CrashChannelText());
}
}  // namespace

const char* UIResUpdateStateName(UIResUpdateStateEnum state) {
  switch (state) {
    case UIResUpdateStateEnum::None: return "None";
    case UIResUpdateStateEnum::ConnectServer: return "ConnectServer";
    case UIResUpdateStateEnum::FirstRunUnzip: return "FirstRunUnzip";
    case UIResUpdateStateEnum::VerifyFiles: return "VerifyFiles";
    case UIResUpdateStateEnum::ResTryUpdate: return "ResTryUpdate";
    case UIResUpdateStateEnum::ResUpdating: return "ResUpdating";
    case UIResUpdateStateEnum::ForceUpdate: return "ForceUpdate";
    case UIResUpdateStateEnum::CloseServer: return "CloseServer";
    case UIResUpdateStateEnum::LoadResource: return "LoadResource";
  }
  return "?";
}

const char* ClientVersionNewTypeName(ClientVersionNewType type) {
  switch (type) {
    case ClientVersionNewType::None: return "None";
    case ClientVersionNewType::SPathNew: return "SPathNew";
    case ClientVersionNewType::DPathNew: return "DPathNew";
    case ClientVersionNewType::ServerNew_SPath: return "ServerNew_SPath";
    case ClientVersionNewType::ServerNew_DPath: return "ServerNew_DPath";
  }
  return "?";
}

ResourceUpdateModule::Hooks& ResourceUpdateModule::hooks() {
  static Hooks h;
  return h;
}

// ---- bundle read folders ----

void ResourceUpdateModule::SetPackagedFolder(std::string folder) { Packaged() = std::move(folder); }

std::string ResourceUpdateModule::PackagedFolder() {
  return Packaged().empty() ? engine::Application::dataPath() : Packaged();
}

std::string ResourceUpdateModule::Url() {
  // Patch bundles come from the patch address; the packaged folder holds
  // only what the package shipped.
  if (ResourceUpdateModule* m = GetInst(); m && !m->GetUrl().empty()) return WithSlash(m->GetUrl());
  return WithSlash(PackagedFolder());
}

// ---- the module ----

ResourceUpdateModule* ResourceUpdateModule::GetInst() { return Current().get(); }

void ResourceUpdateModule::Awake() {
  // A return to the launcher while an earlier launch still runs (its module
  // and screen outlive scene loads until the login screen releases them):
  // that launch is given up, or its screen would keep this one's from opening.
  if (ResourceUpdateModule* earlier = Current().get(); earlier && earlier != this) earlier->GiveUpForNewLaunch();
  Current() = engine::Ref<ResourceUpdateModule>(this);
  PlatformNameStore() = assets::AssetBundleModule::GetPlatformName();
  // The launch's own lines go to the log files as the game's do.
  util::DebugLog::SetEnableState(true, false);
  util::FileLogDebug::SetIsEditorState(false, true);
  DPathWithPlatformStore() = DPath_Url() + PlatformNameStore();
  DPathWithPlatformSlashStore() = DPathWithPlatformStore() + "/";
  StartCrashReporting();
  if (core::ISdkLayer* sdk = core::GetLayers().sdk) sdk->Init();
  engine::Object::DontDestroyOnLoad(gameObject());
}

void ResourceUpdateModule::Start() {
  if (!playUpdateSequence) {
    SetChannelGroup();
    return;
  }
  engine::Screen::SetSleepTimeout(engine::SleepTimeout::NeverSleep);
  RemoveLeftoverTempFiles();
  CheckVersionCodeChanged();
  LoadClientVersion();
  SetChannelGroup();
  // The package form, once per start.
  if (CheckIsSPathABMode()) {
    LoadSPathABManifestFile();
    DataLoadMode = DataLoadModeEnum::SPathABMode;
    if (ClientVersionType() == ClientVersionNewType::SPathNew) CopyFilsTextToFilesTextVerity(false, true);
  } else {
    DataLoadMode = DataLoadModeEnum::ZipMode;
  }
  (void)script::PanelManager::GetInst();
  if (!UpdatePanel()) StartRoutine(ShowUpdateRoutine());
}

engine::Routine ResourceUpdateModule::ShowUpdateRoutine() {
  if (IsFirstLoginSceneLoad) {
    IsFirstLoginSceneLoad = false;
    std::shared_ptr<engine::AsyncOperation> load = engine::SceneManager::LoadSceneAsync(kLoginScene);
    auto done = [load] { return !load || load->isDone(); };
    co_await engine::WaitUntil{done};
  } else {
    engine::SceneManager::LoadScene(kLoginScene);
  }
  ShowUpdate();
  co_await engine::NextFrame{};
}

void ResourceUpdateModule::ShowUpdate() {
  UI_ResUpdate_Panel_Update::Register();
  engine::Ref<ResourceUpdateModule> self(this);
  script::PanelManager::CreatePanel(
      UI_ResUpdate_Panel_Update::kTemplatePath,
      [self](engine::GameObject* panel) {
        if (self) self->OnUpdatePanelCreated(panel);
      },
      true,
      [self] {
        // A second request that found the screen of the first open is no failure.
        if (self && !self->UpdatePanel()) self->OnUpdatePanelFailed();
      },
      // The launch runs on that screen: a panel that carries none would
      // leave it waiting for good.
      script::PanelManager::NeedsView<UI_ResUpdate_Panel_Update>("update screen"));
}

void ResourceUpdateModule::OnUpdatePanelCreated(engine::GameObject* panel) {
  auto* screen = panel ? panel->GetComponent<UI_ResUpdate_Panel_Update>() : nullptr;
  updatePanel_ = engine::Ref<engine::Behaviour>(screen);
  if (screen) StartConnect();
}

void ResourceUpdateModule::OnUpdatePanelFailed() {
  // Nothing else would come: the player is told in the launcher's words for
  // a file that failed, and the OK asks for the screen again.
  engine::Ref<ResourceUpdateModule> self(this);
  ShowLoadFailedBox(script::PanelManager::ShortName(UI_ResUpdate_Panel_Update::kTemplatePath), [self] {
    if (self) self->ShowUpdate();
  }, this);
}

void ResourceUpdateModule::OnApplicationQuit() {
  // No frame follows the quit to finish them in, and the module lives on to
  // the process's end: without this the write's temporary file would stay
  // and the last bundles' lines be lost.
  FinishFileTxtVerifyLines();
}

UI_ResUpdate_Panel_Update* ResourceUpdateModule::UpdatePanel() const {
  return dynamic_cast<UI_ResUpdate_Panel_Update*>(updatePanel_.get());
}

void ResourceUpdateModule::StartConnect() {
  UI_ResUpdate_Panel_Update* screen = UpdatePanel();
  if (!screen) return;
  ++connectRuns_;
  screen->StartConnectServer();
}

void ResourceUpdateModule::OnDestroy() {
  // The verification lines of this run's bundles are not lost with the module.
  FinishFileTxtVerifyLines();
  if (Current().get() == this) {
    KeepReadLists();
    Current().reset();
  }
  // The launch scene's update object goes with the module, also when it is
  // the module's own object (ReleaseModule destroys only the behaviour).
  // A later launch's object, of the same name, stays.
  engine::GameObject* named = engine::GameObject::Find("ResourceUpdate");
  ResourceUpdateModule* later = GetInst();
  if (named && !(later && later != this && later->gameObject() == named)) engine::Object::Destroy(named);
}

bool ResourceUpdateModule::IsMiniClient() const { return engine::PlayerPrefs::GetInt(kMiniClientKey, 0) > 0; }

void ResourceUpdateModule::StartCheckABFile() {
  // As for the client version file: the load of the run before counts not.
  isDown_ = false;
  engine::Ref<ResourceUpdateModule> self(this);
  assets::ResourceManager::GetInst()->LoadResource([self] {
    if (self) self->isDown_ = true;
  });
}

void ResourceUpdateModule::PausePlayLoadingImage() {
  loadingPaused_ = true;
  if (UI_ResUpdate_Panel_Update* s = UpdatePanel()) s->PausePlayLoadingImage();
}

void ResourceUpdateModule::StartPlayLoadingImage(bool keepTiming) {
  loadingPaused_ = false;
  if (UI_ResUpdate_Panel_Update* s = UpdatePanel()) s->StartPlayLoadingImage(keepTiming);
}

void ResourceUpdateModule::ChangeUIState(UIResUpdateStateEnum state) {
  uiState_ = state;
  if (UI_ResUpdate_Panel_Update* s = UpdatePanel()) s->ChangeState(state);
}

UIResUpdateStateEnum ResourceUpdateModule::UIState() const {
  if (UI_ResUpdate_Panel_Update* s = UpdatePanel()) return s->CurState();
  return uiState_;
}

void ResourceUpdateModule::SetLoadingImageState(int type, const std::string& url1, const std::string& url2,
                                                int interval) {
  if (UI_ResUpdate_Panel_Update* s = UpdatePanel()) s->SetLoadingImageState(type, url1, url2, interval);
}

void ResourceUpdateModule::SetShowJumpButton(bool show) {
  if (UI_ResUpdate_Panel_Update* s = UpdatePanel()) s->SetShowJumpButton(show);
}

void ResourceUpdateModule::ReConnectServerAndDownload() {
  if (!UpdatePanel()) return;
  StopAllRoutines();
  StartConnect();
}

void ResourceUpdateModule::ReDownload() {
  if (assets::ResourceManager* rm = assets::ResourceManager::GetInst()) {
    rm->SetResourceLoadOk(false);
    rm->SetResourceLoading(false);
  }
  UI_ResUpdate_Panel_Update* screen = UpdatePanel();
  if (!screen) return;
  StopAllRoutines();
  screen->StartReDownload();
}

void ResourceUpdateModule::TryDownload() {
  if (UI_ResUpdate_Panel_Update* screen = UpdatePanel()) screen->StartReDownload();
}

void ResourceUpdateModule::GiveUpForNewLaunch() {
  engine::Debug::LogWarning("[ResUpdate] the launch starts again while an earlier one still runs; the earlier one ends");
  StopAllRoutines();
  if (UI_ResUpdate_Panel_Update* s = UpdatePanel()) {
    s->StopAllRoutines();
    s->CloseUI();
  }
  updatePanel_.reset();
  engine::Object::Destroy(gameObject());
}

void ResourceUpdateModule::ReleaseModule() {
  if (UI_ResUpdate_Panel_Update* s = UpdatePanel()) s->CloseUI();
  updatePanel_.reset();
  engine::Object::Destroy(this);
}

void ResourceUpdateModule::BootFramework() {
  if (hooks().bootFramework) {
    hooks().bootFramework();
  } else {
    core::BootFramework();
  }
}

bool ResourceUpdateModule::LoginManagerExists() {
  return core::AppFacade::Instance().GetManagerObject(core::ManagerName::LoginManager) != nullptr;
}

void ResourceUpdateModule::ShowLoginPanel() {
  if (hooks().showLoginPanel) hooks().showLoginPanel();
}

void ResourceUpdateModule::ResetForTests() {
  IsIOSSPMode = false;
  DataLoadMode = DataLoadModeEnum::None;
  Packaged().clear();
  PlatformNameStore().clear();
  DPathWithPlatformStore().clear();
  DPathWithPlatformSlashStore().clear();
  Current().reset();
  LastReadLists() = {};
  hooks() = {};
  IsFirstLoginSceneLoad = true;
  NewManifestSaved = false;
  ClientJsonNewSaved = false;
  ClientJsonNewBundleSize = 0;
  ClientJsonNewBundleMd5.clear();
  ABNameAndMD5List().clear();
  VerifyABNameAndMD5List().clear();
  VerifyABNameAndFileSizeList().clear();
}

namespace {
// The update module's statics and hooks.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "launch::ResourceUpdateModule", engine::reset_rank::kLaunch, [] { ResourceUpdateModule::ResetForTests(); }};
}  // namespace

}  // namespace launch
