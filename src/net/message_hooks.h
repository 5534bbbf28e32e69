#pragma once
// What the message handlers hand on to the layers above the session: the
// login flow, the role controller, the player and guild records, the server
// clock, the platform SDK reports and the UI. Those layers sit above net, so
// the start-up command registers one implementation with
// MessageManager::SetHooks; every operation does nothing until then.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "login.pb.h"
#include "role.pb.h"
#include "sync.pb.h"

namespace net {

class MessageHooks {
 public:
  virtual ~MessageHooks() = default;

  // Login flow (LoginManager).
  virtual void OnLoginVerifyRep(bool /*success*/, std::shared_ptr<Packet::Token> /*token*/) {}
  virtual void OnGameVerifyRep(bool /*success*/) {}
  // Keeps why the login server refused the verification, for the login screen.
  virtual void SetVerifyErrorCode(int /*code*/) {}
  // A login record for the current zone (Client.Zone) at the given level.
  virtual void AddLoginRecord(int /*level*/) {}
  virtual void OnLogout(Packet::LogoutNtf::Reason /*reason*/) {}
  virtual void QueueToEnterGame(std::int32_t /*waitnum*/) {}
  virtual void ReadyToEnterGame() {}

  // Role controller; the list message is kept as the account's role list.
  virtual void OnListRoleResponse(std::shared_ptr<Packet::ListRoleRep> /*reply*/) {}
  virtual void OnCreateRoleResponse(std::uint64_t /*roleid*/) {}
  virtual void OnRemoveRoleResponse(std::uint64_t /*roleid*/) {}

  // Player and guild records.
  virtual void SetPlayerAccid(std::uint64_t /*accid*/) {}
  virtual void SetPlayerBaseInfo(std::uint64_t /*id*/, std::uint32_t /*role*/, const std::string& /*nickname*/,
                                 const std::string& /*autograph*/) {}
  virtual void OnPlayerValuesSync(const Packet::PlayerValuesSync& /*msg*/) {}
  virtual void OnPlayerVarSync(std::uint64_t /*key*/, std::int64_t /*value*/) {}
  // The player has logged in: the scripts' "Player.OnLogin" runs and the
  // crash reporter learns its user.
  virtual void OnPlayerLogin() {}
  virtual void OnRemoteScriptCall(std::span<const std::uint8_t> /*buff*/) {}
  virtual void SetGuildBaseInfo(const Packet::GuildBaseInfoSync& /*msg*/) {}
  // The guild record's level, for the base-info log line.
  virtual std::int32_t GuildLevel() const { return 0; }
  virtual void OnGuildValuesSync(const Packet::GuildValuesSync& /*msg*/) {}
  virtual void OnGuildVarSync(std::uint64_t /*key*/, std::int64_t /*value*/) {}
  // Sets the client's server clock from a sync (milliseconds).
  virtual void InitServerTime(double /*server_time*/, double /*local_time*/) {}

  // Tells the scripts whether the role has entered the game.
  virtual void CallEnterGame(bool /*entered*/) {}

  // Platform SDK reports.
  virtual void OnSDKLoginGame(const std::string& /*userid*/, const std::string& /*username*/,
                              const std::string& /*usertoken*/) {}
  virtual void OnRoleCreate(std::uint64_t /*roleid*/, const std::string& /*name*/, std::uint64_t /*create_time*/) {}
  virtual void OnRoleLogin() {}
  virtual void OnPlayerLoginTime(std::uint64_t /*createtime*/) {}
  virtual void SdkLogout() {}

  // UI: a one-button box with a localised hint text; on_ok runs when the
  // player presses OK (after the box closes).
  virtual void ShowHintMessageBox(int /*hint_id*/, std::function<void()> /*on_ok*/) {}
  virtual void HideNetWait() {}
};

}  // namespace net
