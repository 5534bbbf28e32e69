/*
 * Reads the server list from JSON and answers questions about versions, addresses and servers.
 * Load and LoadBytes differ only in where the JSON comes from; both let ParseServerList fill list_
 * in place. The queries read list_ as it stands and accept a missing list, except the three
 * version tests, which throw through Compare when the window end they need is absent. Instance
 * creates the shared object on first use, and ResetForTests, also registered with the engine's
 * resets, drops it.
 */
#include "launch/config/server_list_config.h"

#include <stdexcept>

#include "config/json_manager.h"
#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "launch/config/json_reads.h"
#include "script/util.h"

namespace launch {
namespace {

// A function-local static exists from the first call on, whatever the order in which static
// objects of other files are initialised.
std::unique_ptr<ServerListConfig>& InstanceSlot() {
  static std::unique_ptr<ServerListConfig> instance;
  return instance;
}

// The version comparison over three parts; a missing window end is as much
// an error as a part that is no number.
int Compare(const std::string& version, const std::optional<std::string>& end, const char* which) {
  if (!end) throw std::invalid_argument(std::string("Value cannot be null. (server list ") + which + ")");
  return script::Util::VersionCompare(version, *end, 3);
}

}  // namespace

ServerListConfig::ServerListConfig() : list_(std::make_shared<ServerList>()) {}

ServerListConfig& ServerListConfig::Instance() {
  auto& slot = InstanceSlot();
  // Plain new is used because the constructor is private and std::make_unique could not reach it.
  // After a reset the next call builds a new object, so a reference must not be kept across one.
  if (!slot) slot.reset(new ServerListConfig());
  return *slot;
}

void ServerListConfig::ResetForTests() { InstanceSlot().reset(); }

bool ServerListConfig::Load(const std::string& path) {
  // Dropped before reading: if deserialising throws, no list remains at all, while a failure
  // inside ParseServerList leaves a partly filled one.
  list_.reset();
  try {
    ParseServerList(config::JsonManager::DeserializeFileObject(path));
    return true;
  } catch (const std::exception& e) {
    engine::Debug::LogError(e.what());
    return false;
  }
}

bool ServerListConfig::LoadBytes(std::string_view bytes, const std::string& source) {
  list_.reset();
  try {
    ParseServerList(config::JsonManager::DeserializeBytesObject(bytes, source));
    return true;
  } catch (const std::exception& e) {
    engine::Debug::LogError(e.what());
    return false;
  }
}

void ServerListConfig::ParseServerList(const std::optional<config::Value>& root) {
  // The new list is current at once: after a failure it keeps what was read.
  list_ = std::make_shared<ServerList>();
  if (!root) throw config::ConfigError(config::ConfigError::Kind::Argument, "server list: no object to read");
  const auto& obj = *root;
  const auto& id = detail::Required(obj, "id");
  // An id that is present but null counts as 0.
  list_->id = id.is_null() ? 0 : detail::ToInt(id, "id");
  list_->name = detail::ToOptText(detail::Required(obj, "name"), "name");
  list_->version_min = detail::ToOptText(detail::Required(obj, "version_min"), "version_min");
  list_->version_max = detail::ToOptText(detail::Required(obj, "version_max"), "version_max");
  // Looked up with find, so a list without a patch server still loads.
  if (auto it = obj.find("patch_url"); it != obj.end()) list_->patch_url = detail::ToOptText(*it, "patch_url");
  // Created only here: a failure in an earlier field leaves servers null, and GetServerList then
  // returns null rather than an empty list.
  list_->servers = std::make_shared<std::vector<Server>>();
  const auto& servers = detail::Required(obj, "servers");
  if (!servers.is_array())
    throw config::ConfigError(config::ConfigError::Kind::Type,
                              std::string("'servers' must be an array, not ") + config::KindName(servers));
  for (const auto& element : servers) {
    const auto& s = detail::AsObject(element, "server");
    Server server;
    server.id = detail::ToInt(detail::Required(s, "id"), "id");
    if (auto it = s.find("name"); it != s.end()) server.name = detail::ToOptText(*it, "name");
    server.state = detail::ToInt(detail::Required(s, "state"), "state");
    server.urls_login = detail::ToTextList(detail::Required(s, "urls_login"), "urls_login");
    server.urls_game = detail::ToTextList(detail::Required(s, "urls_game"), "urls_game");
    // Appended only once all its fields are read, so no half-read server enters the list. If the
    // third element is bad, the first two stay.
    list_->servers->push_back(std::move(server));
  }
}

bool ServerListConfig::InVersion(const std::string& version) const {
  if (Compare(version, list_ ? list_->version_min : std::nullopt, "version_min") < 0) return false;
  return Compare(version, list_ ? list_->version_max : std::nullopt, "version_max") <= 0;
}

// Also true above the window: with version_max 1.4.0, both 1.4.0 and 1.4.1 pass, while
// ClientVersionNewThenServer accepts only 1.4.1.
bool ServerListConfig::IsLatestVersion(const std::string& version) const {
  return Compare(version, list_ ? list_->version_max : std::nullopt, "version_max") >= 0;
}

bool ServerListConfig::ClientVersionNewThenServer(const std::string& version) const {
  return Compare(version, list_ ? list_->version_max : std::nullopt, "version_max") > 0;
}

std::optional<std::string> ServerListConfig::GetServerMinVersoin() const {
  return list_ ? list_->version_min : std::nullopt;
}

std::optional<std::string> ServerListConfig::GetServerMaxVersoin() const {
  return list_ ? list_->version_max : std::nullopt;
}

std::string ServerListConfig::GetPatchServerUrl() const {
  return list_ && list_->patch_url ? *list_->patch_url : std::string();
}

std::shared_ptr<const std::vector<ServerListConfig::Server>> ServerListConfig::GetServerList() const {
  // The caller shares ownership of the vector, so it outlives the next Load, unlike the bare
  // pointer from GetServerConfig.
  return list_ ? list_->servers : nullptr;
}

const ServerListConfig::Server* ServerListConfig::GetServerConfig(std::int32_t id) const {
  if (!list_ || !list_->servers) return nullptr;
  for (const auto& server : *list_->servers)
    if (server.id == id) return &server;
  return nullptr;
}

std::optional<std::string> ServerListConfig::GetServerNameByID(std::int32_t id) const {
  const Server* server = GetServerConfig(id);
  return server ? server->name : std::optional<std::string>("Error");
}

ServerListConfig::ServerState ServerListConfig::GetServerState(std::int32_t id) const {
  const Server* server = GetServerConfig(id);
  // The stored number is cast unchecked, so the result may match no enumerator; 0 for an unknown
  // id is such a value.
  return static_cast<ServerState>(server ? server->state : 0);
}

namespace {
// The server list.
[[maybe_unused]] const engine::ResetRegistration kReset{
    "launch::ServerListConfig", engine::reset_rank::kLaunch, [] { ServerListConfig::ResetForTests(); }};
}  // namespace

}  // namespace launch
