#pragma once
// The script facades of the player and guild records (LuaPlayer, LuaGuild).
// A facade holds its record for its whole life and forwards every read and
// write to it; it keeps nothing else. The setters change the client's copy
// only; the one call that reaches the server is CallServerScript. Each record
// makes one facade; scripts may make more with New.
#include <cstdint>
#include <optional>
#include <string>

namespace state {

class Player;
class Guild;

class LuaGuild {
 public:
  explicit LuaGuild(Guild* guild) : guild_(guild) {}
  std::uint64_t Id() const;
  std::optional<std::string> Name() const;
  std::optional<std::string> GetDeclaration() const;
  std::int32_t GetJionLvlLimit() const;
  void SetName(std::string name);
  void SetDeclaration(std::string declaration);
  void SetJoinLvlLimit(std::int32_t limit);
  std::int64_t GetValue(std::uint32_t id) const;
  std::int64_t GetVar(std::uint32_t high, std::uint32_t low) const;
  // Empties the guild's value and variable tables.
  void Clear();
  Guild* record() const { return guild_; }

 private:
  Guild* guild_;
};

class LuaPlayer {
 public:
  static constexpr std::uint16_t kScriptCallMsgId = 101;

  // Links to the guild record's facade (creating that record when needed).
  explicit LuaPlayer(Player* player);
  std::uint64_t Id() const;
  std::uint32_t Role() const;
  std::optional<std::string> NickName() const;
  std::uint64_t GuildId() const;
  std::optional<std::string> AutoGraph() const;
  void SetRole(std::uint32_t role);
  void SetNickName(std::string name);
  void SetAutoGraph(std::string text);
  // An id of 0 (leaving the guild), or another guild's in place of the one
  // the player is in, also empties the guild's tables. A facade of no
  // player writes nothing.
  void SetGuildId(std::uint64_t id);
  std::int64_t GetValue(std::uint32_t id) const;
  std::int64_t GetVar(std::uint32_t high, std::uint32_t low) const;
  // The guild's facade while GuildId is not 0, else none.
  LuaGuild* GetMyGuild() const;
  // Sends the bytes, whole, to the server's scripts: a ScriptCallNtf under
  // id 101 through the session, kept for resending after a reconnection.
  void CallServerScript(const std::string& bytes) const;
  Player* record() const { return player_; }

 private:
  Player* player_;
  LuaGuild* guild_;  // the guild record's facade, taken once
};

}  // namespace state
