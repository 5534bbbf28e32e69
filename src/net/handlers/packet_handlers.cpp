#include "net/handlers/packet_handlers.h"

#include <string>

#include "engine/debug.h"
#include "net/upper_layers.h"
#include "net/packet_serializer.h"

namespace net {

using engine::Debug;

namespace {
UpperLayers& Up() { return GetUpperLayers(); }
}  // namespace

void PacketHandlerLoginRep::OnMessage(std::span<const std::uint8_t> body) {
  auto rep = PacketSerializer::Deserialize<Packet::LoginRep>(body);
  if (!rep) return;
  using E = Packet::LoginRep;
  switch (rep->errcode()) {
    case E::SUCCESS: {
      if (!rep->has_token()) {
        // Without a token there is nothing to verify with at the game server.
        Debug::LogError("登陆失败，登陆回复缺少令牌");
        if (auto* login = Up().login) login->OnLoginVerifyRep(false, nullptr);
        return;
      }
      std::shared_ptr<Packet::Token> token(rep->release_token());
      if (auto* state = Up().state) state->SetPlayerAccid(token->accid());
      Debug::Log("登陆成功，accid = " + std::to_string(token->accid()) +
                 ", expiretime = " + std::to_string(token->expirytime()));
      if (auto* login = Up().login) login->OnLoginVerifyRep(true, token);
      if (auto* sdk = Up().sdk) sdk->OnSDKLoginGame(rep->userid(), rep->username(), rep->usertoken());
      return;
    }
    case E::PARAM_ERROR:
      Debug::Log("登陆失败，参数错误");
      if (auto* login = Up().login) login->OnLoginVerifyRep(false, nullptr);
      if (auto* login = Up().login) login->SetVerifyErrorCode(1);
      return;
    case E::PASSWORD_ERROR:
      Debug::Log("登陆失败，密码错误");
      if (auto* login = Up().login) login->OnLoginVerifyRep(false, nullptr);
      if (auto* login = Up().login) login->SetVerifyErrorCode(2);
      return;
    case E::FIRSTCREATE_ERROR:
      Debug::Log("登陆失败，账号首创");
      if (auto* login = Up().login) login->OnLoginVerifyRep(false, nullptr);
      if (auto* login = Up().login) login->SetVerifyErrorCode(4);
      return;
    case E::NUMLIMIT_ERROR:
      Debug::Log("登陆失败，数量限制");
      if (auto* login = Up().login) login->OnLoginVerifyRep(false, nullptr);
      if (auto* login = Up().login) login->SetVerifyErrorCode(6);
      return;
    case E::UNKNOWN_ERROR:
    default:
      Debug::Log("登陆失败，未知错误");
      if (auto* login = Up().login) login->OnLoginVerifyRep(false, nullptr);
      return;
  }
}

void PacketHandlerTokenLoginRep::OnMessage(std::span<const std::uint8_t> body) {
  auto rep = PacketSerializer::Deserialize<Packet::TokenLoginRep>(body);
  if (!rep) return;
  using E = Packet::TokenLoginRep;
  const char* text = nullptr;
  int code = 5;
  switch (rep->errcode()) {
    case E::SUCCESS:
      if (auto* login = Up().login) login->OnGameVerifyRep(true);
      if (auto* login = Up().login) login->AddLoginRecord(1);
      return;
    case E::PARAM_ERROR: text = "登陆失败，参数错误"; code = 5; break;
    case E::VERIFY_ERROR: text = "登陆失败，验证错误"; code = 5; break;
    case E::LOAD_ERROR: text = "登陆失败，超过负载"; code = 6; break;
    default: text = "登陆失败，未知错误"; code = 5; break;
  }
  Debug::Log(text);
  if (auto* login = Up().login) login->OnGameVerifyRep(false);
  if (auto* login = Up().login) login->SetVerifyErrorCode(code);
}

void PacketHandlerLogoutNtf::OnMessage(std::span<const std::uint8_t> body) {
  auto ntf = PacketSerializer::Deserialize<Packet::LogoutNtf>(body);
  if (!ntf) return;
  using E = Packet::LogoutNtf;
  switch (ntf->reason()) {
    case E::LOGOUT_ACTIVE: Debug::Log("退出游戏成功"); break;
    case E::LOGOUT_KICKOUT: Debug::Log("您已被踢出游戏，请重新登陆"); break;
    case E::LOGOUT_REPLACE: Debug::Log("该账号已在其它地方登陆，请重新登陆"); break;
    case E::LOGOUT_CLOSE: Debug::Log("服务器关闭"); break;
    default: Debug::Log("退出游戏，未知原因"); break;
  }
  if (auto* login = Up().login) login->OnLogout(ntf->reason());
}

void PacketHandlerServerTimeSync::OnMessage(std::span<const std::uint8_t> body) {
  auto msg = PacketSerializer::Deserialize<Packet::ServerTimeSync>(body);
  if (!msg) return;
  if (auto* state = Up().state)
    state->InitServerTime(static_cast<double>(msg->time()), static_cast<double>(msg->local_time()));
}

void PacketHandlerGameReadyNtf::OnMessage(std::span<const std::uint8_t> body) {
  if (!PacketSerializer::Deserialize<Packet::GameReadyNtf>(body)) return;
  if (auto* login = Up().login) login->ReadyToEnterGame();
}

void PacketHandlerQueueInfoSync::OnMessage(std::span<const std::uint8_t> body) {
  auto msg = PacketSerializer::Deserialize<Packet::QueueInfoSync>(body);
  if (!msg) return;
  if (auto* login = Up().login) login->QueueToEnterGame(msg->waitnum());
}

void PacketHandlerListRoleRep::OnMessage(std::span<const std::uint8_t> body) {
  std::shared_ptr<Packet::ListRoleRep> rep = PacketSerializer::Deserialize<Packet::ListRoleRep>(body);
  if (!rep) return;
  switch (rep->errcode()) {
    case Packet::ListRoleRep::SUCCESS:
      Debug::Log("列举角色成功");
      if (auto* login = Up().login) login->OnListRoleResponse(rep);
      return;
    case Packet::ListRoleRep::PARAM_ERROR: Debug::Log("列举角色失败，参数错误"); return;
    default: Debug::Log("列举角色失败，未知错误"); return;
  }
}

void PacketHandlerCreateRoleRep::OnMessage(std::span<const std::uint8_t> body) {
  auto rep = PacketSerializer::Deserialize<Packet::CreateRoleRep>(body);
  if (!rep) return;
  if (rep->errcode() == Packet::CreateRoleRep::SUCCESS) {
    Debug::Log("创建角色成功");
    if (auto* login = Up().login) login->OnCreateRoleResponse(rep->roleid());
    if (auto* sdk = Up().sdk) sdk->OnRoleCreate(rep->roleid(), rep->nickname(), rep->create_time());
    return;
  }
  const bool param = rep->errcode() == Packet::CreateRoleRep::PARAM_ERROR;
  if (auto* ui = Up().ui) ui->ShowHintMessageBox(param ? 42 : 43, {});
  Debug::Log(param ? "创建角色失败，参数错误" : "创建角色失败，未知错误");
  if (auto* ui = Up().ui) ui->HideNetWait();
}

void PacketHandlerRemoveRoleRep::OnMessage(std::span<const std::uint8_t> body) {
  auto rep = PacketSerializer::Deserialize<Packet::RemoveRoleRep>(body);
  if (!rep) return;
  switch (rep->errcode()) {
    case Packet::RemoveRoleRep::SUCCESS:
      Debug::Log("删除角色成功");
      if (auto* login = Up().login) login->OnRemoveRoleResponse(rep->roleid());
      return;
    case Packet::RemoveRoleRep::PARAM_ERROR: Debug::Log("删除角色失败，参数错误"); return;
    default: Debug::Log("删除角色失败，未知错误"); return;
  }
}

void PacketHandlerEnterRoleRep::OnMessage(std::span<const std::uint8_t> body) {
  auto rep = PacketSerializer::Deserialize<Packet::EnterRoleRep>(body);
  if (!rep) return;
  if (rep->errcode() == Packet::EnterRoleRep::SUCCESS) {
    Debug::Log("进入游戏成功");
    if (auto* script = Up().script) script->CallEnterGame(true);
    if (auto* state = Up().state) state->OnPlayerLogin();
    if (auto* sdk = Up().sdk) sdk->OnRoleLogin();
    return;
  }
  if (auto* ui = Up().ui) ui->HideNetWait();
  Debug::Log(rep->errcode() == Packet::EnterRoleRep::PARAM_ERROR ? "进入游戏失败，参数错误"
                                                                  : "进入游戏失败，未知错误");
  if (IUiLayer* ui = Up().ui) ui->ShowHintMessageBox(38, [] {
    if (ISdkLayer* sdk = Up().sdk) sdk->SdkLogout();
  });
}

void PacketHandlerScriptCallNtf::OnMessage(std::span<const std::uint8_t> body) {
  auto ntf = PacketSerializer::Deserialize<Packet::ScriptCallNtf>(body);
  if (!ntf || !ntf->has_buff()) return;
  const std::string& buff = ntf->buff();
  if (auto* script = Up().script)
    script->OnRemoteScriptCall(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(buff.data()), buff.size()));
}

