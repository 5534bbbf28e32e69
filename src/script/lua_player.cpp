/*
 * Builds the two singleton records with their facades and routes script calls through one
 * process-wide sender; a call made before a sender is set is logged and dropped.
 */
#include "script/lua_player.h"

#include "engine/debug.h"

namespace script {
namespace {
LuaPlayer::ServerScriptSender& Sender() {
  static LuaPlayer::ServerScriptSender s;
  return s;
}
}  // namespace

GuildRecord::GuildRecord() : lua_(std::make_unique<LuaGuild>(this)) { Init(); }
// Defined here because LuaGuild is still incomplete where the header declares the unique_ptr to
// it.
GuildRecord::~GuildRecord() = default;
GuildRecord& GuildRecord::Self() {
  static GuildRecord g;
  return g;
}

PlayerRecord::PlayerRecord() : lua_(std::make_unique<LuaPlayer>(this)) { Init(); }
PlayerRecord::~PlayerRecord() = default;
PlayerRecord& PlayerRecord::Self() {
  static PlayerRecord p;
  return p;
}

// Self() finishes the guild record first, so at exit it outlives the player singleton.
LuaPlayer::LuaPlayer(PlayerRecord* player) : player_(player), guild_(GuildRecord::Self().GetLua()) {}

void LuaPlayer::SetGuildId(std::uint64_t id) {
  if (player_) player_->GuildId = id;
  // Id 0 empties only the guild's tables; its name, level and other fields stay.
  if (id == 0 && guild_) guild_->Clear();
}

LuaGuild* LuaPlayer::GetMyGuild() const { return (player_ && player_->GuildId != 0) ? guild_ : nullptr; }

void LuaPlayer::SetServerScriptSender(ServerScriptSender sender) { Sender() = std::move(sender); }

void LuaPlayer::CallServerScript(const std::string& bytes) const {
  if (Sender()) {
    Sender()(bytes);
  } else {
    engine::Debug::LogWarning("[LuaPlayer] CallServerScript: no session to send the script call through");
  }
}

}  // namespace script
