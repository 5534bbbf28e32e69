#include "login/net_layer.h"

#include "config/client_config.h"
#include "login/login_manager.h"
#include "login/login_record_store.h"
#include "login/role_controller.h"

namespace login {

namespace {
class Layer final : public net::ILoginLayer {
 public:
  void OnLoginVerifyRep(bool success, std::shared_ptr<Packet::Token> token) override {
    if (auto* m = LoginManager::Instance()) m->OnLoginVerifyRep(success, std::move(token));
  }
  void OnGameVerifyRep(bool success) override {
    if (auto* m = LoginManager::Instance()) m->OnGameVerifyRep(success);
  }
  void SetVerifyErrorCode(int code) override {
    if (auto* m = LoginManager::Instance()) m->errorcode_verify = static_cast<LoginManager::ErrorCodeVerify>(code);
  }
  void AddLoginRecord(int level) override { LoginRecordStore::Add(config::Client::Zone(), level); }
  void OnLogout(Packet::LogoutNtf::Reason reason) override {
    if (auto* m = LoginManager::Instance()) m->OnLogout(static_cast<std::int32_t>(reason));
  }
  void QueueToEnterGame(std::int32_t waitnum) override {
    if (auto* m = LoginManager::Instance()) m->QueueToEnterGame(waitnum);
  }
  void ReadyToEnterGame() override {
    if (auto* m = LoginManager::Instance()) m->ReadyToEnterGame();
  }
  void OnListRoleResponse(std::shared_ptr<Packet::ListRoleRep> reply) override {
    RoleController::Instance().OnListRoleResponse(std::move(reply));
  }
  void OnCreateRoleResponse(std::uint64_t roleid) override { RoleController::Instance().OnCreateRoleResponse(roleid); }
  void OnRemoveRoleResponse(std::uint64_t roleid) override { RoleController::Instance().OnRemoveRoleResponse(roleid); }
  void OnEnterRoleResponse(bool entered) override { RoleController::Instance().OnEnterRoleResponse(entered); }
};
}  // namespace

net::ILoginLayer& NetLayer() {
  static Layer layer;
  return layer;
}

}  // namespace login
