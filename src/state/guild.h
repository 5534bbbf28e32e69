#pragma once
// The record of the local player's guild: one for the whole run (Self,
// created on first use), overwritten in place by each guild base-info sync
// whatever guild the player joins or leaves. Whether the player is in a
// guild at all is the player record's GuildId. Main thread only.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "state/tables.h"

namespace state {

class LuaGuild;

class Guild {
 public:
  static Guild& Self();
  Guild(const Guild&) = delete;
  Guild& operator=(const Guild&) = delete;
  ~Guild();

  // Base information: plain storage, validated by nothing. name and
  // declaration read none until a sync or a script sets them; level and flag
  // are never written by the client (the sync's flag is not copied).
  std::uint64_t id = 0;
  std::optional<std::string> name;
  std::int32_t level = 0;
  std::optional<std::string> declaration;
  std::int32_t joinlimit = 0;
  std::int32_t needapprove = 0;
  std::int32_t flag = 0;

  LuaGuild* GetLua() const { return _lua_guild.get(); }
  GuildValues& GetValues() { return _guild_values; }
  GuildVars& GetVars() { return _guild_vars; }

  // Empties both tables (the player left the guild); the base information
  // stays until the next sync. A values sync under way (one whose report
  // left the guild) applies nothing more.
  void Init();
  // The record as at its creation, tables and base information (a new login).
  void Reset();

 private:
  Guild();

  std::unique_ptr<LuaGuild> _lua_guild;
  GuildValues _guild_values;
  GuildVars _guild_vars;
};

}  // namespace state
