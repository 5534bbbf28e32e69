#include "sdk/services/sdk_push_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "assets/resource_manager.h"
#include "config/json_manager.h"
#include "config/value.h"
#include "core/facade.h"
#include "core/game_manager.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "engine/resources/fd_io.h"
#include "lua/state.h"
#include "script/lua_manager.h"
#include "util/strings.h"

namespace sdk {

void SDKPushService::Start() {
  // The old push log goes at once, whatever the table says later.
  DeletePushLog();
  StartRoutine(RegisterWhenTablesStand());
}

engine::Routine SDKPushService::RegisterWhenTablesStand() {
  // The manager starts with the client, before the resource update has
  // brought the data tables; they stand once the script layer has started.
  co_await engine::WaitUntil{[] { return core::GameManager::initialize; }};
  // A table that cannot be read is logged; registration is not retried.
  try {
    InitPush();
  } catch (const std::exception& e) {
    engine::Debug::LogError(std::string("push not register,bad config: ") + e.what());
  }
}

void SDKPushService::OnDestroy() { bridgeObject_ = nullptr; }

const std::string& SDKPushService::PackageName() {
  if (packageName_.empty()) packageName_ = engine::Application::identifier();
  return packageName_;
}

std::optional<SDKPushService::Registration> SDKPushService::LoadChannelConfig(const std::string& packageName) {
  std::optional<std::string> bytes = assets::ResourceManager::LoadMultiVersionConfigBytes("normal/PushChannel");
  if (!bytes) throw std::runtime_error("the table normal/PushChannel cannot be loaded");
  for (const config::ConfigRow& row : config::JsonManager::ParseConfigRows(std::move(*bytes))) {
    if (row.size() == 0) continue;
    if (row.GetString("package_name") != packageName) continue;
    Registration r;
    if (std::optional<std::string> id = row.GetString("push_app_id")) {
      char* end = nullptr;
      const double v = std::strtod(id->c_str(), &end);
      if (id->empty() || end != id->c_str() + id->size() || !std::isfinite(v))
        throw std::runtime_error("push_app_id is not a number");
      // The native side takes a 64-bit number: 2^63 and past it do not convert.
      const double whole = std::trunc(v);
      if (!(whole >= -9223372036854775808.0 && whole < 9223372036854775808.0))
        throw std::runtime_error("push_app_id is out of range");
      r.appId = static_cast<std::int64_t>(whole);
    }
    r.appKey = row.GetString("push_app_key").value_or("");
    r.channelId = row.GetString("push_channel_id").value_or("");
    r.channelKey = row.GetString("push_channel_key").value_or("");
    return r;
  }
  return std::nullopt;
}

void SDKPushService::InitPush() {
  if (initialized_) return;
  initialized_ = true;
  const std::optional<Registration> r = LoadChannelConfig(PackageName());
  if (!r) {
    pushDisabled_ = true;
    engine::Debug::Log("push not register,no config");
    return;
  }
  CallBridge("VaskPushSetup", {r->appId, r->appKey, r->channelId, r->channelKey});
}

NativeObject* SDKPushService::GetBridge() {
  // Before the tables stand nothing is registered, and nothing goes out.
  if (core::GameManager::initialize) InitPush();
  if (pushDisabled_ || !initialized_) return nullptr;
  if (bridgeObject_) return bridgeObject_;
  if (bridgeClassName.empty()) {
    engine::Debug::Log("push not register,no activity");
    return nullptr;
  }
  try {
    bridgeObject_ = &NativeBridge::GetStatic(bridgeClassName, "instance_xg");
  } catch (const std::exception& e) {
    engine::Debug::Log(std::string("push not register,") + e.what());
  }
  return bridgeObject_;
}

bool SDKPushService::CallBridge(std::string_view method, const NativeArgs& args) {
  if (pushDisabled_ || engine::Application::isEditor()) return false;
  NativeObject* bridge = GetBridge();
  if (!bridge) {
    engine::Debug::Log("push not register,no ajo");
    return false;
  }
  bridge->Call(method, args);
  return true;
}

namespace {

// A script's text as the push log writes it, on its entry's one line
// (util::OneLineText: a line break in a title would otherwise write a line
// that reads as another entry), cut first to kPushLogTextMaxBytes at the
// start of a character, "..." after a cut one; the notification itself
// keeps the text.
std::string OneLine(const std::string& whole) {
  return util::OneLineText(whole, SDKPushService::kPushLogTextMaxBytes);
}

}  // namespace

std::string SDKPushService::PushLogPath() { return engine::Application::persistentDataPath() + "/push_log.txt"; }

void SDKPushService::WritePushLog(const std::string& text) {
  if (logDisabled_) return;
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  const std::string line = std::string(stamp) + " : ," + text + "\n";
  std::error_code ec;
  const std::uintmax_t size = std::filesystem::file_size(PushLogPath(), ec);
  if (!ec && size + line.size() > kPushLogMaxBytes) {
    if (!logFullWarned_) {
      logFullWarned_ = true;
      engine::Debug::LogWarning("[Push] the push log has reached " + std::to_string(size) +
                                " bytes: later entries of this run are not written");
    }
    return;
  }
  // The line goes in one append; when the disk takes only part of it, the
  // file is cut back to where the line began, so that the next entry does
  // not run on from a cut line.
  const std::string path = PushLogPath();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  struct stat st {};
  const bool sized = fd >= 0 && ::fstat(fd, &st) == 0;
  const bool ok = sized && engine::WriteAllFd(fd, line.data(), line.size());
  const int error = errno;
  if (sized && !ok) (void)::ftruncate(fd, st.st_size);
  if (fd >= 0) ::close(fd);
  if (ok || logWriteWarned_) return;
  logWriteWarned_ = true;
  engine::Debug::LogWarning("[Push] cannot write the push log " + path + " (" + std::strerror(error) +
                            "): the entries it cannot take are left out");
}

void SDKPushService::DeletePushLog() {
  std::error_code ec;
  std::filesystem::remove(PushLogPath(), ec);
}

void SDKPushService::ShowNotifyDelay(std::int32_t uid, std::int64_t second, std::int32_t acceptFrom,
                                     std::int32_t acceptTo, const std::string& title, const std::string& content) {
  if (!CallBridge("ShowNotifyDelay", {uid, second, acceptFrom, acceptTo, title, content})) return;
  WritePushLog("++Add one:uid:" + std::to_string(uid) + ",second:" + std::to_string(second) +
               ",accept_from:" + std::to_string(acceptFrom) + ", accept_to" + std::to_string(acceptTo) +
               ", title:" + OneLine(title) + ", content:" + OneLine(content));
}

void SDKPushService::ShowNotifyWhenRepeat(std::int32_t /*uid*/, const std::string& text, std::int64_t value1,
                                          std::int64_t value2) {
  CallBridge("ShowNotifyWhenRepeat", {text, value1, value2});
}

void SDKPushService::CancelNotify(std::int32_t uid) {
  if (!CallBridge("CancelNotify", {uid})) return;
  WritePushLog("--Remove one:uid:" + std::to_string(uid));
}

void SDKPushService::TogglePushSets(std::int32_t value, bool flag) { CallBridge("TogglePushSets", {value, flag}); }
void SDKPushService::ToggleOnBootUpAuto() { CallBridge("ToggleOnBootUpAuto", {}); }

void SDKPushService::CallbackPush_SUC(const std::string& token) {
  if (engine::Application::isEditor()) return;
  engine::Debug::Log("[Push] the device token arrived");
  auto* lua = core::AppFacade::Instance().GetManager<script::LuaManager>("LuaManager");
  lua::State* state = lua ? lua->state() : nullptr;
  if (!state) return;
  // MessagePush:RequestSubmitTokenAndPhone(token, 1), the token as a value
  // (never inside a chunk's text, which an error would quote).
  lua::Value self = state->GetGlobal("MessagePush");
  lua->CallFunctionArgs("MessagePush.RequestSubmitTokenAndPhone", self, token, 1);
}

bool SDKPushService::ReceiveMessage(std::string_view method, const engine::MessageArgument& argument) {
  const std::string_view* text = engine::MessageText(argument);
  if (!text) return false;
  if (method == "CallbackPush_SUC") {
    CallbackPush_SUC(std::string(*text));
    return true;
  }
  if (method == "CallbackPush_FAIL") {
    CallbackPush_FAIL(std::string(*text));
    return true;
  }
  return false;
}

void SDKPushService::ResetForTests() {
  bridgeObject_ = nullptr;
  bridgeClassName.clear();
}

namespace {
[[maybe_unused]] const engine::ResetRegistration kReset{"sdk::SDKPushService", engine::reset_rank::kWorld,
                                                        [] { SDKPushService::ResetForTests(); }};
}  // namespace

}  // namespace sdk
