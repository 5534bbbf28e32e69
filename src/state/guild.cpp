#include "state/guild.h"

#include "state/lua_player.h"
#include "state/script_calls.h"

namespace state {

Guild::Guild() : _lua_guild(std::make_unique<LuaGuild>(this)), _guild_values(this), _guild_vars(this) {}
Guild::~Guild() = default;

Guild& Guild::Self() {
  static Guild guild;
  return guild;
}

namespace {
// Moves on each time the guild's tables are emptied (the player left the
// guild, or the record was released for a new login).
std::uint64_t guildSession = 0;
}  // namespace

void Guild::Init() {
  ++guildSession;
  _guild_values.Init();
  _guild_vars.Init();
}

void Guild::Reset() {
  id = 0;
  name.reset();
  level = 0;
  declaration.reset();
  joinlimit = 0;
  needapprove = 0;
  flag = 0;
  Init();
}

// The guild's sync ends with the player's session and with the guild's own.
template <>
std::uint64_t ValueTable<Guild>::Session() {
  return detail::RecordSession() + guildSession;
}

template <>
void ValueTable<Guild>::NotifyValueChanged(std::uint32_t key, std::int64_t delta, std::int32_t source) {
  CallScript(kNotified, _owner->GetLua(), key, delta, source);
}

}  // namespace state
