#include "net/handlers/packet_handlers.h"

#include <string>

#include "engine/core/debug.h"
#include "net/upper_layers.h"
#include "net/packet_serializer.h"
#include "util/strings.h"

namespace net {

using engine::Debug;

namespace {
UpperLayers& Up() { return GetUpperLayers(); }
// The hint of a role request that failed for no reason of its own.
constexpr int kRoleFailureHint = 38;
}  // namespace

void PacketHandlerLoginRep::OnMessage(std::span<const std::uint8_t> body) {
  auto rep = PacketSerializer::DeserializeReply<Packet::LoginRep>(body);
  if (!rep) return;
  using E = Packet::LoginRep;
  const char* text = "登陆失败，未知错误";
  int code = 0;  // the flow's code; 0: left as it was
  switch (rep->errcode()) {
    case E::SUCCESS:
      if (rep->has_token()) {
        std::shared_ptr<Packet::Token> token(rep->release_token());
        if (auto* state = Up().state) state->SetPlayerAccid(token->accid());
        Debug::Log("登陆成功，accid = " + std::to_string(token->accid()) +
                   ", expiretime = " + std::to_string(token->expirytime()));
        if (auto* login = Up().login) login->OnLoginVerifyRep(true, token);
        if (auto* sdk = Up().sdk) sdk->OnSDKLoginGame(rep->userid(), rep->username(), rep->usertoken());
        return;
      }
      // Without a token there is nothing to verify with at the game server:
      // the reply is a failure of no known kind.
      Debug::LogWarning("[消息处理]登陆回复缺少令牌");
      break;
    case E::PARAM_ERROR: text = "登陆失败，参数错误"; code = 1; break;
    case E::PASSWORD_ERROR: text = "登陆失败，密码错误"; code = 2; break;
    case E::FIRSTCREATE_ERROR: text = "登陆失败，账号首创"; code = 4; break;
    case E::NUMLIMIT_ERROR: text = "登陆失败，数量限制"; code = 6; break;
    default: break;
  }
  Debug::Log(text);
  if (auto* login = Up().login) login->OnLoginVerifyRep(false, nullptr);
  if (code != 0)
    if (auto* login = Up().login) login->SetVerifyErrorCode(code);
}

void PacketHandlerTokenLoginRep::OnMessage(std::span<const std::uint8_t> body) {
  auto rep = PacketSerializer::DeserializeReply<Packet::TokenLoginRep>(body);
  if (!rep) return;
  using E = Packet::TokenLoginRep;
  const char* text = nullptr;
  int code = 5;
  switch (rep->errcode()) {
    case E::SUCCESS:
      if (auto* login = Up().login) login->OnGameVerifyRep(true);
      if (auto* login = Up().login) login->AddLoginRecord(1);
      return;
    case E::PARAM_ERROR: text = "登陆失败，参数错误"; break;
    case E::VERIFY_ERROR: text = "登陆失败，验证错误"; break;
    case E::LOAD_ERROR: text = "登陆失败，超过负载"; code = 6; break;
    case E::UNKNOWN_ERROR: text = "登陆失败，未知错误"; break;
    default:
      // A code of no known kind is a refusal too: the flow ends its wait at
      // once, and with no reason kept the player sees the general failure box.
      Debug::Log("登陆失败，未知错误");
      if (auto* login = Up().login) login->OnGameVerifyRep(false);
      return;
  }
  Debug::Log(text);
  if (auto* login = Up().login) login->OnGameVerifyRep(false);
  if (auto* login = Up().login) login->SetVerifyErrorCode(code);
}

void PacketHandlerLogoutNtf::OnMessage(std::span<const std::uint8_t> body) {
  using E = Packet::LogoutNtf;
  auto ntf = PacketSerializer::DeserializeReply<E>(body, "reason");
  // The server has ended the session whatever its body says: a body that
  // does not decode still logs out, for a reason of no known kind.
  const E::Reason reason = ntf ? ntf->reason() : E::LOGOUT_UNKNOWN;
  if (ntf) {
    switch (reason) {
      case E::LOGOUT_ACTIVE: Debug::Log("退出游戏成功"); break;
      case E::LOGOUT_KICKOUT: Debug::Log("您已被踢出游戏，请重新登陆"); break;
      case E::LOGOUT_REPLACE: Debug::Log("该账号已在其它地方登陆，请重新登陆"); break;
      case E::LOGOUT_CLOSE: Debug::Log("服务器关闭"); break;
      case E::LOGOUT_UNKNOWN: Debug::Log("退出游戏，未知原因"); break;
      default: break;
    }
  }
  if (auto* login = Up().login) login->OnLogout(reason);
}

void PacketHandlerServerTimeSync::OnMessage(std::span<const std::uint8_t> body) {
  auto msg = PacketSerializer::Deserialize<Packet::ServerTimeSync>(body);
  if (!msg) return;
  if (auto* state = Up().state)
    state->InitServerTime(static_cast<double>(msg->time()), static_cast<double>(msg->local_time()));
}

void PacketHandlerGameReadyNtf::OnMessage(std::span<const std::uint8_t> body) {
  // The notice has no content: a body that does not decode (logged by the
  // serializer) still tells the flow the server is ready.
  (void)PacketSerializer::Deserialize<Packet::GameReadyNtf>(body);
  if (auto* login = Up().login) login->ReadyToEnterGame();
}

void PacketHandlerQueueInfoSync::OnMessage(std::span<const std::uint8_t> body) {
  auto msg = PacketSerializer::Deserialize<Packet::QueueInfoSync>(body);
  if (!msg) return;
  if (auto* login = Up().login) login->QueueToEnterGame(msg->waitnum());
}

void PacketHandlerListRoleRep::OnMessage(std::span<const std::uint8_t> body) {
  std::shared_ptr<Packet::ListRoleRep> rep = PacketSerializer::DeserializeReply<Packet::ListRoleRep>(body);
  if (!rep) return;
  using E = Packet::ListRoleRep;
  if (rep->errcode() == E::SUCCESS) {
    Debug::Log("列举角色成功");
    if (auto* login = Up().login) login->OnListRoleResponse(rep);
    return;
  }
  // A code of no known kind is an unknown error. Without a role list the
  // game entry cannot go on: its wait ends and the player is told.
  Debug::Log(rep->errcode() == E::PARAM_ERROR ? "列举角色失败，参数错误" : "列举角色失败，未知错误");
  // A refusal that answers nothing asked for has no wait to end.
  if (auto* login = Up().login)
    if (!login->OnListRoleRefused()) return;
  if (auto* ui = Up().ui) ui->HideNetWait();
  if (auto* ui = Up().ui) ui->ShowHintMessageBox(kRoleFailureHint, {});
}

void PacketHandlerCreateRoleRep::OnMessage(std::span<const std::uint8_t> body) {
  auto rep = PacketSerializer::DeserializeReply<Packet::CreateRoleRep>(body);
  if (!rep) return;
  using E = Packet::CreateRoleRep;
  if (rep->errcode() == E::SUCCESS) {
    if (rep->roleid() != 0) {
      Debug::Log("创建角色成功");
      // A creation nothing asked for is no role of this client's to enter
      // or report.
      if (auto* login = Up().login)
        if (!login->OnCreateRoleAccepted(rep->roleid())) return;
      if (auto* sdk = Up().sdk) sdk->OnRoleCreate(rep->roleid(), rep->nickname(), rep->create_time());
      return;
    }
    // No role has id 0: nothing was created that could be entered.
    Debug::LogWarning("[消息处理]创建角色回复缺少角色ID");
  }
  // A code of no known kind (and a success without a role) is an unknown error.
  const bool param = rep->errcode() == E::PARAM_ERROR;
  auto* login = Up().login;
  // A refusal that answers nothing asked for has no wait to end.
  const bool answered = !login || login->OnCreateRoleRefused();
  if (answered)
    if (auto* ui = Up().ui) ui->ShowHintMessageBox(param ? 42 : 43, {});
  Debug::Log(param ? "创建角色失败，参数错误" : "创建角色失败，未知错误");
  if (answered)
    if (auto* ui = Up().ui) ui->HideNetWait();
}

void PacketHandlerRemoveRoleRep::OnMessage(std::span<const std::uint8_t> body) {
  auto rep = PacketSerializer::DeserializeReply<Packet::RemoveRoleRep>(body);
  if (!rep) return;
  using E = Packet::RemoveRoleRep;
  switch (rep->errcode()) {
    case E::SUCCESS:
      Debug::Log("删除角色成功");
      if (auto* login = Up().login) login->OnRemoveRoleResponse(rep->roleid());
      return;
    case E::PARAM_ERROR: Debug::Log("删除角色失败，参数错误"); return;
    case E::UNKNOWN_ERROR: Debug::Log("删除角色失败，未知错误"); return;
    default: return;  // no wait to end, nothing shown
  }
}

void PacketHandlerEnterRoleRep::OnMessage(std::span<const std::uint8_t> body) {
  auto rep = PacketSerializer::DeserializeReply<Packet::EnterRoleRep>(body);
  if (!rep) return;
  if (rep->errcode() == Packet::EnterRoleRep::SUCCESS) {
    Debug::Log("进入游戏成功");
    // The player is the role entered before anyone hears of the entry. An
    // entry nothing asked for takes no one into the game.
    if (auto* login = Up().login)
      if (!login->OnEnterRoleAccepted()) return;
    // Scripts that answer the entry by logging out, or by returning to the
    // launcher, end the session there: the rest of the entry goes with it.
    auto* state = Up().state;
    const std::uint64_t session = state ? state->Session() : 0;
    const auto ended = [&] { return state && state->Session() != session; };
    if (auto* script = Up().script) script->CallEnterGame(true);
    if (ended()) return;
    if (state) state->OnPlayerLogin();
    if (ended()) return;
    if (auto* sdk = Up().sdk) sdk->OnRoleLogin();
    return;
  }
  auto* login = Up().login;
  // A refusal that answers nothing asked for has no wait to end, and no
  // entry failed that the player would be signed out for.
  const bool answered = !login || login->OnEnterRoleRefused();
  // A code of no known kind is an unknown error: its wait ends too.
  if (answered)
    if (auto* ui = Up().ui) ui->HideNetWait();
  Debug::Log(rep->errcode() == Packet::EnterRoleRep::PARAM_ERROR ? "进入游戏失败，参数错误"
                                                                  : "进入游戏失败，未知错误");
  if (!answered) return;
  if (IUiLayer* ui = Up().ui) ui->ShowHintMessageBox(kRoleFailureHint, [] {
    if (ISdkLayer* sdk = Up().sdk) sdk->SdkLogout();
  });
}

void PacketHandlerScriptCallNtf::OnMessage(std::span<const std::uint8_t> body) {
  auto ntf = PacketSerializer::Deserialize<Packet::ScriptCallNtf>(body);
  if (!ntf) return;
  if (!ntf->has_buff()) {
    // Nothing to hand on: the scripts would get a call they cannot decode.
    Debug::LogWarning("[ScriptCallNtf] a script call without its buffer was dropped");
    return;
  }
  const std::string& buff = ntf->buff();
  if (auto* state = Up().state)
    state->OnRemoteScriptCall(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(buff.data()), buff.size()));
}

// The answer serves the heartbeat by arriving; the session front has told it.
void PacketHandlerClientPingRep::OnMessage(std::span<const std::uint8_t>) {}

void PacketHandlerPlayerBaseInfoSync::OnMessage(std::span<const std::uint8_t> body) {
  auto msg = PacketSerializer::Deserialize<Packet::PlayerBaseInfoSync>(body);
  if (!msg) return;
  if (auto* state = Up().state) state->SetPlayerBaseInfo(msg->id(), msg->role(), msg->nickname(), msg->autograph());
  // The nickname is a player's own text: written on the entry's one line.
  Debug::Log("【玩家】基础信息同步，角色ID = " + std::to_string(msg->id()) + "，职业 = " + std::to_string(msg->role()) +
             ", 昵称 = " + util::LoggedName(msg->nickname()) + "，创建时间 = " + std::to_string(msg->createtime()));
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
             std::to_string(Up().state ? Up().state->GuildLevel() : 0) + ", 昵称 = " + util::LoggedName(msg->name()));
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
