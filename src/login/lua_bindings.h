#pragma once
// Makes the login layer's classes known to a script state:
//
//   LoginManager    its operations, its handler slots and variables, and its
//                   two error-code enumerations
//   RoleController  (base GameModule) Instance (read-only); ListRole(),
//                   CreateRole(nickname, role), RemoveRole(roleid),
//                   OnListRoleResponse(list), OnCreateRoleResponse(roleid),
//                   OnRemoveRoleResponse(roleid)
//
// A role list from a script is an array of role tables {id, nickname, role}
// (the fields of ListRoleRep.RoleInfo); the controller keeps its own copy.
namespace lua {
class State;
}

namespace login {

void BindLogin(lua::State& state);

}  // namespace login
