#pragma once
// One server on a page of the login screen's server list: its id, name and
// state, copied from the server list when the pages are built.
#include <cstdint>
#include <string>

namespace login {

class ServerListEntry {
 public:
  ServerListEntry(std::int32_t serverId, std::string serverName, std::int32_t serverState)
      : serverId_(serverId), serverName_(std::move(serverName)), serverState_(serverState) {}

  std::int32_t serverId() const noexcept { return serverId_; }
  const std::string& serverName() const noexcept { return serverName_; }
  std::int32_t serverState() const noexcept { return serverState_; }

 private:
  std::int32_t serverId_;
  std::string serverName_;
  std::int32_t serverState_;
};

}  // namespace login
