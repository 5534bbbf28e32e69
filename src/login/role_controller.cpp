#include "login/role_controller.h"

#include <string>

#include "engine/core/debug.h"
#include "engine/core/resets.h"
#include "login/upper_layers.h"
#include "net/net.h"
#include "script/lua_manager.h"
#include "ui/root/messagebox/hint_box.h"
#include "ui/root/overlays/ui_waiting_panel_manager.h"
#include "util/strings.h"

namespace login {

using engine::Debug;

namespace {

void EndNetWait() {
  if (ui::UI_Waiting_Panel_Manager::Exists())
    ui::UI_Waiting_Panel_Manager::GetInstance().HideUI(ui::FloatType::NETCONNECTING);
}

}  // namespace

RoleController& RoleController::Instance() {
  static RoleController r;
  return r;
}

void RoleController::ListRole() {
  Debug::Log("列举角色列表...");
  ui::UI_Waiting_Panel_Manager::GetInstance().ShowUI(ui::FloatType::NETCONNECTING);
  _listAsked = true;
  net::Net::Instance().Send(kListRoleReqId, Packet::ListRoleReq{}, true);
}

void RoleController::CreateRole(const std::string& nickname, std::int32_t role) {
  if (_createAsked) {
    // A second tap before the server has answered the first would ask for a
    // second role, and leave a second wait for one answer.
    Debug::LogWarning("创建角色" + util::LoggedName(nickname) + "：上一个创建请求尚未回复，忽略");
    return;
  }
  Debug::Log("创建角色" + util::LoggedName(nickname) + "...");
  ui::UI_Waiting_Panel_Manager::GetInstance().ShowUI(ui::FloatType::NETCONNECTING, 0.0f);
  _createAsked = true;
  Packet::CreateRoleReq req;
  req.set_nickname(nickname);
  req.set_role(role);
  if (!net::Net::Instance().Send(kCreateRoleReqId, req, true)) {
    // A name too long for any frame: the request never goes, so no answer
    // would end its wait, and every later creation would wait behind it.
    // The player hears what a refused name would have told them.
    _createAsked = false;
    ui::ShowHintBox(kNameRefusedHintId);
    Debug::Log("创建角色失败，参数错误");
    EndNetWait();
  }
}

void RoleController::RemoveRole(std::uint64_t roleid) {
  Debug::Log("删除角色" + std::to_string(roleid) + "...");
  Packet::RemoveRoleReq req;
  req.set_roleid(roleid);
  net::Net::Instance().Send(kRemoveRoleReqId, req, true);
}

void RoleController::EnterRole(std::uint64_t roleid, bool carriesWait) {
  if (roleid == 0) {
    // No role has id 0: entering it could only fail at the server, and the
    // wait of the request that led here would never end.
    Debug::LogWarning("登陆角色失败，角色ID为0");
    EndNetWait();
    ui::ShowHintBox(kFailureHintId);
    return;
  }
  if (roleid == _enteringRoleId) {
    // A second tap on the role's enter, or a role list that came twice,
    // before the server has answered: asked again, the role would be
    // entered twice, the game's entry run twice over. A wait this call
    // brought goes on as the entry's, or ends when the entry holds one.
    Debug::LogWarning("登陆角色" + std::to_string(roleid) + "：上一个登陆请求尚未回复，忽略");
    if (carriesWait) {
      if (_entryCarriesWait) EndNetWait();
      _entryCarriesWait = true;
    }
    return;
  }
  // The player becomes this role only once the server lets it in.
  _enteringRoleId = roleid;
  _entryCarriesWait = carriesWait;
  Debug::Log("登陆角色" + std::to_string(roleid) + "...");
  Packet::EnterRoleReq req;
  req.set_roleid(roleid);
  net::Net::Instance().Send(kEnterRoleReqId, req, true);
}

void RoleController::OnListRoleResponse(std::shared_ptr<Packet::ListRoleRep> reply) {
  if (!reply) {
    Debug::LogWarning("RoleController.OnListRoleResponse: no role list");
    return;
  }
  _roleList = std::move(reply);
  const bool asked = _listAsked;
  _listAsked = false;
  if (_roleList->rolelist_size() > 0) {
    EnterRole(_roleList->rolelist(0).id(), asked);
    return;
  }
  EndNetWait();
  script::LuaManager::CallModule("EnterGame", "Enter", false);
}

void RoleController::DropRequests() {
  if (_listAsked) {
    _listAsked = false;
    EndNetWait();
  }
  if (_createAsked) {
    _createAsked = false;
    EndNetWait();
  }
  if (_entryCarriesWait) {
    _entryCarriesWait = false;
    EndNetWait();
  }
  // Its answer will not come: the same role entered in the next session is
  // a request of its own.
  _enteringRoleId = 0;
}

void RoleController::OnCreateRoleResponse(std::uint64_t roleid) {
  // The creation's wait goes on as the entry's.
  const bool asked = _createAsked;
  _createAsked = false;
  EnterRole(roleid, asked);
}

void RoleController::OnListRoleRefused() { _listAsked = false; }

void RoleController::OnCreateRoleRefused() { _createAsked = false; }

void RoleController::OnRemoveRoleResponse(std::uint64_t roleid) {
  if (!_roleList) return;
  auto* list = _roleList->mutable_rolelist();
  for (int i = 0; i < list->size(); ++i) {
    if (list->Get(i).id() == roleid) {
      list->erase(list->begin() + i);
      return;
    }
  }
}

void RoleController::OnEnterRoleResponse(bool entered) {
  const std::uint64_t roleid = _enteringRoleId;
  _enteringRoleId = 0;
  // Refused, the reply's handler ends the wait; let in, the game's own
  // screens take it over.
  _entryCarriesWait = false;
  if (!entered || roleid == 0) return;
  if (IStateLayer* state = GetUpperLayers().state) state->SetPlayerId(roleid);
}

void RoleController::ResetForTests() {
  Instance()._roleList.reset();
  Instance()._enteringRoleId = 0;
  Instance()._listAsked = false;
  Instance()._createAsked = false;
  Instance()._entryCarriesWait = false;
}

namespace {
// The kept role list.
[[maybe_unused]] const engine::ResetRegistration kReset{"login::RoleController", engine::reset_rank::kLogin,
                                                         [] { RoleController::ResetForTests(); }};
}  // namespace

}  // namespace login
