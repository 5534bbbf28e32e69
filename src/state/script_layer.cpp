/*
 * Gives the script helpers the player's and guild's script facades and the server clock, through
 * one object without state of its own.
 */
#include "state/script_layer.h"

#include "lua/stack.h"
#include "state/guild.h"
#include "state/lua_player.h"
#include "state/player.h"
#include "state/server_time.h"

namespace state {

namespace {
class Layer final : public script::IStateLayer {
 public:
  // The facade is fetched when the returned function pushes it, not here, so a kept ScriptObject
  // pushes what GetLua gives then.
  script::ScriptObject Me() override {
    return script::ScriptObject{[](lua_State* L) { lua::Convert<LuaPlayer*>::Push(L, Player::Self().GetLua()); }};
  }
  script::ScriptObject MyGuild() override {
    return script::ScriptObject{[](lua_State* L) { lua::Convert<LuaGuild*>::Push(L, Guild::Self().GetLua()); }};
  }
  std::uint64_t ServerTimeMs() override { return ServerTime::GetCurTime(); }
  std::uint64_t ServerLocalTimeMs() override { return ServerTime::GetCurLocalTime(); }
};
}  // namespace

script::IStateLayer& ScriptLayer() {
  static Layer layer;
  return layer;
}

}  // namespace state