void PacketHandlerClientPingRep::OnMessage(std::span<const std::uint8_t>) {}

void PacketHandlerPlayerBaseInfoSync::OnMessage(std::span<const std::uint8_t> body) {
  auto msg = PacketSerializer::Deserialize<Packet::PlayerBaseInfoSync>(body);
  if (!msg) return;
  if (auto* state = Up().state) state->SetPlayerBaseInfo(msg->id(), msg->role(), msg->nickname(), msg->autograph());
  Debug::Log("【玩家】基础信息同步，角色ID = " + std::to_string(msg->id()) + "，职业 = " + std::to_string(msg->role()) +
             ", 昵称 = " + msg->nickname() + "，创建时间 = " + std::to_string(msg->createtime()));
  if (auto* sdk = Up().sdk) sdk->OnPlayerLoginTime(msg->createtime());
}

void PacketHandlerPlayerValuesSync::OnMessage(std::span<const std::uint8_t> body) {
  auto msg = PacketSerializer::Deserialize<Packet::PlayerValuesSync>(body);
  if (!msg) return;
  if (auto* state = Up().state) state->OnPlayerValuesSync(*msg);
}

void PacketHandlerPlayerVarsSync::OnMessage(std::span<const std::uint8_t> body) {
  auto msg = PacketSerializer::Deserialize<Packet::PlayerVarsSync>(body);
  if (!msg) return;
  if (auto* state = Up().state)
    for (const auto& v : msg->vars()) state->OnPlayerVarSync(v.key(), v.value());
}

void PacketHandlerGuildBaseInfoSync::OnMessage(std::span<const std::uint8_t> body) {
  auto msg = PacketSerializer::Deserialize<Packet::GuildBaseInfoSync>(body);
  if (!msg) return;
  if (auto* state = Up().state) state->SetGuildBaseInfo(*msg);
  Debug::Log("【公会】基础信息同步，公会ID = " + std::to_string(msg->id()) + "，等级 = " +
             std::to_string(Up().state ? Up().state->GuildLevel() : 0) + ", 昵称 = " + msg->name());
}

void PacketHandlerGuildValuesSync::OnMessage(std::span<const std::uint8_t> body) {
  auto msg = PacketSerializer::Deserialize<Packet::GuildValuesSync>(body);
  if (!msg) return;
  if (auto* state = Up().state) state->OnGuildValuesSync(*msg);
}

void PacketHandlerGuildVarsSync::OnMessage(std::span<const std::uint8_t> body) {
  auto msg = PacketSerializer::Deserialize<Packet::GuildVarsSync>(body);
  if (!msg) return;
  if (auto* state = Up().state)
    for (const auto& v : msg->vars()) state->OnGuildVarSync(v.key(), v.value());
}

}  // namespace net
