#pragma once
// How the message handlers reach the layers above the session: the login
// flow and role controller, the player and guild records with the server
// clock, the platform SDK's reports and the UI's boxes. Each of those layers
// implements its interface and registers it once at start-up. The script
// calls go through one more interface that the client's wiring fills over
// the script state manager. A layer that is not registered is skipped: its
// calls do nothing and its queries read 0.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "login.pb.h"
#include "role.pb.h"
#include "sync.pb.h"

namespace net {

// The login layer: the login flow and the role controller.
class ILoginLayer {
 public:
  virtual ~ILoginLayer() = default;
  // The login server's answer; on success the token for the game server.
  virtual void OnLoginVerifyRep(bool success, std::shared_ptr<Packet::Token> token) = 0;
  // The game server's answer to the token verification.
  virtual void OnGameVerifyRep(bool success) = 0;
  // Keeps why the login server refused the verification, for the login screen.
  virtual void SetVerifyErrorCode(int code) = 0;
  // Adds a login record for the current zone (Client.Zone) at the given level.
  virtual void AddLoginRecord(int level) = 0;
  // The server ended the session (logout, or another device took the account).
  virtual void OnLogout(Packet::LogoutNtf::Reason reason) = 0;
  // The game server puts the client in its queue, with the number waiting ahead.
  virtual void QueueToEnterGame(std::int32_t waitnum) = 0;
  // The game server is ready: the login flow asks for the roles.
  virtual void ReadyToEnterGame() = 0;
  // The account's role list, kept by the role controller.
  virtual void OnListRoleResponse(std::shared_ptr<Packet::ListRoleRep> reply) = 0;
  // The role list asked for was refused. False: the refusal answers no
  // request (none can have been asked for yet); the handler then ends no
  // wait and shows nothing. Otherwise the handler ends the list's wait and
  // tells the player.
  virtual bool OnListRoleRefused() { return true; }
  // The server reports a role created; the role controller enters it.
  // False: the report answers no request (none can have been asked for
  // yet); the handler then drops it, telling no one.
  virtual bool OnCreateRoleAccepted(std::uint64_t roleid) = 0;
  // The role's creation was refused; false as for the list.
  virtual bool OnCreateRoleRefused() { return true; }
  // The game server let the role in: the role asked for becomes the
  // player's. False as for the creation, and the entry goes no further.
  virtual bool OnEnterRoleAccepted() = 0;
  // The role's entry was refused; false as for the list.
  virtual bool OnEnterRoleRefused() = 0;
  // A role was removed from the account.
  virtual void OnRemoveRoleResponse(std::uint64_t roleid) = 0;
};

// The state layer: the player and guild records, the server's script calls
// and the server clock.
class IStateLayer {
 public:
  virtual ~IStateLayer() = default;
  // The account id of the verified login, kept on the player record.
  virtual void SetPlayerAccid(std::uint64_t accid) = 0;
  // The player record's base information from the server.
  virtual void SetPlayerBaseInfo(std::uint64_t id, std::uint32_t role, const std::string& nickname,
                                 const std::string& autograph) = 0;
  // Applies a sync of the player's values.
  virtual void OnPlayerValuesSync(const Packet::PlayerValuesSync& msg) = 0;
  // Sets one player variable.
  virtual void OnPlayerVarSync(std::uint64_t key, std::int64_t value) = 0;
  // The player has logged in: the scripts' "Player.OnLogin" runs and the
  // crash reporter learns its user.
  virtual void OnPlayerLogin() = 0;
  // The records' session: it moves on when the player logs out (the return
  // to the launcher too) and when a login starts. A handler whose script
  // calls saw it move is handling a message of a session that has ended.
  virtual std::uint64_t Session() { return 0; }
  // The guild record's base information from the server.
  virtual void SetGuildBaseInfo(const Packet::GuildBaseInfoSync& msg) = 0;
  // The guild record's level, for the base-info log line.
  virtual std::int32_t GuildLevel() = 0;
  // Applies a sync of the guild's values.
  virtual void OnGuildValuesSync(const Packet::GuildValuesSync& msg) = 0;
  // Sets one guild variable.
  virtual void OnGuildVarSync(std::uint64_t key, std::int64_t value) = 0;
  // Hands the bytes of a server's script call, whole, to the scripts
  // through the player record.
  virtual void OnRemoteScriptCall(std::span<const std::uint8_t> buff) = 0;
  // Sets the client's server clock from a sync (milliseconds).
  virtual void InitServerTime(double server_time, double local_time) = 0;
};

// The scripts (the script bridge stands below the session, so the client's
// wiring implements this over the script state manager).
class IScriptLayer {
 public:
  virtual ~IScriptLayer() = default;
  // Tells the scripts whether the role has entered the game.
  virtual void CallEnterGame(bool entered) = 0;
};

// The platform SDK: what the game reports to it.
class ISdkLayer {
 public:
  virtual ~ISdkLayer() = default;
  // Reports the SDK user who logged in to the game.
  virtual void OnSDKLoginGame(const std::string& userid, const std::string& username,
                              const std::string& usertoken) = 0;
  // Reports a newly created role.
  virtual void OnRoleCreate(std::uint64_t roleid, const std::string& name, std::uint64_t create_time) = 0;
  // Reports that the role entered the game.
  virtual void OnRoleLogin() = 0;
  // Reports the player's creation time once the base information arrives.
  virtual void OnPlayerLoginTime(std::uint64_t createtime) = 0;
  // Signs the player out of the platform SDK.
  virtual void SdkLogout() = 0;
};

// The UI layer.
class IUiLayer {
 public:
  virtual ~IUiLayer() = default;
  // A one-button box with a localised hint text; on_ok runs when the player
  // presses OK (after the box closes).
  virtual void ShowHintMessageBox(int hint_id, std::function<void()> on_ok) = 0;
  // Hides the network waiting overlay of a request that was answered.
  virtual void HideNetWait() = 0;
};

// The registered upper layers; null where none is registered.
struct UpperLayers {
  ILoginLayer* login = nullptr;
  IStateLayer* state = nullptr;
  IScriptLayer* script = nullptr;
  ISdkLayer* sdk = nullptr;
  IUiLayer* ui = nullptr;
};

// The registry (main thread).
UpperLayers& GetUpperLayers();

}  // namespace net
