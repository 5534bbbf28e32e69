// The remote switches: whether the application is online and whether one
// feature of the located group is switched on, each a file on the file
// server asked for with HEAD requests.
#include <memory>
#include <string>
#include <vector>

#include "config/client_config.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "launch/head_request.h"
#include "launch/launch_manager.h"

namespace launch {

namespace {

// Only web addresses are asked for.
bool IsWebUrl(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

// The file server's mirrors a check asks, the next one after each failed
// transfer: the pieces of the file server text between ";" (empty ones left
// out), or the text itself. Read anew for every request.
std::vector<std::string> CheckMirrors() {
  std::vector<std::string> mirrors = config::Client::FileServerMirrors();
  std::erase_if(mirrors, [](const std::string& m) { return m.empty(); });
  if (mirrors.empty()) mirrors.push_back(config::Client::FileServerUrl());
  return mirrors;
}

std::string MirrorFor(int attempt) {
  const std::vector<std::string> mirrors = CheckMirrors();
  return mirrors[static_cast<std::size_t>(attempt) % mirrors.size()];
}

// Client.CheckOnlineUrl on one mirror.
std::string OnlineUrl(int attempt) { return MirrorFor(attempt) + "packages/" + engine::Application::identifier(); }

std::string SwitchUrl(int attempt, const std::string& groupName, const std::string& switchName) {
  return MirrorFor(attempt) + groupName + "/switch/" + switchName;
}

// Sends one HEAD request and waits, checking once per frame, until it has an answer.
engine::Routine Head(std::string url, std::shared_ptr<HeadResult>* out) {
  std::shared_ptr<HeadResult> r = StartHeadRequest(url);
  *out = r;
  auto finished = [r] { return r->done.load(); };
  co_await engine::WaitUntil{std::move(finished)};
}

}  // namespace

engine::Routine LaunchManager::CheckAppState(WebRespFinish onFinish) {
  int attempts = 0;
  int result = 1;
  for (;;) {
    const std::string url = OnlineUrl(attempts);
    if (!IsWebUrl(url)) {
      engine::Debug::LogError("[CheckAppState Error:url is invalid ]" + url);
      co_return;
    }
    std::shared_ptr<HeadResult> r;
    engine::Routine request = Head(url, &r);
    co_await request;
    engine::Debug::Log("[CheckAppState responseCode:]" + std::to_string(r->responseCode));
    // A 404 or a 200 decides, whatever else the transfer reported.
    if (r->responseCode == 404) {
      result = 2;
    } else if (r->responseCode == 200) {
      result = 1;
    } else if (!r->transferOk) {
      if (++attempts < kAttempts) {
        co_await engine::NextFrame{};
        continue;
      }
      result = 2;
    } else {
      result = 1;
    }
    break;
  }
  config::Client::OnlineState = result;
  if (onFinish) onFinish();
}

engine::Routine LaunchManager::CheckFunctionState(std::string switchName, WebRespFinishWithParam onFinish) {
  const std::shared_ptr<GroupConfig::Group> group = currentGroup_;
  const bool valid = group && group->name && !group->name->empty();
  if (!valid) engine::Debug::LogError("Current group is invalid");
  // A located group's address is logged even when its missing name makes the
  // check answer false without asking.
  const std::string groupName = group ? group->name.value_or(std::string()) : std::string();
  std::string url;
  // Logged for each address asked; logged only: the request goes out, and an
  // address of another scheme fails as a transport error.
  auto announce = [&url](std::string next) {
    if (next == url) return;
    url = std::move(next);
    engine::Debug::Log("[CheckFunctionState requseturl:]" + url);
    if (!IsWebUrl(url)) engine::Debug::LogError("[CheckFunctionState Error:url is invalid ]" + url);
  };
  if (group) announce(SwitchUrl(0, groupName, switchName));
  if (!valid) {
    if (onFinish) onFinish(false);
    co_return;
  }
  for (int attempts = 0;;) {
    announce(SwitchUrl(attempts, groupName, switchName));
    std::shared_ptr<HeadResult> r;
    engine::Routine request = Head(url, &r);
    co_await request;
    engine::Debug::Log("[CheckFunctionState responseCode:]" + std::to_string(r->responseCode));
    if (r->transferOk) {
      if (onFinish) onFinish(r->responseCode == 200);
      co_return;
    }
    if (++attempts >= kAttempts) break;
    co_await engine::NextFrame{};
  }
  if (onFinish) onFinish(false);
}

}  // namespace launch
