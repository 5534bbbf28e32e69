/*
 * Keeps one process-wide settings record and answers queries that combine it with values set while
 * running. The first Client::Config() call creates the record with its defaults and overlays the
 * built-in JSON; later reads and writes go to that same object. The command-line addresses sit in
 * statics of their own and are consulted at read time, so they win without altering the record. A
 * reset destroys the record, and the next read loads the JSON again.
 */
#include "config/client_config.h"

#include <memory>

#include "config/json_manager.h"
#include "config/sources.h"
#include "engine/core/application.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "util/strings.h"

namespace config {
namespace {

std::unique_ptr<ClientConfig>& Live() {
  static std::unique_ptr<ClientConfig> c;
  return c;
}

std::function<std::int32_t()>& ChannelSource() {
  static std::function<std::int32_t()> f;
  return f;
}

}  // namespace

bool ClientConfig::SetClientConfig() {
  auto text = ConfigSources::LoadBuiltinText("ClientConfig");
  if (!text) {
    engine::Debug::LogError("[ClientConfig] The built-in resource \"ClientConfig\" is missing; using the defaults");
    return false;
  }
  try {
    auto obj = JsonManager::DeserializeObject(*text);
    if (!obj) return false;
    // Fields are read into a copy because get throws on a value of the wrong type; a failure
    // halfway must not leave *this partly updated.
    ClientConfig read = *this;
    auto text_field = [&](const char* key, std::string& out) {
      auto it = obj->find(key);
      if (it == obj->end()) return;
      // An absent key keeps the current value, while null clears it: without "GameID" the field
      // stays "default", with a null one it becomes empty.
      out = it->is_null() ? std::string() : it->get<std::string>();
    };
    auto int_field = [&](const char* key, std::int32_t& out) {
      auto it = obj->find(key);
      if (it != obj->end()) out = it->is_null() ? 0 : ToInt32(*it);
    };
    text_field("Version", read.Version);
    text_field("FileServerUrl", read.FileServerUrl);
    text_field("AnalyticsAppID", read.AnalyticsAppID);
    int_field("Sdkid", read.Sdkid);
    text_field("GameID", read.GameID);
    int_field("LoadingGroupID", read.LoadingGroupID);
    int_field("LogoID", read.LogoID);
    text_field("FileListPublicKey", read.FileListPublicKey);
    text_field("CrashReportAppID", read.CrashReportAppID);
    text_field("PayCallbackUrl", read.PayCallbackUrl);
    text_field("LoadingJumpUrl1", read.LoadingJumpUrl1);
    text_field("LoadingJumpUrl2", read.LoadingJumpUrl2);
    if (auto it = obj->find("ThirdPayHosts"); it != obj->end()) {
      // A list that is present replaces the old hosts instead of adding to them; null leaves none.
      read.ThirdPayHosts.clear();
      if (!it->is_null())
        for (const auto& host : it->get<std::vector<std::string>>()) read.ThirdPayHosts.push_back(util::ToLowerAscii(host));
    }
    *this = read;
    return true;
  } catch (const std::exception& e) {
    engine::Debug::LogError("[ClientConfig] The built-in resource \"ClientConfig\" is unreadable; using the defaults");
    LogException(e);
    return false;
  }
}

// Covers the same seven fields as SetClientVersionAndFileServerUrl. The address is the record's
// own, even while a command-line one is in force.
std::string ClientConfig::ToString() const {
  return "ver[" + Version + "],url[" + FileServerUrl + "],tdappid[" + AnalyticsAppID + "],sdkid[" +
         std::to_string(Sdkid) + "],gameid[" + GameID + "],LoadingGroupID[" + std::to_string(LoadingGroupID) +
         "],LogoID[" + std::to_string(LogoID) + "]";
}

// The reference is valid until ResetForTests destroys the record, so do not keep it across a
// reset.
ClientConfig& Client::Config() {
  auto& live = Live();
  if (!live) {
    // Held before loading, so a failed load still leaves one record.
    live = std::make_unique<ClientConfig>();
    live->SetClientConfig();
  }
  return *live;
}

void Client::SetClientVersionAndFileServerUrl(std::string version, std::string file_server_url,
                                              std::string analytics_app_id, std::int32_t sdk_id, std::string game_id,
                                              std::int32_t loading_group_id, std::int32_t logo_id) {
  // Going through Config() loads the packaged record first, so the fields not set here keep their
  // packaged values.
  ClientConfig& c = Config();
  c.Version = std::move(version);
  c.FileServerUrl = std::move(file_server_url);
  c.AnalyticsAppID = std::move(analytics_app_id);
  c.Sdkid = sdk_id;
  c.GameID = std::move(game_id);
  c.LoadingGroupID = loading_group_id;
  c.LogoID = logo_id;
}

std::int32_t Client::SDKChannel() {
  auto& f = ChannelSource();
  return f ? f() : 0;
}

std::string Client::PayCallbackUrl() {
  const std::string& configured = Config().PayCallbackUrl;
  // A copy, so the stored override stays as given; trailing slashes go because the kept path
  // brings its own.
  std::string server = PayCallbackServer();
  while (!server.empty() && server.back() == '/') server.pop_back();
  const std::size_t authority = configured.find("://");
  if (server.empty() || authority == std::string::npos) return configured;
  const std::size_t path = configured.find_first_of("/?#", authority + 3);
  return server + (path == std::string::npos ? std::string("/") : configured.substr(path));
}

std::vector<std::string> Client::FileServerMirrors() {
  const std::string& text = FileServerUrl();
  if (text.find(';') == std::string::npos) return {text};
  return util::Split(text, ';');
}

// No separator is inserted, so the file server's address must already end in "/".
std::string Client::CheckOnlineUrl() { return FileServerUrl() + "packages/" + engine::Application::identifier(); }

void Client::SetSdkChannelSource(std::function<std::int32_t()> source) { ChannelSource() = std::move(source); }

void Client::ResetForTests() {
  Live().reset();
  OnlineState = 1;
  groupSuffix = 0;
  s_channel_to_locate_group = 0;
  s_zone = 0;
  s_zone_name.reset();
  s_login_urls.clear();
  s_game_urls.clear();
  FileServerOverride().clear();
  PayCallbackServer().clear();
}

namespace {
// The client settings and the channel source.
[[maybe_unused]] const engine::ResetRegistration kReset{"config::Client", engine::reset_rank::kConfig, [] {
  Client::ResetForTests();
  // ResetForTests leaves the channel source installed; dropping it here makes SDKChannel() return
  // 0 again.
  Client::SetSdkChannelSource({});
}};
}  // namespace

}  // namespace config
