#include "login/role_controller.h"

#include "engine/debug.h"
#include "net/net.h"
#include "ui/root/overlays/ui_waiting_panel_manager.h"

namespace login {

RoleController& RoleController::Instance() {
  static RoleController r;
  return r;
}

void RoleController::ListRole() {
  engine::Debug::Log("列举角色列表...");
  ui::UI_Waiting_Panel_Manager::GetInstance().ShowUI(ui::FloatType::NETCONNECTING);
  net::Net::Instance().Send(kListRoleReqId, Packet::ListRoleReq{}, true);
}

void RoleController::OnListRoleResponse(std::shared_ptr<Packet::ListRoleRep>) {}
void RoleController::OnCreateRoleResponse(std::uint64_t) {}
void RoleController::OnRemoveRoleResponse(std::uint64_t) {}

}  // namespace login
