#include "launch/launch_manager.h"

#include <memory>
#include <stdexcept>

#include "config/client_config.h"
#include "config/string_const.h"
#include "engine/debug.h"
#include "engine/gameobject.h"
#include "engine/scene.h"
#include "launch/head_request.h"

namespace launch {

namespace {

bool IsWebUrl(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

engine::Routine CheckAppStateRoutine(std::string url, std::function<void()> done) {
  if (!IsWebUrl(url)) {
    engine::Debug::LogError("[CheckAppState Error:url is invalid ]" + url);
    co_return;
  }
  auto last = std::make_shared<std::shared_ptr<HeadResult>>();
  engine::Routine requests = HeadWithRetries(url, LaunchManager::kAttempts, last);
  co_await requests;
  const auto& r = *last;
  if (r && r->transferOk) {
    config::Client::OnlineState = r->responseCode == 200 ? 1 : 0;
  } else {
    engine::Debug::LogWarning("[CheckAppState]" + url + " failed: " + (r ? r->error : std::string("no request")));
  }
  if (done) done();
}

engine::Routine CheckFunctionStateRoutine(std::string url, std::function<void(bool)> done) {
  auto last = std::make_shared<std::shared_ptr<HeadResult>>();
  engine::Routine requests = HeadWithRetries(url, LaunchManager::kAttempts, last);
  co_await requests;
  const auto& r = *last;
  bool ok = r && r->transferOk && r->responseCode == 200;
  if (done) done(ok);
}

engine::Routine GroupInvalid(std::function<void(bool)> done) {
  engine::Debug::LogError("Current group is invalid");
  if (done) done(false);
  co_return;
}

}  // namespace

LaunchManager& LaunchManager::Instance() {
  static LaunchManager m;
  return m;
}

std::string LaunchManager::CheckOnlineUrl() const {
  return checkOnlineUrl_ ? *checkOnlineUrl_ : config::Client::CheckOnlineUrl();
}

std::string LaunchManager::FileServerUrl() const {
  return fileServerUrl_ ? *fileServerUrl_ : config::Client::FileServerUrl();
}

std::string LaunchManager::DebugFilePath() const {
  if (!groupFolder_) throw std::logic_error("启动文件未加载，当前可能是测试环境。");
  return *groupFolder_ + "/debug.json";
}

engine::Routine LaunchManager::CheckAppState(std::function<void()> done) {
  return CheckAppStateRoutine(CheckOnlineUrl(), std::move(done));
}

engine::Routine LaunchManager::CheckFunctionState(std::string name, std::function<void(bool)> done) {
  if (!group_ || group_->empty()) return GroupInvalid(std::move(done));
  return CheckFunctionStateRoutine(FileServerUrl() + *group_ + "/switch/" + name, std::move(done));
}

void LauncherEntry::Start() {
  // The first text the launch screen shows, from the built-in tables in the
  // settled language (nothing downloaded is needed for it).
  if (const std::string* text = config::StringConst::GetText(kLoadingTextId))
    engine::Debug::Log("[Launcher] " + *text);
  engine::Debug::Log("[Launcher] no launch sequence in this build: on to " + std::string(kLoginScene));
  engine::SceneManager::LoadScene(kLoginScene);
}

void RegisterLauncherScene() {
  engine::SceneManager::RegisterScene(kLauncherScene, [] {
    engine::GameObject::Create("Launcher")->AddComponent<LauncherEntry>();
  });
}

}  // namespace launch
