#pragma once
// The role controller: the game module of the account's roles. The game
// manager ticks it; it overrides none of the module calls.
#include <cstdint>
#include <memory>

#include "core/game_module.h"
#include "role.pb.h"

namespace login {

class RoleController : public core::GameModule {
 public:
  static constexpr std::uint16_t kListRoleReqId = 7;

  static RoleController& Instance();

  // Logs "列举角色列表...", shows the network wait and asks for the role list
  // (ListRoleReq, id 7, kept for resending).
  void ListRole();
  // The replies the role messages' handlers hand on.
  void OnListRoleResponse(std::shared_ptr<Packet::ListRoleRep> reply);
  void OnCreateRoleResponse(std::uint64_t roleid);
  void OnRemoveRoleResponse(std::uint64_t roleid);
};

}  // namespace login
