#pragma once
// The record of the local player: the role the account plays. One for the
// whole run (Self, created on first use; it also creates the guild record).
// The login flow writes the account and role ids, the base-info sync the
// role id, class, nickname and signature, the scripts the guild id; the
// value and variable tables follow their syncs. The record tells the scripts
// ("Player" module) when the role entered the game, when the player logged
// out and when the record is released, and hands the server's script calls
// to "Rpc.OnCallScript". Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "state/tables.h"

namespace state {

class LuaPlayer;

class Player {
 public:
  static Player& Self();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;
  ~Player();

  // Plain storage, validated by nothing. NickName and AutoGraph read none
  // until a sync or a script sets them.
  std::uint64_t Id = 0;
  std::uint32_t Role = 0;
  std::optional<std::string> NickName;
  std::optional<std::string> AutoGraph;
  std::uint64_t GuildId = 0;
  std::uint64_t Accid = 0;

  LuaPlayer* GetLua() const { return _lua_player.get(); }
  PlayerValues& GetValues() { return _player_values; }
  PlayerVars& GetVars() { return _player_vars; }

  // The start of a login: the player's and the guild's records and tables
  // as at their creation, so that one account never reads what the server
  // sent for the account before it. Nobody is notified.
  void Init();
  // The role entered the game: "Player.OnLogin", then the crash reporter's
  // user ("id:{Id} name:{NickName}").
  void OnLogin();
  // After the session closed at logout: "Player.OnLogout", then Release
  // ("Player.OnRelease"). The record keeps its values; a values sync under
  // way (one whose report logged out) applies nothing more.
  void OnLogout();
  void Release();
  // The bytes of a server's script call, whole, to "Rpc.OnCallScript".
  void OnRemoteScriptCall(std::span<const std::uint8_t> buff);

 private:
  Player();

  std::unique_ptr<LuaPlayer> _lua_player;
  PlayerValues _player_values;
  PlayerVars _player_vars;
};

}  // namespace state
