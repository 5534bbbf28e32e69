#include "state/lua_bindings.h"

#include "lua/bind.h"
#include "lua/state.h"
#include "state/guild.h"
#include "state/lua_player.h"
#include "state/player.h"

namespace state {

void BindState(lua::State& s) {
  // The records themselves have no script members; they are named only so
  // that the facades' constructors can take them. (Not "Player"/"Guild":
  // those are the scripts' own modules that the records call.)
  s.BindClass<Guild>("GuildRecord");
  s.BindClass<Player>("PlayerRecord");

  s.BindClass<LuaGuild>("LuaGuild")
      .Constructor<Guild*>()
      .Property("Id", &LuaGuild::Id)
      .Property("Name", &LuaGuild::Name)
      .Property("GetDeclaration", &LuaGuild::GetDeclaration)
      .Method("SetName", &LuaGuild::SetName)
      .Method("SetDeclaration", &LuaGuild::SetDeclaration)
      .Method("SetJoinLvlLimit", &LuaGuild::SetJoinLvlLimit)
      .Method("GetJionLvlLimit", &LuaGuild::GetJionLvlLimit)
      .Method("GetValue", &LuaGuild::GetValue)
      .Method("GetVar", &LuaGuild::GetVar);

  s.BindClass<LuaPlayer>("LuaPlayer")
      .Constructor<Player*>()
      .Property("Id", &LuaPlayer::Id)
      .Property("Role", &LuaPlayer::Role)
      .Property("NickName", &LuaPlayer::NickName)
      .Property("GuildId", &LuaPlayer::GuildId)
      .Property("AutoGraph", &LuaPlayer::AutoGraph)
      .Method("SetRole", &LuaPlayer::SetRole)
      .Method("SetNickName", &LuaPlayer::SetNickName)
      .Method("SetGuildId", &LuaPlayer::SetGuildId)
      .Method("SetAutoGraph", &LuaPlayer::SetAutoGraph)
      .Method("GetValue", &LuaPlayer::GetValue)
      .Method("GetVar", &LuaPlayer::GetVar)
      .Method("GetMyGuild", &LuaPlayer::GetMyGuild)
      .Method("CallServerScript", &LuaPlayer::CallServerScript);
}

}  // namespace state
