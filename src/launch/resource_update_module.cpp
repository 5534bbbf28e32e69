#include "launch/resource_update_module.h"

#include <filesystem>
#include <system_error>

#include "assets/asset_bundle_module.h"
#include "assets/bundle.h"
#include "assets/bundle_load_manager.h"
#include "assets/http_downloader.h"
#include "assets/resource_manager.h"
#include "config/client_config.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "core/main_behaviour.h"
#include "core/names.h"
#include "engine/application.h"
#include "engine/debug.h"
#include "engine/gameobject.h"
#include "engine/prefs.h"
#include "engine/resets.h"
#include "engine/scene.h"
#include "engine/time.h"
#include "launch/launch_manager.h"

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

void DefaultBootFramework() {
  // One framework per process: a sequence run again after a reconnection
  // finds the managers already registered.
  if (core::AppFacade::Instance().GetManagerObject(core::ManagerName::Game)) return;
  if (engine::GameObject::Find("GameManager")) return;
  engine::GameObject* host = engine::GameObject::Create("GameManager");
  engine::Object::DontDestroyOnLoad(host);
  host->AddComponent<core::Main>();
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

std::string ResourceUpdateModule::Url() { return WithSlash(PackagedFolder()); }

void ResourceUpdateModule::InstallBundleSource() {
  assets::AssetBundleModule::hooks().dataReadPath = [](const std::string& name) { return GetDataReadPath(name); };
  auto& h = assets::BundleLoadManager::hooks();
  h.hasResourceUpdate = [] { return true; };
  h.url = [] { return Url(); };
}

// ---- the module ----

ResourceUpdateModule* ResourceUpdateModule::GetInst() { return Current().get(); }

void ResourceUpdateModule::Awake() {
  Current() = engine::Ref<ResourceUpdateModule>(this);
  PlatformNameStore() = assets::AssetBundleModule::GetPlatformName();
  DPathWithPlatformStore() = DPath_Url() + PlatformNameStore();
  DPathWithPlatformSlashStore() = DPathWithPlatformStore() + "/";
  engine::Object::DontDestroyOnLoad(gameObject());
}

void ResourceUpdateModule::Start() {
  config::Client::SetChannelToLocateGroup(config::Client::Channel() + config::Client::groupSuffix * 100);
  if (!playUpdateSequence) return;
  engine::SceneManager::LoadScene(kLoginScene);
  StartRoutine(UpdateSequence());
}

void ResourceUpdateModule::OnDestroy() {
  if (Current().get() == this) Current().reset();
}

bool ResourceUpdateModule::IsMiniClient() const { return engine::PlayerPrefs::GetInt(kMiniClientKey, 0) > 0; }

void ResourceUpdateModule::StartCheckABFile() {
  engine::Ref<ResourceUpdateModule> self(this);
  assets::ResourceManager::GetInst()->LoadResource([self] {
    if (self) self->isDown_ = true;
  });
}

void ResourceUpdateModule::PausePlayLoadingImage() { loadingPaused_ = true; }

void ResourceUpdateModule::StartPlayLoadingImage(bool keepTiming) {
  loadingPaused_ = false;
  if (!keepTiming) loadingStart_ = engine::Time::timeAsDouble();
}

void ResourceUpdateModule::ChangeUIState(UIResUpdateStateEnum state) { uiState_ = state; }

void ResourceUpdateModule::ReConnectServerAndDownload() {
  if (!playUpdateSequence) return;
  StopAllRoutines();
  StartRoutine(UpdateSequence());
}

engine::Routine ResourceUpdateModule::UpdateSequence() {
  LaunchManager& lm = LaunchManager::Instance();
  ChangeUIState(UIResUpdateStateEnum::ConnectServer);
  ++connectRuns_;
  engine::Routine connect = lm.Connect();
  co_await connect;
  if (!lm.IsGetGroupOk) {
    engine::Debug::LogWarning("[ResUpdate] the launch configuration was not loaded; the launch stops here");
    co_return;
  }
  ChangeUIState(UIResUpdateStateEnum::ResTryUpdate);
  engine::Routine download = lm.Download();
  co_await download;
  if (lm.IsShowCloseServerNotice()) co_return;
  if (hooks().bootFramework) {
    hooks().bootFramework();
  } else {
    DefaultBootFramework();
  }
  auto privacyOk = [] { return core::GameManager::IsPrivacyOk; };
  co_await engine::WaitUntil{privacyOk};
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
  hooks() = {};
  NewManifestSaved = false;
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
